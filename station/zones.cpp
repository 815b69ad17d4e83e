// The zone searches of TServices.
#include <cstdio>
#include <string>

#include "station/geography.h"
#include "station/postal_range.h"
#include "station/services.h"
#include "station/services_internal.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

using namespace services_detail;

namespace {

// A postal code within a range of the table. An empty code lies in no range: a row whose
// range is blank would otherwise take every destination that has no postal code.
bool WithinRange(std::string_view code, std::string_view from, std::string_view to) {
  return !code.empty() && from <= code && code <= to;
}

std::string Left(std::string_view text, int count) {
  std::string out;
  xbase::CopyLeft(text, count, out);
  return out;
}

}  // namespace

// ---- Internal steps -----------------------------------------------------------------------

void TServices::CanadianZones(int zoneTable, std::string_view postalCode, int rangeLower,
                              int rangeUpper) {
  int t = OpenTable("ZN_CAN", "KEY");
  if (t != 0) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "96%2d", zoneTable);
    const std::string key = prefix + Left(postalCode, 3);
    if (OnRow(Seek(t, key)) && Number(t, "TABLE_NO") == zoneTable) {
      SetZone(0, Number(t, "ZNEAM"));
      SetZone(1, Number(t, "ZNXPRS"));
      SetZone(2, Number(t, "ZNXPRSVR"));
      SetZone(3, Number(t, "ZNEXP"));
      SetZone(5, Number(t, "ZNSTD"));
      SetZone(6, Number(t, "ZNECO"));
    }
    CloseTable(t);
  }

  int postal = OpenTable("POSTAL", "POSTAL_TO");
  if (postal != 0) {
    if (FindPostalRange(postal, postalCode)) {
      const int slic = Number(postal, "SLIC");
      if (slic < rangeLower || slic > rangeUpper) SetZone(0, -1);
    }
    CloseTable(postal);
  }
}

void TServices::UsZones(std::string_view zipCode, std::string_view originPostalCode) {
  int ustab = OpenTable("USTAB", "POSTAL");
  if (ustab == 0) return;
  std::string key;
  if (OnRow(Seek(ustab, Left(originPostalCode, 3)))) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2d%.3d", Number(ustab, "TABLE"),
                  xbase::atoi(Left(zipCode, 3)));
    key = text;
  }
  CloseTable(ustab);
  if (key.empty()) return;

  int t = OpenTable("USZONE", "KEY");
  if (t == 0) return;
  if (OnRow(Seek(t, key))) {
    SetZone(0, Number(t, "EAM_ZONE"));
    SetZone(1, Number(t, "XPRS_ZONE"));
    if (config_.USSaver || config_.IntlSaver) SetZone(2, Number(t, "XPS_ZONE"));
    SetZone(3, Number(t, "EXPD_ZONE"));
    SetZone(4, Number(t, "SELE_ZONE"));
    SetZone(5, Number(t, "STD_ZONE"));
    SetZone(6, Number(t, "STD_ZONE"));
  }
  CloseTable(t);
}

void TServices::MexicanZones(std::string_view postalCode, std::string_view city,
                             std::string_view province) {
  const std::string_view postal = TrimView(postalCode);
  const std::string_view town = TrimView(city);
  const std::string_view state = TrimView(province);
  const bool anyGiven = !postal.empty() || !town.empty() || !state.empty();
  static constexpr std::string_view kOtherPoints = "ALL OTHER POINTS";

  int t = OpenTable("MX_INT", "C_CODE");
  if (t == 0) {
    SetZone(1, 0);
    SetZone(3, 0);
    return;
  }
  // One walk over the "MX" rows in tag order, keeping the first row of each kind of match:
  // the destination's own row, else the first "ALL OTHER POINTS" row, else the first row.
  long matched = 0;
  long otherPoints = 0;
  long first = 0;
  for (int rc = Seek(t, "MX"); rc == 0; rc = xbase::d4seekNext(t, "MX")) {
    if (Text(t, "c_code") != "MX") continue;
    const long recno = xbase::d4recNo(t);
    if (first == 0) first = recno;
    const std::string rowState = Text(t, "prov_state");
    if (otherPoints == 0 && rowState == kOtherPoints) otherPoints = recno;
    bool match;
    if (anyGiven) {
      match = (!town.empty() && Text(t, "city") == town) || (!state.empty() && rowState == state) ||
              WithinRange(postal, Text(t, "post_from"), Text(t, "post_to"));
    } else {
      match = rowState == kOtherPoints;
    }
    if (match) {
      matched = recno;
      break;
    }
  }
  const long chosen = matched != 0 ? matched : (otherPoints != 0 ? otherPoints : first);
  if (chosen != 0 && xbase::d4go(t, chosen) == 0) {
    const int express = Number(t, "XPRS_ZONE");
    const int expedited = Number(t, "EXPD_ZONE");
    SetZone(0, express);
    SetZone(1, express);
    SetZone(2, expedited);
    SetZone(3, expedited);
  } else {
    SetZone(1, 0);
    SetZone(3, 0);
  }
  CloseTable(t);
}

void TServices::InternationalZones(std::string_view country, std::string_view postalCode,
                                   std::string_view province, std::string_view city) {
  std::string code = Trim(country);
  int countries = OpenTable(kCountryTable, kCountryTag);
  if (countries != 0) {
    TCountryRow row;
    if (ReadCountryRow(countries, code, row)) code = row.Iata;
    CloseTable(countries);
  }
  const std::string town = Upper(TrimView(city));
  const std::string_view postal = TrimView(postalCode);
  const std::string_view state = TrimView(province);
  const bool mexico = code == "MX";
  if (mexico) MexicanZones(postalCode, town, province);

  int t = OpenTable("SVF_INT", "LOOKUP");
  static constexpr std::string_view kProducts[] = {"XPR", "XPD", "WXS", "EXW"};
  for (std::string_view product : kProducts) {
    const int level = ProductLevel(product);
    if (!mexico) SetZone(level, 0);
    if (t == 0 || code.empty()) continue;
    const std::string key = code + std::string(product);
    for (int rc = Seek(t, key); rc == 0; rc = xbase::d4seekNext(t, key)) {
      const std::string rowState = Text(t, "PROV_STATE");
      if (rowState == "DEFAULT ZONE") {
        SetZone(level, Number(t, "ZONE"));
        if (level == 0) eamChargeAmount_ = xbase::dfetch(t, "eam_charge");
        continue;
      }
      // An exclusion row: by city (within a province, when it names one), else by postal range.
      // Without a destination city no city row applies: a blank CITY is a row of postal ranges.
      const std::string rowCity = Text(t, "CITY");
      if (!town.empty() && rowCity != "-" && rowCity == town) {
        if (rowState.empty() || rowState == state) {
          SetZone(level, -1);
          break;
        }
        continue;
      }
      if (WithinRange(postal, Text(t, "POST_FROM"), Text(t, "POST_TO"))) {
        SetZone(level, -1);
        break;
      }
    }
  }
  CloseTable(t);

  if (Zone(1) == -1) {
    SetZone(0, -1);
    eamChargeAmount_ = 0.0;
  }
}

TServices::Early TServices::CanadianOptions(std::string_view postalCode, int rangeLower,
                                            int rangeUpper) {
  Early out;
  int t = OpenTable("POSTAL", "POSTAL_TO");
  if (t == 0) return out;
  if (FindPostalRange(t, postalCode)) {
    out.saturday = Number(t, "SAT_DEL") == 1;
    const int early = Number(t, "DOM_EXR_EA");
    const int slic = Number(t, "SLIC");
    out.early =
        (early == 800 || early == 830 || early == 900) && slic >= rangeLower && slic <= rangeUpper;
  }
  CloseTable(t);
  return out;
}

TServices::Early TServices::UsZipOptions(std::string_view zipCode) {
  Early out;
  int t = OpenTable("USZIP", "ZIP_CODE");
  if (t == 0) return out;
  if (Seek(t, Left(TrimView(zipCode), 5)) == 0) {
    out.early = Flag(t, "EAM");
    out.saturday = Flag(t, "SATURDAY_D");
    out.express = Flag(t, "XPR");
  }
  CloseTable(t);
  return out;
}

bool TServices::CountryOptions(std::string_view country) {
  TCountryRow row;
  int t = OpenTable(kCountryTable, kCountryTag);
  const bool found = t != 0 && ReadCountryRow(t, country, row);
  CloseTable(t);
  saturdayAvailable_ = found && row.Saturday;
  return found && row.ExpPlus;
}

// ---- The searches -------------------------------------------------------------------------

bool TServices::FindZones(std::string_view country, std::string_view postalCode, int packageType,
                          std::string_view province, std::string_view city,
                          bool /*severalPackages*/) {
  Operation op(*this);
  eamChargeAmount_ = 0.0;
  ClearZones();
  const std::string code = CountryCode(country);

  if (code == "CA") {
    if (IsCanadianPostalCode(postalCode)) {
      CanadianZones(config_.StationZoneTable, postalCode, config_.StationRangeLower,
                    config_.StationRangeUpper);
    }
  } else if (code == "US") {
    UsZones(postalCode, config_.StationPostalCode);
  } else if (!code.empty()) {
    InternationalZones(code, postalCode, province, city);
  }

  saturdayAvailable_ = false;
  bool early = false;
  if (code == "CA") {
    const Early options =
        CanadianOptions(postalCode, config_.StationRangeLower, config_.StationRangeUpper);
    early = options.early;
    saturdayAvailable_ = options.saturday;
  } else if (code == "US") {
    const Early options = UsZipOptions(postalCode);
    early = options.early;
    saturdayAvailable_ = options.saturday;
    if (!options.express) SetZone(1, -1);
  } else {
    early = CountryOptions(code);
  }
  if (!early) SetZone(0, -1);

  if (packageType >= 1 && packageType <= 4) {
    if (code != "CA") SetZone(3, -1);
    for (int level : {4, 5, 6}) SetZone(level, -1);
  }
  UpdateAvailable();
  return op.Ok();
}

bool TServices::FindUsZones(std::string_view zipCode, std::string_view originPostalCode,
                            int packageType, bool /*severalPackages*/,
                            std::string_view /*province*/, std::string_view /*city*/) {
  Operation op(*this);
  ClearZones();
  UsZones(zipCode, originPostalCode);
  saturdayAvailable_ = false;
  const Early options = UsZipOptions(zipCode);
  saturdayAvailable_ = options.saturday;
  if (!options.express) SetZone(1, -1);
  if (!options.early) SetZone(0, -1);
  if (packageType >= 1 && packageType <= 4) {
    for (int level : {3, 4, 5, 6}) SetZone(level, -1);
  }
  UpdateAvailable();
  return op.Ok();
}

bool TServices::FindReturnZonesToCanada(std::string_view originCountry,
                                        std::string_view destinationPostalCode, int packageType,
                                        bool /*severalPackages*/, std::string_view /*province*/,
                                        std::string_view /*city*/) {
  Operation op(*this);
  ClearZones();
  const std::string origin = Trim(originCountry);
  bool returnTable = false;
  {
    int countries = OpenTable(kCountryTable, kCountryTag);
    TCountryRow row;
    if (countries != 0 && ReadCountryRow(countries, origin, row)) returnTable = row.ReturnToCanada;
    CloseTable(countries);
  }

  if (returnTable && IsCanadianPostalCode(destinationPostalCode)) {
    std::string code;
    xbase::DeSpace(destinationPostalCode, code);
    int t = OpenTable("zone_rs", "post_to");
    if (t != 0) {
      // The rows whose range holds the code, from where the seek stops.
      for (int rc = Seek(t, code); OnRow(rc); rc = xbase::d4skip(t, 1)) {
        if (!WithinRange(code, Text(t, "POST_FROM"), Text(t, "POST_TO"))) break;
        SetZone(ProductLevel(Text(t, "svc_typ_cd")), Number(t, "zone"));
      }
      // The default rows fill the levels still without a zone.
      for (int rc = Seek(t, "-"); rc == 0; rc = xbase::d4seekNext(t, "-")) {
        const int level = ProductLevel(Text(t, "svc_typ_cd"));
        if (Zone(level) == -1) SetZone(level, Number(t, "zone"));
      }
      CloseTable(t);
    }
    if (origin == "US") SetZone(5, 95);
  }

  saturdayAvailable_ = false;
  if (packageType >= 1 && packageType <= 4) {
    for (int level : {3, 4, 5, 6}) SetZone(level, -1);
  }
  UpdateAvailable();
  return op.Ok();
}

bool TServices::FindCanadianReturnZones(int originZoneTable, int packageType,
                                        std::string_view destinationPostalCode, int rangeLower,
                                        int rangeUpper, bool /*severalPackages*/,
                                        std::string_view /*province*/, std::string_view /*city*/) {
  Operation op(*this);
  ClearZones();
  if (IsCanadianPostalCode(destinationPostalCode)) {
    CanadianZones(originZoneTable, destinationPostalCode, rangeLower, rangeUpper);
  }
  saturdayAvailable_ = false;
  const Early options = CanadianOptions(destinationPostalCode, rangeLower, rangeUpper);
  saturdayAvailable_ = options.saturday;
  if (!options.early) SetZone(0, -1);
  if (packageType == 1 || packageType == 2) {
    for (int level : {4, 5, 6}) SetZone(level, -1);
  }
  SetZone(0, -1);
  SetZone(6, -1);
  UpdateAvailable();
  return op.Ok();
}

}  // namespace kv::station
