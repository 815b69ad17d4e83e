#include "shipment/billable_weight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "shipment/ratecalc.h"
#include "shipment/rating_run.h"
#include "shipment/rating_tables.h"
#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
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

// Orders three dimensions: longest first.
std::array<double, 3> Sorted(double length, double width, double height) {
  std::array<double, 3> d{length, width, height};
  std::sort(d.begin(), d.end(), [](double a, double b) { return a > b; });
  return d;
}

bool Within(double size, double above, double atMost) {
  return size > above && size <= atMost;
}

// Opens the negotiated table when it exists and holds a record (setting `negotiated`), else
// the published one. The handle, or 0 with `error` set when the published one cannot be opened.
int OpenRates(int cb, const TRatingTables& tables, std::string_view negotiatedTable,
              std::string_view publishedTable, std::optional<io::TOpenTable>& table,
              bool& negotiated, std::string& error) {
  if (tables.Exists(negotiatedTable)) {
    table.emplace(cb, tables.Path(negotiatedTable), "", error);
    if (*table && xbase::d4recCount(table->Handle()) >= 1) {
      negotiated = true;
      xbase::d4top(table->Handle());
      return table->Handle();
    }
  }
  table.reset();
  table.emplace(cb, tables.Path(publishedTable), "", error);
  if (!*table) return 0;
  xbase::d4top(table->Handle());
  return table->Handle();
}

void Report(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
}

bool LoadUs(TOSRate& r, const TRatingTables& tables, std::string* error) {
  r.Reset();
  station::TEngineUse engine;
  std::string why;
  std::optional<io::TOpenTable> table;
  const int t =
      OpenRates(engine.Context(), tables, "USOSNRATES", "USOSPRATES", table, r.Negotiated, why);
  if (t == 0) {
    Report(error, why);
    return false;
  }
  r.FirstWeight = io::OptNum(t, "OS1_WGT");
  r.SecondWeight = io::OptNum(t, "OS2_WGT");
  r.MinimumWeight = io::OptNum(t, "OS3_WGT");
  r.LargePackageCharge = io::OptNum(t, "OS3_LP_CH");
  r.MinimumCharge = io::OptNum(t, "LAP_MIN_CH");
  return true;
}

int SizeClass(station::TSystemSettings& settings, bool ground, const TOSRate& rates, int kind,
              double weight, double length, double width, double height) {
  if (length <= 0 || width <= 0 || height <= 0) return 0;
  const std::array<double, 3> d = Sorted(length, width, height);
  const double size = d[0] + 2 * d[1] + 2 * d[2];
  if (kind == kOversizeUs) {
    if (!ground) return Within(size, 130, 165) ? 5 : 0;
    if (Within(size, 84, 108)) return 1;
    if (Within(size, 108, 130)) return 2;
    if (Within(size, 130, 165)) return weight <= rates.MinimumWeight ? 3 : 4;
    return 0;
  }
  if (kind == kOversizeCanadian) {
    const bool large = settings.Units() == 0 ? Within(size, 130, 165) : Within(size, 330, 419);
    return large ? 6 : 0;
  }
  return 0;
}

}  // namespace

bool detail::LoadCanadianRates(TOSRate& r, station::TSystemSettings& settings,
                               const TRatingTables& tables, std::string* error) {
  r.Reset();
  if (!tables.Exists("OSPRATES")) return true;
  station::TEngineUse engine;
  std::string why;
  std::optional<io::TOpenTable> table;
  const int t =
      OpenRates(engine.Context(), tables, "OSNRATES", "OSPRATES", table, r.Negotiated, why);
  if (t == 0) {
    Report(error, why);
    return false;
  }
  r.MinimumWeight =
      settings.Units() == 1 ? io::OptNum(t, "LP_MIN_KG", 41) : io::OptNum(t, "LP_MIN_WGT", 0);
  r.LargePackageCharge = io::OptNum(t, "LPS", 0);
  return true;
}

void TOSRate::Reset() {
  *this = TOSRate{};
}

bool TOSRate::LoadCanadianRates(station::TSystemSettings& settings, std::string* error) {
  return detail::LoadCanadianRates(*this, settings, TRatingTables(settings.RatingDir(), false),
                                   error);
}

bool TOSRate::LoadUsRates(station::TSystemSettings& settings, std::string* error) {
  return LoadUs(*this, TRatingTables(settings.RatingDir(), false), error);
}

int OversizeClass(station::TSystemSettings& settings, bool ground, TOSRate& rates, int kind,
                  double weight, double length, double width, double height) {
  if (length <= 0 || width <= 0 || height <= 0) return 0;
  if (kind == kOversizeUs) rates.LoadUsRates(settings);
  return SizeClass(settings, ground, rates, kind, weight, length, width, height);
}

double DomesticDimWeight(station::TSystemSettings& settings, bool air, double volume) {
  const bool metric = settings.Units() == 1;
  double divisor = metric ? settings.CA_KG().Value() : settings.CA_LB().Value();
  const double airDivisor = metric ? settings.CA_AIR_KG().Value() : settings.CA_AIR_LB().Value();
  if (air && airDivisor > 0) divisor = airDivisor;
  if (divisor <= 0) return 0;
  const double w = volume / divisor;
  const double tenths = w * 10;
  if (tenths == std::floor(tenths)) return w;
  return (std::floor(tenths) + 1) / 10;
}

bool NeedsAdditionalHandling(bool imperial, double weight, double length, double width,
                             double height) {
  const std::array<double, 3> d = Sorted(length, width, height);
  if (imperial) return d[0] > 60 || d[1] > 30 || weight > 70;
  return d[0] > 152 || d[1] > 76 || weight > 32;
}

// ---- TShipment ----------------------------------------------------------------------------

namespace {

std::string Country(const TShipperInfo& block) {
  return io::Trim(block.AddressText(TShipperInfo::kCountry));
}

bool AllAboveZero(const TPackage& p) {
  return p.LENGTH > 0 && p.WIDTH > 0 && p.HEIGHT > 0;
}

}  // namespace

// The large-package values of one weighing, read at the first package that needs them (the
// Canadian ones as Rerate read them for the same operation): a table's values are the same for
// every package of the shipment.
const TOSRate& TShipment::LargePackageRates(std::optional<TOSRate>& rates, int kind) {
  if (rates) return *rates;
  if (kind == kOversizeCanadian && canadianRates_ != nullptr) return rates.emplace(*canadianRates_);
  std::optional<TRatingTables> own;
  const TRatingTables& tables =
      ratingTables_ != nullptr ? *ratingTables_ : own.emplace(Settings().RatingDir(), false);
  rates.emplace();
  if (kind == kOversizeUs) {
    LoadUs(*rates, tables, nullptr);
  } else {
    detail::LoadCanadianRates(*rates, Settings(), tables, nullptr);
  }
  return *rates;
}

// A US package: additional handling and the dimensional weight from Ratecalc, the large-package
// class from the US oversize table.
double TShipment::UsDimWeight(TPackage& p, const TWeightService& service, double volume,
                              std::optional<TOSRate>& rates) {
  const TRatecalc& rc = ProgramRatecalc(Settings().RatingDir());
  if (rc.CheckForAddHand(p.LENGTH, p.WIDTH, p.HEIGHT)) p.ADD_HAND = true;
  if (Settings().Borderway().Value()) return DomesticDimWeight(Settings(), service.air, volume);
  if (p.WGT > 70) p.ADD_HAND = true;
  if (!AllAboveZero(p)) return 0;
  double d = static_cast<double>(xbase::RoundUp(rc.CalcUSDimWeight(volume)));
  if (service.ground && volume < 5184) d = 0;
  const TOSRate& us = LargePackageRates(rates, kOversizeUs);
  const int c =
      SizeClass(Settings(), service.ground, us, kOversizeUs, p.WGT, p.LENGTH, p.WIDTH, p.HEIGHT);
  if (c == 3 || c == 4 || c == 5) {
    d = std::max(d, us.MinimumWeight);
    p.OVER_SIZE = true;
    p.ADD_HAND = false;
  } else {
    p.OVER_SIZE = false;
  }
  return d;
}

// A Canadian package: the dimensional weight by the station's divisors, the large-package class
// from the Canadian table; neither flag is cleared here.
double TShipment::CanadianDimWeight(TPackage& p, const TWeightService& service, double volume,
                                    std::optional<TOSRate>& rates) {
  double d = DomesticDimWeight(Settings(), service.air, volume);
  const TOSRate& canadian = LargePackageRates(rates, kOversizeCanadian);
  const int c =
      SizeClass(Settings(), true, canadian, kOversizeCanadian, p.WGT, p.LENGTH, p.WIDTH, p.HEIGHT);
  if (c == 6) {
    p.OVER_SIZE = true;
    d = std::max(d, canadian.MinimumWeight);
  } else if (NeedsAdditionalHandling(Settings().Units() == 0, p.WGT, p.LENGTH, p.WIDTH, p.HEIGHT)) {
    p.ADD_HAND = true;
  }
  return d;
}

void TShipment::AddPackageWeights(const TPackage& p, bool first, const TWeightService& service) {
  const double wgt = static_cast<double>(xbase::RoundUp(p.WGT));
  if (CARRIER == 2) {
    if (first) {
      TOT_WGT = wgt;
      BILL_WGT = TOT_WGT;
    }
    return;
  }
  TOT_WGT += wgt;
  const double dim = static_cast<double>(xbase::RoundUp(p.DIM_WGT));
  if (CARRIER < 2) TOT_DIM += dim;
  if (service.afterCutOver) {
    BILL_WGT += std::max(p.DIM_WGT, p.WGT);
  } else if (service.domestic) {
    BILL_WGT += std::max(1.0, static_cast<double>(xbase::RoundUp(std::max(wgt, dim))));
  }
}

// The service index the weights go by. Of the zone search only its answer counts here (a US-to-US
// return zoned through Ratecalc); it is made only when it can give that answer or calls into
// Ratecalc, and a rating operation's own index is taken when the answer is no.
int TShipment::WeightServiceIndex() {
  const bool ratecalc =
      ReturnKind == 0 ? CARRIER != 0 : Country(Shipper) == "US" && Country(ShipTo) == "US";
  if (!ratecalc && ratingRun_ != nullptr) return ratingRun_->out.ServiceIndex;
  TServices services(station::TServicesConfig::FromSettings(Settings()));
  const bool usReturn = ratecalc && DetermineZones(services);
  return services.ServiceOption(usReturn, SRV_LVL);
}

void TShipment::PackageWeights(TWeightService& service) {
  const int s = WeightServiceIndex();
  service.air = s != 5 && s != 6;
  service.ground = s == 6;
  std::optional<TOSRate> rates;
  float declared = 0;
  const size_t count = std::min(Packages.size(), static_cast<size_t>(PKG_COUNT));
  for (size_t i = 0; i < count; ++i) {
    TPackage& p = *Packages[i];
    const double volume = static_cast<double>(xbase::MathamaticalRound(p.LENGTH)) *
                          static_cast<double>(xbase::MathamaticalRound(p.WIDTH)) *
                          static_cast<double>(xbase::MathamaticalRound(p.HEIGHT));
    double d = 0;
    if (CARRIER == 1) d = UsDimWeight(p, service, volume, rates);
    if (CARRIER == 0) d = CanadianDimWeight(p, service, volume, rates);
    if (AllAboveZero(p) && d > 0) p.DIM_WGT = d;
    AddPackageWeights(p, i == 0, service);
    declared += static_cast<float>(p.DECL_VAL);
  }
  DECL_VALUE = declared;
  if (service.afterCutOver) {
    BILL_WGT = static_cast<double>(xbase::RoundUp(BILL_WGT));
  } else if (!service.domestic) {
    BILL_WGT = std::max(TOT_DIM, TOT_WGT);
  }
}

void TShipment::SimpleWeights() {
  const TPackage* first = Packages.empty() ? nullptr : Packages.front().get();
  const double wgt = first != nullptr ? first->WGT : 0.0;
  if (PKG_TYPE == 1) {
    TOT_WGT = 1;
    if (Settings().ZALRetail().Value() && first != nullptr) {
      DECL_VALUE = static_cast<float>(first->DECL_VAL);
    }
  } else {
    const double pakLimit = Settings().Units() == 0 ? 3.0 : 1.5;
    TOT_WGT = PKG_TYPE == 2 && wgt <= pakLimit ? 1.0 : static_cast<double>(xbase::RoundUp(wgt));
    float declared = 0;
    const size_t count = std::min(Packages.size(), static_cast<size_t>(std::max(0L, PKG_COUNT)));
    for (size_t i = 0; i < count; ++i) declared += static_cast<float>(Packages[i]->DECL_VAL);
    DECL_VALUE = declared;
  }
  BILL_WGT = std::max(1.0, TOT_WGT);
}

void TShipment::ComputeBillableWeight(DateTime today) {
  DECL_VALUE = 0;
  TOT_DIM = 0;
  TOT_WGT = 0;
  BILL_WGT = 0;
  if (TRANS_TYPE == 2) return;
  TWeightService service;
  service.domestic = CARRIER != 0 || Country(Shipper) == Country(ShipTo);
  service.afterCutOver = today >= platform::encodeDate(2011, 1, 1);
  const bool perPackage =
      PKG_COUNT >= 1 &&
      (PKG_TYPE == 0 || ((PKG_TYPE == 3 || PKG_TYPE == 4) && CARRIER == 0 && !service.domestic));
  if (perPackage) {
    PackageWeights(service);
  } else {
    SimpleWeights();
  }
  if (static_cast<double>(PKG_COUNT) > BILL_WGT) BILL_WGT = static_cast<double>(PKG_COUNT);
}

void TShipment::ComputeBillableWeight() {
  ComputeBillableWeight(platform::today());
}

}  // namespace kv::shipment
