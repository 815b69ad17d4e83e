#include "shipment/sales_taxes.h"

#include <optional>

#include "shipment/accessorials.h"
#include "shipment/rating_tables.h"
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

// The rates of one computation, from one opening of ADD_CHRG (none when it is missing).
class TRates {
 public:
  TRates(const TRatingTables& tables, std::string* error) {
    if (!tables.Exists("ADD_CHRG")) return;
    std::string why;
    table_.emplace(engine_.Context(), tables.Path("ADD_CHRG"), "code", why);
    if (*table_) return;
    failed_ = true;
    if (error != nullptr) *error = "ADD_CHRG cannot be opened: " + why;
  }
  double Of(std::string_view code) const {
    return table_ && *table_ ? AddChargeAmount(table_->Handle(), code) : 0;
  }
  bool Failed() const { return failed_; }

 private:
  station::TEngineUse engine_;
  std::optional<io::TOpenTable> table_;
  bool failed_ = false;
};

}  // namespace

DateTime TaxCutOverDate() {
  return platform::encodeDate(2010, 7, 1);
}

bool TaxRateOf(station::TSystemSettings& settings, std::string_view code, double& rate,
               std::string* error) {
  const TRates rates(TRatingTables(settings.RatingDir(), false), error);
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
  taxes = TTaxes{};
  if (!StationInCanada(settings)) return true;
  const std::string o = io::Trim(origin), d = io::Trim(destination), c = io::Trim(country);
  const TRates rates(tables, error);
  if (rates.Failed()) return false;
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
  return true;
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
  result = TAppliedTaxes{};
  const bool ok = ComputeTaxes(settings, tables, today, origin, destination, country,
                               freight + accessorials, result.Taxes, error);
  if (billFrt == 2 || billFrt == 3) return ok;
  result.TotalTax = result.Taxes.Sum();
  result.GrandTotal = accessorials + freight + result.TotalTax;
  return ok;
}

}  // namespace kv::shipment
