#include "shipment/zone_determination.h"

#include <algorithm>
#include <string>

#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/geography.h"
#include "station/services.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

using station::TServices;
using station::TShipperInfo;

namespace {

std::string Country(const TShipperInfo& block) {
  return io::Trim(block.AddressText(TShipperInfo::kCountry));
}

// Not a customer package: an envelope, a pak or one of the carrier's boxes.
bool CarrierPackaging(int packageType) {
  return packageType >= 1 && packageType <= 4;
}

}  // namespace

void RatecalcZones(const TRatecalc& ratecalc, TServices& services, int packageType,
                   std::string_view postalCode) {
  for (int i = 0; i < TServices::kLevels; ++i) services.SetZone(i, -1);
  for (int i = 0; i < TServices::kLevels; ++i) {
    int zone = -1;
    services.SetZone(i, ratecalc.GetShipmentZone(RatecalcContext, zone, i) ? zone : -1);
  }
  bool early = false, saturday = false;
  ratecalc.CheckUSAdditionals(postalCode, early, saturday);
  services.SetSaturdayAvailable(saturday);
  if (!early) services.SetZone(0, -1);
  if (CarrierPackaging(packageType)) {
    for (int i : {4, 5, 6}) services.SetZone(i, -1);
    if (packageType >= 3) services.SetZone(3, -1);
  }
  services.UpdateAvailable();
}

void RatecalcZones(TServices& services, int packageType, std::string_view postalCode) {
  RatecalcZones(ProgramRatecalc(services.Config().RatingDir), services, packageType, postalCode);
}

bool LoadFsiAccount(std::string_view dataDir, std::string_view shipperId, TShipperInfo& block,
                    double* classValue, std::string* error) {
  block.Reset();
  if (classValue != nullptr) *classValue = 0;
  const std::string path = xbase::SafeDir(std::string(dataDir)) + "FSI";
  if (shipperId.empty() || !io::TableFileExists(path)) return true;
  station::TEngineUse engine;
  std::string why;
  io::TOpenTable fsi(engine.Context(), path, "SHIPPER_ID", why);
  if (!fsi) {
    if (error != nullptr) *error = why;
    return false;
  }
  const int t = fsi.Handle();
  if (xbase::d4seek(t, shipperId) != 0 || io::OptText(t, "SHIPPER_ID") != shipperId) return true;
  block.ShipperId = std::string(shipperId);
  block.AccountNumber = io::OptText(t, "FSI_ACCTNO");
  block.SetAddressText(TShipperInfo::kName, io::OptText(t, "NAME"));
  block.SetAddressText(TShipperInfo::kAddress1, io::OptText(t, "ADDRESS1"));
  block.SetAddressText(TShipperInfo::kAddress2, io::OptText(t, "ADDRESS2"));
  block.SetPostalCode(io::OptText(t, "POSTAL"));
  block.SetAddressText(TShipperInfo::kCity, io::OptText(t, "CITY"));
  const std::string country = io::OptText(t, "CTRY_CODE");
  block.SetAddressText(TShipperInfo::kCountry, country);
  block.SetAddressText(TShipperInfo::kProvince,
                       country == "CA" ? station::ProvinceFromPostal(block.PostalCode())
                                       : io::OptText(t, "PROVINCE"));
  block.SetAddressText(TShipperInfo::kTelephone, io::OptText(t, "PHONE"));
  if (classValue != nullptr) *classValue = io::OptNum(t, "CLASS");
  return true;
}

// ---- TShipment ----------------------------------------------------------------------------

void TShipment::PrepareRatecalcShipment(int details) {
  LoadFsiAccount(Settings().DataDir(), Shipper.ShipperId, FsiAccount);
  const TRatecalc& rc = ProgramRatecalc(Settings().RatingDir());
  rc.NewSource(RatecalcContext, Shipper.PostalCode());
  std::string country = Country(ShipTo);
  if (country == "PR" && CARRIER != 0) country = "US";
  rc.NewShipment(RatecalcContext, ShipTo.PostalCode(), ShipTo.AddressText(TShipperInfo::kCity),
                 ShipTo.AddressText(TShipperInfo::kProvince), country, "UNITED STATES");
  rc.ClearPackages(RatecalcContext);
  TRatecalcDetails d{details, BILL_OPT, SAT_DELV, VRBL_CONF, CWT, ShipTo.Residential, ReturnKind};
  if (PKG_TYPE == 1) {
    rc.SetShipENVDetails(RatecalcContext, d);
  } else {
    rc.SetShipPkgDetails(RatecalcContext, d);
  }
  const size_t count = std::min(Packages.size(), static_cast<size_t>(std::max(0L, PKG_COUNT)));
  for (size_t i = 0; i < count; ++i) {
    const TPackage& p = *Packages[i];
    rc.AddPackage(RatecalcContext,
                  {p.LENGTH, p.WIDTH, p.HEIGHT, p.WGT, p.DIM_WGT, p.OVER_SIZE, p.ADD_HAND,
                   p.DeliveryConfirm ? p.DEL_CONF : 0, p.COD_AMT, p.DECL_VAL});
  }
}

std::string detail::StationZoneQuery(const TShipment& s) {
  if (s.ReturnKind != 0 || s.CARRIER != 0) return "";
  constexpr char kSep = '\x1f';
  std::string query = Country(s.ShipTo);
  for (const std::string& part :
       {s.ShipTo.PostalCode(), std::to_string(s.PKG_TYPE),
        s.ShipTo.AddressText(TShipperInfo::kProvince), s.ShipTo.AddressText(TShipperInfo::kCity),
        std::string(s.PKG_COUNT > 1 ? "M" : "S")}) {
    query += kSep;
    query += part;
  }
  return query;
}

bool TShipment::DetermineZones(TServices& services) {
  const std::string from = Country(Shipper);
  const std::string to = Country(ShipTo);
  const std::string& postal = ShipTo.PostalCode();
  const bool multi = PKG_COUNT > 1;
  auto findZones = [&] {
    services.FindZones(to, postal, PKG_TYPE, ShipTo.AddressText(TShipperInfo::kProvince),
                       ShipTo.AddressText(TShipperInfo::kCity), multi);
  };
  if (ReturnKind == 0) {
    if (CARRIER != 0) {
      RatecalcZones(ProgramRatecalc(Settings().RatingDir()), services, PKG_TYPE, postal);
    } else {
      findZones();
    }
    return false;
  }
  if (from == "CA" && to == "CA") {
    services.FindCanadianReturnZones(Shipper.ZoneTable(), PKG_TYPE, postal, Shipper.RangeLower(),
                                     Shipper.RangeUpper(), multi);
  } else if (from == "CA" && to == "US") {
    services.FindUsZones(postal, Shipper.PostalCode(), PKG_TYPE, multi);
  } else if (from != "CA" && to == "CA") {
    services.FindReturnZonesToCanada(from, postal, PKG_TYPE, multi);
  } else if (from == "US" && to == "US") {
    PrepareRatecalcShipment(1);
    const TRatecalc& rc = ProgramRatecalc(Settings().RatingDir());
    rc.Calculate(RatecalcContext, "usprates");
    RatecalcZones(rc, services, PKG_TYPE, postal);
    if (CARRIER != 0) return true;
    for (int i = 3; i <= 5; ++i) services.SetZone(i, services.Zone(i + 1));
    services.UpdateAvailable();
  } else {
    findZones();
  }
  return false;
}

}  // namespace kv::shipment
