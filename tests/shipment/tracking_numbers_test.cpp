#include <gtest/gtest.h>

#include <string_view>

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

}  // namespace
}  // namespace kv::shipment
