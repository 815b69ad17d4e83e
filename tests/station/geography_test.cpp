// Postal-code patterns, provinces, country names and the COUNTRY row.
#include "station/geography.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "station_test_util.h"
#include "tests/station/services_test_tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {
namespace {

TEST(MatchesPostalPattern, Cases) {
  struct Case {
    const char* value;
    const char* pattern;
    bool match;
  } cases[] = {
      {"K1A 0B1", "A9A 9A9", true},
      {"K1A 0B1", "A9A9A9", false},  // lengths differ
      {"K1A0B1", "A9A9A9", true},
      {"K1A0B1", "A9A 9A9", false},
      {"k1a 0b1", "A9A 9A9", true},  // lower-case letters pass
      {"K1A-0B1", "A9A 9A9", true},  // the blank of the pattern accepts any character
      {"12345", "A9A 9A9", false},
      {"12345", "A9A9A9", false},
      {"12345", "99999", true},
      {"1A345", "99999", false},
      {"KKA 0B1", "A9A 9A9", false},
      {"anything", "", true},  // an empty pattern matches every value
      {"anything", "   ", true},
      {"", "", true},
      {"K1A 0B1", " A9A 9A9 ", true},  // the pattern is trimmed
      {"K1A 0B1 ", "A9A 9A9", false},  // the value is not
      {"K1A", "A9A*", true},           // "*" ends the walk; the lengths may differ
      {"K1A 0B1", "A9A*", true},
      {"K1", "A9A*", false},  // beyond the end of the value an "A" fails
      {"K", "A9*", false},    // and a "9"
      {"K1", "A9 *", true},   // other pattern characters accept a missing one
      {"\xC9", "A", false},   // only the letters A to Z count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPostalPattern(c.value, c.pattern), c.match)
        << "'" << c.value << "' against '" << c.pattern << "'";
  }
}

TEST(IsCanadianPostalCode, EitherShape) {
  EXPECT_TRUE(IsCanadianPostalCode("K1A 0B1"));
  EXPECT_TRUE(IsCanadianPostalCode("K1A0B1"));
  EXPECT_FALSE(IsCanadianPostalCode("12345"));
  EXPECT_FALSE(IsCanadianPostalCode(""));
}

TEST(ProvinceFromPostal, ByFirstCharacter) {
  struct Case {
    const char* code;
    const char* province;
  } cases[] = {
      {"A1A 1A1", "NF"}, {"B3H 1A1", "NS"}, {"C1A 1A1", "PE"}, {"E1A 1A1", "NB"}, {"G1R 1A1", "QC"},
      {"H2X 1Y4", "QC"}, {"J4K 1A1", "QC"}, {"K1A 0B1", "ON"}, {"L4W 1A1", "ON"}, {"M5V 2T6", "ON"},
      {"N2L 1A1", "ON"}, {"P3A 1A1", "ON"}, {"R3C 1A1", "MB"}, {"S4P 1A1", "SK"}, {"T2P 1A1", "AB"},
      {"V6B 1A1", "BC"}, {"X0A 1H0", "NU"}, {"X0B 1A1", "NU"}, {"X0C 1A1", "NU"}, {"X0E 1A1", "NT"},
      {"X1A 2P3", "NT"}, {"X", "NT"},       {"Y1A 1A1", "YT"}, {"D1A 1A1", ""},   {"k1a 0b1", ""},
      {"", ""},          {"12345", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProvinceFromPostal(c.code), c.province) << c.code;
  }
}

TEST(CountryCode, NamesStandForCodes) {
  EXPECT_EQ(CountryCode("CANADA"), "CA");
  EXPECT_EQ(CountryCode(" CANADA "), "CA");
  EXPECT_EQ(CountryCode("UNITED STATES"), "US");
  EXPECT_EQ(CountryCode("US"), "US");
  EXPECT_EQ(CountryCode("FR "), "FR");
  EXPECT_EQ(CountryCode(""), "");
}

TEST(ReadCountryRow, FieldsAndMissingRows) {
  for (bool withReturn : {true, false}) {
    test::TempDir dir;
    test::MakeCountry(dir.str(), withReturn);
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, platform::joinPath(dir.str(), "COUNTRY"), "CODE");
    ASSERT_NE(t, 0);
    TCountryRow row;
    ASSERT_TRUE(ReadCountryRow(t, "GP", row));
    EXPECT_EQ(row.Iata, "FR");
    EXPECT_TRUE(row.ExpPlus);
    EXPECT_FALSE(row.Saturday);
    ASSERT_TRUE(ReadCountryRow(t, " US ", row));
    EXPECT_EQ(row.ReturnToCanada, withReturn);  // a missing rs_return reads false
    EXPECT_FALSE(ReadCountryRow(t, "JP", row));
    EXPECT_EQ(row.Iata, "");
    EXPECT_FALSE(ReadCountryRow(t, "", row));  // not the first row of the table
    EXPECT_FALSE(row.ExpPlus);
    EXPECT_TRUE(xbase::code4errorText(cb).empty()) << xbase::code4errorText(cb);
    xbase::d4close(t);
    xbase::CloseData(cb);
  }
}

}  // namespace
}  // namespace kv::station
