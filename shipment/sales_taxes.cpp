#include "shipment/sales_taxes.h"

#include <optional>

#include "shipment/accessorials.h"
#include "shipment/rating_tables.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

namespace {

bool StationInCanada(station::TSystemSettings& settings) {
  const station::TShipperInfo* main = settings.MainShipper();
  return main != nullptr && io::Trim(main->AddressText(station::TShipperInfo::kCountry)) == "CA";
}

// The harmonised rate code of a Canadian province, "" for a province that pays GST.
std::string_view HstCode(std::string_view province, bool afterCutOver) {
  if (province == "NF" || province == "NB") return "HST_TAX";
  if (province == "NS") return afterCutOver ? "SHST_TAX" : "HST_TAX";
  if (!afterCutOver) return "";
  if (province == "ON") return "OHST_TAX";
  if (province == "BC") return "BHST_TAX";
  return "";
}

// The rates of one computation, from one opening of ADD_CHRG at the first code asked for (none
// when it is missing). With a memo, a code a rating operation has already read is not read
// again, and the table is opened only for a code it has not.
class TRates {
 public:
  TRates(const TRatingTables& tables, detail::TTaxRateMemo* memo, std::string* error)
      : tables_(tables), memo_(memo), error_(error) {}
  double Of(std::string_view code) {
    if (memo_ != nullptr) {
      auto it = memo_->find(code);
      if (it != memo_->end()) return it->second;
    }
    if (!opened_) Open();
    const double rate = table_ && *table_ ? AddChargeAmount(table_->Handle(), code) : 0;
    if (memo_ != nullptr && !failed_) memo_->emplace(std::string(code), rate);
    return rate;
  }
  bool Failed() const { return failed_; }

 private:
  void Open() {
    opened_ = true;
    if (!tables_.Exists("ADD_CHRG")) return;
    std::string why;
    table_.emplace(engine_.Context(), tables_.Path("ADD_CHRG"), "code", why);
    if (*table_) return;
    failed_ = true;
    if (error_ != nullptr) *error_ = "ADD_CHRG cannot be opened: " + why;
  }

  const TRatingTables& tables_;
  detail::TTaxRateMemo* memo_;
  std::string* error_;
  station::TEngineUse engine_;
  std::optional<io::TOpenTable> table_;
  bool opened_ = false;
  bool failed_ = false;
};

}  // namespace

DateTime TaxCutOverDate() {
  return platform::encodeDate(2010, 7, 1);
}

bool TaxRateOf(station::TSystemSettings& settings, std::string_view code, double& rate,
               std::string* error) {
  const TRatingTables tables(settings.RatingDir(), false);
  TRates rates(tables, nullptr, error);
  rate = rates.Of(code);
  return !rates.Failed();
}

bool ComputeTaxes(station::TSystemSettings& settings, DateTime today, std::string_view origin,
                  std::string_view destination, std::string_view country, Cents amount,
                  TTaxes& taxes, std::string* error) {
  return ComputeTaxes(settings, TRatingTables(settings.RatingDir(), false), today, origin,
                      destination, country, amount, taxes, error);
}

bool ComputeTaxes(station::TSystemSettings& settings, const TRatingTables& tables, DateTime today,
                  std::string_view origin, std::string_view destination, std::string_view country,
                  Cents amount, TTaxes& taxes, std::string* error) {
  return detail::ComputeTaxes(settings, tables, nullptr, today, origin, destination, country,
                              amount, taxes, error);
}

bool detail::ComputeTaxes(station::TSystemSettings& settings, const TRatingTables& tables,
                          TTaxRateMemo* memo, DateTime today, std::string_view origin,
                          std::string_view destination, std::string_view country, Cents amount,
                          TTaxes& taxes, std::string* error) {
  taxes = TTaxes{};
  if (!StationInCanada(settings)) return true;
  const std::string o = io::Trim(origin), d = io::Trim(destination), c = io::Trim(country);
  TRates rates(tables, memo, error);
  const bool afterCutOver = today >= TaxCutOverDate();
  bool belowThreshold = false;
  if (c == "CA") {
    const std::string_view hst = HstCode(d, afterCutOver);
    if (!hst.empty()) {
      taxes.HST = PercentUp(amount, rates.Of(hst));
    } else {
      taxes.GST = PercentUp(amount, rates.Of("GST_TAX"));
    }
  } else {
    belowThreshold = ToCents(rates.Of("TAX_THRES")) > amount;
    if (belowThreshold) taxes.GST = PercentUp(amount, rates.Of("GST_TAX"));
  }
  if (o == "QC" && ((c == "CA" && d == "QC") || (c != "CA" && belowThreshold))) {
    taxes.QST = PercentUp(amount + taxes.GST, rates.Of("QST_TAX"));
  }
  if (!rates.Failed()) return true;
  taxes = TTaxes{};
  return false;
}

bool ApplyTaxes(station::TSystemSettings& settings, DateTime today, std::string_view origin,
                std::string_view destination, std::string_view country, Cents accessorials,
                Cents freight, int billFrt, TAppliedTaxes& result, std::string* error) {
  return ApplyTaxes(settings, TRatingTables(settings.RatingDir(), false), today, origin,
                    destination, country, accessorials, freight, billFrt, result, error);
}

bool ApplyTaxes(station::TSystemSettings& settings, const TRatingTables& tables, DateTime today,
                std::string_view origin, std::string_view destination, std::string_view country,
                Cents accessorials, Cents freight, int billFrt, TAppliedTaxes& result,
                std::string* error) {
  return detail::ApplyTaxes(settings, tables, nullptr, today, origin, destination, country,
                            accessorials, freight, billFrt, result, error);
}

bool detail::ApplyTaxes(station::TSystemSettings& settings, const TRatingTables& tables,
                        TTaxRateMemo* memo, DateTime today, std::string_view origin,
                        std::string_view destination, std::string_view country, Cents accessorials,
                        Cents freight, int billFrt, TAppliedTaxes& result, std::string* error) {
  result = TAppliedTaxes{};
  const bool ok = ComputeTaxes(settings, tables, memo, today, origin, destination, country,
                               freight + accessorials, result.Taxes, error);
  if (billFrt == 2 || billFrt == 3) return ok;
  result.TotalTax = result.Taxes.Sum();
  result.GrandTotal = accessorials + freight + result.TotalTax;
  return ok;
}

}  // namespace kv::shipment
