// The rating directory: zones, postal ranges, services, rates, charges and the reference
// tables, all built from the rules of geography.cpp and rules.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/demostation/model.h"
#include "tools/schema/tables.h"

namespace kv::demo {

namespace {

using namespace schema::tables;
using platform::DateTime;

std::string str(char a, char b, char c) {
  return std::string{a, b, c};
}

// ---- Zones and postal codes ---------------------------------------------------------------

void writeZoneTab(Station& st) {
  BulkTable t(st.ratingDir, kZoneTab, st.counts);
  for (const LetterRange& r : zoneTableRanges()) {
    RecordBuffer& rec = t.record();
    rec.text("FSA_FROM", str(r.from, '0', 'A'));
    rec.text("FSA_TO", str(r.to, '9', 'Z'));
    rec.number("TABLE_NO", r.table);
    t.append();
  }
  t.finish();
}

void writePostal(Station& st) {
  BulkTable t(st.ratingDir, kPostal, st.counts);
  auto row = [&](const Fsa& a, const std::string& from, const std::string& to, int slic,
                 double surcharge) {
    RecordBuffer& rec = t.record();
    rec.text("POSTAL_COD", from);
    rec.text("POSTAL_TO", to);
    rec.number("SLIC", slic);
    rec.number("SAT_DEL", a.satDel);
    rec.number("DOM_EXR_EA", a.earlyCode);
    rec.number("D_ORIG", 100 * a.region + (slic % 100));
    rec.number("G_ORIG", 200 * a.region + (slic % 100));
    rec.number("D_EXR_LB", kEarlyRangeLower);
    rec.number("D_EXR_UB", kEarlyRangeUpper);
    rec.number("SURCHG_AMT", surcharge);
    t.append();
  };
  for (const Fsa& a : st.canada.areas) {
    // The whole area, then (urban areas) its two halves with service centres of their own.
    row(a, a.code + "***", a.code + "***", a.slic, a.surcharge);
    if (a.urban) {
      row(a, a.code + "0A0", a.code + "4Z9", a.slic, 0);
      row(a, a.code + "5A0", a.code + "9Z9", std::min(a.slic + 1, kEarlyRangeUpper), 0);
    }
  }
  t.finish();
}

void writeZnCan(Station& st) {
  BulkTable t(st.ratingDir, kZnCan, st.counts);
  static constexpr const char* kColumns[] = {"ZNEAM", "ZNXPRS", "ZNXPRSVR", "ZNEXP",
                                             nullptr, "ZNSTD",  "ZNECO"};
  for (const LetterRange& origin : zoneTableRanges()) {
    for (const LetterRange& dest : zoneTableRanges()) {
      for (char letter = dest.from; letter <= dest.to; ++letter) {
        if (!isAreaLetter(letter)) continue;
        for (char digit = '0'; digit <= '9'; ++digit) {
          const Zones z = canadianZones(origin.table, letter, digit);
          RecordBuffer& rec = t.record();
          rec.number("TABLE_NO", origin.table);
          rec.text("FSA_FROM", str(letter, digit, 'A'));
          rec.text("FSA_TO", str(letter, digit, 'Z'));
          for (int level = 0; level < kLevels; ++level) {
            if (kColumns[level] != nullptr) rec.number(kColumns[level], z[level]);
          }
          t.append();
        }
      }
    }
  }
  t.finish();
}

void writeUsTables(Station& st) {
  {
    BulkTable t(st.ratingDir, kUsTab, st.counts);
    for (const LetterRange& r : zoneTableRanges()) {
      t.record().text("POSTAL", str(r.to, '9', 'Z'));
      t.record().number("TABLE", usZoneTableOf(r.table));
      t.append();
    }
    t.finish();
  }
  {
    BulkTable t(st.ratingDir, kUsZone, st.counts);
    for (const LetterRange& r : zoneTableRanges()) {
      for (char digit = '0'; digit <= '9'; ++digit) {
        const Zones z = usZones(usZoneTableOf(r.table), digit);
        RecordBuffer& rec = t.record();
        rec.number("TABLE_NO", usZoneTableOf(r.table));
        rec.text("ZIP_FROM", str(digit, '0', '0'));
        rec.text("ZIP_TO", str(digit, '9', '9'));
        rec.number("EAM_ZONE", z[0]);
        rec.number("XPRS_ZONE", z[1]);
        rec.number("XPS_ZONE", z[2]);
        rec.number("EXPD_ZONE", z[3]);
        rec.number("SELE_ZONE", z[4]);
        rec.number("STD_ZONE", z[5]);
        t.append();
      }
    }
    t.finish();
  }
  {
    BulkTable t(st.ratingDir, kUsZip, st.counts);
    for (const UsCity& c : usCities()) {
      for (const std::string& zip : zipCodesOf(c)) {
        RecordBuffer& rec = t.record();
        rec.text("ZIP_CODE", zip);
        rec.text("CITY", c.name);
        rec.text("STATE", c.state);
        rec.flag("EAM", c.early);
        rec.flag("XPR", c.express);
        rec.flag("SATURDAY_D", c.saturday);
        t.append();
      }
    }
    t.finish();
  }
}

void writeInternationalTables(Station& st) {
  {
    BulkTable t(st.ratingDir, kMxInt, st.counts);
    for (const MexicanPlace& p : mexicanPlaces()) {
      RecordBuffer& rec = t.record();
      rec.text("C_CODE", "MX");
      rec.text("CITY", p.city);
      rec.text("PROV_STATE", p.state);
      rec.text("POST_FROM", p.postFrom);
      rec.text("POST_TO", p.postTo);
      rec.number("XPRS_ZONE", p.expressZone);
      rec.number("EXPD_ZONE", p.expeditedZone);
      t.append();
    }
    t.finish();
  }
  {
    // Products by level: the express zone for XPR and WXS, one more for XPD; EXW only where the
    // early-morning level is offered. Mexico is zoned by MX_INT alone. Exclusions follow the
    // default row of their product, so that they win.
    BulkTable t(st.ratingDir, kSvfInt, st.counts);
    std::vector<std::string> done;
    for (const Country& c : countries()) {
      const std::string iata = c.iata;
      if (iata == "CA" || iata == "US" || iata == "MX") continue;
      if (std::find(done.begin(), done.end(), iata) != done.end()) continue;
      done.push_back(iata);
      struct Product {
        const char* code;
        int zone;
      };
      const Product products[] = {
          {"XPR", c.zone}, {"XPD", c.zone + 1}, {"WXS", c.zone}, {"EXW", c.early ? c.zone : -1}};
      for (const Product& p : products) {
        if (p.zone < 0) continue;
        RecordBuffer& rec = t.record();
        rec.text("C_CODE", iata);
        rec.text("PRODUCT", p.code);
        rec.text("PROV_STATE", "DEFAULT ZONE");
        rec.text("CITY", "-");
        rec.number("ZONE", p.zone);
        rec.number("EAM_CHARGE", std::string_view(p.code) == "EXW" ? 35.0 + 5.0 * c.zone : 0.0);
        t.append();
        if (iata == "FR" && std::string_view(p.code) == "XPR") {
          t.record().text("C_CODE", iata);
          t.record().text("PRODUCT", p.code);
          t.record().text("CITY", "AJACCIO");
          t.append();
        }
        if (iata == "GB" && std::string_view(p.code) == "XPR") {
          t.record().text("C_CODE", iata);
          t.record().text("PRODUCT", p.code);
          t.record().text("PROV_STATE", "SHETLAND");
          t.record().text("CITY", "-");
          t.record().text("POST_FROM", "ZE1");
          t.record().text("POST_TO", "ZE3");
          t.append();
        }
      }
    }
    t.finish();
  }
  {
    // Returns into Canada from countries whose returns are rated this way: by region of the
    // Canadian destination, then the defaults ("-").
    BulkTable t(st.ratingDir, kZoneRs, st.counts);
    static constexpr const char* kProducts[] = {"EXW", "XPR", "WXS", "XPD"};
    for (const LetterRange& r : zoneTableRanges()) {
      for (int p = 0; p < 4; ++p) {
        RecordBuffer& rec = t.record();
        rec.text("POST_FROM", std::string{r.from} + "0A0A0");
        rec.text("POST_TO", std::string{r.to} + "9Z9Z9");
        rec.text("SVC_TYP_CD", kProducts[p]);
        rec.number("ZONE", returnZone(r.table, p));
        t.append();
      }
    }
    for (int p = 0; p < 4; ++p) {
      RecordBuffer& rec = t.record();
      rec.text("POST_FROM", "-");
      rec.text("POST_TO", "-");
      rec.text("SVC_TYP_CD", kProducts[p]);
      rec.number("ZONE", 5);
      t.append();
    }
    t.finish();
  }
  {
    // Extended areas abroad: a few remote places, each country with an "ALL OTHER POINTS" row
    // that charges nothing.
    BulkTable t(st.ratingDir, kZnInt, st.counts);
    struct Remote {
      const char* country;
      const char* city;
      const char* state;
      const char* from;
      const char* to;
      double kg, base;
    };
    static constexpr Remote kRemote[] = {
        {"AU", "ALICE SPRINGS", "", "", "", 0.50, 25.00},
        {"AU", "", "", "0800", "0899", 0.45, 22.00},
        {"BR", "MANAUS", "", "", "", 0.60, 30.00},
        {"CL", "", "MAGALLANES", "", "", 0.55, 28.00},
        {"NO", "", "", "9170", "9179", 0.70, 35.00},
    };
    const char* last = "";
    for (const Remote& r : kRemote) {
      if (std::string_view(last) != r.country && *last != 0) {
        t.record().text("C_CODE", last);
        t.record().text("PROV_STATE", "ALL OTHER POINTS");
        t.append();
      }
      last = r.country;
      RecordBuffer& rec = t.record();
      rec.text("C_CODE", r.country);
      rec.text("CITY", r.city);
      rec.text("PROV_STATE", r.state);
      rec.text("POST_FROM", r.from);
      rec.text("POST_TO", r.to);
      rec.number("EAS_KG", r.kg);
      rec.number("EAS_LB", r.kg / 2.2);
      rec.number("EAS_BASE", r.base);
      t.append();
    }
    t.record().text("C_CODE", last);
    t.record().text("PROV_STATE", "ALL OTHER POINTS");
    t.append();
    t.finish();
  }
  {
    BulkTable t(st.ratingDir, kCountry, st.counts);
    for (const Country& c : countries()) {
      RecordBuffer& rec = t.record();
      rec.text("CODE", c.code);
      rec.text("NAME", c.name);
      rec.text("IATA", c.iata);
      rec.flag("EXPPLUS", c.early);
      rec.flag("SAT", c.saturday);
      rec.text("CURRENCY", c.currency);
      rec.flag("RS_RETURN", c.returns);
      t.append();
    }
    t.finish();
  }
}

// ---- Services -----------------------------------------------------------------------------

struct ServiceRow {
  char type = 'D';
  int level = 0;
  std::string suffix;   // of the name
  char codeLetter = 0;  // added to the upload code
  bool xcod = false, cod = false, sat = false, exchColl = false, proResp = false;
  bool verbConf = false, usDirect = false;
  int delConf = 0;
  int returnKind = 0;
  const char* trackCodeOverride = nullptr;
};

void writeServices(Station& st) {
  static constexpr const char* kLevelNames[] = {
      "EXPRESS EARLY A.M.", "EXPRESS", "EXPRESS SAVER", "EXPEDITED", "SELECT",
      "STANDARD",           "ECONOMY"};
  static constexpr const char* kReturnFlags[] = {nullptr, "RS_PRL", "RS_ERL",
                                                 "RS_PM", "RS_RS1", "RS_OCT"};
  static constexpr const char* kReturnNames[] = {"",       " (PRL)", " (ERL)",
                                                 " (P&M)", " (RS1)", " (OCT)"};
  static constexpr char kReturnLetters[] = {0, 'L', 'E', 'M', '1', 'O'};
  auto typeName = [](char type) -> std::string {
    switch (type) {
      case 'T':
        return "US ";
      case 'I':
        return "WORLDWIDE ";
      case 'N':
        return "US DOMESTIC ";
      case 'R':
        return "RETURN ";
      case 'U':
        return "US RETURN ";
      default:
        return "";
    }
  };
  std::vector<ServiceRow> rows;
  for (char type : kServiceTypes) {
    for (int level = 0; level < kLevels; ++level) {
      ServiceRow plain;
      plain.type = type;
      plain.level = level;
      rows.push_back(plain);
      const bool outbound = type == 'D' || type == 'T' || type == 'N' || type == 'I';
      if (outbound) {
        if (level <= 1 && type != 'I') {
          ServiceRow r = plain;
          r.sat = true;
          r.suffix = " SAT";
          r.codeLetter = 'S';
          rows.push_back(r);
        }
        for (int dc = 1; dc <= 3; ++dc) {
          ServiceRow r = plain;
          r.delConf = dc;
          r.suffix = dc == 1 ? " DC" : dc == 2 ? " DC-SR" : " DC-ASR";
          r.codeLetter = static_cast<char>('0' + dc);
          rows.push_back(r);
        }
        if (type != 'I') {
          ServiceRow r = plain;
          r.cod = true;
          r.suffix = " COD";
          r.codeLetter = 'C';
          rows.push_back(r);
        }
      }
      if (type == 'D' && level == 1) {
        ServiceRow r = plain;
        r.xcod = true;
        r.suffix = " EXPRESS COD";
        r.codeLetter = 'X';
        r.trackCodeOverride = kExpressCodCode;
        rows.push_back(r);
      }
      if (type == 'T' && level >= 1 && level <= 3) {
        ServiceRow r = plain;
        r.exchColl = true;
        r.suffix = " EXCH COLLECT";
        r.codeLetter = 'E';
        rows.push_back(r);
      }
      if (type == 'N' && level == 1) {
        ServiceRow r = plain;
        r.verbConf = true;
        r.suffix = " VERBAL CONF";
        r.codeLetter = 'V';
        rows.push_back(r);
      }
      if (type == 'T' && level == 5) {
        ServiceRow r = plain;
        r.usDirect = true;
        r.suffix = " US DIRECT";
        r.codeLetter = 'U';
        rows.push_back(r);
      }
      const bool returns = type == 'D' || type == 'R' || type == 'U';
      if (returns && (level == 1 || level == 2 || level == 3 || level == 5)) {
        for (int kind = 1; kind <= 5; ++kind) {
          ServiceRow r = plain;
          r.returnKind = kind;
          r.suffix = kReturnNames[kind];
          r.codeLetter = kReturnLetters[kind];
          rows.push_back(r);
          if (level == 1 || level == 3) {
            r.proResp = true;
            r.suffix += " PR";
            rows.push_back(r);
          }
        }
      }
    }
  }
  BulkTable t(st.ratingDir, kServices, st.counts);
  for (const ServiceRow& r : rows) {
    RecordBuffer& rec = t.record();
    const std::string code = r.trackCodeOverride ? r.trackCodeOverride : trackCode(r.type, r.level);
    // Upload codes are two characters: option rows keep the level digit and take their letter.
    std::string pld = code.substr(0, 2);
    if (r.codeLetter != 0) pld = std::string(1, code[0]) + r.codeLetter;
    rec.text("SVC_TYPE", std::string(1, r.type));
    rec.number("OPTION", r.level);
    rec.text("SERVICE", typeName(r.type) + kLevelNames[r.level] + r.suffix);
    rec.text("TRACK_CODE", code);
    rec.text("PLD_CODE", pld);
    rec.text("PDF_CODE", std::string(1, r.type) + std::to_string(r.level));
    rec.text("ICON_1", r.level <= 2 ? "AIR" : "GROUND");
    rec.text("ICON_2", r.sat ? "SATURDAY" : r.returnKind ? "RETURN" : "");
    rec.text("ICON_3", r.cod || r.xcod ? "COD" : r.delConf ? "SIGNATURE" : "");
    rec.number("MAXI_TRACK", r.level <= 3 ? 200 : 500);
    rec.flag("XCOD", r.xcod);
    rec.flag("COD", r.cod);
    rec.number("DEL_CONF", r.delConf);
    rec.flag("SAT_DEL", r.sat);
    rec.flag("EXCH_COLL", r.exchColl);
    rec.flag("PRO_RESP", r.proResp);
    rec.flag("VERB_CONF", r.verbConf);
    rec.flag("US_DIRECT", r.usDirect);
    for (int kind = 1; kind <= 5; ++kind) rec.flag(kReturnFlags[kind], r.returnKind == kind);
    rec.text("DEST", std::string(1, r.type));
    t.append();
  }
  t.finish();
}

// ---- Rates and charges --------------------------------------------------------------------

void writeRates(Station& st, const schema::TableSchema& table, RateFamily family) {
  static constexpr const char* kPrefixes[] = {"EAM_",  "XPRS_", "SAV_", "EXPD_",
                                              "SELE_", "STD_",  "ECN_"};
  BulkTable t(st.ratingDir, table, st.counts);
  char key[32];
  std::string name;
  for (int region = 0; region < 4; ++region) {
    for (int units = 0; units < 2; ++units) {
      const bool metric = units == 1;
      std::vector<int> keys;
      const int last = metric ? 68 : 150;
      for (int w = 1; w <= last; ++w) keys.push_back(w);
      keys.push_back(metric ? 69 : 151);
      keys.push_back(metric ? 228 : 501);
      for (int zone = 1; zone <= 9; ++zone) {
        for (int w : keys) {
          RecordBuffer& rec = t.record();
          std::snprintf(key, sizeof key, "%s96%c%02d%03d", kRateRegions[region], metric ? 'F' : 'T',
                        zone, w);
          rec.text("KEY", key);
          for (int level = 0; level < kLevels; ++level) {
            auto put = [&](const char* column, RateColumn c) {
              name = kPrefixes[level];
              name += column;
              rec.number(name, rateValue(family, region, metric, level, zone, w, c));
            };
            put("MIN", RateColumn::Min);
            if (level < 5) {
              put("ENV", RateColumn::Env);
              put("PAK", RateColumn::Pak);
              put("PKG", RateColumn::Pkg);
            } else {
              put("SGL", RateColumn::Sgl);
              put("MTL", RateColumn::Mtl);
            }
          }
          t.append();
        }
      }
    }
  }
  if (family == RateFamily::Published) {
    // The rate-version record the end-of-day run reads ("INT96T99  1", blank-padded).
    RecordBuffer& rec = t.record();
    rec.text("KEY", "INT96T99  1");
    rec.number("XPRS_ENV", std::atof(st.rateVersion.c_str()));
    t.append();
  }
  t.finish();
}

void writeCharges(Station& st) {
  struct Variant {
    const schema::TableSchema* table;
    double factor;
    bool taxes;
  };
  const Variant variants[] = {
      {&kAddChrg, 1.0, true}, {&kAddChrgN, 0.85, false}, {&kAddChrgM, 1.1, false}};
  for (const Variant& v : variants) {
    BulkTable t(st.ratingDir, *v.table, st.counts);
    for (const ChargeCode& c : chargeCodes()) {
      if (c.tax && !v.taxes) continue;
      RecordBuffer& rec = t.record();
      rec.text("CODE", c.code);
      rec.text("DESC", c.description);
      const bool scaled = !c.tax && std::string_view(c.code) != "DV_UNIT";
      rec.number("CHARGE", scaled ? std::round(c.amount * v.factor * 100) / 100 : c.amount);
      t.append();
    }
    t.finish();
  }
  // Declared value: free amount, minimum, a flat charge for small values, then per-step
  // charges that fall as the value rises.
  struct Row {
    double threshold;
    int type;
    double amount;
  };
  static constexpr Row kRows[] = {{0, 1, 100.00},   {0, 2, 3.00},    {300, 4, 2.75},
                                  {1000, 3, 0.95},  {5000, 3, 0.85}, {50000, 3, 0.75},
                                  {999999, 3, 0.70}};
  static constexpr const char* kColumns[] = {"EAM_",  "XPRS_", "SAV_", "EXPD_",
                                             "SELE_", "STD_",  "ECN_"};
  const std::pair<const schema::TableSchema*, double> tables[] = {{&kDvNRates, 0.9},
                                                                  {&kDvPRates, 1.0}};
  for (const auto& [table, factor] : tables) {
    BulkTable t(st.ratingDir, *table, st.counts);
    for (const Row& r : kRows) {
      RecordBuffer& rec = t.record();
      rec.number("THRESHOLD", r.threshold);
      rec.number("T_TYPE", r.type);
      for (int level = 0; level < kLevels; ++level) {
        const double amount = r.type == 1 ? r.amount : r.amount * factor * (level <= 1 ? 1.1 : 1);
        rec.number(kColumns[level], std::round(amount * 100) / 100);
      }
      t.append();
    }
    t.finish();
  }
}

void writeFuelSurcharges(Station& st) {
  BulkTable t(st.ratingDir, kFuelSurcharge, st.counts);
  int y = 0, m = 0, d = 0;
  platform::decodeDate(st.day, y, m, d);
  Rng rng = st.rng.fork(17);
  for (int type = 0; type <= 2; ++type) {
    double level = type == 0 ? 15.5 : type == 1 ? 12.0 : 13.25;
    // The first of each month, a year back to next month.
    for (int back = 12; back >= -1; --back) {
      int month = m - back, year = y;
      while (month < 1) {
        month += 12;
        --year;
      }
      while (month > 12) {
        month -= 12;
        ++year;
      }
      level += 0.25 * static_cast<double>(rng.between(-3, 3));
      RecordBuffer& rec = t.record();
      rec.number("FS_TYPE", type);
      rec.date("EFF_DATE", platform::encodeDate(year, month, 1));
      rec.number("SURCHARGE", level);
      t.append();
    }
  }
  t.finish();
}

void writeLargePackageTables(Station& st) {
  const std::pair<const schema::TableSchema*, double> canadian[] = {{&kOsNRates, 50.00},
                                                                    {&kOsPRates, 62.00}};
  for (const auto& [table, charge] : canadian) {
    BulkTable t(st.ratingDir, *table, st.counts);
    t.record().text("DESC", charge < 60 ? "LARGE PACKAGE, ACCOUNT" : "LARGE PACKAGE, PUBLISHED");
    t.record().number("LP_MIN_KG", 41);
    t.record().number("LP_MIN_WGT", 90);
    t.record().number("LPS", charge);
    t.append();
    t.finish();
  }
  const std::pair<const schema::TableSchema*, double> us[] = {{&kUsOsNRates, 0.85},
                                                              {&kUsOsPRates, 1.0}};
  for (const auto& [table, factor] : us) {
    BulkTable t(st.ratingDir, *table, st.counts);
    t.record().number("OS1_WGT", 30);
    t.record().number("OS2_WGT", 70);
    t.record().number("OS3_WGT", 90);
    t.record().number("OS3_LP_CH", 75.00 * factor);
    t.record().number("LAP_MIN_CH", 70.00 * factor);
    t.append();
    t.finish();
  }
  BulkTable t(st.ratingDir, kDimFact, st.counts);
  t.record().text("DESC", "DIMENSIONAL DIVISORS");
  t.record().number("CA_LB", 166);
  t.record().number("CA_KG", 6000);
  t.record().number("CA_AIR_LB", 139);
  t.record().number("CA_AIR_KG", 5000);
  t.append();
  t.finish();
}

// ---- Holidays -----------------------------------------------------------------------------

DateTime nthWeekday(int year, int month, int weekday, int n) {
  // weekday 1 Sunday .. 7 Saturday; n from 1, or -1 for the last.
  if (n > 0) {
    DateTime d = platform::encodeDate(year, month, 1);
    while (platform::dayOfWeek(d) != weekday) d += 1;
    return d + 7 * (n - 1);
  }
  DateTime d = platform::encodeDate(year, month + 1 > 12 ? 1 : month + 1, 1);
  if (month == 12) d = platform::encodeDate(year + 1, 1, 1);
  d -= 1;
  while (platform::dayOfWeek(d) != weekday) d -= 1;
  return d;
}

DateTime easterSunday(int year) {
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return platform::encodeDate(year, month, day);
}

void writeHolidays(Station& st) {
  BulkTable t(st.ratingDir, kHoliday, st.counts);
  auto add = [&](const char* prov, DateTime day, const char* desc) {
    RecordBuffer& rec = t.record();
    rec.text("PROV", prov);
    rec.date("DAT_E", day);
    rec.text("DESC", desc);
    t.append();
  };
  int y = 0, m = 0, d = 0;
  platform::decodeDate(st.day, y, m, d);
  constexpr int kMonday = 2, kThursday = 5;
  for (int year = y - 1; year <= y + 1; ++year) {
    add("**", platform::encodeDate(year, 1, 1), "NEW YEAR'S DAY");
    for (const char* p : {"AB", "BC", "ON", "SK", "NB"}) {
      add(p, nthWeekday(year, 2, kMonday, 3), "FAMILY DAY");
    }
    add("MB", nthWeekday(year, 2, kMonday, 3), "LOUIS RIEL DAY");
    add("PE", nthWeekday(year, 2, kMonday, 3), "ISLANDER DAY");
    add("NS", nthWeekday(year, 2, kMonday, 3), "HERITAGE DAY");
    add("*U", nthWeekday(year, 1, kMonday, 3), "MARTIN LUTHER KING JR. DAY");
    add("*U", nthWeekday(year, 2, kMonday, 3), "PRESIDENTS' DAY");
    add("*C", easterSunday(year) - 2, "GOOD FRIDAY");
    {
      DateTime victoria = platform::encodeDate(year, 5, 24);
      while (platform::dayOfWeek(victoria) != kMonday) victoria -= 1;
      add("*C", victoria, "VICTORIA DAY");
    }
    add("*U", nthWeekday(year, 5, kMonday, -1), "MEMORIAL DAY");
    add("QC", platform::encodeDate(year, 6, 24), "FETE NATIONALE");
    add("*C", platform::encodeDate(year, 7, 1), "CANADA DAY");
    add("*U", platform::encodeDate(year, 7, 4), "INDEPENDENCE DAY");
    for (const char* p : {"ON", "BC", "SK", "AB", "NB", "MB", "NS", "NU", "NT"}) {
      add(p, nthWeekday(year, 8, kMonday, 1), "CIVIC HOLIDAY");
    }
    add("**", nthWeekday(year, 9, kMonday, 1), "LABOUR DAY");
    add("*C", nthWeekday(year, 10, kMonday, 2), "THANKSGIVING");
    for (const char* p : {"AB", "BC", "NF", "NB", "PE", "SK", "YT", "NT", "NU"}) {
      add(p, platform::encodeDate(year, 11, 11), "REMEMBRANCE DAY");
    }
    add("*U", nthWeekday(year, 11, kThursday, 4), "THANKSGIVING");
    add("**", platform::encodeDate(year, 12, 25), "CHRISTMAS DAY");
    add("*C", platform::encodeDate(year, 12, 26), "BOXING DAY");
  }
  t.finish();
}

// ---- Reference tables ---------------------------------------------------------------------

void writePorts(Station& st) {
  struct Port {
    const char* code;
    const char* shortName;
    const char* longName;
    const char* city;
    const char* prov;
    const char* country;
    const char* ctry;
    const char* postal;
  };
  static constexpr Port kPortList[] = {
      {"0395", "QUEBEC", "QUEBEC CITY", "QUEBEC", "QC", "CANADA", "CA", "G1K 4A1"},
      {"0427", "FORT ERIE", "FORT ERIE PEACE BRIDGE", "FORT ERIE", "ON", "CANADA", "CA", "L2A 5N1"},
      {"0440", "LACOLLE", "LACOLLE HIGHWAY 15", "LACOLLE", "QC", "CANADA", "CA", "J0J 1J0"},
      {"0496", "TORONTO", "TORONTO PEARSON AIRPORT", "MISSISSAUGA", "ON", "CANADA", "CA",
       "L5P 1B2"},
      {"0701", "CALGARY", "CALGARY AIRPORT", "CALGARY", "AB", "CANADA", "CA", "T2E 6W5"},
      {"0809", "VANCOUVER", "VANCOUVER AIRPORT", "RICHMOND", "BC", "CANADA", "CA", "V7B 1Y7"},
      {"0712", "CHAMPLAIN", "CHAMPLAIN-ROUSES POINT", "CHAMPLAIN", "NY", "UNITED STATES", "US",
       "12919"},
      {"0901", "BUFFALO", "BUFFALO-NIAGARA FALLS", "BUFFALO", "NY", "UNITED STATES", "US", "14202"},
      {"3004", "BLAINE", "BLAINE", "BLAINE", "WA", "UNITED STATES", "US", "98230"},
      {"3801", "DETROIT", "DETROIT", "DETROIT", "MI", "UNITED STATES", "US", "48226"},
  };
  BulkTable t(st.ratingDir, kPorts, st.counts);
  for (const Port& p : kPortList) {
    RecordBuffer& rec = t.record();
    rec.text("PORT_CODE", p.code);
    rec.text("SHORT_NAME", p.shortName);
    rec.text("LONG_NAME", p.longName);
    rec.text("REP", "CUSTOMS SERVICES OFFICE");
    rec.text("ADDRESS1", "1 BORDER CROSSING RD");
    rec.text("CITY", p.city);
    rec.text("PROVINCE", p.prov);
    rec.text("COUNTRY", p.country);
    rec.text("CTRY_CODE", p.ctry);
    rec.text("POSTAL", p.postal);
    t.append();
  }
  t.finish();
}

void writeCustomsUnions(Station& st) {
  struct Union {
    int number;
    const char* name;
    std::vector<const char*> members;
  };
  const Union unions[] = {
      {1,
       "EUROPEAN UNION",
       {"AT", "BE", "CZ", "DE", "DK", "ES", "FI", "FR", "GR", "IE", "IT", "NL", "PL", "PT", "SE",
        "MC", "SM"}},
      {2, "CANADA-UNITED STATES-MEXICO", {"CA", "US", "MX", "PR"}},
      {3, "EUROPEAN FREE TRADE ASSOCIATION", {"CH", "NO"}},
      {4,
       "EUROPEAN ECONOMIC AREA",
       {"NO", "AT", "BE", "CZ", "DE", "DK", "ES", "FI", "FR", "GR", "IE", "IT", "NL", "PL", "PT",
        "SE"}},
      {5, "GULF COOPERATION COUNCIL", {"AE"}},
      {6, "MERCOSUR", {"AR", "BR"}},
  };
  BulkTable t(st.ratingDir, kCustomsConfederations, st.counts);
  for (const Union& u : unions) {
    for (const char* c : u.members) {
      RecordBuffer& rec = t.record();
      rec.text("COUNTRY", c);
      rec.number("CONFED", u.number);
      rec.text("NAME", u.name);
      t.append();
    }
  }
  t.finish();
}

void writeUnitsOfMeasure(Station& st) {
  static constexpr std::pair<const char*, const char*> kUnits[] = {
      {"PCS", "PIECES"},  {"EA", "EACH"},  {"DOZ", "DOZEN"},  {"PR", "PAIR"},
      {"SET", "SET"},     {"BOX", "BOX"},  {"CTN", "CARTON"}, {"KGS", "KILOGRAMS"},
      {"LBS", "POUNDS"},  {"M", "METRES"}, {"L", "LITRES"},   {"ROL", "ROLL"},
      {"PKG", "PACKAGE"}, {"BAG", "BAG"},  {"GR", "GROSS"},   {"KIT", "KIT"}};
  BulkTable t(st.ratingDir, kUOfM, st.counts);
  for (const auto& [code, desc] : kUnits) {
    t.record().text("CODE", code);
    t.record().text("DESC", desc);
    t.append();
  }
  t.finish();
}

void writeRoutingCodes(Station& st) {
  BulkTable t(st.ratingDir, kUrcInt, st.counts);
  t.record().text("CODE", "111");
  t.record().text("SORTSLIC", st.urcVersion);
  t.record().text("DESC", "ROUTING CODE VERSION");
  t.append();
  for (const LetterRange& r : zoneTableRanges()) {
    char code[8];
    std::snprintf(code, sizeof code, "%d%02d", 2, r.table);
    t.record().text("CODE", code);
    t.record().text("SORTSLIC", std::to_string(1000 * r.table + 10));
    t.record().text("DESC", std::string("SORT CENTRE ") + r.from + "-" + r.to);
    t.append();
  }
  t.finish();
}

// Ratecalc's tables: zones between the ZIP prefixes of the US cities (farther by the first
// digit, 2 to 8), early-morning and Saturday delivery by the cities' ZIP codes, divisor 139.
void writeRatecalcTables(Station& st) {
  // Each prefix once, with the options of its first city.
  std::map<std::string, const UsCity*> prefixes;
  for (const UsCity& c : usCities()) prefixes.emplace(c.zip3, &c);
  {
    BulkTable t(st.ratingDir, kRcZones, st.counts);
    for (const auto& [from, origin] : prefixes) {
      for (const auto& [to, c] : prefixes) {
        const int z = 2 + std::min(6, std::abs(from[0] - to[0]));
        RecordBuffer& rec = t.record();
        rec.text("ORIGIN", from);
        rec.text("DEST", to);
        rec.number("ZONE0", c->early ? 100 + z : -1);
        rec.number("ZONE1", c->express ? 100 + z : -1);
        rec.number("ZONE2", 200 + z);
        rec.number("ZONE3", 300 + z);
        rec.number("ZONE4", -1);
        rec.number("ZONE5", z);
        rec.number("ZONE6", z);
        t.append();
      }
    }
    t.finish();
  }
  {
    BulkTable t(st.ratingDir, kRcZip, st.counts);
    for (const UsCity& c : usCities()) {
      for (const std::string& zip : zipCodesOf(c)) {
        RecordBuffer& rec = t.record();
        rec.text("ZIP", zip);
        rec.flag("EAM", c.early);
        rec.flag("SATURDAY", c.saturday);
        t.append();
      }
    }
    t.finish();
  }
  BulkTable t(st.ratingDir, kRcDim, st.counts);
  t.record().number("DIVISOR", 139);
  t.append();
  t.finish();
}

void writeUsPublishedRates(Station& st) {
  BulkTable t(st.ratingDir, kUsPRates, st.counts);
  t.record().text("KEY", "VERSION");
  t.record().number("RATE", std::atof(st.usRateVersion.c_str()));
  t.append();
  char key[16];
  for (int zone = 2; zone <= 8; ++zone) {
    for (int w = 1; w <= 150; ++w) {
      std::snprintf(key, sizeof key, "USA96T%02d%03d", zone, w);
      t.record().text("KEY", key);
      t.record().number(
          "RATE", rateValue(RateFamily::Published, 1, false, 5, zone, w, RateColumn::Sgl) * 0.8);
      t.append();
    }
  }
  t.finish();
}

}  // namespace

void writeRatingTables(Station& st) {
  writeZoneTab(st);
  writePostal(st);
  writeZnCan(st);
  writeUsTables(st);
  writeInternationalTables(st);
  writeServices(st);
  writeRates(st, kPRates, RateFamily::Published);
  writeRates(st, kNRates, RateFamily::Account);
  writeRates(st, kRsRates, RateFamily::ReturnService);
  writeRates(st, kMRates, RateFamily::MRates);
  writeUsPublishedRates(st);
  writeRatecalcTables(st);
  writeCharges(st);
  writeFuelSurcharges(st);
  writeLargePackageTables(st);
  writeHolidays(st);
  writePorts(st);
  writeCustomsUnions(st);
  writeUnitsOfMeasure(st);
  writeRoutingCodes(st);
}

}  // namespace kv::demo
