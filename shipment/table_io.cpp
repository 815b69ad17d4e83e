#include "shipment/table_io.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"
#include "xbase/value.h"

namespace kv::shipment::io {

// The positions (from 1) of a table layout's fields by name, without regard to case: an
// open-addressed table of the names folded to upper case, each held as a 16-byte key (field
// names have at most ten characters), so that a look-up is one fold of the name, a multiply and
// a compare of two words; and the fields' descriptors.
struct TOpenTable::Directory {
  struct Key {
    uint64_t lo = 0, hi = 0;
    bool operator==(const Key&) const = default;
  };
  // `name` upper-cased into the first 15 bytes, its length in the last; false for a longer name
  // (no field has one).
  static bool KeyOf(std::string_view name, Key& key) {
    if (name.size() > 15) return false;
    unsigned char bytes[16] = {};
    for (size_t i = 0; i < name.size(); ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      bytes[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    bytes[15] = static_cast<unsigned char>(name.size());
    std::memcpy(&key.lo, bytes, 8);
    std::memcpy(&key.hi, bytes + 8, 8);
    return true;
  }
  // Every byte of the key reaches the low bits the table uses (names often differ only in
  // their last character).
  static size_t Hash(const Key& k) {
    uint64_t h = k.lo ^ (k.hi * 0xC2B2AE3D27D4EB4FULL);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }

  void Build(std::vector<xbase::FieldInfo> all) {
    fields = std::move(all);
    size_t size = 16;
    while (size < fields.size() * 2) size *= 2;
    slots.assign(size, 0);
    keys.assign(fields.size(), Key{});
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!KeyOf(fields[i].name, keys[i])) continue;
      size_t k = Hash(keys[i]) & (size - 1);
      while (slots[k] != 0) k = (k + 1) & (size - 1);
      slots[k] = static_cast<int>(i) + 1;
    }
  }
  // The position of a field, 0 when the layout has none of that name.
  int Find(std::string_view name) const {
    Key key;
    if (!KeyOf(name, key)) return 0;
    const size_t mask = slots.size() - 1;
    for (size_t k = Hash(key) & mask; slots[k] != 0; k = (k + 1) & mask) {
      if (keys[static_cast<size_t>(slots[k] - 1)] == key) return slots[k];
    }
    return 0;
  }

  std::vector<int> slots;                // 0 empty, else a position
  std::vector<Key> keys;                 // by position - 1
  std::vector<xbase::FieldInfo> fields;  // by position - 1; names upper case
};

namespace {

std::string RightTrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string_view UpToNul(std::string_view value) {
  return value.substr(0, value.find('\0'));
}

std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using Directory = TOpenTable::Directory;

// Layouts seen, by path, field count and the names of the first, middle and last field.
std::unordered_map<std::string, std::unique_ptr<Directory>>& Layouts() {
  static std::unordered_map<std::string, std::unique_ptr<Directory>> layouts;
  return layouts;
}

// The open tables that have a directory, by handle.
std::vector<std::pair<int, const Directory*>>& Registered() {
  static std::vector<std::pair<int, const Directory*>> registered;
  return registered;
}

const Directory* DirectoryOf(int t) {
  for (const auto& [handle, directory] : Registered()) {
    if (handle == t) return directory;
  }
  return nullptr;
}

const Directory* DirectoryFor(int t, const std::string& path) {
  const int count = xbase::d4numFields(t);
  if (count <= 0) return nullptr;
  std::string key = Upper(path) + "|" + std::to_string(count);
  for (int j : {1, (count + 1) / 2, count}) key += "|" + xbase::f4name(xbase::d4fieldJ(t, j));
  std::unique_ptr<Directory>& slot = Layouts()[key];
  if (!slot) {
    slot = std::make_unique<Directory>();
    std::vector<xbase::FieldInfo> fields;
    for (int j = 1; j <= count; ++j) {
      const int f = xbase::d4fieldJ(t, j);
      xbase::FieldInfo info;
      info.name = Upper(xbase::f4name(f));
      info.type = xbase::f4type(f);
      info.length = static_cast<uint8_t>(xbase::f4len(f));
      info.decimals = static_cast<uint8_t>(xbase::f4decimals(f));
      fields.push_back(std::move(info));
    }
    slot->Build(std::move(fields));
  }
  return slot.get();
}

// A field: its handle and, for a table with a directory, its descriptor.
struct Target {
  int f = 0;
  const xbase::FieldInfo* info = nullptr;
};

Target Resolve(int t, std::string_view field, bool optional) {
  if (const Directory* d = DirectoryOf(t)) {
    const int position = d->Find(field);
    if (position == 0) return {};
    return {xbase::d4fieldJ(t, position), &d->fields[static_cast<size_t>(position - 1)]};
  }
  if (!optional) return {xbase::d4field(t, field), nullptr};
  const int cb = xbase::d4context(t);
  const int saved = xbase::code4errFieldName(cb, 0);
  const int f = xbase::d4field(t, field);
  xbase::code4errFieldName(cb, saved);
  return {f, nullptr};
}

int Optional(int t, std::string_view field) {
  return FieldOf(t, field, true);
}
int Plain(int t, std::string_view field) {
  return FieldOf(t, field, false);
}

Target TargetOf(int t, std::string_view field, bool optional) {
  return Resolve(t, field, optional);
}

// Writes are skipped when the field already holds exactly the bytes they would write, so a
// record saved unchanged is not written again (and its table not locked for it).
bool Holds(const Target& target, std::string_view raw) {
  return target.info != nullptr && xbase::f4raw(target.f) == raw;
}

void AssignText(const Target& target, std::string_view value) {
  if (target.f == 0) return;
  value = UpToNul(value);
  if (target.info != nullptr && target.info->type != 'N' && target.info->type != 'F') {
    // The field holds the text cut to its width and padded with blanks.
    const std::string_view want = value.substr(0, target.info->length);
    const std::string_view have = xbase::f4raw(target.f);
    if (have.size() == target.info->length && have.substr(0, want.size()) == want &&
        have.find_first_not_of(' ', want.size()) == std::string_view::npos) {
      return;
    }
  }
  xbase::f4assign(target.f, value);
}

// A number field already holds `value` when its text is not blank and reads as the value to
// within a quarter of its last decimal: written again it would give the same digits.
bool HoldsNumber(const Target& target, double value) {
  static constexpr double kUnits[] = {1,    1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                      1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
  const xbase::FieldInfo& info = *target.info;
  if (info.decimals >= std::size(kUnits)) return false;
  if (xbase::f4raw(target.f).find_first_not_of(' ') == std::string_view::npos) return false;
  return std::fabs(xbase::f4double(target.f) - value) < 0.25 * kUnits[info.decimals];
}

void AssignNumber(const Target& target, double value) {
  if (target.f == 0) return;
  if (target.info != nullptr && (target.info->type == 'N' || target.info->type == 'F') &&
      HoldsNumber(target, value)) {
    return;
  }
  xbase::f4assignDouble(target.f, value);
}

void AssignFlag(const Target& target, bool value) {
  if (target.f == 0) return;
  if (target.info != nullptr && target.info->type == 'L' && Holds(target, value ? "T" : "F")) {
    return;
  }
  xbase::f4assignLogical(target.f, value);
}

// A field's number, rounded as the engine's integer reads are.
long Rounded(int f) {
  return static_cast<long>(std::llround(xbase::f4double(f)));
}

std::optional<DateTime> DateOfField(int f) {
  if (f == 0) return std::nullopt;
  DateTime d = 0;
  if (!platform::parseYyyymmdd(xbase::f4str(f), d) || d < 1) return std::nullopt;
  return d;
}

}  // namespace

int FieldOf(int t, std::string_view field, bool optional) {
  return Resolve(t, field, optional).f;
}

bool TableFileExists(std::string_view path) {
  std::error_code ec;
  return std::filesystem::exists(platform::resolvePath(std::string(path) + ".dbf"), ec);
}

std::string Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string Text(int t, std::string_view field) {
  const int f = Plain(t, field);
  return f ? RightTrim(xbase::f4str(f)) : std::string();
}
std::string OptText(int t, std::string_view field) {
  const int f = Optional(t, field);
  return f ? RightTrim(xbase::f4str(f)) : std::string();
}
long Int(int t, std::string_view field) {
  const int f = Plain(t, field);
  return f ? Rounded(f) : 0;
}
long OptInt(int t, std::string_view field, long def) {
  const int f = Optional(t, field);
  return f ? Rounded(f) : def;
}
double Num(int t, std::string_view field) {
  const int f = Plain(t, field);
  return f ? xbase::f4double(f) : 0.0;
}
double OptNum(int t, std::string_view field, double def) {
  const int f = Optional(t, field);
  return f ? xbase::f4double(f) : def;
}
bool Flag(int t, std::string_view field) {
  const int f = Plain(t, field);
  return f && xbase::f4true(f) != 0;
}
bool OptFlag(int t, std::string_view field, bool def) {
  const int f = Optional(t, field);
  return f ? xbase::f4true(f) != 0 : def;
}

std::optional<DateTime> Date(int t, std::string_view field) {
  return DateOfField(Plain(t, field));
}

std::optional<DateTime> Time(int t, std::string_view field) {
  const int f = Plain(t, field);
  const std::string text = f ? Trim(xbase::f4str(f)) : std::string();
  if (text.size() != 4) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  const int minute = (text[2] - '0') * 10 + (text[3] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return platform::encodeTime(hour, minute, 0);
}

void PutText(int t, std::string_view field, std::string_view value) {
  AssignText(TargetOf(t, field, false), value);
}
void OptPutText(int t, std::string_view field, std::string_view value) {
  AssignText(TargetOf(t, field, true), value);
}
void PutInt(int t, std::string_view field, long value) {
  AssignNumber(TargetOf(t, field, false), static_cast<double>(value));
}
void OptPutInt(int t, std::string_view field, long value) {
  AssignNumber(TargetOf(t, field, true), static_cast<double>(value));
}
void PutNum(int t, std::string_view field, double value) {
  AssignNumber(TargetOf(t, field, false), value);
}
void OptPutNum(int t, std::string_view field, double value) {
  AssignNumber(TargetOf(t, field, true), value);
}
void PutFlag(int t, std::string_view field, bool value) {
  AssignFlag(TargetOf(t, field, false), value);
}
void OptPutFlag(int t, std::string_view field, bool value) {
  AssignFlag(TargetOf(t, field, true), value);
}

void PutDate(int t, std::string_view field, std::optional<DateTime> value) {
  const int f = Plain(t, field);
  if (f == 0) return;
  xbase::f4assign(
      f, value && *value >= 1 ? platform::formatDateTime("yyyymmdd", *value) : std::string(8, ' '));
}

void PutTime(int t, std::string_view field, std::optional<DateTime> value) {
  if (const int f = Plain(t, field)) {
    xbase::f4assign(f, value ? platform::formatDateTime("hhnn", *value) : std::string());
  }
}

// ---- TOpenTable ------------------------------------------------------------------------------

TOpenTable::TOpenTable(int cb, std::string_view path, std::string_view tag, std::string& error)
    : cb_(cb), path_(path) {
  xbase::code4errorClear(cb);
  t_ = xbase::mOpen(cb, path, tag);
  if (t_ == 0) {
    error = "cannot open " + path_;
    if (!tag.empty()) error += " with tag " + std::string(tag);
    const std::string why = xbase::code4errorText(cb);
    if (!why.empty()) error += ": " + why;
    return;
  }
  Register();
}

TOpenTable::~TOpenTable() {
  if (t_ == 0) return;
  Unregister();
  xbase::d4close(t_);
}

void TOpenTable::Register() {
  if (const Directory* d = DirectoryFor(t_, path_)) Registered().emplace_back(t_, d);
}

void TOpenTable::Unregister() {
  auto& r = Registered();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const auto& e) { return e.first == t_; }),
          r.end());
}

bool TOpenTable::Close(std::string& error) {
  if (t_ == 0) return true;
  Unregister();
  const int t = t_;
  t_ = 0;
  if (xbase::d4close(t) == 0) return true;
  error = "cannot write " + path_ + ": " + xbase::code4errorText(cb_);
  return false;
}

bool BeginAppends(int t, std::string& error) {
  if (xbase::d4batchBegin(t) == 0) return true;
  error = "cannot add records: " + xbase::code4errorText(xbase::d4context(t));
  return false;
}

bool EndAppends(int t, std::string& error) {
  if (xbase::d4batchEnd(t) == 0) return true;
  error = xbase::code4errorText(xbase::d4context(t));
  return false;
}

bool SeekLive(int t, std::string_view field, long id) {
  if (xbase::d4seekDouble(t, static_cast<double>(id)) != 0) return false;
  if (xbase::d4deleted(t) == 0) return true;
  return NextLive(t, field, id);
}

bool NextLive(int t, std::string_view field, long id) {
  while (xbase::d4skip(t, 1) == 0 && xbase::d4eof(t) == 0) {
    if (Int(t, field) != id) return false;
    if (xbase::d4deleted(t) == 0) return true;
  }
  return false;
}

}  // namespace kv::shipment::io
