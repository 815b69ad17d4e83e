// TMsg and the fixed-width encodings.
#include "station/msg_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "platform/paths.h"
#include "tests/station/station_test_util.h"

namespace kv::station {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// ---- Encodings ----------------------------------------------------------------------------

struct FieldCase {
  const char* text;
  int width;
  const char* expected;
};

TEST(MsgEncoding, Field) {
  const FieldCase cases[] = {
      {"ABC", 5, "ABC  "}, {"", 5, "     "}, {"ABCDEFG", 5, "ABCDE"},        {"ABCDE", 5, "ABCDE"},
      {"A", 0, ""},        {"x", -3, ""},    {"\xE9t\xE9", 4, "\xE9t\xE9 "},  // bytes as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeField(c.text, c.width), c.expected) << c.text << "/" << c.width;
  }
}

struct NumberCase {
  int width;
  double value;
  const char* expected;
};

TEST(MsgEncoding, Number) {
  const NumberCase cases[] = {
      {4, 7.9, "0007"},           {4, 0, "0000"},
      {4, 123, "0123"},           {4, 1234, "1234"},
      {4, 123456, "1234"},        {4, -7, "00-7"},
      {4, -7.9, "00-7"},          {4, -0.5, "0000"},
      {6, 99999.999, "099999"},   {1, 5, "5"},
      {3, -123, "-12"},           {10, 2147483648.0, "2147483648"},
      {12, 1e11, "100000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeNumber(c.width, c.value), c.expected) << c.value << "/" << c.width;
  }
  EXPECT_EQ(EncodeNumber(3, std::numeric_limits<double>::quiet_NaN()), "000");
  EXPECT_EQ(EncodeNumber(3, std::numeric_limits<double>::infinity()), "000");
  EXPECT_EQ(EncodeNumber(5, 1e300).size(), 5u);
}

struct SignedCase {
  int i;
  int d;
  double value;
  const char* expected;
};

TEST(MsgEncoding, Signed) {
  const SignedCase cases[] = {
      {5, 2, 12.5, "+0001250"},     {5, 2, -3, "-0000300"},
      {5, 2, 0, "+0000000"},        {5, 2, -0.0, "+0000000"},
      {5, 2, 0.125, "+0000013"},    {5, 2, 1.005, "+0000101"},
      {5, 2, 0.994, "+0000099"},    {5, 2, 0.995, "+0000100"},
      {5, 2, 99999.99, "+9999999"}, {3, 0, 42, "+042"},
      {3, 0, 41.5, "+042"},         {3, 0, -41.4, "-041"},
      {2, 3, 1.2345, "+01235"},     {7, 2, 12345.678, "+001234568"},
      {2, 2, 123.45, "+1234"},  // too wide: the leftmost characters
      {5, 2, -0.001, "-0000000"},
  };
  for (const auto& c : cases) {
    const std::string got = EncodeSigned(c.i, c.d, c.value);
    EXPECT_EQ(got, c.expected) << c.value << " i=" << c.i << " d=" << c.d;
    EXPECT_EQ(got.size(), static_cast<size_t>(c.i + c.d + 1));
  }
}

// A locale whose decimal separator is a comma, in C and in C++, changes nothing.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(MsgEncoding, SignedIgnoresTheLocale) {
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
  }
  EXPECT_EQ(EncodeSigned(5, 2, 12.5), "+0001250");
  EXPECT_EQ(EncodeSigned(5, 2, -1234.56), "-0123456");
  EXPECT_EQ(EncodeNumber(8, 1234567.8), "01234567");
  std::setlocale(LC_NUMERIC, savedC.c_str());
  std::locale::global(saved);
}

struct ParseCase {
  const char* text;
  long expected;
};

TEST(MsgEncoding, ParseNumber) {
  const ParseCase cases[] = {
      {"123", 123}, {"  123", 123}, {"123 ", 0}, {"12a", 0},
      {"", 0},      {"   ", 0},     {"0007", 7}, {"-12", 0},
      {"+5", 0},    {"1.5", 0},     {"- 1", 0},  {"99999999999999999999999", 0},
      {"\t1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.expected) << "'" << c.text << "'";
}

// ---- Writing ------------------------------------------------------------------------------

TEST(Msg, WritesEveryKind) {
  TempDir dir;
  const std::string path = (dir / "out.txt").string();
  {
    TMsg m(path, true, true);
    ASSERT_TRUE(m.IsOpen());
    m.WriteField("AB", 4);
    m.WriteNumber(5, 42.7);
    m.WriteSigned(5, 2, -3);
    m.WriteText("|");
    m.WriteLine("line one");
    m.WriteKeyValue("Name", "Value");
    m.WriteBuffer("buffer\r\n");
    m.WriteLine("");
    EXPECT_EQ(m.LineCount(), 2);  // WriteLine only
  }
  EXPECT_EQ(readFile(dir / "out.txt"),
            "AB  00042-0000300|line one\r\nName=Value\r\nbuffer\r\n\r\n");
}

TEST(Msg, OverwriteReplacesAndAppendAppends) {
  TempDir dir;
  const std::string path = (dir / "f.txt").string();
  writeFile(dir / "f.txt", "old contents\r\n");
  {
    TMsg m(path, true, true);
    m.WriteLine("new");
  }
  EXPECT_EQ(readFile(dir / "f.txt"), "new\r\n");
  {
    TMsg m(path, true, false);
    m.WriteLine("more");
  }
  EXPECT_EQ(readFile(dir / "f.txt"), "new\r\nmore\r\n");
  {
    TMsg m((dir / "created.txt").string(), true, false);
    m.WriteText("x");
  }
  EXPECT_EQ(readFile(dir / "created.txt"), "x");
}

TEST(Msg, AppendModeCanReadToo) {
  TempDir dir;
  writeFile(dir / "f.txt", "first\r\n");
  TMsg m((dir / "f.txt").string(), true, false);
  m.WriteLine("second");
  EXPECT_EQ(m.ReadLine(), "first");
  EXPECT_EQ(m.ReadLine(), "second");
  EXPECT_EQ(m.GetSize(), 15);
}

TEST(Msg, WritingIntoAMissingDirectoryIsLostQuietly) {
  TempDir dir;
  TMsg m((dir / "no" / "such" / "dir.txt").string(), true, true);
  EXPECT_FALSE(m.IsOpen());
  m.WriteLine("lost");
  m.WriteField("x", 3);
  EXPECT_FALSE(test::exists(dir / "no"));
}

// ---- Reading ------------------------------------------------------------------------------

TEST(Msg, ReadLinesAndTheEndFlag) {
  TempDir dir;
  writeFile(dir / "in.txt", "one\r\ntwo\nthr\ree\r\nlast");
  TMsg m((dir / "in.txt").string(), false, false);
  EXPECT_EQ(m.ReadLine(), "one");
  EXPECT_FALSE(m.AtEnd());
  EXPECT_EQ(m.Position(), 5);
  EXPECT_EQ(m.ReadLine(), "two");
  EXPECT_EQ(m.ReadLine(), "three");  // carriage returns dropped wherever they are
  EXPECT_FALSE(m.AtEnd());
  EXPECT_EQ(m.ReadLine(), "last");  // no line end
  EXPECT_TRUE(m.AtEnd());
  EXPECT_EQ(m.ReadLine(), "");
  EXPECT_TRUE(m.AtEnd());
}

TEST(Msg, LastLineWithItsLineEndThenAnEmptyReadAtTheEnd) {
  TempDir dir;
  writeFile(dir / "in.txt", "a\r\nb\r\n");
  TMsg m((dir / "in.txt").string(), false, false);
  std::string line;
  m.ReadLine(line);
  EXPECT_EQ(line, "a");
  m.ReadLine(line);
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(m.AtEnd());
  m.ReadLine(line);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(m.AtEnd());
}

TEST(Msg, LongLines) {
  TempDir dir;
  const std::string longLine(10000, 'x');
  writeFile(dir / "in.txt", longLine + "\r\n" + longLine + "y");
  TMsg m((dir / "in.txt").string(), false, false);
  EXPECT_EQ(m.ReadLine(), longLine);
  EXPECT_EQ(m.ReadLine(), longLine + "y");
  EXPECT_TRUE(m.AtEnd());
}

TEST(Msg, FieldsAtTheCurrentPosition) {
  TempDir dir;
  writeFile(dir / "in.txt", "HEADER0001 ABCDEFGHIJ  042\r\nSECOND0002\r\n");
  TMsg m((dir / "in.txt").string(), false, false);
  // Both from the same line start: only ReadLine, Skip and SetPosition move it.
  EXPECT_EQ(m.ReadFieldAt(0, 6), "HEADER");
  EXPECT_EQ(m.ReadFieldAt(10, 6), " ABCDE");
  EXPECT_EQ(m.ReadFieldAt(0, 10), "HEADER0001");
  EXPECT_EQ(m.ReadNumberAt(6, 4), 1);
  EXPECT_EQ(m.ReadNumberAt(21, 5), 42);
  EXPECT_EQ(m.ReadNumberAt(0, 4), 0);  // not a number
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.ReadLine(), "HEADER0001 ABCDEFGHIJ  042");
  EXPECT_EQ(m.ReadFieldAt(6, 4), "0002");
  EXPECT_EQ(m.ReadFieldAt(8, 10), "");  // fewer bytes left
  EXPECT_EQ(m.ReadNumberAt(8, 10), 0);
}

TEST(Msg, ReadFieldFollowsTheFilePosition) {
  TempDir dir;
  writeFile(dir / "in.txt", "AAAABBBBCCCC\r\nDDDD");
  TMsg m((dir / "in.txt").string(), false, false);
  EXPECT_EQ(m.ReadField(4), "AAAA");
  EXPECT_EQ(m.ReadField(4), "BBBB");
  EXPECT_EQ(m.ReadNumber(4), 0);  // "CCCC"
  EXPECT_EQ(m.Position(), 0);     // the current position did not move
  m.SetPosition(14);
  EXPECT_EQ(m.ReadField(4), "DDDD");
  EXPECT_EQ(m.ReadField(1), "");
  // A field longer than 255 is cut to 255.
  TempDir d2;
  writeFile(d2 / "big.txt", std::string(300, 'z'));
  TMsg big((d2 / "big.txt").string(), false, false);
  EXPECT_EQ(big.ReadField(300).size(), 255u);
}

TEST(Msg, SkipAndSetPosition) {
  TempDir dir;
  writeFile(dir / "in.txt", "line1\r\nline2\r\nline3");
  TMsg m((dir / "in.txt").string(), false, false);
  m.Skip(0);
  EXPECT_EQ(m.Position(), 7);
  EXPECT_EQ(m.ReadFieldAt(0, 5), "line2");
  m.Skip(-5);
  EXPECT_EQ(m.ReadLine(), "line3");
  m.SetPosition(2);
  EXPECT_EQ(m.ReadLine(), "ne1");
  m.SetPosition(0);
  m.Skip(4);
  EXPECT_EQ(m.Position(), 4);
  EXPECT_EQ(m.ReadFieldAt(0, 1), "1");
  m.SetPosition(14);
  m.Skip(0);  // no line feed left: to the end
  EXPECT_EQ(m.Position(), 19);
}

TEST(Msg, GetSizeAndReadAll) {
  TempDir dir;
  writeFile(dir / "in.txt", "abc\r\ndef\r\n");
  TMsg m((dir / "in.txt").string(), false, false);
  m.ReadLine();
  EXPECT_EQ(m.GetSize(), 10);
  EXPECT_EQ(m.ReadField(3), "def");  // the file position came back to the current position
  const std::string& all = m.ReadAll();
  EXPECT_EQ(all, "abc\r\ndef\r\n");
  EXPECT_EQ(all.c_str()[all.size()], '\0');
  EXPECT_EQ(m.ReadLine(), "def");
}

TEST(Msg, AMissingFileReadsAsEmpty) {
  TempDir dir;
  TMsg m((dir / "missing.txt").string(), false, false);
  EXPECT_FALSE(m.IsOpen());
  EXPECT_EQ(m.ReadLine(), "");
  EXPECT_TRUE(m.AtEnd());
  EXPECT_EQ(m.ReadField(3), "");
  EXPECT_EQ(m.ReadFieldAt(0, 3), "");
  EXPECT_EQ(m.ReadNumber(3), 0);
  EXPECT_EQ(m.ReadNumberAt(2, 3), 0);
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.ReadAll(), "");
  m.Skip(0);
  m.SetPosition(5);
  m.WriteLine("lost");
  EXPECT_FALSE(test::exists(dir / "missing.txt"));
}

TEST(Msg, StationPathsOfAnyLengthAndCase) {
  TempDir dir;
  std::string deep = dir.str();
  for (int i = 0; i < 8; ++i) deep += "/a_rather_long_directory_name_" + std::to_string(i);
  std::filesystem::create_directories(deep);
  const std::string path = deep + "\\\\Control.ZAL";
  ASSERT_GT(path.size(), 128u);
  {
    TMsg m(path, true, true);
    ASSERT_TRUE(m.IsOpen());
    m.WriteLine("long path");
  }
  EXPECT_EQ(readFile(std::filesystem::path(deep) / "Control.ZAL"), "long path\r\n");
  // Read back under another case of the name.
  TMsg r(deep + "\\CONTROL.zal", false, false);
  EXPECT_EQ(r.ReadLine(), "long path");
}

// ---- Result files -------------------------------------------------------------------------

TEST(ResultFiles, OneLineEachReplacingTheOldOne) {
  TempDir dir;
  writeFile(dir / "success.txt", "an older, longer result\r\n");
  EXPECT_TRUE(WriteSuccessFile(dir.str(), "Success"));
  EXPECT_EQ(readFile(dir / "success.txt"), "Success\r\n");
  EXPECT_TRUE(WriteErrorFile(dir.str() + "/", "12: no connection"));  // doubled separator
  EXPECT_EQ(readFile(dir / "error.txt"), "12: no connection\r\n");
  // Neither deletes the other.
  EXPECT_TRUE(test::exists(dir / "success.txt"));
  EXPECT_FALSE(WriteSuccessFile((dir / "missing").string(), "Success"));
}

}  // namespace
}  // namespace kv::station
