#include "shipment/rating.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "shipment/accessorials.h"
#include "shipment/billable_weight.h"
#include "shipment/rating_run.h"
#include "shipment/rating_session.h"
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

constexpr int kNoZone = INT_MIN;

std::string CountryOf(const TShipperInfo& block) {
  return io::Trim(block.AddressText(TShipperInfo::kCountry));
}

// The value and minimum of service `i` on the current rate record; the value is w times the
// record's when per unit.
Cents ServiceRate(int t, int i, bool multi, int packageType, long weightKey, bool perUnit,
                  long weight) {
  const std::string prefix = kRateColumnPrefixes[static_cast<size_t>(i)];
  std::string column;
  if (i >= 5) {
    column = multi ? "MTL" : "SGL";
  } else if (packageType == 1) {
    column = "ENV";
  } else if (packageType == 2 && weightKey <= 1) {
    column = "PAK";
  } else {
    column = "PKG";
  }
  Cents value = ToCents(io::OptNum(t, prefix + column, 0));
  if (perUnit) value *= weight;
  return std::max(value, ToCents(io::OptNum(t, prefix + "MIN", 0)));
}

}  // namespace

std::string RateRegion(std::string_view country) {
  const std::string c = io::Trim(country);
  if (c == "CA") return "CAN";
  if (c == "US" || c == "PR") return "USA";
  if (c == "MX") return "MEX";
  return "INT";
}

long RateWeightKey(long weight, bool imperial, bool& perUnit) {
  const long first = imperial ? 151 : 69;
  const long second = imperial ? 501 : 228;
  perUnit = weight >= first;
  if (weight >= second) return second;
  if (weight >= first) return first;
  return weight;
}

std::string RateKey(std::string_view region, int tableNumber, bool imperial, int zone,
                    long weightKey) {
  char head[8];
  std::snprintf(head, sizeof head, "%.2d%c", tableNumber, imperial ? 'T' : 'F');
  std::string zoneText, weightText;
  xbase::IntToStrPadL(zone, 2, '0', zoneText);
  xbase::IntToStrPadL(weightKey, 3, '0', weightText);
  return std::string(region) + head + zoneText + weightText;
}

void FindServiceRates(int t, TServiceRates& rates, const TServices& services, bool multi,
                      int packageType, long weight, bool imperial, int tableNumber,
                      std::string_view region) {
  bool perUnit = false;
  const long k = RateWeightKey(weight, imperial, perUnit);
  int remembered = kNoZone;
  bool found = false;
  for (int i = 0; i < TServices::kLevels; ++i) {
    rates[static_cast<size_t>(i)] = 0;
    const int zone = services.Zone(i);
    if (zone != remembered) {
      found = zone != -1 && k != 0 &&
              xbase::d4seek(t, RateKey(region, tableNumber, imperial, zone, k)) == 0;
      remembered = found ? zone : kNoZone;
    }
    if (found)
      rates[static_cast<size_t>(i)] = ServiceRate(t, i, multi, packageType, k, perUnit, weight);
  }
}

// ---- TShipment ----------------------------------------------------------------------------

namespace {

struct TChargeFields {
  float CHARGE, GST, PST, QST, HST, PUB_CHARGE, PUB_GST, PUB_PST, PUB_QST, PUB_HST, MU_CHARGE,
      MU_GST, MU_PST, MU_QST, MU_HST, ADD_CHARGE, CONS_CHRG, CONS_ADDC;
  bool EXT_A_SCHG;
};

TChargeFields ChargesOf(const TShipmentData& s) {
  return {s.CHARGE,  s.GST,        s.PST,       s.QST,       s.HST,       s.PUB_CHARGE, s.PUB_GST,
          s.PUB_PST, s.PUB_QST,    s.PUB_HST,   s.MU_CHARGE, s.MU_GST,    s.MU_PST,     s.MU_QST,
          s.MU_HST,  s.ADD_CHARGE, s.CONS_CHRG, s.CONS_ADDC, s.EXT_A_SCHG};
}

void RestoreCharges(TShipmentData& s, const TChargeFields& c) {
  s.CHARGE = c.CHARGE, s.GST = c.GST, s.PST = c.PST, s.QST = c.QST, s.HST = c.HST;
  s.PUB_CHARGE = c.PUB_CHARGE, s.PUB_GST = c.PUB_GST, s.PUB_PST = c.PUB_PST;
  s.PUB_QST = c.PUB_QST, s.PUB_HST = c.PUB_HST;
  s.MU_CHARGE = c.MU_CHARGE, s.MU_GST = c.MU_GST, s.MU_PST = c.MU_PST, s.MU_QST = c.MU_QST;
  s.MU_HST = c.MU_HST;
  s.ADD_CHARGE = c.ADD_CHARGE, s.CONS_CHRG = c.CONS_CHRG, s.CONS_ADDC = c.CONS_ADDC;
  s.EXT_A_SCHG = c.EXT_A_SCHG;
}

float Stored(Cents cents) {
  return static_cast<float>(ToAmount(cents));
}

// A rate or charges table of a rating run: the session's, kept open, or opened for this use
// alone. Handle() is 0, with `why` set, when it cannot be opened.
class TRunTable {
 public:
  TRunTable(TRatingSession* session, const TRatingTables& tables, const char* table,
            const char* tag, std::string& why) {
    if (session != nullptr) {
      handle_ = session->Table(table, tag, why);
      return;
    }
    engine_.emplace();
    opened_.emplace(engine_->Context(), tables.Path(table), tag, why);
    handle_ = opened_->Handle();
  }
  int Handle() const { return handle_; }

 private:
  std::optional<station::TEngineUse> engine_;  // outlives opened_
  std::optional<io::TOpenTable> opened_;
  int handle_ = 0;
};

}  // namespace

bool TShipment::Rerate() {
  return Rerate(platform::today());
}

bool TShipment::Rerate(DateTime today) {
  const TRatingTables tables(Settings().RatingDir(), true);
  TOSRate rates;
  if (!detail::LoadCanadianRates(rates, Settings(), tables, &error_)) return false;
  TRateOutputs discarded;
  canadianRates_ = &rates;  // the weighing needs the same values
  const bool ok = RateShipment(tables, discarded, false, rates, today);
  canadianRates_ = nullptr;
  return ok;
}

bool TShipment::Rerate(TRatingSession& session, DateTime today) {
  TRateOutputs discarded;
  canadianRates_ = &session.CanadianRates();
  const bool ok =
      RateShipment(session.Tables(), discarded, false, session.CanadianRates(), today, &session);
  canadianRates_ = nullptr;
  return ok;
}

bool TShipment::RateShipment(TRateOutputs& out, const TOSRate& rates) {
  return RateShipment(out, rates, platform::today());
}

bool TShipment::RateShipment(TRateOutputs& out, const TOSRate& rates, DateTime today) {
  return RateShipment(TRatingTables(Settings().RatingDir(), true), out, true, rates, today);
}

bool TShipment::RateShipment(const TRatingTables& tables, TRateOutputs& out, bool handOutputs,
                             const TOSRate& rates, DateTime today, TRatingSession* session) {
  error_.clear();
  out = TRateOutputs{};
  const TChargeFields before = ChargesOf(*this);
  TRatingRun run{tables,
                 rates,
                 today,
                 out,
                 handOutputs,
                 TServices(station::TServicesConfig::FromSettings(Settings())),
                 CountryOf(ShipTo),
                 PKG_COUNT > 1,
                 Settings().Units() == 0,
                 handOutputs ? Settings().VisualRateSource().Value() : 0,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 {},
                 session};
  out.ServiceIndex = run.services.ServiceOption(false, SRV_LVL);
  FindRatingZones(run.services, run.multi, session);
  ratingTables_ = &run.tables;
  ratingRun_ = &run;
  ComputeBillableWeight(today);
  out.Weight = xbase::RoundUp(BILL_WGT);
  out.Region = RateRegion(run.country);
  const bool ok = RunPasses(run);
  ratingTables_ = nullptr;
  ratingRun_ = nullptr;
  if (!ok) RestoreCharges(*this, before);
  return ok;
}

void TShipment::FindRatingZones(TServices& services, bool multi, const TRatingSession* session) {
  const std::string& postal = ShipTo.PostalCode();
  if (session != nullptr) {
    const std::string query = detail::StationZoneQuery(*this);
    if (const TServices* kept = query.empty() ? nullptr : session->Zones(query)) {
      services = *kept;  // the same search, made by RederiveService
      return;
    }
  }
  if (ReturnKind == 0) {
    services.FindZones(CountryOf(ShipTo), postal, PKG_TYPE,
                       ShipTo.AddressText(TShipperInfo::kProvince),
                       ShipTo.AddressText(TShipperInfo::kCity), multi);
  } else {
    services.FindCanadianReturnZones(Shipper.ZoneTable(), PKG_TYPE, postal, Shipper.RangeLower(),
                                     Shipper.RangeUpper(), multi);
  }
}

bool TShipment::RunPasses(TRatingRun& run) {
  auto exists = [&](std::string_view table) { return run.tables.Exists(table); };
  const bool isReturn = ReturnKind != 0;
  run.out.Passes.resize(3);
  for (int pass = 0; pass < 3; ++pass) run.out.Passes[static_cast<size_t>(pass)].Pass = pass;
  TPassReport* reports = run.out.Passes.data();

  if (isReturn) {
    reports[0].Skipped = "a return shipment is not rated at the published rates";
  } else if (!exists("PRATES")) {
    reports[0].Skipped = "no PRATES table";
  } else if (!RunPass(run, reports[0], "PRATES", "Add_chrg")) {
    return false;
  }

  const char* accountTable = isReturn ? "RSRATES" : "nrates";
  if (!exists(accountTable)) {
    CHARGE = PUB_CHARGE, GST = PUB_GST, PST = PUB_PST, QST = PUB_QST, HST = PUB_HST;
    reports[1].Skipped = std::string("no ") + accountTable + " table: the published charge and " +
                         "taxes were copied";
    if (isReturn) {
      reports[2].Skipped = "rating ended without the return-service rates";
      return true;
    }
  } else {
    const char* charges = !isReturn && exists("Add_chrgn") ? "Add_chrgn" : "Add_chrg";
    if (!RunPass(run, reports[1], accountTable, charges)) return false;
  }

  if (!exists("MRATES")) {
    reports[2].Skipped = "no MRATES table";
    return true;
  }
  return RunPass(run, reports[2], "MRATES",
                 !isReturn && exists("Add_chrgm") ? "Add_chrgm" : "Add_chrg");
}

bool TShipment::RunPass(TRatingRun& run, TPassReport& report, const char* rateTable,
                        const char* chargesTable) {
  report.RateTable = rateTable;
  report.ChargesTable = chargesTable;
  std::string why;
  const TRunTable rateRows(run.session, run.tables, rateTable, "KEY", why);
  const int rates = rateRows.Handle();
  if (rates == 0) {
    error_ = std::string(rateTable) + " cannot be opened: " + why;
    return false;
  }
  Cents v = 0, dv = 0;
  if (!PassAccessorials(run, chargesTable, v, dv)) return false;
  report.Options = v;
  report.DeclaredValue = dv;

  const int u = run.out.ServiceIndex;
  TServiceRates& r = report.Rates;
  FindServiceRates(rates, r, run.services, run.multi, PKG_TYPE, run.out.Weight, run.imperial,
                   kRateTableNumber, run.out.Region);
  if (run.out.Region == "MEX" || run.out.Region == "INT") {
    r[0] = ToCents(run.services.EamCharge()) + r[1];
  }
  const bool billedElsewhere = BILL_FRT == 2 || BILL_FRT == 3;
  Cents e = u >= 0 && u < 7 && !billedElsewhere ? r[static_cast<size_t>(u)] : 0;
  if (!ExtendedArea(run, report)) return false;
  if (!Surcharges(run, report, e, v)) return false;
  report.Freight = e;
  report.Accessorials = billedElsewhere ? 0 : v + dv;
  if (!PassTaxes(run, report)) return false;
  StorePass(report);
  Hand(run, report);
  report.Ran = true;
  return true;
}

bool TShipment::PassAccessorials(TRatingRun& run, const char* chargesTable, Cents& v, Cents& dv) {
  std::optional<TRunTable> chargeRows;
  int charges = 0;
  if (run.tables.Exists(chargesTable)) {
    std::string why;
    charges = chargeRows.emplace(run.session, run.tables, chargesTable, "code", why).Handle();
    if (charges == 0) {
      error_ = std::string(chargesTable) + " cannot be opened: " + why;
      return false;
    }
  }
  return ComputeAccessorials(charges, v, run.rates, run.out.ServiceIndex, run.country, dv);
}

bool TShipment::ExtendedArea(TRatingRun& run, TPassReport& report) {
  if (!run.extendedArea) {
    Cents x = 0;
    if (!ExtendedAreaSurcharge(run.tables, ShipTo.PostalCode(), run.country,
                               ShipTo.AddressText(TShipperInfo::kProvince), !run.imperial,
                               run.out.Weight, ShipTo.AddressText(TShipperInfo::kCity), x,
                               &error_)) {
      return false;
    }
    run.extendedArea = x;
  }
  report.ExtendedArea = *run.extendedArea;
  EXT_A_SCHG = report.ExtendedArea > 0;
  return true;
}

bool TShipment::Surcharges(TRatingRun& run, TPassReport& report, Cents& e, Cents& v) {
  if (e <= 0) return true;
  const Cents x = report.ExtendedArea;
  const bool retail = Settings().ZALRetail().Value();
  if (x > 0) {
    if (retail && Settings().AllowEASDiscounts().Value() && run.country != "CA") {
      report.ExtendedAreaAdded = PercentNearest(x, 100.0 - static_cast<double>(CONS_ADDC));
      v += report.ExtendedAreaAdded;
    } else {
      e += x;
      for (Cents& rate : report.Rates) {
        if (rate > 0) rate += x;
      }
    }
  } else {
    CONS_ADDC = 0;
  }
  if (retail) CONS_CHRG = Stored(x);
  const int u = run.out.ServiceIndex;
  if (!Settings().AddFuelSurcharge().Value() || TOT_WGT <= 0 || u > 5) return true;
  int type = kFuelExpress;
  if (u == 5) type = run.country != "CA" || retail ? kFuelStandard : kFuelStandardCa;
  if (!run.fuelPercent || run.fuelPercent->first != type) {
    double percent = 0;
    if (!detail::FuelPercent(run.tables, run.today, type, percent, &error_)) return false;
    run.fuelPercent.emplace(type, percent);
  }
  if (run.fuelPercent->second > 0) report.Fuel = PercentUp(e, run.fuelPercent->second);
  v += report.Fuel;
  return true;
}

bool TShipment::PassTaxes(TRatingRun& run, TPassReport& report) {
  const TShipperInfo* main = Settings().MainShipper();
  const TShipperInfo* origin = ReturnKind != 0 ? &Shipper : main;
  const std::string province =
      origin == nullptr ? std::string() : origin->AddressText(TShipperInfo::kProvince);
  if (!detail::ApplyTaxes(Settings(), run.tables, &run.taxRates, run.today, province,
                          ShipTo.AddressText(TShipperInfo::kProvince), run.country,
                          report.Accessorials, report.Freight, BILL_FRT, report.Taxes, &error_)) {
    return false;
  }
  if (BILL_FRT == 2 || BILL_FRT == 3) report.Taxes.Taxes = TTaxes{};
  return true;
}

void TShipment::StorePass(const TPassReport& report) {
  const TTaxes& t = report.Taxes.Taxes;
  switch (report.Pass) {
    case 0:
      PUB_CHARGE = Stored(report.Freight), PUB_GST = Stored(t.GST), PUB_QST = Stored(t.QST);
      PUB_HST = Stored(t.HST), PUB_PST = Stored(t.PST), ADD_CHARGE = Stored(report.Accessorials);
      break;
    case 1:
      CHARGE = Stored(report.Freight), GST = Stored(t.GST), QST = Stored(t.QST);
      HST = Stored(t.HST), PST = Stored(t.PST), ADD_CHARGE = Stored(report.Accessorials);
      break;
    default:
      MU_CHARGE = Stored(report.Freight), MU_GST = Stored(t.GST), MU_QST = Stored(t.QST);
      MU_HST = Stored(t.HST), MU_PST = Stored(t.PST);
      break;
  }
}

void TShipment::Hand(TRatingRun& run, const TPassReport& report) {
  if (!run.handOutputs) return;
  const bool visual = report.Pass == run.visualSource;
  const bool isReturn = ReturnKind != 0;
  if (visual || (isReturn && report.Pass <= 1)) {
    run.out.Rates = report.Rates;
    run.out.Accessorials = report.Accessorials;
  }
  if (visual || isReturn) {
    run.out.TotalTax = report.Taxes.TotalTax;
    run.out.GrandTotal = report.Taxes.GrandTotal;
  }
}

}  // namespace kv::shipment
