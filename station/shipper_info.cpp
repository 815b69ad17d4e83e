#include "station/shipper_info.h"

#include "platform/paths.h"
#include "station/postal_range.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

namespace {

constexpr std::string_view kShipperSection = "Shipper Information";
constexpr std::string_view kCodSection = "COD Options";

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string RightTrim(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Field reads of the current record; texts without their trailing blanks.
std::string Text(int t, std::string_view field) {
  return RightTrim(xbase::fetch(t, field));
}
std::string OptText(int t, std::string_view field) {
  return RightTrim(xbase::OptFetch(t, field, ""));
}

void ReadCse(int t, TCSEConsignee& c) {
  c.Name = OptText(t, "CSE_NAME");
  c.Address1 = OptText(t, "CSE_ADDR1");
  c.Address2 = OptText(t, "CSE_ADDR2");
  c.Address3 = OptText(t, "CSE_ADDR3");
  c.PostalCode = OptText(t, "CSE_POSTAL");
  c.City = OptText(t, "CSE_CITY");
  c.Province = OptText(t, "CSE_PROV");
  c.Country = OptText(t, "CSE_CTRY");
}

// The rating directory of a look-up: the party's own, else the settings object's.
std::string LookupDirectory(const std::string& own) {
  if (!own.empty()) return own;
  if (SystemSettings != nullptr) return SystemSettings->RatingDir();
  return {};
}

}  // namespace

TShipperInfo::TShipperInfo(bool noLookup) {
  Reset();
  noLookup_ = noLookup;
}

void TShipperInfo::Reset() {
  Main = false;
  ShipperId.clear();
  AccountNumber.clear();
  for (auto& text : address_) text.clear();
  LocationId.clear();
  Residential = false;

  NotifyEnabled = false;
  notify_.fill(TNotifyEntry{});
  NotifyFailAddress.clear();
  NoticeAddress.clear();
  NoticeText.clear();

  ExchangeCollectPermission = false;
  ExchangeCollect = TExchangeCollectOption{};

  Commissioned = false;
  Sequence = -1;
  TrackingNumber = -1;
  Page = -1;
  Book1 = -1;
  Book2 = -1;

  Cse = TCSEConsignee{};
  Cod = TCODAddressInfo{};
  UsCod = TCODAddressInfo{};

  UseCse = false;
  UseCc = false;
  UseUsDirect = false;
  CseGroupBy = 0;
  CseBroker.clear();
  IdgIata = false;
  DdgIata = false;
  Tdg = false;
  CbTdg = false;
  Nacb = false;
  Isc = false;
  IscTypes.clear();
  EInvoice = false;
  DryIce = false;
  ProactiveResponse = false;

  SecondCse = TCSEConsignee{};
  SecondUsCodContact.clear();
  SecondUsCodPhone.clear();
  SecondUsCodCity.clear();
  SecondUsCodPostal.clear();
  SecondUsCodName.clear();

  lookedUp_ = false;
  lookedUpCode_.clear();
  originD_ = -1;
  originG_ = -1;
  zoneTable_ = kNoZoneTable;
  slic_ = kNoSlic;
  rangeLower_ = kDefaultRangeLower;
  rangeUpper_ = kDefaultRangeUpper;
}

// ---- Address texts and notifications -----------------------------------------------------

const std::string& TShipperInfo::AddressText(int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= kAddressTextCount) return kEmpty;
  return address_[static_cast<size_t>(index)];
}

void TShipperInfo::SetAddressText(int index, std::string_view text) {
  if (index < 0 || index >= kAddressTextCount) return;
  address_[static_cast<size_t>(index)] = std::string(text);
}

void TShipperInfo::SetPostalCode(std::string_view text) {
  SetAddressText(kPostalCode, text);
}

const TNotifyEntry* TShipperInfo::Entry(int n) const {
  if (n < 1 || n > kNotifyCount) return nullptr;
  return &notify_[static_cast<size_t>(n - 1)];
}
TNotifyEntry* TShipperInfo::Entry(int n) {
  if (n < 1 || n > kNotifyCount) return nullptr;
  return &notify_[static_cast<size_t>(n - 1)];
}

std::string TShipperInfo::NotifyEmail(int n) const {
  const TNotifyEntry* e = Entry(n);
  return e ? e->Email : std::string();
}
bool TShipperInfo::NotifyShip(int n) const {
  const TNotifyEntry* e = Entry(n);
  return e && e->Ship;
}
bool TShipperInfo::NotifyException(int n) const {
  const TNotifyEntry* e = Entry(n);
  return e && e->Exception;
}
bool TShipperInfo::NotifyDelivery(int n) const {
  const TNotifyEntry* e = Entry(n);
  return e && e->Delivery;
}
int TShipperInfo::NotifySub(int n) const {
  const TNotifyEntry* e = Entry(n);
  return e ? e->Sub : 0;
}
void TShipperInfo::SetNotifyEmail(int n, std::string_view value) {
  if (TNotifyEntry* e = Entry(n)) e->Email = std::string(value);
}
void TShipperInfo::SetNotifyShip(int n, bool value) {
  if (TNotifyEntry* e = Entry(n)) e->Ship = value;
}
void TShipperInfo::SetNotifyException(int n, bool value) {
  if (TNotifyEntry* e = Entry(n)) e->Exception = value;
}
void TShipperInfo::SetNotifyDelivery(int n, bool value) {
  if (TNotifyEntry* e = Entry(n)) e->Delivery = value;
}
void TShipperInfo::SetNotifySub(int n, int value) {
  if (TNotifyEntry* e = Entry(n)) e->Sub = value;
}

// ---- The look-up ---------------------------------------------------------------------------

bool TShipperInfo::LookupFresh() const {
  return lookedUp_ && lookedUpCode_ == address_[kPostalCode];
}

void TShipperInfo::EnsureLookup() {
  if (noLookup_ || LookupFresh()) return;
  const std::string& code = address_[kPostalCode];
  const std::string dir = LookupDirectory(ratingDir_);
  std::string area;
  xbase::CopyLeft(code, 3, area);

  zoneTable_ = 0;
  slic_ = 0;
  originD_ = 0;
  originG_ = 0;
  rangeLower_ = 0;
  rangeUpper_ = 0;

  TEngineUse engine;
  if (!dir.empty()) {
    if (const int t = xbase::mOpen(engine.Context(), platform::joinPath(dir, "ZONE_TAB"), "")) {
      for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
        if (Trim(xbase::fetch(t, "FSA_FROM")) <= area && area <= Trim(xbase::fetch(t, "FSA_TO"))) {
          zoneTable_ = xbase::ifetch(t, "TABLE_NO");
          break;
        }
      }
      xbase::d4close(t);
    }
    if (const int t =
            xbase::mOpen(engine.Context(), platform::joinPath(dir, "POSTAL"), "POSTAL_TO")) {
      if (FindPostalRange(t, code)) {
        slic_ = xbase::ifetch(t, "SLIC");
        originD_ = xbase::ifetch(t, "D_ORIG");
        originG_ = xbase::ifetch(t, "G_ORIG");
        rangeLower_ = xbase::ifetch(t, "D_EXR_LB");
        rangeUpper_ = xbase::ifetch(t, "D_EXR_UB");
      }
      xbase::d4close(t);
    }
  }
  lookedUp_ = true;
  lookedUpCode_ = code;
}

int TShipperInfo::ZoneTable() {
  if (noLookup_) return kNoZoneTable;
  EnsureLookup();
  return zoneTable_;
}
int TShipperInfo::Slic() {
  if (noLookup_) return kNoSlic;
  EnsureLookup();
  return slic_;
}
int TShipperInfo::RangeLower() {
  if (noLookup_) return kDefaultRangeLower;
  EnsureLookup();
  return rangeLower_;
}
int TShipperInfo::RangeUpper() {
  if (noLookup_) return kDefaultRangeUpper;
  EnsureLookup();
  return rangeUpper_;
}
int TShipperInfo::OriginD() {
  EnsureLookup();
  return originD_;
}
int TShipperInfo::OriginG() {
  EnsureLookup();
  return originG_;
}

// ---- Loading -------------------------------------------------------------------------------

bool TShipperInfo::LoadFromShipperRecord(int t) {
  if (t == 0 || xbase::d4recNo(t) <= 0 || xbase::d4eof(t) != 0) return false;

  // 1. Identity; the country defaults to Canada.
  ShipperId = Text(t, "SHIPPER_ID");
  AccountNumber = Text(t, "SH_ACCTNO");
  address_[kName] = Text(t, "SH_NAME");
  address_[kContact] = Text(t, "SH_CONTACT");
  Main = xbase::tfetch(t, "MAIN");
  const std::string country = Trim(xbase::OptFetch(t, "SH_COUNTRY", ""));
  address_[kCountry] = country.empty() ? "CA" : country;

  // 2. The address.
  address_[kAddress1] = Text(t, "SH_ADDR1");
  address_[kAddress2] = Text(t, "SH_ADDR2");
  address_[kAddress3] = Text(t, "SH_ADDR3");
  SetPostalCode(Text(t, "SH_POSTAL"));
  address_[kCity] = Text(t, "SH_CITY");
  address_[kProvince] = Text(t, "SH_PROV");
  address_[kTelephone] = Text(t, "SH_PHONE");
  address_[kFax] = Text(t, "SH_FAX");
  address_[kTaxId] = Text(t, "SH_TAXID");

  // 3. Commissioning and the counters.
  Commissioned = xbase::tfetch(t, "COMMD");
  Sequence = xbase::ifetch(t, "SEQNO");
  TrackingNumber = xbase::ifetch(t, "TRACK_NUM");
  Page = xbase::ifetch(t, "PAGE");
  Book1 = xbase::ifetch(t, "BOOK1");
  Book2 = xbase::ifetch(t, "BOOK2");

  // 4. The consolidated-entry consignee and the COD remittance addresses.
  Cse.Name = Text(t, "CSE_NAME");
  Cse.Address1 = Text(t, "CSE_ADDR1");
  Cse.Address2 = Text(t, "CSE_ADDR2");
  Cse.Address3 = Text(t, "CSE_ADDR3");
  Cse.PostalCode = Text(t, "CSE_POSTAL");
  Cse.City = Text(t, "CSE_CITY");
  Cse.Province = Text(t, "CSE_PROV");
  Cse.Country = Text(t, "CSE_CTRY");

  Cod.SameAsShipper = xbase::tfetch(t, "CODSAME");
  Cod.Name = Text(t, "CODNAME");
  Cod.Contact = Text(t, "CODCONTACT");
  Cod.Address = Text(t, "CODADDRESS");
  Cod.PostalCode = Text(t, "CODPOSTAL");
  Cod.City = Text(t, "CODCITY");
  Cod.Province = Text(t, "CODPROV");
  Cod.Telephone = Text(t, "CODPHONE");

  UsCod.SameAsShipper = xbase::tfetch(t, "USCOD_SAME");
  UsCod.Name = Text(t, "USCOD_NAME");
  UsCod.Contact = Text(t, "USCOD_CONT");
  UsCod.Address = Text(t, "USCOD_ADDR");
  UsCod.PostalCode = Text(t, "USCOD_POST");
  UsCod.City = Text(t, "USCOD_CITY");
  UsCod.Province = Text(t, "USCOD_PROV");
  UsCod.Telephone = Text(t, "USCOD_PHON");

  // 5. The service permissions; the later ones are optional.
  UseCse = xbase::tfetch(t, "USE_CSE");
  UseCc = xbase::tfetch(t, "USE_CC");
  UseUsDirect = xbase::tfetch(t, "USE_US_DIR");
  CseGroupBy = xbase::ifetch(t, "CSE_GRP_BY");
  CseBroker = Text(t, "CSE_BROKER");
  IdgIata = xbase::tfetch(t, "IDG_IATA");
  DdgIata = xbase::OptTFetch(t, "DDG_IATA", false);
  Tdg = xbase::OptTFetch(t, "TDG", false);
  CbTdg = xbase::OptTFetch(t, "CB_TDG", false);
  Nacb = xbase::tfetch(t, "NACB");
  ExchangeCollectPermission = xbase::OptTFetch(t, "exch_coll", false);
  Isc = xbase::OptTFetch(t, "ISC", false);
  IscTypes = OptText(t, "isc_types");
  EInvoice = xbase::OptTFetch(t, "E_INV", false);
  DryIce = xbase::OptTFetch(t, "DRY_ICE", false);
  ProactiveResponse = xbase::OptTFetch(t, "PRO_RESP", false);

  // 6. A shipper other than the main one: the second consignee set.
  if (!Main) {
    ReadCse(t, SecondCse);
    SecondUsCodContact = OptText(t, "USCOD_CONT");
    SecondUsCodPhone = OptText(t, "USCOD_PHON");
    SecondUsCodCity = OptText(t, "USCOD_CITY");
    SecondUsCodPostal = OptText(t, "USCOD_POST");
    SecondUsCodName = OptText(t, "USCOD_NAME");
  }
  return true;
}

bool TShipperInfo::LoadStation(const TProfile& ini, std::string_view shipperDir) {
  auto read = [&](std::string_view key) { return ini.ReadString(kShipperSection, key, ""); };

  // 1. Identity.
  AccountNumber = read("ZALAccount");
  ShipperId = read("ShipperID");
  address_[kName] = read("CompanyName");

  // 2. Address line 1: the street number, then each part that is set after one blank.
  std::string line = read("StreetNumber");
  for (const char* key :
       {"StreetDirectionPrefix", "StreetName", "StreetType", "StreetDirectionSuffix"}) {
    const std::string part = read(key);
    if (!part.empty()) line += " " + part;
  }
  address_[kAddress1] = Trim(line);

  // 3. Address line 2: floor and unit.
  line.clear();
  if (const std::string floor = read("AddressFloor"); !floor.empty()) line = "FLOOR: " + floor;
  if (const std::string unit = read("AddressUnit"); !unit.empty()) line += " UNIT: " + unit;
  address_[kAddress2] = Trim(line);

  // 4, 5. Line 3 and the rest of the address.
  address_[kAddress3] = Trim(read("AddressLine3"));
  SetPostalCode(read("PostalCode"));
  address_[kCity] = read("City");
  address_[kProvince] = read("Province");
  address_[kContact] = read("ContactName");
  address_[kTelephone] = read("Telephone");
  address_[kFax] = read("Fax");
  address_[kTaxId] = read("CustomsID");

  // 6. The COD remittance address.
  Cod.SameAsShipper = ini.ReadBool(kCodSection, "Use Shipper Address", true);
  Cod.Name = ini.ReadString(kCodSection, "COD Company Name", "");
  Cod.Address = ini.ReadString(kCodSection, "COD Address", "");
  Cod.PostalCode = ini.ReadString(kCodSection, "COD Postal", "");
  Cod.City = ini.ReadString(kCodSection, "COD City", "");
  Cod.Province = ini.ReadString(kCodSection, "COD Prov", "");
  Cod.Contact = ini.ReadString(kCodSection, "COD Contact Name", "");
  Cod.Telephone = ini.ReadString(kCodSection, "COD Telephone", "");

  // 7. The main record of the SHIPPER table overrides all of it.
  bool loaded = false;
  {
    TEngineUse engine;
    if (const int t =
            xbase::mOpen(engine.Context(), platform::joinPath(shipperDir, "SHIPPER"), "MAIN")) {
      if (xbase::d4seek(t, "T") == 0) loaded = LoadFromShipperRecord(t);
      xbase::d4close(t);
    }
  }

  // 8. The country, when the record did not give one.
  if (Trim(address_[kCountry]).empty()) {
    address_[kCountry] = ini.ReadString(kShipperSection, "Country", "CA");
  }
  return loaded;
}

// ---- Exchange collect ------------------------------------------------------------------------

bool ExchangeCollectAllowed(TSystemSettings& settings, std::string_view shipperId) {
  if (!settings.ExchangeCollect().Value()) return false;
  if (!settings.MultiShipper().Value()) return true;

  const std::string id = Trim(shipperId);
  bool allowed = false;
  TEngineUse engine;
  if (const int t = xbase::mOpen(
          engine.Context(), platform::joinPath(settings.ShipperDir(), "SHIPPER"), "SHIPPER_ID")) {
    // A character seek matches a key prefix: "1" would find shipper "10". Only the record of
    // exactly this id answers.
    if (xbase::d4seek(t, id) == 0 && Trim(xbase::fetch(t, "SHIPPER_ID")) == id) {
      allowed = xbase::OptTFetch(t, "exch_coll", false);
    }
    xbase::d4close(t);
  }
  return allowed;
}

bool ExchangeCollectAllowed(std::string_view shipperId) {
  return SystemSettings != nullptr && ExchangeCollectAllowed(*SystemSettings, shipperId);
}

}  // namespace kv::station
