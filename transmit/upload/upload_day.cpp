#include "transmit/upload/upload_day.h"

#include <filesystem>

#include "platform/paths.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload {

namespace {

bool TableExists(const std::string& stationPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::resolvePath(stationPath + ".dbf"), ec);
}

}  // namespace

TUploadDay::TUploadDay(const TUploadOptions& options, int engine) : opt(options), engine_(engine) {}

TUploadDay::~TUploadDay() {
  Close();
}

int TUploadDay::OpenTable(std::string_view path, std::string_view tag) {
  int t = xbase::mOpen(engine_, path, tag);
  if (t != 0) opened_.push_back(t);
  return t;
}

void TUploadDay::Close() {
  for (int t : opened_) xbase::d4close(t);
  opened_.clear();
  S = P = I = D = M = shipper = ports = TRow();
  country_ = 0;
}

int TUploadDay::Open(platform::DateTime fileDate, std::string& detail) {
  const std::string dir = xbase::GetTransDir(opt.DataDir, fileDate);
  const std::string day = platform::formatDateTime("yymmdd", fileDate);
  auto name = [&](char prefix) { return dir + prefix + day; };
  if (!TableExists(name('S'))) return kNoShipmentTable;
  if (!TableExists(name('P'))) return kNoPackageTable;
  if (!TableExists(name('I'))) return kNoInvoiceTable;
  if (TableExists(name('D'))) D = TRow(OpenTable(name('D'), "SHIPMENTID"));
  // The lead-tracking-number tag, "LEADTRACKNO" cut to the ten characters of a tag name.
  if (TableExists(name('M'))) M = TRow(OpenTable(name('M'), "LEADTRACKN"));
  auto failed = [&](char prefix) {
    detail = "Cannot open " + name(prefix) + ": " + xbase::code4errorText(engine_);
    xbase::code4errorClear(engine_);
  };
  S = TRow(OpenTable(name('S'), "TRACK"));
  if (!S.IsOpen()) {
    failed('S');
    return kNoShipmentTable;
  }
  I = TRow(OpenTable(name('I'), "SHIPMENTID"));
  if (!I.IsOpen()) {
    failed('I');
    return kNoInvoiceTable;
  }
  P = TRow(OpenTable(name('P'), "SHIPMENTID"));
  if (!P.IsOpen()) {
    failed('P');
    return kNoPackageTable;
  }
  // Reference tables: one that cannot be opened finds nothing.
  shipper = TRow(OpenTable(platform::joinPath(opt.DataDir, "shipper"), "Shipper_id"));
  ports = TRow(OpenTable(platform::joinPath(opt.RatingDir, "ports"), "PORT_CODE"));
  xbase::code4errorClear(engine_);
  return 0;
}

// ---- Selection ------------------------------------------------------------------------------

bool TUploadDay::CarrierRule() {
  long carrier = S.Int("CARRIER", 0);
  if (opt.Borderway) return carrier < 2;
  return carrier == 0 || (carrier == 1 && S.Int("RS", 0) > 0);
}

bool TUploadDay::VoidedWithError() {
  return S.Flag("VOID") && !S.Str("ERR_CODE").empty();
}

bool TUploadDay::Consolidated() {
  return S.Flag("CSE") || S.Flag("CC");
}

bool TUploadDay::Selected(std::string& previousTrack) {
  if (!CarrierRule()) return false;
  if (S.Str("MANI_NUM") != TrimRight(manifest)) return false;
  if (VoidedWithError()) return false;
  if (S.Flag("US_DIRECT")) return false;
  std::string track = S.Str("TRACK_NO");
  if (Consolidated() && track == previousTrack) return false;
  if (opt.Quorvane && S.Str("ST_COUNTRY") == "CA" && S.Int("RS", 0) == 0) return false;
  previousTrack = track;
  return true;
}

// ---- Shipment values ------------------------------------------------------------------------

bool TUploadDay::International() {
  return S.Str("ST_COUNTRY") != S.Str("SH_COUNTRY");
}

int TUploadDay::ReturnType() {
  return station::ReturnKindFromRs(static_cast<int>(S.Int("RS", 0)));
}

void TUploadDay::FindFirstPackage() {
  firstPackageTrack.clear();
  firstPackageWeight = 0;
  const double id = S.Num("SHIPMENTID");
  if (P.IsOpen() && xbase::d4seekDouble(P.Table(), id) == 0) {
    firstPackageTrack = P.Str("TRACK_NO");
    firstPackageWeight = P.Num("WGT");
  }
}

void TUploadDay::SettleTotals() {
  totals = TShipmentTotals{};
  auto add = [&] {
    totals.packages += S.Num("PKG_COUNT");
    totals.actualWeight += S.Num("TOT_WGT");
    totals.billedWeight += S.Num("BILL_WGT");
    totals.dimWeight += S.Num("TOT_DIM");
    totals.declaredValue += S.Num("DECL_VALUE");
    totals.invoice += S.Num("INV_TOTAL");
    totals.freight += S.Num("CHARGE");
    totals.extraCharges +=
        S.Num("ADD_CHARGE") + S.Num("GST") + S.Num("PST") + S.Num("QST") + S.Num("HST");
  };
  const std::string shipTo = S.Str("ST_COUNTRY");
  const std::string shipFromCountry = S.Str("SH_COUNTRY");
  const long rs = S.Int("RS", 0);
  const bool consolidated = Consolidated();

  // Ship-from-differs flag.
  bool differs = false;
  if (shipTo != "CA" && rs == 0) {
    static constexpr std::pair<const char*, const char*> kPairs[] = {
        {"SO_NAME", "ST_NAME"},   {"SO_CONTACT", "ST_CONTACT"}, {"SO_ADDR1", "ST_ADDR1"},
        {"SO_ADDR2", "ST_ADDR2"}, {"SO_ADDR3", "ST_ADDR3"},     {"SO_CITY", "ST_CITY"},
        {"SO_PROV", "ST_PROV"},   {"SO_POSTAL", "ST_POSTAL"}};
    for (const auto& [so, st] : kPairs) {
      if (S.Str(so) != S.Str(st)) differs = true;
    }
    if (CountryCode(S.Str("SO_COUNTRY")) != CountryCode(shipTo)) differs = true;
    if (differs) {
      static constexpr const char* kShipFrom[] = {"SO_ACCTNO", "SO_NAME",  "SO_CONTACT",
                                                  "SO_ADDR1",  "SO_ADDR2", "SO_ADDR3",
                                                  "SO_CITY",   "SO_PROV",  "SO_POSTAL"};
      bool allEmpty = true;
      for (const char* f : kShipFrom) allEmpty = allEmpty && S.Str(f).empty();
      if (allEmpty) differs = false;
    }
  }
  if (consolidated) differs = true;
  if (S.Int("GCC", 0) != 0) differs = S.Int("PKG_TYPE") == 9;
  totals.shipFromDiffers = differs;
  totals.customsDocuments = shipTo != shipFromCountry && !S.Flag("DOCUMENTS");

  if (!consolidated) {
    add();
    return;
  }
  // Every record of the consolidated shipment, the current one first, then back to it.
  const long here = xbase::d4recNo(S.Table());
  const std::string track = S.Raw("TRACK_NO");
  for (int rc = 0; rc == 0 && S.Raw("TRACK_NO") == track; rc = xbase::d4skip(S.Table(), 1)) {
    if (!VoidedWithError() && !S.Flag("US_DIRECT") && CarrierRule()) add();
  }
  xbase::d4go(S.Table(), here);
}

// ---- Look-ups -------------------------------------------------------------------------------

std::string TUploadDay::CountryCode(std::string_view country) {
  std::string key = Trim(country);
  if (key.empty()) return std::string(country);
  auto it = countryCodes_.find(key);
  if (it != countryCodes_.end()) return it->second;
  if (!countryTried_) {
    countryTried_ = true;
    country_ = OpenTable(platform::joinPath(opt.RatingDir, "country"), "CODE");
    xbase::code4errorClear(engine_);
  }
  std::string code(country);
  if (country_ != 0 && xbase::d4seek(country_, key) == 0) {
    TRow row(country_);
    if (row.Str("CODE") == key) code = row.Str("IATA");
  }
  countryCodes_.emplace(key, code);
  return code;
}

bool TUploadDay::LoadUnions() {
  if (unionsLoaded_) return true;
  unionsLoaded_ = true;
  int t = xbase::mOpen(engine_, platform::joinPath(opt.RatingDir, "CUSTOMS_CONFEDERATIONS"), "");
  if (t == 0) {
    xbase::code4errorClear(engine_);
    return false;
  }
  TRow row(t);
  for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
    if (xbase::d4deleted(t)) continue;
    unions_.emplace(row.Str("COUNTRY"), row.Int("CONFED"));
  }
  xbase::d4close(t);
  return true;
}

bool TUploadDay::SameUnion(std::string_view first, std::string_view second) {
  if (first == second) return true;
  LoadUnions();
  auto [a, aEnd] = unions_.equal_range(first);
  auto [b, bEnd] = unions_.equal_range(second);
  for (auto i = a; i != aEnd; ++i) {
    for (auto j = b; j != bEnd; ++j) {
      if (i->second == j->second) return true;
    }
  }
  return false;
}

bool TUploadDay::FindPort(std::string_view code, TPort& port) {
  port = TPort{};
  std::string key = Trim(code);
  if (key.empty() || !ports.IsOpen() || xbase::d4seek(ports.Table(), key) != 0) return false;
  if (ports.Str("PORT_CODE") != key) return false;
  port.Code = ports.Str("PORT_CODE");
  port.ShortName = ports.Str("SHORT_NAME");
  port.LongName = ports.Str("LONG_NAME");
  port.Rep = ports.Str("REP");
  port.Address1 = ports.Str("ADDRESS1");
  port.Address2 = ports.Str("ADDRESS2");
  port.City = ports.Str("CITY");
  port.Province = ports.Str("PROVINCE");
  port.Country = ports.Str("COUNTRY");
  port.CountryCode = ports.Str("CTRY_CODE");
  port.Postal = ports.Str("POSTAL");
  return true;
}

bool TUploadDay::FindShipper() {
  if (!shipper.IsOpen()) return false;
  std::string id = Trim(S.Str("SHIPPER_ID"));
  if (xbase::d4seek(shipper.Table(), id) != 0) return false;
  return Trim(shipper.Str("SHIPPER_ID")) == id;
}

std::string TUploadDay::ServiceCode() {
  const int kind = ReturnType();
  ServiceKey key{
      station::TServices::ServiceType(kind, S.Str("SH_COUNTRY"),
                                      static_cast<int>(S.Int("CARRIER", 0)), S.Str("ST_COUNTRY")),
      S.Flag("SAT_DELV"), S.Flag("EXCH_COLL"),
      S.Num("X_COD_AMT") != 0 && S.Int("TRANS_TYPE", 0) != 1, kind};
  auto it = serviceCodes_.find(key);
  if (it == serviceCodes_.end()) {
    if (!services_) services_ = std::make_unique<station::TServices>(opt.Services);
    services_->FindServices(key.type, key.saturday, false, key.exchange, key.returnKind,
                            key.expressCod, false, 0);
    std::array<std::pair<std::string, std::string>, 7> codes;
    for (int level = 0; level < 7; ++level) {
      codes[static_cast<size_t>(level)] = {Trim(services_->TrackCode(level)),
                                           Trim(services_->PldCode(level))};
    }
    it = serviceCodes_.emplace(key, codes).first;
  }
  const std::string level = TwoDigitLevel(S.Str("SRV_LVL"));
  for (const auto& [track, pld] : it->second) {
    if (track == level) return pld.empty() ? "00" : pld;
  }
  return "00";
}

int TUploadDay::ServiceOption(std::string_view level) {
  auto it = serviceOptions_.find(level);
  if (it != serviceOptions_.end()) return it->second;
  if (!services_) services_ = std::make_unique<station::TServices>(opt.Services);
  int option = services_->ServiceOption(false, level);
  serviceOptions_.emplace(std::string(level), option);
  return option;
}

const std::optional<std::vector<std::string>>& TUploadDay::IscTypes() {
  if (iscLoaded_) return iscTypes_;
  iscLoaded_ = true;
  const std::string path = platform::joinPath(opt.DataDir, "isctypes");
  if (!TableExists(path)) return iscTypes_;
  iscTypes_.emplace();
  int t = xbase::mOpen(engine_, path, "");
  if (t == 0) {
    xbase::code4errorClear(engine_);
    return iscTypes_;
  }
  TRow row(t);
  for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
    if (!xbase::d4deleted(t)) iscTypes_->push_back(row.Str("CODE"));
  }
  xbase::d4close(t);
  return iscTypes_;
}

}  // namespace kv::upload
