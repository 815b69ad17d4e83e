// Canadian sales taxes on the freight and accessorial charges of a rating pass: the federal GST,
// the harmonised HST and the Quebec QST. PST is held for the record layout and always 0. Taxes
// are charged only at a station whose main shipper is in "CA".
//
// The rates are percentages in ADD_CHRG of the rating directory (tag "code", amount CHARGE):
//   GST_TAX   GST
//   HST_TAX   HST for "NF" and "NB", and for "NS" before 1 July 2010
//   SHST_TAX  HST for "NS" from 1 July 2010      OHST_TAX  HST for "ON" from 1 July 2010
//   BHST_TAX  HST for "BC" from 1 July 2010      QST_TAX   QST
//   TAX_THRES the amount below which a shipment leaving Canada is taxed
// A missing code, or a missing ADD_CHRG, reads as 0. Each tax is rounded up to the whole cent
// (money.h PercentUp); QST is charged on the amount plus its GST.
#pragma once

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

struct TTaxes {
  Cents GST = 0;
  Cents HST = 0;
  Cents QST = 0;
  Cents PST = 0;
  Cents Sum() const { return GST + HST + QST + PST; }
};

struct TAppliedTaxes {
  TTaxes Taxes;
  Cents TotalTax = 0;    // 0 when the freight is billed elsewhere (BILL_FRT 2 or 3)
  Cents GrandTotal = 0;  // accessorials + freight + total tax; 0 likewise
};

// The date from which "NS", "ON" and "BC" pay HST at their own rates.
DateTime TaxCutOverDate();

// The CHARGE of `code` in ADD_CHRG (always the base table), opened and closed for the look-up;
// 0 when the table or the code is missing. False only when the table exists and cannot be
// opened (`error` says why; `rate` is then 0).
bool TaxRateOf(station::TSystemSettings& settings, std::string_view code, double& rate,
               std::string* error = nullptr);

// ComputeTaxes reads the rates it needs from one opening of ADD_CHRG.
//
// The four taxes on `amount` shipped from province `origin` to province `destination` of
// country `country` (codes compared trimmed), on `today`. All 0 at a station whose main shipper
// is not in "CA" (or that has none). False when ADD_CHRG exists and cannot be read; the taxes are
// then all 0.
bool ComputeTaxes(station::TSystemSettings& settings, DateTime today, std::string_view origin,
                  std::string_view destination, std::string_view country, Cents amount,
                  TTaxes& taxes, std::string* error = nullptr);
bool ComputeTaxes(station::TSystemSettings& settings, const TRatingTables& tables, DateTime today,
                  std::string_view origin, std::string_view destination, std::string_view country,
                  Cents amount, TTaxes& taxes, std::string* error = nullptr);

// ComputeTaxes on freight + accessorials, with the total tax and the grand total; with
// `billFrt` 2 or 3 (freight billed to the consignee or a third party) the taxes are still
// computed but the total tax and the grand total are 0.
bool ApplyTaxes(station::TSystemSettings& settings, DateTime today, std::string_view origin,
                std::string_view destination, std::string_view country, Cents accessorials,
                Cents freight, int billFrt, TAppliedTaxes& result, std::string* error = nullptr);
bool ApplyTaxes(station::TSystemSettings& settings, const TRatingTables& tables, DateTime today,
                std::string_view origin, std::string_view destination, std::string_view country,
                Cents accessorials, Cents freight, int billFrt, TAppliedTaxes& result,
                std::string* error = nullptr);

}  // namespace kv::shipment
