// Small reference tables for the service and zone lookups, made with the table engine in a
// directory of the caller's (tests and the services benchmark). Each table has the fields and
// tags the lookups read and a handful of rows chosen for the cases the tests check.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"
#include "xbase/value.h"

namespace kv::station::test {

// One record: field name and value as text ("T"/"F" for logicals, decimal for numbers).
using RefRow = std::vector<std::pair<std::string, std::string>>;

inline xbase::FieldInfo RefC(const char* name, uint8_t length) {
  return {name, 'C', length, 0, 0};
}
inline xbase::FieldInfo RefN(const char* name, uint8_t length, uint8_t decimals = 0) {
  return {name, 'N', length, decimals, 0};
}
inline xbase::FieldInfo RefL(const char* name) {
  return {name, 'L', 1, 0, 0};
}

// Creates the table `name` in `dir` (replacing one that is there) and appends the rows.
inline void MakeRefTable(const std::string& dir, const std::string& name,
                         const std::vector<xbase::FieldInfo>& fields,
                         const std::vector<xbase::TagDef>& tags, const std::vector<RefRow>& rows) {
  const std::string path = platform::joinPath(dir, name);
  xbase::Table::create(path, fields, tags);
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, path, "");
  if (t == 0) throw std::runtime_error("cannot open " + path + ": " + xbase::code4errorText(cb));
  for (const RefRow& row : rows) {
    xbase::d4appendBlank(t);
    for (const auto& [field, value] : row) {
      const int index = xbase::findField(fields, field);
      if (index < 0) throw std::runtime_error("no field " + field + " in " + name);
      switch (fields[static_cast<size_t>(index)].type) {
        case 'N':
          xbase::dreplace(t, field, std::stod(value));
          break;
        case 'L':
          xbase::treplace(t, field, value == "T");
          break;
        default:
          xbase::replace(t, field, value);
      }
    }
  }
  xbase::d4close(t);
  xbase::CloseData(cb);
}

// ---- The tables ---------------------------------------------------------------------------

// ZN_CAN: rows for zone tables 5 and 7, each row covering the forward sortation areas up to its
// FSA. Zone table 5, up to K1Z: 1..6 (ZNEAM .. ZNECO); up to M9Z: 11..16; table 7 up to K9Z: 21..
inline void MakeZnCan(const std::string& dir) {
  auto row = [](int table, const char* fsa, int base) {
    return RefRow{{"TABLE_NO", std::to_string(table)},    {"FSA", fsa},
                  {"ZNEAM", std::to_string(base + 1)},    {"ZNXPRS", std::to_string(base + 2)},
                  {"ZNXPRSVR", std::to_string(base + 3)}, {"ZNEXP", std::to_string(base + 4)},
                  {"ZNSTD", std::to_string(base + 5)},    {"ZNECO", std::to_string(base + 6)}};
  };
  MakeRefTable(dir, "ZN_CAN",
               {RefN("TABLE_NO", 2), RefC("FSA", 3), RefN("ZNEAM", 3), RefN("ZNXPRS", 3),
                RefN("ZNXPRSVR", 3), RefN("ZNEXP", 3), RefN("ZNSTD", 3), RefN("ZNECO", 3)},
               {{"KEY", "\"96\"+STR(TABLE_NO,2)+FSA", "", false, false}},
               {row(5, "M9Z", 10), row(5, "K1Z", 0), row(7, "K9Z", 20)});
}

// POSTAL: ranges of six-character codes (POSTAL_COD .. POSTAL_TO) and one row for a whole
// forward sortation area ("K1B***").
inline void MakePostal(const std::string& dir) {
  auto row = [](const char* from, const char* to, int slic, int sat, int early) {
    return RefRow{{"POSTAL_COD", from},
                  {"POSTAL_TO", to},
                  {"SLIC", std::to_string(slic)},
                  {"SAT_DEL", std::to_string(sat)},
                  {"DOM_EXR_EA", std::to_string(early)},
                  {"D_ORIG", "11"},
                  {"G_ORIG", "12"},
                  {"D_EXR_LB", "0"},
                  {"D_EXR_UB", "300"}};
  };
  MakeRefTable(dir, "POSTAL",
               {RefC("POSTAL_COD", 6), RefC("POSTAL_TO", 6), RefN("SLIC", 4), RefN("SAT_DEL", 1),
                RefN("DOM_EXR_EA", 4), RefN("D_ORIG", 3), RefN("G_ORIG", 3), RefN("D_EXR_LB", 4),
                RefN("D_EXR_UB", 4)},
               {{"POSTAL_TO", "POSTAL_TO", "", false, false}},
               {row("M5V0A0", "M5V9Z9", 100, 1, 1030), row("K1A0A0", "K1A0Z9", 100, 1, 800),
                row("K1B***", "K1B***", 100, 0, 830), row("K2P0A0", "K2P9Z9", 500, 1, 900),
                row("H2X0A0", "H2X9Z9", 200, 0, 900)});
}

// USTAB and USZONE: Canadian origins up to K9Z use US zone table 3; ZIP prefixes 005 and 100.
inline void MakeUsZones(const std::string& dir) {
  MakeRefTable(dir, "USTAB", {RefC("POSTAL", 3), RefN("TABLE", 2)},
               {{"POSTAL", "POSTAL", "", false, false}},
               {{{"POSTAL", "K9Z"}, {"TABLE", "3"}}, {{"POSTAL", "Z9Z"}, {"TABLE", "4"}}});
  auto row = [](const char* key, int base) {
    return RefRow{{"KEY", key},
                  {"EAM_ZONE", std::to_string(base + 1)},
                  {"XPRS_ZONE", std::to_string(base + 2)},
                  {"XPS_ZONE", std::to_string(base + 3)},
                  {"EXPD_ZONE", std::to_string(base + 4)},
                  {"SELE_ZONE", std::to_string(base + 5)},
                  {"STD_ZONE", std::to_string(base + 6)}};
  };
  MakeRefTable(dir, "USZONE",
               {RefC("KEY", 5), RefN("EAM_ZONE", 3), RefN("XPRS_ZONE", 3), RefN("XPS_ZONE", 3),
                RefN("EXPD_ZONE", 3), RefN("SELE_ZONE", 3), RefN("STD_ZONE", 3)},
               {{"KEY", "KEY", "", false, false}},
               {row("03100", 40), row("03005", 50), row("04100", 60)});
  auto zip = [](const char* code, const char* eam, const char* xpr, const char* sat) {
    return RefRow{{"ZIP_CODE", code}, {"EAM", eam}, {"XPR", xpr}, {"SATURDAY_D", sat}};
  };
  MakeRefTable(
      dir, "USZIP", {RefC("ZIP_CODE", 5), RefL("EAM"), RefL("XPR"), RefL("SATURDAY_D")},
      {{"ZIP_CODE", "ZIP_CODE", "", false, false}},
      {zip("10001", "T", "T", "T"), zip("10002", "F", "F", "F"), zip("00501", "T", "T", "F")});
}

// COUNTRY, with or without the optional rs_return field.
inline void MakeCountry(const std::string& dir, bool withReturnField = true) {
  std::vector<xbase::FieldInfo> fields = {RefC("CODE", 2), RefC("IATA", 3), RefL("EXPPLUS"),
                                          RefL("SAT")};
  if (withReturnField) fields.push_back(RefL("rs_return"));
  auto row = [&](const char* code, const char* iata, const char* early, const char* sat,
                 const char* ret) {
    RefRow r{{"CODE", code}, {"IATA", iata}, {"EXPPLUS", early}, {"SAT", sat}};
    if (withReturnField) r.push_back({"rs_return", ret});
    return r;
  };
  MakeRefTable(dir, "COUNTRY", fields, {{"CODE", "CODE", "", false, false}},
               {row("FR", "FR", "T", "T", "T"), row("DE", "DE", "F", "F", "F"),
                row("GP", "FR", "T", "F", "F"), row("MX", "MX", "T", "F", "F"),
                row("US", "US", "T", "T", "T"), row("GB", "GB", "T", "T", "F")});
}

// SVF_INT: default zones and exclusions by city and postal range for France, Germany, Mexico.
inline void MakeSvfInt(const std::string& dir) {
  auto row = [](const char* country, const char* product, const char* state, const char* city,
                const char* from, const char* to, int zone, const char* charge) {
    return RefRow{{"CTRY", country},
                  {"PRODUCT", product},
                  {"PROV_STATE", state},
                  {"CITY", city},
                  {"POST_FROM", from},
                  {"POST_TO", to},
                  {"ZONE", std::to_string(zone)},
                  {"eam_charge", charge}};
  };
  MakeRefTable(
      dir, "SVF_INT",
      {RefC("CTRY", 2), RefC("PRODUCT", 3), RefC("PROV_STATE", 20), RefC("CITY", 20),
       RefC("POST_FROM", 10), RefC("POST_TO", 10), RefN("ZONE", 3), RefN("eam_charge", 7, 2)},
      {{"LOOKUP", "CTRY+PRODUCT", "", false, false}},
      {row("FR", "XPR", "DEFAULT ZONE", "", "", "", 7, "0"),
       row("FR", "XPR", "", "PARIS", "", "", 0, "0"),
       row("FR", "XPD", "DEFAULT ZONE", "", "", "", 8, "0"),
       row("FR", "XPD", "", "-", "20000", "20999", 0, "0"),
       row("FR", "XPD", "", "LYON", "", "", 0, "0"),
       row("FR", "EXW", "DEFAULT ZONE", "", "", "", 9, "25.50"),
       row("DE", "XPR", "DEFAULT ZONE", "", "", "", 3, "0"),
       row("DE", "XPR", "BB", "BERLIN", "", "", 0, "0"),
       row("DE", "XPR", "", "", "01000", "01999", 0, "0"),
       row("DE", "EXW", "DEFAULT ZONE", "", "", "", 4, "30"),
       row("MX", "XPR", "", "TIJUANA", "", "", 0, "0")});
}

// MX_INT: Monterrey by city, Jalisco by postal range, and the "ALL OTHER POINTS" row.
inline void MakeMxInt(const std::string& dir, bool withOtherPoints = true) {
  auto row = [](const char* city, const char* state, const char* from, const char* to, int express,
                int expedited) {
    return RefRow{{"c_code", "MX"},
                  {"city", city},
                  {"prov_state", state},
                  {"post_from", from},
                  {"post_to", to},
                  {"XPRS_ZONE", std::to_string(express)},
                  {"EXPD_ZONE", std::to_string(expedited)}};
  };
  std::vector<RefRow> rows = {row("MONTERREY", "NL", "", "", 11, 12),
                              row("", "JALISCO", "44000", "45999", 31, 32)};
  if (withOtherPoints) rows.push_back(row("", "ALL OTHER POINTS", "", "", 21, 22));
  rows.push_back({{"c_code", "GT"}, {"prov_state", "ALL OTHER POINTS"}, {"XPRS_ZONE", "91"}});
  MakeRefTable(dir, "MX_INT",
               {RefC("c_code", 2), RefC("city", 20), RefC("prov_state", 20), RefC("post_from", 5),
                RefC("post_to", 5), RefN("XPRS_ZONE", 3), RefN("EXPD_ZONE", 3)},
               {{"C_CODE", "c_code", "", false, false}}, rows);
}

// zone_rs: the K1A range for two products and the default rows ("-").
inline void MakeZoneRs(const std::string& dir) {
  auto row = [](const char* from, const char* to, const char* product, int zone) {
    return RefRow{{"POST_FROM", from},
                  {"POST_TO", to},
                  {"svc_typ_cd", product},
                  {"zone", std::to_string(zone)}};
  };
  MakeRefTable(dir, "zone_rs",
               {RefC("POST_FROM", 6), RefC("POST_TO", 6), RefC("svc_typ_cd", 3), RefN("zone", 3)},
               {{"post_to", "POST_TO", "", false, false}},
               {row("K1A0A0", "K1A9Z9", "XPR", 11), row("-", "-", "XPR", 51),
                row("K1A0A0", "K1A9Z9", "XPD", 13), row("-", "-", "EXW", 50),
                row("-", "-", "WXS", 52), row("K2A0A0", "K2A9Z9", "WXS", 62)});
}

// SERVICES: one service row per field list entry; every flag false unless named.
struct ServiceRow {
  const char* type;
  int level;
  const char* name;
  const char* trackCode;
  int option;
  std::vector<std::pair<std::string, std::string>> extra = {};
  const char* dest = "";
};

inline std::vector<xbase::FieldInfo> ServiceFields(bool optionalFields = true) {
  std::vector<xbase::FieldInfo> f = {
      RefC("SVC_TYPE", 1), RefN("SVC_LEVEL", 2),  RefC("SERVICE", 30), RefC("TRACK_CODE", 2),
      RefC("PLD_CODE", 3), RefC("PDF_CODE", 3),   RefC("ICON_1", 4),   RefC("ICON_2", 4),
      RefC("ICON_3", 4),   RefN("maxi_track", 3), RefL("XCOD"),        RefL("COD"),
      RefN("DEL_CONF", 1), RefL("SAT_DEL"),       RefL("VERB_CONF"),   RefL("US_DIRECT"),
      RefL("RS_PRL"),      RefL("RS_ERL"),        RefL("RS_PM"),       RefL("RS_RS1"),
      RefL("RS_OCT"),      RefC("dest", 1),       RefN("OPTION", 1)};
  if (optionalFields) {
    f.push_back(RefL("exch_coll"));
    f.push_back(RefL("PRO_RESP"));
  }
  return f;
}

inline void MakeServices(const std::string& dir, const std::vector<ServiceRow>& services,
                         bool optionalFields = true) {
  const std::vector<xbase::FieldInfo> fields = ServiceFields(optionalFields);
  std::vector<RefRow> rows;
  for (const ServiceRow& s : services) {
    RefRow r{{"SVC_TYPE", s.type},
             {"SVC_LEVEL", std::to_string(s.level)},
             {"SERVICE", s.name},
             {"TRACK_CODE", s.trackCode},
             {"PLD_CODE", std::string("P") + s.trackCode},
             {"PDF_CODE", std::string("F") + s.trackCode},
             {"OPTION", std::to_string(s.option)},
             {"dest", s.dest}};
    for (const auto& e : s.extra) {
      if (xbase::findField(fields, e.first) >= 0) r.push_back(e);  // an older table lacks some
    }
    rows.push_back(std::move(r));
  }
  MakeRefTable(dir, "SERVICES", fields,
               {{"SERVICES", "SVC_TYPE+STR(SVC_LEVEL,2)", "", false, false},
                {"CODES", "TRACK_CODE", "", false, false}},
               rows);
}

// Every zone table above (SERVICES is made by the caller).
inline void MakeZoneTables(const std::string& dir) {
  MakeZnCan(dir);
  MakePostal(dir);
  MakeUsZones(dir);
  MakeCountry(dir);
  MakeSvfInt(dir);
  MakeMxInt(dir);
  MakeZoneRs(dir);
}

}  // namespace kv::station::test
