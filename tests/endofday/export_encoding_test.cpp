// The export lines' encodings against the engine and the C library: numbers read from a field's
// text as the engine reads them and written as printf writes them, dates as the engine reads
// them, and the bytes a text field leaves out wherever they stand in a long value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "end_of_day_test_station.h"
#include "endofday/record_reader.h"
#include "endofday/string_file.h"
#include "xbase/value.h"

namespace kv::endofday::test {
namespace {

namespace x = kv::xbase;

std::string ReadFile(const std::string& path) {
  std::ifstream in(platform::resolvePath(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What `write` puts on one line of a new file, without the line end.
template <class F>
std::string Written(Station& st, F&& write) {
  const std::string path = st.Path("ENC.CSV");
  std::remove(platform::resolvePath(path).c_str());
  {
    TStringFile f(path);
    write(f);
    f.EndLine();
  }
  std::string text = ReadFile(path);
  EXPECT_GE(text.size(), 2u);
  return text.substr(0, text.size() - 2);
}

x::FieldInfo NumericField(size_t length) {
  x::FieldInfo f;
  f.name = "AMOUNT";
  f.type = 'N';
  f.length = static_cast<uint8_t>(length);
  f.decimals = 2;
  f.offset = 0;
  return f;
}

const std::string kNumberTexts[] = {"    110.49",
                                    "  -0.50",
                                    "-0",
                                    "  .5",
                                    "5.",
                                    "+3",
                                    "   12.345",
                                    "2.675",
                                    "-2.675",
                                    "1.005",
                                    "0.004",
                                    "-0.004",
                                    "0.005",
                                    "0.0051",
                                    "100.995",
                                    "7.9999",
                                    "999999999999999",
                                    "99999999999.999",
                                    "1234567890123456",
                                    "1e5",
                                    "12 3",
                                    "          ",
                                    std::string("\0\0 7\0", 5),
                                    "1.2.3",
                                    "-",
                                    ".",
                                    "+-5",
                                    "0.125",
                                    "-12345678.915",
                                    "00042"};

TEST(ExportEncoding, NumbersReadAsTheEngineReadsThem) {
  for (const std::string& text : kNumberTexts) {
    const x::FieldInfo info = NumericField(text.size());
    const TFieldSlot slot(&info);
    const double engine = x::decodeField(info, text).number;
    EXPECT_EQ(std::signbit(slot.Number(text.data())), std::signbit(engine)) << text;
    EXPECT_EQ(slot.Number(text.data()), engine) << text;
    EXPECT_EQ(slot.Integer(text.data()),
              static_cast<long>(engine < 0 ? engine - 0.5 : engine + 0.5))
        << text;
    if (int64_t cents = 0; slot.Cents(text.data(), cents)) {
      EXPECT_EQ(static_cast<double>(cents) / 100, engine) << text;
    }
  }
}

TEST(ExportEncoding, RoundedDecimalsAreWrittenAsPrintfWritesTheEngineValue) {
  Station st;
  for (const std::string& text : kNumberTexts) {
    const double engine = x::decodeField(NumericField(text.size()), text).number;
    char expected[400] = ",";
    if (engine != 0) std::snprintf(expected, sizeof expected, ",%.2f", engine);
    EXPECT_EQ(Written(st, [&](TStringFile& f) { f.AddFloat(engine); }), expected) << text;
    if (int64_t cents = 0; RoundedCentsOf(PlainDecimal(text), cents)) {
      EXPECT_EQ(Written(st, [&](TStringFile& f) { f.AddCents(cents); }), expected) << text;
    }
  }
}

TEST(ExportEncoding, DatesAreWrittenAsTheEngineReadsThem) {
  Station st;
  const char* texts[] = {"20260307", "20240229", "20230229", "19000229", "20000229", "18991230",
                         "18991231", "00010101", "99991231", "        ", "2026-3-7", "20261301",
                         "20260431", "20260400", "0000000 ", "2026"};
  for (const char* text : texts) {
    const int32_t julian = x::julianFromDtos(text);
    const platform::DateTime engine = julian == 0 ? 0 : julian - 2415019;
    EXPECT_EQ(Written(st, [&](TStringFile& f) { f.AddDtos(text); }),
              Written(st, [&](TStringFile& f) { f.AddDate(engine); }))
        << text;
  }
}

// The bytes a text field keeps, one at a time: no blanks around, no double quotes, nothing
// below 32, nothing from 127 to 191.
std::string Kept(const std::string& value) {
  const size_t b = value.find_first_not_of(' ');
  if (b == std::string::npos) return ",";
  std::string out = ",\"";
  for (size_t i = b; i <= value.find_last_not_of(' '); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 32 && c != '"' && (c < 127 || c > 191)) out += value[i];
  }
  return out + "\"";
}

TEST(ExportEncoding, TextLeavesOutTheSameBytesWhereverTheyStand) {
  Station st;
  const char odd[] = {'\x01', '\x1F', '"', '\x7F', '\x80', '\xBF', '\xC0', '\xE9', ' ', '\0'};
  for (size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u}) {
    for (char c : odd) {
      for (size_t at = 0; at < length; ++at) {
        std::string value(length, 'A');
        for (size_t i = 0; i < length; ++i) value[i] = static_cast<char>('A' + i % 26);
        value[at] = c;
        for (const std::string& field : {value, "   " + value + "          "}) {
          EXPECT_EQ(Written(st, [&](TStringFile& f) { f.AddText(field); }), Kept(field))
              << "length " << length << ", byte " << int(static_cast<unsigned char>(c)) << " at "
              << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kv::endofday::test
