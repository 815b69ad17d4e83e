// Rating of a shipment from the station's rate tables: the freight charge, accessorial charges
// (accessorials.h) and sales taxes (sales_taxes.h) at up to three rate families, stored in the
// shipment's charge fields. RateShipment and Rerate, methods of TShipment, live in rating.cpp;
// their contracts are in shipment.h.
//
// The passes, their tables in the rating directory and the fields they store:
//   pass  family            rate table (tag "KEY")   additional charges (tag "code")
//   0     published         PRATES                   Add_chrg                PUB_CHARGE, PUB_GST,
//                                                                            PUB_QST, PUB_HST,
//                                                                            PUB_PST, ADD_CHARGE
//   1     account           nrates                   Add_chrgn, else Add_chrg    CHARGE, GST, QST,
//         return service    RSRATES (a return)       Add_chrg                    HST, PST,
//                                                                                ADD_CHARGE
//   2     MRATES family     MRATES                   Add_chrgm (not a return),   MU_CHARGE, MU_GST,
//                                                    else Add_chrg               MU_QST, MU_HST,
//                                                                                MU_PST
// Skips: pass 0 without PRATES or for a return; pass 1 without its table copies the published
// charge and taxes into CHARGE, GST, PST, QST, HST (and for a return ends rating there); pass 2
// without MRATES is not run.
//
// Rate keys: the region ("CAN" for "CA", "USA" for "US" and "PR", "MEX" for "MX", "INT" for the
// rest), the table number in two digits, "T" (imperial) or "F" (metric), the zone in two and the
// weight key in three, both padded with "0" ("CAN96T05013"). Weight keys of the whole billable
// weight w: imperial 501 from 501, 151 from 151, else w; metric 228 from 228, 69 from 69, else
// w. The two upper keys price per unit: their value is multiplied by w.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shipment/money.h"
#include "shipment/sales_taxes.h"

namespace kv::station {
class TServices;
}

namespace kv::shipment {

// The rate table number of the station's rate keys.
inline constexpr int kRateTableNumber = 96;

using TServiceRates = std::array<Cents, 7>;

// What one pass did, for the caller to show.
struct TPassReport {
  int Pass = 0;
  std::string RateTable;     // "" when the pass was not run
  std::string ChargesTable;  // the additional-charges table used
  bool Ran = false;
  std::string Skipped;          // why the pass did not run, when it did not
  TServiceRates Rates{};        // after the early-morning rule and the extended-area surcharge
  Cents Freight = 0;            // E
  Cents Options = 0;            // the accessorial charges of the options (v before surcharges)
  Cents DeclaredValue = 0;      // dv
  Cents ExtendedArea = 0;       // x, the extended-area surcharge found
  Cents ExtendedAreaAdded = 0;  // the part of x added to the accessorials (retail discount)
  Cents Fuel = 0;
  Cents Accessorials = 0;  // H
  TAppliedTaxes Taxes;     // as stored (0 when the freight is billed elsewhere)
};

// What RateShipment gives its caller, and what it did.
struct TRateOutputs {
  TServiceRates Rates{};  // the seven service rates of the family the caller receives
  Cents GrandTotal = 0;
  Cents TotalTax = 0;
  Cents Accessorials = 0;  // H of that family
  int ServiceIndex = 7;    // of SRV_LVL, 7 when the code has no row
  std::string Region;
  long Weight = 0;                  // the whole billable weight w
  std::vector<TPassReport> Passes;  // one per pass, 0 to 2, run or not
};

// The region of a consignee country (trimmed).
std::string RateRegion(std::string_view country);
// The weight key of a whole billable weight, and whether the key prices per unit.
long RateWeightKey(long weight, bool imperial, bool& perUnit);
// The rate key of a region, table number, units, zone and weight key.
std::string RateKey(std::string_view region, int tableNumber, bool imperial, int zone,
                    long weightKey);

// Fills the seven service rates from the open rate table `t` (tag "KEY"): for each service the
// record of its zone and the weight key, its package column (ENV for an envelope, PAK for a pak
// of weight key 1 at most, PKG otherwise; MTL or SGL for services 5 and 6 by `multi`) times w
// when per unit, and at least its MIN column. A zone of -1, a key not in the table or a weight
// key of 0 gives 0. Services in the same zone one after another read the same record.
void FindServiceRates(int t, TServiceRates& rates, const station::TServices& services, bool multi,
                      int packageType, long weight, bool imperial, int tableNumber,
                      std::string_view region);

}  // namespace kv::shipment
