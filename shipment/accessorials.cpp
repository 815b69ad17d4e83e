#include "shipment/accessorials.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shipment/billable_weight.h"
#include "shipment/rating_run.h"
#include "shipment/rating_tables.h"
#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/postal_range.h"
#include "station/services.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

using station::TShipperInfo;

namespace {

constexpr Cents kDefaultStep = 10000;
constexpr const char* kAllOtherPoints = "ALL OTHER POINTS";

std::string CountryOf(const TShipperInfo& block) {
  return io::Trim(block.AddressText(TShipperInfo::kCountry));
}

std::string MainShipperCountry(station::TSystemSettings& settings) {
  const TShipperInfo* main = settings.MainShipper();
  return main == nullptr ? std::string() : CountryOf(*main);
}

// Opens a table of the rating directory that exists; false with `error` set when it cannot be
// opened.
bool OpenExisting(const TRatingTables& tables, int cb, std::string_view name, std::string_view tag,
                  std::optional<io::TOpenTable>& table, std::string* error) {
  std::string why;
  table.emplace(cb, tables.Path(name), tag, why);
  if (*table) return true;
  if (error != nullptr) *error = std::string(name) + " cannot be opened: " + why;
  return false;
}

// ---- Declared value -----------------------------------------------------------------------

using detail::TDeclaredValueTable;

void ReadDeclaredValueTable(int t, const std::string& column, TDeclaredValueTable& dv) {
  dv.used = true;
  for (int r = xbase::d4top(t); r == 0 && !xbase::d4eof(t); r = xbase::d4skip(t, 1)) {
    const long type = io::OptInt(t, "T_TYPE", 0);
    const Cents amount = ToCents(io::OptNum(t, column, type == 1 ? 100 : 0));
    if (type == 1) dv.freeAmount = amount;
    if (type == 2) dv.minimum = amount;
    dv.rows.push_back({ToCents(io::OptNum(t, "THRESHOLD", 0)), type, amount});
  }
}

// The charge of one declared value: the row at or next above the value (`lastWhenAbove`: a
// value above every threshold takes the last row; otherwise it finds none and pays the minimum).
Cents DeclaredValueCharge(const TDeclaredValueTable& dv, Cents declared, bool lastWhenAbove) {
  const long n = DeclaredValueSteps(declared, dv.freeAmount, dv.step);
  if (n == 0) return 0;
  if (!dv.used) return dv.perStep * n;
  const TDeclaredValueTable::TRow* row = nullptr;
  for (const auto& r : dv.rows) {
    if (r.threshold >= declared) {
      row = &r;
      break;
    }
  }
  if (row == nullptr && lastWhenAbove && !dv.rows.empty()) row = &dv.rows.back();
  Cents charge = 0;
  if (row != nullptr && row->type > 2) charge = row->amount * (row->type == 3 ? n : 1);
  return std::max(charge, dv.minimum);
}

// ---- Extended area ------------------------------------------------------------------------

bool CanadianExtendedArea(const TRatingTables& tables, int cb, std::string_view postal,
                          Cents& amount, std::string* error) {
  if (!tables.Exists("POSTAL")) return true;
  std::optional<io::TOpenTable> table;
  if (!OpenExisting(tables, cb, "POSTAL", "POSTAL_TO", table, error)) return false;
  if (station::FindPostalRange(table->Handle(), postal)) {
    amount = ToCents(io::OptNum(table->Handle(), "SURCHG_AMT", 0));
  }
  return true;
}

// The code under which the international table lists a country.
bool InternationalCode(const TRatingTables& tables, int cb, const std::string& country,
                       std::string& code, std::string* error) {
  code = country;
  if (country.empty() || !tables.Exists("country")) return true;
  std::optional<io::TOpenTable> table;
  if (!OpenExisting(tables, cb, "country", "CODE", table, error)) return false;
  const int t = table->Handle();
  if (xbase::d4seek(t, country) == 0 && io::Trim(io::OptText(t, "CODE")) == country) {
    const std::string iata = io::Trim(io::OptText(t, "IATA"));
    if (!iata.empty()) code = iata;
  }
  return true;
}

// Moves to the first record of `code` (in the "C_CODE" order) that `match` accepts.
bool FirstOfCode(int t, const std::string& code, const std::function<bool()>& match) {
  if (code.empty()) return false;
  for (int r = xbase::d4seek(t, code); r == 0 && !xbase::d4eof(t); r = xbase::d4skip(t, 1)) {
    if (io::Trim(io::OptText(t, "C_CODE")) != code) return false;
    if (match()) return true;
  }
  return false;
}

struct TDestination {
  std::string postal, province, city;
};

bool MatchesDestination(int t, const TDestination& d) {
  if (d.city.empty() && d.province.empty() && d.postal.empty()) {
    return io::Trim(io::OptText(t, "PROV_STATE")) == kAllOtherPoints;
  }
  if (!d.city.empty() && io::Trim(io::OptText(t, "CITY")) == d.city) return true;
  if (!d.province.empty() && io::Trim(io::OptText(t, "PROV_STATE")) == d.province) return true;
  return !d.postal.empty() && io::Trim(io::OptText(t, "POST_FROM")) <= d.postal &&
         d.postal <= io::Trim(io::OptText(t, "POST_TO"));
}

bool InternationalExtendedArea(const TRatingTables& tables, int cb, const std::string& country,
                               const TDestination& destination, bool metric, long weight,
                               Cents& amount, std::string* error) {
  std::string code;
  if (!InternationalCode(tables, cb, country, code, error)) return false;
  if (!tables.Exists("ZN_INT")) return true;
  std::optional<io::TOpenTable> table;
  if (!OpenExisting(tables, cb, "ZN_INT", "C_CODE", table, error)) return false;
  const int t = table->Handle();
  const bool found =
      FirstOfCode(t, code, [&] { return MatchesDestination(t, destination); }) ||
      FirstOfCode(t, code,
                  [&] { return io::Trim(io::OptText(t, "PROV_STATE")) == kAllOtherPoints; }) ||
      FirstOfCode(t, code, [] { return true; });
  if (!found) return true;
  const Cents byWeight = ToCents(io::OptNum(t, metric ? "EAS_KG" : "EAS_LB", 0)) * weight;
  const Cents base = ToCents(io::OptNum(t, "EAS_BASE", 0));
  amount = base <= byWeight ? byWeight : base;
  return true;
}

}  // namespace

double AddChargeAmount(int t, std::string_view code) {
  if (t == 0 || code.empty()) return 0;
  if (xbase::d4seek(t, code) != 0 || io::Trim(io::OptText(t, "CODE")) != code) return 0;
  return io::OptNum(t, "CHARGE", 0);
}

long DeclaredValueSteps(Cents declared, Cents freeAmount, Cents step) {
  const Cents excess = declared - freeAmount;
  if (excess <= 0) return 0;
  if (step <= 0) step = kDefaultStep;
  return static_cast<long>((excess + step - 1) / step);
}

bool ExtendedAreaSurcharge(station::TSystemSettings& settings, std::string_view postalCode,
                           std::string_view country, std::string_view province, bool metric,
                           long weight, std::string_view city, Cents& amount, std::string* error) {
  return ExtendedAreaSurcharge(TRatingTables(settings.RatingDir(), false), postalCode, country,
                               province, metric, weight, city, amount, error);
}

bool ExtendedAreaSurcharge(const TRatingTables& tables, std::string_view postalCode,
                           std::string_view country, std::string_view province, bool metric,
                           long weight, std::string_view city, Cents& amount, std::string* error) {
  amount = 0;
  const std::string c = io::Trim(country);
  if (c == "US") return true;
  station::TEngineUse engine;
  bool ok;
  if (c == "CA") {
    ok = CanadianExtendedArea(tables, engine.Context(), postalCode, amount, error);
  } else {
    const TDestination d{io::Trim(postalCode), io::Trim(province), io::Trim(city)};
    ok = InternationalExtendedArea(tables, engine.Context(), c, d, metric, weight, amount, error);
  }
  if (!ok) amount = 0;
  return ok;
}

bool FuelSurcharge(station::TSystemSettings& settings, DateTime today, int type, Cents amount,
                   Cents& surcharge, std::string* error) {
  return FuelSurcharge(settings, TRatingTables(settings.RatingDir(), false), today, type, amount,
                       surcharge, error);
}

bool FuelSurcharge(station::TSystemSettings& settings, const TRatingTables& tables, DateTime today,
                   int type, Cents amount, Cents& surcharge, std::string* error) {
  surcharge = 0;
  if (!settings.AddFuelSurcharge().Value() || amount <= 0) return true;
  double percent = 0;
  if (!detail::FuelPercent(tables, today, type, percent, error)) return false;
  if (percent > 0) surcharge = PercentUp(amount, percent);
  return true;
}

bool detail::FuelPercent(const TRatingTables& tables, DateTime today, int type, double& percent,
                         std::string* error) {
  percent = 0;
  if (!tables.Exists("FUEL_SURCHARGE")) return true;
  station::TEngineUse engine;
  std::optional<io::TOpenTable> table;
  if (!OpenExisting(tables, engine.Context(), "FUEL_SURCHARGE", "TYPE_DATE", table, error)) {
    return false;
  }
  const int t = table->Handle();
  const std::string key = std::to_string(type) + platform::formatDateTime("yyyymmdd", today);
  int r = xbase::d4seek(t, key);
  if (r == 2) r = xbase::d4skip(t, -1);
  if (r == 3) r = xbase::d4bottom(t);
  if (r != 0 || xbase::d4eof(t) || xbase::d4bof(t)) return true;
  if (io::OptInt(t, "FS_TYPE", 0) != type) return true;
  percent = io::OptNum(t, "SURCHARGE", 0);
  return true;
}

// ---- TShipment ----------------------------------------------------------------------------

std::string TShipment::FirstDangerRegulation() const {
  if (!IDG) return "";
  for (size_t i = 0; i < PackageLimit(); ++i) {
    const TPackage& p = *Packages[i];
    if (p.DangerLineCount() > 0) return p.DangerLine(0).REG_SET;
  }
  return "";
}

size_t TShipment::PackageLimit() const {
  return std::min(Packages.size(), static_cast<size_t>(std::max(0L, PKG_COUNT)));
}

bool TShipment::DeclaredValue(int addCharges, int serviceIndex, bool insideCanada, Cents& dv) {
  dv = 0;
  if (DECL_VALUE <= 0) return true;
  TDeclaredValueTable table;
  if (!ReadDeclaredValueRates(serviceIndex, table)) return false;
  table.step = ToCents(AddChargeAmount(addCharges, "DV_UNIT"));
  if (!table.used) table.perStep = ToCents(AddChargeAmount(addCharges, "DECL_VAL"));
  if (insideCanada) {
    for (size_t i = 0; i < PackageLimit(); ++i) {
      dv += DeclaredValueCharge(table, ToCents(Packages[i]->DECL_VAL), false);
    }
  } else {
    dv = DeclaredValueCharge(table, ToCents(DECL_VALUE), true);
  }
  return true;
}

// The rows of DV_NRATES, else DV_PRATES, for the service; a rating operation reads them at its
// first pass and hands the same rows to the others.
bool TShipment::ReadDeclaredValueRates(int serviceIndex, TDeclaredValueTable& table) {
  if (ratingRun_ != nullptr && ratingRun_->declaredValue &&
      ratingRun_->declaredValue->first == serviceIndex) {
    table = ratingRun_->declaredValue->second;
    return true;
  }
  if (serviceIndex < 0 || serviceIndex >= 7) return true;
  std::optional<TRatingTables> own;
  const TRatingTables& tables =
      ratingTables_ != nullptr ? *ratingTables_ : own.emplace(Settings().RatingDir(), false);
  std::string name;
  if (tables.Exists("DV_NRATES")) {
    name = "DV_NRATES";
  } else if (tables.Exists("DV_PRATES")) {
    name = "DV_PRATES";
  }
  if (name.empty()) return true;
  station::TEngineUse engine;
  std::optional<io::TOpenTable> open;
  if (!OpenExisting(tables, engine.Context(), name, "THRESHOLD", open, &error_)) return false;
  ReadDeclaredValueTable(open->Handle(), kRateColumnPrefixes[static_cast<size_t>(serviceIndex)],
                         table);
  if (ratingRun_ != nullptr) ratingRun_->declaredValue.emplace(serviceIndex, table);
  return true;
}

Cents TShipment::OptionCharges(int t, const TOSRate& rates, bool insideCanada) const {
  Cents v = 0;
  auto add = [&](std::string_view code, long times = 1) {
    if (times != 0) v += ToCents(AddChargeAmount(t, code)) * times;
  };
  if (ShipTo.NotifyEnabled) {
    bool ship = false, other = false;
    for (int n = 1; n <= TShipperInfo::kNotifyCount; ++n) {
      ship = ship || ShipTo.NotifyShip(n);
      other = other || ShipTo.NotifyException(n) || ShipTo.NotifyDelivery(n);
    }
    if (ship) add("NTF1");
    if (other) add("NTF2");
  }
  long cod = 0, handling = 0, dryIce = 0;
  Cents highestConfirmation = 0;
  static constexpr const char* kConfirmation[] = {"DC", "DC-SR", "DC-ASR"};
  for (size_t i = 0; i < PackageLimit(); ++i) {
    const TPackage& p = *Packages[i];
    if (p.COD_AMT > 0) ++cod;
    if (p.OVER_SIZE) {
      v += ToCents(rates.LargePackageCharge);
    } else if (p.ADD_HAND) {
      ++handling;
    }
    if (p.DRY_ICE) ++dryIce;
    if (p.DeliveryConfirm) {
      const Cents c = p.DEL_CONF >= 1 && p.DEL_CONF <= 3
                          ? ToCents(AddChargeAmount(t, kConfirmation[p.DEL_CONF - 1]))
                          : 0;
      if (insideCanada) {
        v += c;
      } else {
        highestConfirmation = std::max(highestConfirmation, c);
      }
    }
  }
  if (MainShipperCountry(Settings()) == "CA" && CountryOf(ShipTo) != "CA") {
    v += highestConfirmation;
  }
  const bool usCod = CountryOf(Shipper) == "CA" && CountryOf(ShipTo) == "US";
  add(usCod ? "US_COD" : "COD", cod);
  if (X_COD_AMT > 0) add("EXP_COD");
  if (SAT_DELV) add("SAT_DELV", PKG_COUNT);
  add("ADD_HAND", handling);
  if (VRBL_CONF) add("VCD");
  add("DRY_ICE", dryIce);
  if (PRO_RESP) add("PRO_RESP");
  return v;
}

Cents TShipment::BillingCharges(int t, bool insideCanada) const {
  const std::string to = CountryOf(ShipTo);
  const std::string option = io::Trim(BILL_OPT);
  Cents v = 0;
  auto add = [&](std::string_view code) { v += ToCents(AddChargeAmount(t, code)); };
  if (insideCanada) {
    if (option == "COL") add("F/C");
    if (option == "TPB") add("TPB");
  } else if (to != "US" && to != "MX" && to != "PR") {
    if (option == "DDP") {
      add("SDV");
    } else if ((BILL_DT == 1 || BILL_DT == 3) && CountryOf(DutyTo) != to) {
      add("F/D");
    }
  }
  static constexpr const char* kReturnCodes[] = {"PRL", "ERL", "P&M", "RS1", "OCT"};
  if (ReturnKind >= 1 && ReturnKind <= 5) add(kReturnCodes[ReturnKind - 1]);
  return v;
}

// The dangerous-goods code of one line, "" when the line costs nothing.
static std::string DangerCode(const std::string& regulation, const TIDGReference& line,
                              bool crossBorder, bool toUs) {
  const std::string suffix = io::Trim(line.HAZ_CL_NO) == "9" ? "-9" : "";
  if (regulation == "IATA") return (crossBorder ? "IDG-IATA" : "DDG-IATA") + suffix;
  if (!crossBorder) return "DOM-TDG" + suffix;
  return toUs ? "CB-TDG" + suffix : "";
}

Cents TShipment::DangerAndResidentialCharges(int t, int serviceIndex) const {
  const std::string from = CountryOf(Shipper), to = CountryOf(ShipTo);
  Cents v = 0;
  if (IDG && from == "CA") {
    const std::string regulation = io::Trim(FirstDangerRegulation());
    if (regulation == "IATA" || regulation == "TDG") {
      for (size_t i = 0; i < PackageLimit(); ++i) {
        const TPackage& p = *Packages[i];
        Cents m = 0;
        for (int j = 0; j < p.DangerLineCount(); ++j) {
          const std::string code = DangerCode(regulation, p.DangerLine(j), from != to, to == "US");
          if (!code.empty()) m = std::max(m, ToCents(AddChargeAmount(t, code)));
        }
        v += m;
      }
    }
  }
  if (RES_IND) {
    if (from == "CA") {
      v += ToCents(AddChargeAmount(t, "RES_CA"));
    } else if (from == "US" && serviceIndex == 5) {
      v += ToCents(AddChargeAmount(t, "RES_US"));
    }
  }
  return v;
}

bool TShipment::ComputeAccessorials(int addCharges, Cents& v, const TOSRate& rates,
                                    int serviceIndex, std::string_view country, Cents& dv) {
  v = 0;
  const bool insideCanada = MainShipperCountry(Settings()) == "CA" && io::Trim(country) == "CA";
  if (!DeclaredValue(addCharges, serviceIndex, insideCanada, dv)) return false;
  v = OptionCharges(addCharges, rates, insideCanada) + BillingCharges(addCharges, insideCanada) +
      DangerAndResidentialCharges(addCharges, serviceIndex);
  return true;
}

}  // namespace kv::shipment
