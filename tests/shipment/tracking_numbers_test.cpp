#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "shipment/tracking_numbers.h"

namespace kv::shipment {
namespace {

TEST(CheckDigit, KnownNumbers) {
  struct Case {
    const char* number;
    char check;
  };
  const Case cases[] = {
      // From the third character, even positions doubled: 40 + 2 x 28 = 96.
      {"7Q999AA1012345678", '4'},
      {"7q999aa1012345678", '4'},  // lower case counts as capitals
      {"7Q12345678", '4'},         // 1+3+5+7 + 2 x (2+4+6+8) = 56
      {"7QABC123", '8'},           // A+C+2 = 8, 2 x (B+1+3) = 14
      {"921234", '4'},             // 92 to 94 start at the third character: 4 + 2 x 6
      {"941234", '4'},
      {"951234", '1'},       // others start at the second, odd positions doubled: 2 x 4 + 11
      {"891234", '7'},       // 2 x (1+3) + (9+2+4) = 23
      {"CE000100250", '4'},  // a combined-entry lead number: 2 x 2 + (E=6)+1+5 = 16
      {"", '0'},
      {"7Q", '0'},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDigit(c.number), c.check) << c.number;
}

TEST(CheckDigit, CharacterValues) {
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'A', 2}, {'H', 9}, {'I', 0},
                                        {'R', 9}, {'S', 0}, {'Z', 7}, {'h', 9}, {'-', 0}};
  for (const auto& [c, v] : cases) EXPECT_EQ(CheckValueOf(c), v) << c;
}

TEST(TrackingNumber, FormatsOfSmallPackagesTrucksAndCombinedEntries) {
  // "7Q", the account trimmed in capitals, service, sequence, check: 18 characters.
  const std::string small = PackageTrackingNumber(1, " abc123 ", "01", FormatPackageSequence(42));
  EXPECT_EQ(small, "7QABC123010000042" + std::string(1, CheckDigit("7QABC123010000042")));
  EXPECT_EQ(small.size(), 18u);
  EXPECT_EQ(PackageTrackingNumber(2, "abc123 ", "01", "0000042"), "abc1230000042");
  EXPECT_EQ(CseLeadNumber("CE", 100250), "CE0001002504");
  EXPECT_EQ(FormatPackageSequence(9999999), "9999999");
}

TEST(TrackingNumber, CountersStartAgainAfterTheLastValue) {
  const std::pair<long, long> cases[] = {{0, 1}, {41, 42}, {9999999, 1}, {-3, 1}};
  for (const auto& [value, next] : cases) EXPECT_EQ(NextCounterValue(value), next) << value;
}

}  // namespace
}  // namespace kv::shipment
