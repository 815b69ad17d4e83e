// Small station tables for the shipper and texts tests, made with the table engine: the SHIPPER
// table (with or without the optional fields of later versions), ZONE_TAB, POSTAL and dimfact.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::station::test {

// One record: field name and value as text ("T"/"F" for logicals, decimal for numbers).
using Row = std::vector<std::pair<std::string, std::string>>;

inline void MakeTable(const std::string& path, const std::vector<xbase::FieldInfo>& fields,
                      const std::vector<xbase::TagDef>& tags, const std::vector<Row>& rows) {
  xbase::Table::create(path, fields, tags);
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, path, "");
  ASSERT_NE(t, 0) << xbase::code4errorText(cb);
  for (const Row& row : rows) {
    ASSERT_EQ(xbase::d4appendBlank(t), 0);
    for (const auto& [name, value] : row) {
      const int index = xbase::findField(fields, name);
      ASSERT_GE(index, 0) << name;
      switch (fields[static_cast<size_t>(index)].type) {
        case 'N':
          xbase::dreplace(t, name, std::stod(value));
          break;
        case 'L':
          xbase::treplace(t, name, value == "T");
          break;
        default:
          xbase::replace(t, name, value);
      }
    }
  }
  ASSERT_EQ(xbase::d4close(t), 0);
  xbase::CloseData(cb);
}

inline xbase::FieldInfo C(const char* name, uint8_t length) {
  return {name, 'C', length, 0, 0};
}
inline xbase::FieldInfo N(const char* name, uint8_t length) {
  return {name, 'N', length, 0, 0};
}
inline xbase::FieldInfo L(const char* name) {
  return {name, 'L', 1, 0, 0};
}

// The SHIPPER table; `optional` adds the fields that older tables lack.
inline std::vector<xbase::FieldInfo> ShipperFields(bool optional) {
  std::vector<xbase::FieldInfo> f = {
      C("SHIPPER_ID", 10), L("MAIN"),           C("SH_ACCTNO", 10),  C("SH_NAME", 35),
      C("SH_CONTACT", 35), C("SH_ADDR1", 35),   C("SH_ADDR2", 35),   C("SH_ADDR3", 35),
      C("SH_POSTAL", 10),  C("SH_CITY", 30),    C("SH_PROV", 2),     C("SH_PHONE", 15),
      C("SH_FAX", 15),     C("SH_TAXID", 15),   L("COMMD"),          N("SEQNO", 6),
      N("TRACK_NUM", 8),   N("PAGE", 6),        N("BOOK1", 8),       N("BOOK2", 8),
      C("ERR_MESS", 80),   C("PLDUSER1", 10),   C("PLDPASS1", 10),   C("PLDMAILBOX", 10),
      C("PLDPWD", 10),     C("PLDREGID", 10),   L("NACB"),           C("CSE_NAME", 35),
      C("CSE_ADDR1", 35),  C("CSE_ADDR2", 35),  C("CSE_ADDR3", 35),  C("CSE_POSTAL", 10),
      C("CSE_CITY", 30),   C("CSE_PROV", 2),    C("CSE_CTRY", 2),    L("CODSAME"),
      C("CODNAME", 35),    C("CODCONTACT", 35), C("CODADDRESS", 35), C("CODPOSTAL", 10),
      C("CODCITY", 30),    C("CODPROV", 2),     C("CODPHONE", 15),   L("USCOD_SAME"),
      C("USCOD_NAME", 35), C("USCOD_CONT", 35), C("USCOD_ADDR", 35), C("USCOD_POST", 10),
      C("USCOD_CITY", 30), C("USCOD_PROV", 2),  C("USCOD_PHON", 15), L("USE_CSE"),
      L("USE_CC"),         L("USE_US_DIR"),     L("IDG_IATA"),       N("CSE_GRP_BY", 2),
      C("CSE_BROKER", 35),
  };
  if (optional) {
    for (const char* name :
         {"DDG_IATA", "TDG", "CB_TDG", "EXCH_COLL", "ISC", "E_INV", "DRY_ICE", "PRO_RESP"}) {
      f.push_back(L(name));
    }
    f.push_back(C("ISC_TYPES", 20));
    f.push_back(C("SH_COUNTRY", 2));
  }
  return f;
}

inline std::vector<xbase::TagDef> ShipperTags() {
  return {{"MAIN", "IIF(MAIN,\"T\",\"F\")", "", false, false},
          {"SHIPPER_ID", "SHIPPER_ID", "", false, false}};
}

inline void MakeShipperTable(const std::string& path, const std::vector<Row>& rows,
                             bool optional = true) {
  MakeTable(path, ShipperFields(optional), ShipperTags(), rows);
}

// ZONE_TAB: zone tables by ranges of forward sortation areas (record order counts).
inline void MakeZoneTab(const std::string& path, const std::vector<Row>& rows) {
  MakeTable(path, {C("FSA_FROM", 3), C("FSA_TO", 3), N("TABLE_NO", 2)}, {}, rows);
}

// POSTAL: service-centre rows by postal-code ranges, tag "POSTAL_TO".
inline void MakePostal(const std::string& path, const std::vector<Row>& rows) {
  MakeTable(path,
            {C("POSTAL_COD", 6), C("POSTAL_TO", 6), N("SLIC", 4), N("D_ORIG", 3), N("G_ORIG", 3),
             N("D_EXR_LB", 4), N("D_EXR_UB", 4)},
            {{"POSTAL_TO", "POSTAL_TO", "", false, false}}, rows);
}

}  // namespace kv::station::test
