#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

TEST(Codepage, AsciiPassesThrough) {
  EXPECT_EQ(cp1252ToUtf8("Hello, 123"), "Hello, 123");
  EXPECT_EQ(utf8ToCp1252("Hello, 123"), "Hello, 123");
  EXPECT_EQ(cp1252ToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Codepage, LatinLettersConvert) {
  EXPECT_EQ(cp1252ToUtf8("\xE9t\xE9"), "\u00e9t\u00e9");         // été
  EXPECT_EQ(cp1252ToUtf8("Qu\xE9" "bec"), "Qu\u00e9bec");
  EXPECT_EQ(utf8ToCp1252("Montr\u00e9al"), "Montr\xE9" "al");
  EXPECT_EQ(cp1252ToUtf8("\xA0\xFF"), "\u00a0\u00ff");
}

TEST(Codepage, TheRangeEightyToNinetyFiveUsesTheWindowsTable) {
  EXPECT_EQ(cp1252ToUtf8("\x80"), "\u20ac");  // euro sign
  EXPECT_EQ(cp1252ToUtf8("\x85"), "\u2026");  // ellipsis
  EXPECT_EQ(cp1252ToUtf8("\x8A\x8C\x8E"), "\u0160\u0152\u017d");
  EXPECT_EQ(cp1252ToUtf8("\x92\x93\x94"), "\u2019\u201c\u201d");
  EXPECT_EQ(cp1252ToUtf8("\x96\x97\x99"), "\u2013\u2014\u2122");
  EXPECT_EQ(cp1252ToUtf8("\x9F"), "\u0178");
  EXPECT_EQ(utf8ToCp1252("\u20ac \u2019 \u0178"), "\x80 \x92 \x9F");
}

TEST(Codepage, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Codepage, UndefinedBytesMapToTheirControlCharacters) {
  EXPECT_EQ(cp1252ToUtf8("\x81"), "\u0081");
  EXPECT_EQ(cp1252ToUtf8("\x9D"), "\u009d");
  // C1 controls that stand for defined characters have no byte.
  EXPECT_EQ(utf8ToCp1252("\u0080"), "?");
}

TEST(Codepage, UnrepresentableCharactersBecomeTheReplacement) {
  EXPECT_EQ(utf8ToCp1252("a\u4e2db"), "a?b");
  EXPECT_EQ(utf8ToCp1252("x\U0001F600y", '_'), "x_y");
  EXPECT_EQ(utf8ToCp1252("\u0101"), "?");  // ā is not in Windows-1252
}

TEST(Codepage, InvalidUtf8BecomesTheReplacement) {
  EXPECT_EQ(utf8ToCp1252("a\xFF" "b"), "a?b");
  EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");                 // truncated sequence
  EXPECT_EQ(utf8ToCp1252("\xC0\xAF"), "??");              // overlong '/'
  EXPECT_EQ(utf8ToCp1252("\xED\xA0\x80"), "???");         // surrogate
  EXPECT_EQ(utf8ToCp1252("\xC3" "A"), "?A");              // lead byte without continuation
}

}  // namespace
}  // namespace kv::platform
