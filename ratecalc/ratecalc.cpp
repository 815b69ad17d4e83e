// Ratecalc's entries over its tables (ratecalc_tables.h). One shipment at a time, for the one
// thread of the program that loads it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dynlib.h"
#include "ratecalc/ratecalc_tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace {

using kv::ratecalc::kDimTable;
using kv::ratecalc::kZipTable;
using kv::ratecalc::kZipTag;
using kv::ratecalc::kZoneTable;
using kv::ratecalc::kZoneTag;

struct State {
  std::string ratingDir;
  std::string origin;       // first three digits of the origin ZIP
  std::string destination;  // first three digits of the destination ZIP
  bool calculated = false;
  std::array<int, 7> zones{-1, -1, -1, -1, -1, -1, -1};
  int packages = 0;
};

State& Current() {
  static State state;
  return state;
}

std::string Text(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

// The first `count` digits of a postal code, skipping anything else.
std::string Digits(const char* postal, size_t count) {
  std::string out;
  for (char c : Text(postal)) {
    if (out.size() == count) break;
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

std::string Trimmed(std::string text) {
  const size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// One table of the rating directory, open for one call.
class Table {
 public:
  Table(const char* name, const char* tag) {
    const State& s = Current();
    if (s.ratingDir.empty()) return;
    cb_ = kv::xbase::OpenData();
    t_ = kv::xbase::mOpen(cb_, kv::xbase::SafeDir(s.ratingDir) + name, tag);
  }
  ~Table() {
    if (t_ != 0) kv::xbase::d4close(t_);
    if (cb_ != 0) kv::xbase::CloseData(cb_);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  int handle() const { return t_; }
  // Positions on the row of `key`; true on an exact hit.
  bool seek(const std::string& key) const {
    return t_ != 0 && !key.empty() && kv::xbase::d4seek(t_, key) == 0;
  }

 private:
  int cb_ = 0;
  int t_ = 0;
};

void LookUpZones(State& s) {
  s.zones.fill(-1);
  s.calculated = true;
  Table t(kZoneTable, kZoneTag);
  if (s.origin.size() != 3 || s.destination.size() != 3 || !t.seek(s.origin + s.destination)) {
    return;
  }
  for (int i = 0; i < 7; ++i) {
    s.zones[static_cast<size_t>(i)] = kv::xbase::ifetch(t.handle(), "ZONE" + std::to_string(i));
  }
}

}  // namespace

extern "C" {

KV_EXPORT void SetRatingDir(const char* dir) {
  Current() = State{};
  Current().ratingDir = Text(dir);
}

KV_EXPORT int NewSource(int, const char* postalCode) {
  Current().origin = Digits(postalCode, 3);
  return 1;
}

KV_EXPORT int NewShipment(int, const char* postalCode, const char*, const char*, const char*,
                          const char*) {
  State& s = Current();
  s.destination = Digits(postalCode, 3);
  s.calculated = false;
  s.zones.fill(-1);
  s.packages = 0;
  return 1;
}

KV_EXPORT int ClearPackages(int) {
  Current().packages = 0;
  return 1;
}

KV_EXPORT int SetShipENVDetails(int, int, const char*, int, int, int, int, int) {
  return 1;
}

KV_EXPORT int SetShipPkgDetails(int, int, const char*, int, int, int, int, int) {
  return 1;
}

KV_EXPORT int AddPackage(int, double, double, double, double, double, int, int, int, double,
                         double) {
  ++Current().packages;
  return 1;
}

KV_EXPORT int Calculate(int, const char*) {
  LookUpZones(Current());
  return 1;
}

KV_EXPORT int GetShipmentZone(int, int32_t* zone, int service) {
  const State& s = Current();
  if (zone == nullptr) return 0;
  *zone = -1;
  if (!s.calculated || service < 0 || service > 6) return 0;
  const int z = s.zones[static_cast<size_t>(service)];
  if (z < 0) return 0;
  *zone = z;
  return 1;
}

KV_EXPORT int CheckUSAdditionals(const char* postalCode, uint8_t* earlyAm, uint8_t* saturday) {
  if (earlyAm != nullptr) *earlyAm = 0;
  if (saturday != nullptr) *saturday = 0;
  const std::string zip = Digits(postalCode, 5);
  Table t(kZipTable, kZipTag);
  if (zip.size() != 5 || !t.seek(zip) || Trimmed(kv::xbase::fetch(t.handle(), "ZIP")) != zip) {
    return 0;
  }
  if (earlyAm != nullptr) *earlyAm = kv::xbase::tfetch(t.handle(), "EAM") ? 1 : 0;
  if (saturday != nullptr) *saturday = kv::xbase::tfetch(t.handle(), "SATURDAY") ? 1 : 0;
  return 1;
}

KV_EXPORT int CheckForAddHand(double length, double width, double height) {
  std::array<double, 3> d{length, width, height};
  std::sort(d.begin(), d.end(), [](double a, double b) { return a > b; });
  return d[0] > 60 || d[1] > 30 ? 1 : 0;
}

KV_EXPORT double CalcUSDimWeight(double volume) {
  Table t(kDimTable, "");
  if (t.handle() == 0 || kv::xbase::d4top(t.handle()) != 0) return 0;
  const double divisor = kv::xbase::dfetch(t.handle(), "DIVISOR");
  return divisor > 0 && volume > 0 ? volume / divisor : 0;
}

}  // extern "C"
