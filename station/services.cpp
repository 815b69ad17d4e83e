#include "station/services.h"

#include <cstdio>
#include <utility>

#include "platform/paths.h"
#include "station/services_internal.h"
#include "station/system_settings.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

using namespace services_detail;

// ---- Helpers ------------------------------------------------------------------------------

namespace services_detail {

std::string_view TrimView(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Text(int table, std::string_view field) {
  return Trim(xbase::fetch(table, field));
}

namespace {
int OptionalField(int table, std::string_view field) {
  const int cb = xbase::d4context(table);
  const int saved = xbase::code4errFieldName(cb, 0);
  const int f = xbase::d4field(table, field);
  xbase::code4errFieldName(cb, saved);
  return f;
}
}  // namespace

bool Flag(int table, std::string_view field) {
  const int f = OptionalField(table, field);
  if (f == 0) return false;
  if (xbase::f4type(f) == 'L') return xbase::f4true(f) != 0;
  return xbase::f4double(f) != 0.0;
}

int Number(int table, std::string_view field) {
  return xbase::ifetch(table, field);
}

int Seek(int table, std::string_view key) {
  if (key.empty()) return 3;
  return xbase::d4seek(table, key);
}

}  // namespace services_detail

// ---- Configuration ------------------------------------------------------------------------

int ReturnKindFromRs(int rsCode) {
  switch (rsCode) {
    case 4:
      return 1;
    case 6:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    case 5:
      return 5;
    default:
      return 0;
  }
}

std::string_view ReturnFlagField(int returnKind) {
  switch (returnKind) {
    case 1:
      return "RS_PRL";
    case 2:
      return "RS_ERL";
    case 3:
      return "RS_PM";
    case 4:
      return "RS_RS1";
    case 5:
      return "RS_OCT";
    default:
      return {};
  }
}

std::string_view ServiceTypeLetter(int serviceType) {
  static constexpr std::string_view kLetters[] = {"D", "T", "I", "N", "R", "U"};
  if (serviceType < 0 || serviceType >= static_cast<int>(std::size(kLetters))) return {};
  return kLetters[serviceType];
}

// ---- Construction, state and accessors ----------------------------------------------------

TServices::TServices()
    : TServices(SystemSettings ? TServicesConfig::FromSettings(*SystemSettings)
                               : TServicesConfig{}) {}

TServices::TServices(TServicesConfig config) : config_(std::move(config)) {
  Reset();
}

TServices::Operation::Operation(TServices& owner) : owner_(owner) {
  if (owner_.depth_++ == 0) {
    owner_.error_.clear();
    engine_.emplace();
    owner_.engine_ = engine_->Context();
  }
}

TServices::Operation::~Operation() {
  if (--owner_.depth_ == 0) {
    owner_.engine_ = 0;
    engine_.reset();
  }
}

void TServices::Reset() {
  available_ = 0;
  for (int i = 0; i < kLevels; ++i) {
    zones_[i] = -1;
    ClearLevelService(i);
  }
  saturdayAvailable_ = true;
}

void TServices::ClearZones() {
  zones_.fill(-1);
}

void TServices::ClearLevelService(int level) {
  const auto i = static_cast<size_t>(level);
  serviceNames_[i].clear();
  trackCodes_[i].clear();
  pldCodes_[i].clear();
  pdfCodes_[i].clear();
  icons_[i].clear();
  matched_[i] = false;
  maxiTrack_[i] = 0;
}

namespace {
bool ValidLevel(int level) {
  return level >= 0 && level < TServices::kLevels;
}
}  // namespace

int TServices::Zone(int level) const {
  return ValidLevel(level) ? zones_[static_cast<size_t>(level)] : -1;
}
void TServices::SetZone(int level, int zone) {
  if (ValidLevel(level)) zones_[static_cast<size_t>(level)] = zone;
}
std::string TServices::TrackCode(int level) const {
  return ValidLevel(level) ? trackCodes_[static_cast<size_t>(level)] : std::string();
}
std::string TServices::PldCode(int level) const {
  return ValidLevel(level) ? pldCodes_[static_cast<size_t>(level)] : std::string();
}
std::string TServices::PdfCode(int level) const {
  return ValidLevel(level) ? pdfCodes_[static_cast<size_t>(level)] : std::string();
}
std::string TServices::ServiceName(int level) const {
  return ValidLevel(level) ? serviceNames_[static_cast<size_t>(level)] : std::string();
}
std::string TServices::Icons(int level) const {
  return ValidLevel(level) ? icons_[static_cast<size_t>(level)] : std::string();
}
bool TServices::IsMatched(int level) const {
  return ValidLevel(level) && matched_[static_cast<size_t>(level)];
}
int TServices::MaxiTrack(int level) const {
  return ValidLevel(level) ? maxiTrack_[static_cast<size_t>(level)] : 0;
}
bool TServices::IsAvailable(int level) const {
  return ValidLevel(level) && (available_ & (1u << level)) != 0;
}

void TServices::UpdateAvailable() {
  available_ = 0;
  for (int i = 0; i < kLevels; ++i) {
    if (zones_[static_cast<size_t>(i)] >= 0)
      available_ = static_cast<uint8_t>(available_ | (1u << i));
  }
}

// ---- Tables -------------------------------------------------------------------------------

void TServices::Fail(std::string text) {
  if (error_.empty()) {
    error_ = std::move(text);
  } else if (error_.find(text) == std::string::npos) {
    error_ += "; " + text;
  }
}

int TServices::OpenTable(std::string_view name, std::string_view tag) {
  const std::string path = platform::joinPath(config_.RatingDir, name);
  const int t = xbase::mOpen(engine_, path, tag);
  if (t == 0) {
    std::string why = xbase::code4errorText(engine_);
    xbase::code4errorClear(engine_);
    Fail("reference table " + std::string(name) + " cannot be opened" +
         (why.empty() ? std::string() : ": " + why));
  }
  return t;
}

void TServices::CloseTable(int& table) {
  if (table != 0) xbase::d4close(table);
  table = 0;
}

// ---- Services -----------------------------------------------------------------------------

bool TServices::FindServices(int serviceType, bool saturday, bool proactiveResponse,
                             bool exchangeCollect, int returnKind, bool expressCod, bool cod,
                             int deliveryConfirmation, bool /*usDirect*/,
                             bool /*verbalConfirmation*/) {
  Operation op(*this);
  for (int i = 0; i < kLevels; ++i) ClearLevelService(i);
  int t = OpenTable("SERVICES", "SERVICES");
  if (t == 0) return false;

  static constexpr std::string_view kReturnFlags[] = {"RS_PRL", "RS_ERL", "RS_PM", "RS_RS1",
                                                      "RS_OCT"};
  const std::string_view kindFlag = ReturnFlagField(returnKind);
  const bool proactive = returnKind > 0 && proactiveResponse;
  const std::string letter(ServiceTypeLetter(serviceType));

  for (int level = 0; level < kLevels; ++level) {
    const auto i = static_cast<size_t>(level);
    char key[32];
    std::snprintf(key, sizeof key, "%s%2d", letter.c_str(), level);
    for (int rc = Seek(t, key); rc == 0; rc = xbase::d4seekNext(t, key)) {
      bool anyReturnFlag = false;
      for (std::string_view f : kReturnFlags) anyReturnFlag = anyReturnFlag || Flag(t, f);
      const bool rowCod = Flag(t, "COD");
      const bool rowExchange = Flag(t, "exch_coll");
      const bool rowProactive = Flag(t, "PRO_RESP");
      const bool rowSaturday = Flag(t, "SAT_DEL");
      const bool rowExpressCod = Flag(t, "XCOD");
      const int rowDelConf = Number(t, "DEL_CONF");

      const bool returnFlagHolds = kindFlag.empty() ? !anyReturnFlag : Flag(t, kindFlag);
      const bool exact = rowExpressCod == expressCod && !(cod != rowCod && config_.UseTaglessCOD) &&
                         rowDelConf == deliveryConfirmation && rowSaturday == saturday &&
                         exchangeCollect == (rowExchange && rowProactive == proactive) &&
                         returnFlagHolds;
      const bool plain = !exact && !rowSaturday && rowDelConf == 0 && !rowExpressCod &&
                         !Flag(t, "VERB_CONF") && !Flag(t, "US_DIRECT") && !rowExchange &&
                         !rowProactive && !anyReturnFlag && !(rowCod && config_.UseTaglessCOD);
      if (!exact && !plain) continue;

      serviceNames_[i] = Text(t, "SERVICE");
      trackCodes_[i] = Text(t, "TRACK_CODE");
      pldCodes_[i] = Text(t, "PLD_CODE");
      pdfCodes_[i] = Text(t, "PDF_CODE");
      std::string icons;
      for (std::string_view f : {"ICON_1", "ICON_2", "ICON_3"}) {
        const std::string raw = xbase::fetch(t, f);
        icons += raw.empty() ? ' ' : raw[0];
      }
      icons_[i] = Trim(icons);
      maxiTrack_[i] = Number(t, "maxi_track");
      if (exact) {
        matched_[i] = true;
        break;
      }
    }
  }
  CloseTable(t);
  return op.Ok();
}

int TServices::ServiceType(int returnKind, std::string_view originCountry, int carrier,
                           std::string_view destinationCountry) {
  const std::string_view origin = TrimView(originCountry);
  const std::string_view destination = TrimView(destinationCountry);
  if (returnKind > 0 && origin != destination) return kServiceReturnBorder;
  if (returnKind > 0 && origin == "US" && destination == "US" && carrier == 0) {
    return kServiceReturnUs;
  }
  if (origin == "US") return kServiceFromUs;
  if (origin == destination) return kServiceDomestic;
  if (origin == "CA" && destination == "US") return kServiceTransborder;
  return kServiceInternational;
}

int TServices::ServiceOption(bool carrierOne, std::string_view serviceCode) {
  Operation op(*this);
  std::string code = Trim(serviceCode);
  if (code.empty()) return kNoLevel;
  if (!carrierOne && code == "13") code = "04";

  int t = OpenTable("SERVICES", "CODES");
  if (t == 0) return kNoLevel;
  int level = kNoLevel;
  for (int rc = Seek(t, code); rc == 0; rc = xbase::d4seekNext(t, code)) {
    const bool destN = Text(t, "dest") == "N";
    if (destN != carrierOne) continue;
    if (Text(t, "TRACK_CODE") != code) continue;
    const int option = Number(t, "OPTION");
    // An OPTION outside the seven levels would index past every per-level list of the callers.
    level = ValidLevel(option) ? option : kNoLevel;
    break;
  }
  CloseTable(t);
  return level;
}

std::string TServices::ZoneCode(std::string_view serviceCode, int zone,
                                std::string_view destinationCountry) {
  Operation op(*this);
  const int level = ServiceOption(false, serviceCode);
  if (!ValidLevel(level)) return "000";
  const std::string_view country = TrimView(destinationCountry);
  int column = 3;  // any other country
  if (country == "CA") {
    column = 0;
  } else if (country == "US") {
    column = 1;
  } else if (country == "MX" || country == "PR") {
    column = 2;
  }
  static constexpr int kOffsets[kLevels][4] = {
      {700, 400, 900, 900},  // 0
      {400, 400, 400, 900},  // 1
      {500, 500, 500, 800},  // 2
      {300, 300, 300, 600},  // 3
      {200, 200, 200, 200},  // 4
      {200, 200, 200, 200},  // 5
      {100, 100, 100, 100},  // 6
  };
  char text[32];
  const long long code = static_cast<long long>(zone) +
                         kOffsets[static_cast<size_t>(level)][static_cast<size_t>(column)];
  std::snprintf(text, sizeof text, "%.3lld", code);
  return text;
}

int TServices::ProductLevel(std::string_view productCode) {
  const std::string_view code = TrimView(productCode);
  if (code == "EXW") return 0;
  if (code == "XPR") return 1;
  if (code == "WXS") return 2;
  if (code == "XPD") return 3;
  return -1;
}

}  // namespace kv::station
