#include "xbase/value.h"

#include <gtest/gtest.h>

namespace kv::xbase {
namespace {

TEST(JulianDays, RoundTripAndKnownDays) {
  EXPECT_EQ(julianFromYmd(2000, 1, 1), 2451545);
  EXPECT_EQ(julianFromYmd(1899, 12, 30), 2415019);
  for (int32_t j = 2415019; j < 2415019 + 100000; j += 37) {
    int y = 0, m = 0, d = 0;
    ymdFromJulian(j, y, m, d);
    EXPECT_EQ(julianFromYmd(y, m, d), j);
  }
}

TEST(JulianDays, DtosTexts) {
  struct Case {
    const char* text;
    int32_t julian;
  } cases[] = {{"20000101", 2451545}, {"        ", 0}, {"2000010", 0},
               {"20000230", 0},       {"2000ab01", 0}, {"20241231", julianFromYmd(2024, 12, 31)}};
  for (const auto& c : cases) {
    EXPECT_EQ(julianFromDtos(c.text), c.julian) << c.text;
  }
  EXPECT_EQ(dtosFromJulian(2451545), "20000101");
  EXPECT_EQ(dtosFromJulian(0), "        ");
}

TEST(FieldDecoding, EachType) {
  FieldInfo n{"AMT", 'N', 10, 2, 1};
  EXPECT_DOUBLE_EQ(decodeField(n, "   -617.25").number, -617.25);
  EXPECT_DOUBLE_EQ(decodeField(n, "          ").number, 0.0);
  EXPECT_DOUBLE_EQ(decodeField(n, "  ********").number, 0.0);
  FieldInfo l{"OK", 'L', 1, 0, 1};
  for (const char* t : {"T", "t", "Y", "y"}) EXPECT_TRUE(decodeField(l, t).logical) << t;
  for (const char* t : {"F", "?", " ", "n"}) EXPECT_FALSE(decodeField(l, t).logical) << t;
  FieldInfo d{"WHEN", 'D', 8, 0, 1};
  EXPECT_EQ(decodeField(d, "20000101").julian, 2451545);
  EXPECT_EQ(decodeField(d, "        ").julian, 0);
}

TEST(FieldLookup, IgnoresCaseAndTrailingBlanks) {
  std::vector<FieldInfo> fields{{"NAME", 'C', 10, 0, 1}, {"AGE", 'N', 3, 0, 11}};
  EXPECT_EQ(findField(fields, "name"), 0);
  EXPECT_EQ(findField(fields, "Age "), 1);
  EXPECT_EQ(findField(fields, "CITY"), -1);
  EXPECT_EQ(asciiUpper("abc\xe9z"), "ABC\xe9Z");
}

}  // namespace
}  // namespace kv::xbase
