// Accessorial charges and surcharges of a shipment: the charges of its options from an
// additional-charges table, the declared-value charge, the extended-area surcharge and the fuel
// surcharge. ComputeAccessorials and FirstDangerRegulation, methods of TShipment, live in
// accessorials.cpp; their contracts are in shipment.h.
//
// Tables, all in the rating directory, each opened and closed by the operation that reads it:
//   Add_chrg, Add_chrgn, Add_chrgm  tag "code"; CODE, CHARGE (optional, 0 when absent)
//   DV_NRATES (preferred), DV_PRATES  tag "THRESHOLD"; THRESHOLD, T_TYPE (optional: 1 free
//       amount, 2 minimum charge, 3 charge per step, above 3 a flat charge) and one column per
//       service named by its rate-column prefix ("EAM_" .. "ECN_")
//   POSTAL    tag "POSTAL_TO"; POSTAL_COD, POSTAL_TO, SURCHG_AMT (Canadian extended areas)
//   country   tag "CODE"; IATA (the code the international table lists a country under)
//   ZN_INT    tag "C_CODE"; C_CODE, CITY, PROV_STATE, POST_FROM, POST_TO, EAS_KG, EAS_LB,
//             EAS_BASE (extended areas of other countries)
//   FUEL_SURCHARGE  tag "TYPE_DATE" (type digit + "yyyymmdd"); FS_TYPE, SURCHARGE (percent)
// A missing table costs nothing (its charges are 0); a table that exists and cannot be opened
// is a failure that the operation reports.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "shipment/money.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::shipment {

using platform::DateTime;
class TRatingTables;

// The rate-column prefixes of the service levels 0 to 6.
inline constexpr std::array<const char*, 7> kRateColumnPrefixes = {
    "EAM_", "XPRS_", "SAV_", "EXPD_", "SELE_", "STD_", "ECN_"};

// The CHARGE of the record of `code` in the open additional-charges table `t` (tag "code"); 0
// when the code has no record, when the table lacks CHARGE and for a handle of 0.
double AddChargeAmount(int t, std::string_view code);

// The number of declared-value steps of `step` cents (a step not above 0 counts as 100.00) in
// the part of `declared` above `freeAmount`, rounded up; 0 when the value is not above the free
// amount.
long DeclaredValueSteps(Cents declared, Cents freeAmount, Cents step);

// The extended-area surcharge of a destination, for a billable weight of `weight` whole units:
//   "CA": the SURCHG_AMT of the POSTAL row whose range holds the postal code (FindPostalRange);
//   "US": 0;
//   other: the ZN_INT rows of the country's code (its IATA in `country`, else the country),
//     the first where, of the non-empty inputs, CITY equals the city, PROV_STATE the province or
//     the postal code lies within POST_FROM..POST_TO (PROV_STATE "ALL OTHER POINTS" when all
//     three are empty); else the first of PROV_STATE "ALL OTHER POINTS"; else the first row of
//     the code. The surcharge is the larger of EAS_KG (metric) or EAS_LB (imperial) times the
//     weight and EAS_BASE.
// Every value is compared trimmed, as data; none becomes part of an expression. 0 when nothing
// matches or a table is missing. False when a table exists and cannot be opened (`amount` 0).
bool ExtendedAreaSurcharge(station::TSystemSettings& settings, std::string_view postalCode,
                           std::string_view country, std::string_view province, bool metric,
                           long weight, std::string_view city, Cents& amount,
                           std::string* error = nullptr);
// The same with the tables of a rating operation (rating_tables.h).
bool ExtendedAreaSurcharge(const TRatingTables& tables, std::string_view postalCode,
                           std::string_view country, std::string_view province, bool metric,
                           long weight, std::string_view city, Cents& amount,
                           std::string* error = nullptr);

// Fuel-surcharge types.
inline constexpr int kFuelExpress = 0;     // services 0 to 4
inline constexpr int kFuelStandard = 1;    // service 5 to a consignee outside Canada, or retail
inline constexpr int kFuelStandardCa = 2;  // service 5 within Canada

// The fuel surcharge of a freight amount: the latest FUEL_SURCHARGE record of type `type`
// dated on or before `today`, its SURCHARGE percent of the amount rounded up to the cent.
// 0 when "Add Fuel Surcharge" is off, the amount is not above 0, the table is missing, no record
// of the type is effective or its percentage is not above 0. False when the table exists and
// cannot be opened (`surcharge` 0).
bool FuelSurcharge(station::TSystemSettings& settings, DateTime today, int type, Cents amount,
                   Cents& surcharge, std::string* error = nullptr);
bool FuelSurcharge(station::TSystemSettings& settings, const TRatingTables& tables, DateTime today,
                   int type, Cents amount, Cents& surcharge, std::string* error = nullptr);

}  // namespace kv::shipment
