#include "shipment/sales_taxes.h"

#include "shipment/accessorials.h"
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

// The rates of one computation, read as they are needed.
class TRates {
 public:
  TRates(station::TSystemSettings& settings, std::string* error)
      : settings_(settings), error_(error) {}
  double Of(std::string_view code) {
    double rate = 0;
    if (!TaxRateOf(settings_, code, rate, error_)) failed_ = true;
    return rate;
  }
  bool Failed() const { return failed_; }

 private:
  station::TSystemSettings& settings_;
  std::string* error_;
  bool failed_ = false;
};

}  // namespace

DateTime TaxCutOverDate() {
  return platform::encodeDate(2010, 7, 1);
}

bool TaxRateOf(station::TSystemSettings& settings, std::string_view code, double& rate,
               std::string* error) {
  rate = 0;
  const std::string path = xbase::SafeDir(settings.RatingDir()) + "ADD_CHRG";
  if (!io::TableFileExists(path)) return true;
  station::TEngineUse engine;
  std::string why;
  io::TOpenTable table(engine.Context(), path, "code", why);
  if (!table) {
    if (error != nullptr) *error = "ADD_CHRG cannot be opened: " + why;
    return false;
  }
  rate = AddChargeAmount(table.Handle(), code);
  return true;
}

bool ComputeTaxes(station::TSystemSettings& settings, DateTime today, std::string_view origin,
                  std::string_view destination, std::string_view country, Cents amount,
                  TTaxes& taxes, std::string* error) {
  taxes = TTaxes{};
  if (!StationInCanada(settings)) return true;
  const std::string o = io::Trim(origin), d = io::Trim(destination), c = io::Trim(country);
  TRates rates(settings, error);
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
  if (rates.Failed()) taxes = TTaxes{};
  return !rates.Failed();
}

bool ApplyTaxes(station::TSystemSettings& settings, DateTime today, std::string_view origin,
                std::string_view destination, std::string_view country, Cents accessorials,
                Cents freight, int billFrt, TAppliedTaxes& result, std::string* error) {
  result = TAppliedTaxes{};
  const bool ok = ComputeTaxes(settings, today, origin, destination, country,
                               freight + accessorials, result.Taxes, error);
  if (billFrt == 2 || billFrt == 3) return ok;
  result.TotalTax = result.Taxes.Sum();
  result.GrandTotal = accessorials + freight + result.TotalTax;
  return ok;
}

}  // namespace kv::shipment
