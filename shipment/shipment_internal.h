// What the shipment's source files share.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "shipment/sales_taxes.h"
#include "shipment/shipment.h"
#include "xbase/tabutil.h"

namespace kv::shipment::detail {

// TOSRate::LoadCanadianRates from the tables of one rating operation.
bool LoadCanadianRates(TOSRate& rates, station::TSystemSettings& settings,
                       const TRatingTables& tables, std::string* error);

// The tax rates of ADD_CHRG a rating operation has read, by code: every pass asks for the same.
using TTaxRateMemo = std::map<std::string, double, std::less<>>;

// ComputeTaxes and ApplyTaxes (sales_taxes.h) reading each rate at most once for `memo`.
bool ComputeTaxes(station::TSystemSettings& settings, const TRatingTables& tables,
                  TTaxRateMemo* memo, DateTime today, std::string_view origin,
                  std::string_view destination, std::string_view country, Cents amount,
                  TTaxes& taxes, std::string* error);
bool ApplyTaxes(station::TSystemSettings& settings, const TRatingTables& tables, TTaxRateMemo* memo,
                DateTime today, std::string_view origin, std::string_view destination,
                std::string_view country, Cents accessorials, Cents freight, int billFrt,
                TAppliedTaxes& result, std::string* error);

// The fuel surcharge percentage of `type` on `today` from FUEL_SURCHARGE (FuelSurcharge,
// accessorials.h); 0 when it has none.
bool FuelPercent(const TRatingTables& tables, DateTime today, int type, double& percent,
                 std::string* error);

// The inputs of the zone search of a shipment from the station zoned by the zone tables (not a
// return, not through Ratecalc), as one text; "" for any other shipment.
std::string StationZoneQuery(const TShipment& s);

// The table path: the directory with one trailing backslash, then the base name.
inline std::string TablePath(std::string_view dir, std::string_view name) {
  return xbase::SafeDir(dir) + std::string(name);
}

// A service-level code as the shipment holds it: "0" in front, the right two characters kept.
inline std::string PadServiceLevel(std::string_view text) {
  std::string s = "00";
  s += text;
  return s.substr(s.size() - 2);
}

// REFERENCE0..REFERENCE4: the stored references.
inline constexpr int kStoredReferences = 5;
inline constexpr const char* kReferenceFields[kStoredReferences] = {
    "REFERENCE0", "REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"};

// The fifteen charge and tax fields, in the order they are read and written.
inline constexpr std::pair<const char*, float TShipmentData::*> kCharges[] = {
    {"CHARGE", &TShipmentData::CHARGE},
    {"GST", &TShipmentData::GST},
    {"PST", &TShipmentData::PST},
    {"QST", &TShipmentData::QST},
    {"HST", &TShipmentData::HST},
    {"PUB_CHARGE", &TShipmentData::PUB_CHARGE},
    {"PUB_GST", &TShipmentData::PUB_GST},
    {"PUB_PST", &TShipmentData::PUB_PST},
    {"PUB_QST", &TShipmentData::PUB_QST},
    {"PUB_HST", &TShipmentData::PUB_HST},
    {"MU_CHARGE", &TShipmentData::MU_CHARGE},
    {"MU_GST", &TShipmentData::MU_GST},
    {"MU_PST", &TShipmentData::MU_PST},
    {"MU_QST", &TShipmentData::MU_QST},
    {"MU_HST", &TShipmentData::MU_HST},
};

}  // namespace kv::shipment::detail
