// The rules the reference tables and the shipments share: service codes, rate values and the
// additional charges.
#include <algorithm>
#include <cmath>

#include "tools/demostation/model.h"

namespace kv::demo {

const char* trackCode(char serviceType, int level) {
  // Level 2 of the US domestic services has a code of its own ("13"), which the station reads
  // as "04" outside US domestic shipping.
  static constexpr const char* kCodes[] = {"14", "01", "04", "02", "12", "11", "07"};
  static constexpr const char* kUsDomestic[] = {"14", "01", "13", "59", "12", "03", "92"};
  if (level < 0 || level >= kLevels) return "";
  return serviceType == 'N' ? kUsDomestic[level] : kCodes[level];
}

const char* rateRegionOf(std::string_view country) {
  if (country == "CA") return "CAN";
  if (country == "US" || country == "PR") return "USA";
  if (country == "MX") return "MEX";
  return "INT";
}

namespace {

int regionIndex(std::string_view region) {
  for (int i = 0; i < 4; ++i) {
    if (region == kRateRegions[i]) return i;
  }
  return 3;
}

double round2(double v) {
  return std::round(v * 100.0) / 100.0;
}

}  // namespace

double rateValue(RateFamily family, int region, bool metric, int level, int zone, int weightKey,
                 RateColumn column) {
  static constexpr double kBase[] = {45, 30, 26, 18, 16, 12, 10};
  static constexpr double kPerPound[] = {1.9, 1.3, 1.1, 0.75, 0.7, 0.5, 0.4};
  static constexpr double kRegion[] = {1.0, 1.4, 1.9, 2.6};
  double familyFactor = 1.0;
  switch (family) {
    case RateFamily::Published:
      familyFactor = 1.0;
      break;
    case RateFamily::Account:
      familyFactor = 0.82;
      break;
    case RateFamily::ReturnService:
      familyFactor = 0.9;
      break;
    case RateFamily::MRates:
      familyFactor = 1.12;
      break;
  }
  const double factor = (1.0 + 0.18 * (zone - 1)) * kRegion[region] * familyFactor;
  const double perUnit = kPerPound[level] * (metric ? 2.2 : 1.0);
  const int firstPerUnitKey = metric ? 69 : 151;
  const int secondPerUnitKey = metric ? 228 : 501;
  switch (column) {
    case RateColumn::Min:
      return round2(kBase[level] * 0.9 * factor);
    case RateColumn::Env:
      return round2(kBase[level] * 0.6 * factor);
    case RateColumn::Pak:
      return round2(kBase[level] * 0.8 * factor);
    default:
      break;
  }
  double value;
  if (weightKey == secondPerUnitKey) {
    value = perUnit * 0.85 * factor;
  } else if (weightKey == firstPerUnitKey) {
    value = perUnit * 0.95 * factor;
  } else {
    value = (kBase[level] + perUnit * weightKey) * factor;
  }
  if (column == RateColumn::Mtl) value *= 0.95;
  return round2(value);
}

int weightKeyOf(long w, bool metric, bool& perUnit) {
  const long first = metric ? 69 : 151;
  const long second = metric ? 228 : 501;
  perUnit = w >= first;
  if (w >= second) return static_cast<int>(second);
  if (w >= first) return static_cast<int>(first);
  return static_cast<int>(std::max(1L, w));
}

double freightOf(RateFamily family, std::string_view country, bool metric, int level, int zone,
                 long billable, int packageType, bool multi) {
  if (level < 0 || level >= kLevels || zone < 0) return 0;
  const int region = regionIndex(rateRegionOf(country));
  bool perUnit = false;
  const int k = weightKeyOf(billable, metric, perUnit);
  RateColumn column = RateColumn::Pkg;
  if (level >= 5) {
    column = multi ? RateColumn::Mtl : RateColumn::Sgl;
  } else if (packageType == 1) {
    column = RateColumn::Env;
  } else if (packageType == 2 && k <= 1) {
    column = RateColumn::Pak;
  }
  double value = rateValue(family, region, metric, level, zone, k, column);
  if (perUnit) value *= static_cast<double>(billable);
  const double minimum = rateValue(family, region, metric, level, zone, k, RateColumn::Min);
  return round2(std::max(value, minimum));
}

std::span<const ChargeCode> chargeCodes() {
  static constexpr ChargeCode kCodes[] = {
      {"DV_UNIT", "DECLARED VALUE STEP", 100.00, false},
      {"DECL_VAL", "DECLARED VALUE PER STEP", 2.50, false},
      {"NTF1", "SHIP NOTIFICATION", 1.00, false},
      {"NTF2", "EXCEPTION/DELIVERY NOTIFICATION", 1.50, false},
      {"DC", "DELIVERY CONFIRMATION", 3.25, false},
      {"DC-SR", "SIGNATURE REQUIRED", 4.50, false},
      {"DC-ASR", "ADULT SIGNATURE REQUIRED", 5.75, false},
      {"COD", "COD PER PACKAGE", 12.00, false},
      {"US_COD", "US COD PER PACKAGE", 14.00, false},
      {"EXP_COD", "EXPRESS COD", 18.00, false},
      {"SAT_DELV", "SATURDAY DELIVERY PER PACKAGE", 15.00, false},
      {"ADD_HAND", "ADDITIONAL HANDLING", 12.50, false},
      {"VCD", "VERBAL CONFIRMATION", 5.00, false},
      {"DRY_ICE", "DRY ICE PER PACKAGE", 6.00, false},
      {"PRO_RESP", "PROACTIVE RESPONSE", 8.00, false},
      {"F/C", "FREIGHT COLLECT", 3.00, false},
      {"TPB", "THIRD PARTY BILLING", 3.00, false},
      {"SDV", "DUTIES AND TAXES PAID", 15.00, false},
      {"F/D", "DUTIES BILLED ELSEWHERE", 10.00, false},
      {"PRL", "PRINT RETURN LABEL", 2.50, false},
      {"ERL", "ELECTRONIC RETURN LABEL", 2.00, false},
      {"P&M", "PRINT AND MAIL RETURN LABEL", 4.00, false},
      {"RS1", "RETURN SERVICE 1 ATTEMPT", 5.50, false},
      {"OCT", "ONE CALL PICKUP", 8.00, false},
      {"IDG-IATA", "INTL DANGEROUS GOODS IATA", 95.00, false},
      {"CB-TDG", "CROSS-BORDER DANGEROUS GOODS TDG", 55.00, false},
      {"DDG-IATA", "DOMESTIC DANGEROUS GOODS IATA", 75.00, false},
      {"DOM-TDG", "DOMESTIC DANGEROUS GOODS TDG", 40.00, false},
      {"IDG-IATA-9", "INTL DANGEROUS GOODS CLASS 9", 65.00, false},
      {"CB-TDG-9", "CROSS-BORDER TDG CLASS 9", 40.00, false},
      {"DDG-IATA-9", "DOMESTIC IATA CLASS 9", 50.00, false},
      {"DOM-TDG-9", "DOMESTIC TDG CLASS 9", 30.00, false},
      {"RES_CA", "RESIDENTIAL DELIVERY", 3.25, false},
      {"RES_US", "US RESIDENTIAL DELIVERY", 4.25, false},
      // Tax rates, percent.
      {"GST_TAX", "GST", 5.0, true},
      {"HST_TAX", "HST NF NB", 15.0, true},
      {"SHST_TAX", "HST NS", 15.0, true},
      {"OHST_TAX", "HST ON", 13.0, true},
      {"BHST_TAX", "HST BC", 12.0, true},
      {"QST_TAX", "QST", 9.975, true},
      {"TAX_THRES", "EXPORT TAX THRESHOLD", 0.0, true},
  };
  return kCodes;
}

double chargeOf(std::string_view code) {
  for (const ChargeCode& c : chargeCodes()) {
    if (code == c.code) return c.amount;
  }
  return 0;
}

}  // namespace kv::demo
