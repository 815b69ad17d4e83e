// The LANGUAGE table for the texts tests: one field per part of the keys, the two tags, and
// the text.
#pragma once

#include <string>
#include <vector>

#include "tests/station/shipper_test_tables.h"

namespace kv::station::test {

struct LanguageRow {
  std::string lang;
  int number = 0;                       // messages
  std::string form, control, property;  // window texts
  std::string text;
};

inline void MakeLanguageTable(const std::string& dir, const std::vector<LanguageRow>& rows) {
  std::vector<Row> records;
  for (const auto& r : rows) {
    records.push_back({{"LANG", r.lang},
                       {"MESSAGE", std::to_string(r.number)},
                       {"FORM", r.form},
                       {"CONTROL", r.control},
                       {"PROPERTY", r.property},
                       {"TEXT", r.text}});
  }
  MakeTable(dir + "/LANGUAGE",
            {C("LANG", 2), N("MESSAGE", 5), C("FORM", 20), C("CONTROL", 43), C("PROPERTY", 8),
             C("TEXT", 200)},
            {{"MESSAGEID", "LANG+STR(MESSAGE,5)", "", false, false},
             {"FORM", "LANG+FORM+CONTROL+PROPERTY", "", false, false}},
            records);
}

}  // namespace kv::station::test
