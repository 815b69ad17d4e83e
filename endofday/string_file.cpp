#include "endofday/string_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cstring>

#include "endofday/closeout_queries.h"
#include "platform/paths.h"

namespace kv::endofday {

namespace {

// The bytes a text field leaves out: the double quote and the unprintable ones.
struct TDroppedBytes {
  bool drop[256] = {};
  TDroppedBytes() {
    for (int c = 0; c < 256; ++c)
      drop[c] = c == '"' || IsUnprintable(static_cast<unsigned char>(c));
  }
};
const TDroppedBytes kDropped;

constexpr uint64_t kEightBlanks = 0x2020202020202020;

uint64_t EightBytes(const char* at) {
  uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// `text` without the blanks around it; fields are mostly blanks, so eight or sixteen are
// passed at once, and the first other byte of eight is found from their bits.
std::string_view WithoutBlanks(std::string_view text) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (e - b >= 16 &&
         ((EightBytes(e - 8) ^ kEightBlanks) | (EightBytes(e - 16) ^ kEightBlanks)) == 0)
    e -= 16;
  while (e - b >= 8 && EightBytes(e - 8) == kEightBlanks) e -= 8;
  if constexpr (std::endian::native == std::endian::little) {
    if (e - b >= 8) {
      // The last byte of the eight is the highest: the last one that is not a blank.
      e -= std::countl_zero(EightBytes(e - 8) ^ kEightBlanks) / 8;
      while (e - b >= 8 && EightBytes(b) == kEightBlanks) b += 8;
      if (e - b >= 8) b += std::countr_zero(EightBytes(b) ^ kEightBlanks) / 8;
    }
  }
  while (e > b && e[-1] == ' ') --e;
  while (b < e && *b == ' ') ++b;
  return std::string_view(b, static_cast<size_t>(e - b));
}

constexpr uint64_t kEach(uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}

// Whether any of the eight bytes of `v` is zero.
constexpr bool AnyZero(uint64_t v) {
  return ((v - kEach(1)) & ~v & kEach(0x80)) != 0;
}

// Whether any of the eight bytes of `v` is a byte a text field leaves out (below 32, the double
// quote, 127 to 191), tested on all eight at once.
constexpr bool AnyDropped(uint64_t v) {
  return ((v - kEach(0x20)) & ~v & kEach(0x80)) != 0 || AnyZero(v ^ kEach('"')) ||
         AnyZero(v ^ kEach(0x7F)) || AnyZero((v & kEach(0xC0)) ^ kEach(0x80));
}

// Whether the first eight bytes of `dtos` are a date of the calendar as xbase::julianFromDtos
// reads it, other than day 0 of DateTime (1899-12-30), which is the blank date.
bool ValidDtos(std::string_view dtos) {
  if (dtos.size() < 8) return false;
  int parts[3] = {};
  const int widths[3] = {4, 2, 2};
  const char* c = dtos.data();
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++c) {
      if (*c < '0' || *c > '9') return false;
      parts[i] = parts[i] * 10 + (*c - '0');
    }
  }
  const int y = parts[0], m = parts[1], d = parts[2];
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  return !(y == 1899 && m == 12 && d == 30);
}

char* TwoDigits(char* out, int n) {
  *out++ = static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

}  // namespace

namespace {

// "%f" writes the decimal separator of the program's locale.
std::string LocaleDecimalPoint() {
  const std::lconv* numbers = std::localeconv();
  if (numbers && numbers->decimal_point && numbers->decimal_point[0]) {
    return numbers->decimal_point;
  }
  return ".";
}

}  // namespace

TStringFile::TStringFile(std::string_view path)
    : path_(platform::resolvePath(path).string()), decimalPoint_(LocaleDecimalPoint()) {
  buffer_.resize(kFileBufferSize);
  file_ = std::fopen(path_.c_str(), "ab");
  failed_ = file_ == nullptr;
  // The buffer above is the only one: it reaches the file in whole writes.
  if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

TStringFile::TStringFile() : decimalPoint_(LocaleDecimalPoint()), inMemory_(true) {
  buffer_.resize(kBufferSize);
}

TStringFile::~TStringFile() {
  Close();
}

bool TStringFile::Close() {
  if (file_ == nullptr) return !writeFailed_;
  Flush();
  if (std::fclose(file_) != 0) writeFailed_ = true;
  file_ = nullptr;
  return !writeFailed_;
}

void TStringFile::Flush() {
  if (file_ != nullptr && used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
    writeFailed_ = true;
  }
  used_ = 0;
}

void TStringFile::MakeRoom(size_t n) {
  if (inMemory_) {
    buffer_.resize(std::max(buffer_.size() * 2, used_ + n));
    return;
  }
  Flush();
  if (buffer_.size() < n) buffer_.resize(n);
}

void TStringFile::AddText(std::string_view value) {
  value = WithoutBlanks(value);
  const char* b = value.data();
  const char* const e = b + value.size();
  if (b == e) {
    Add(",");
    return;
  }
  char* out = Room(static_cast<size_t>(e - b) + 3);
  char* const start = out;
  *out++ = ',';
  *out++ = '"';
  const bool whole = e - b >= 8;
  for (; e - b >= 8; b += 8) {
    const uint64_t chunk = EightBytes(b);
    if (AnyDropped(chunk)) break;
    std::memcpy(out, &chunk, 8);
    out += 8;
  }
  if (whole && b < e && e - b < 8) {
    // Every eight so far copied whole: the last eight bytes cover the rest, written over the
    // copy of the ones before it.
    const uint64_t chunk = EightBytes(e - 8);
    if (!AnyDropped(chunk)) {
      out += e - b;
      std::memcpy(out - 8, &chunk, 8);
      b = e;
    }
  }
  for (; b < e; ++b) {
    *out = *b;
    out += !kDropped.drop[static_cast<unsigned char>(*b)];
  }
  *out++ = '"';
  used_ += static_cast<size_t>(out - start);
}

void TStringFile::AddInteger(long value) {
  if (value == 0) {
    Add(",");
    return;
  }
  char* out = Room(32);
  *out = ',';
  const char* end = std::to_chars(out + 1, out + 32, value).ptr;
  used_ += static_cast<size_t>(end - out);
}

void TStringFile::AddCents(int64_t cents) {
  if (cents == 0) {
    Add(",");
    return;
  }
  if (decimalPoint_.size() != 1) {
    AddFloat(static_cast<double>(cents) / 100.0);
    return;
  }
  char* out = Room(32);
  char* const start = out;
  *out++ = ',';
  uint64_t magnitude = static_cast<uint64_t>(cents);
  if (cents < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  out = std::to_chars(out, start + 29, magnitude / 100).ptr;
  *out++ = decimalPoint_[0];
  out = TwoDigits(out, static_cast<int>(magnitude % 100));
  used_ += static_cast<size_t>(out - start);
}

void TStringFile::AddFloat(double value) {
  if (value == 0) {
    Add(",");
    return;
  }
  // Two decimals, rounded as "%.2f" rounds (the exact value, ties to even).
  char text[400] = {','};
  const auto [end, ec] =
      std::to_chars(text + 1, text + sizeof text, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    std::snprintf(text, sizeof text, ",%.2f", value);
    Add(text);
    return;
  }
  std::string_view number(text, static_cast<size_t>(end - text));
  if (decimalPoint_ == ".") {
    Add(number);
    return;
  }
  std::string field(number);
  if (const size_t dot = field.rfind('.'); dot != std::string::npos) {
    field.replace(dot, 1, decimalPoint_);
  }
  Add(field);
}

void TStringFile::AddDate(platform::DateTime value) {
  AddText(value == 0 ? std::string() : platform::formatDateTime("mm/dd/yyyy", value));
}

void TStringFile::AddDtos(std::string_view dtos) {
  if (!ValidDtos(dtos)) {
    Add(",");
    return;
  }
  // The digits as they stand, in the order of "mm/dd/yyyy".
  char* out = Room(13);
  out[0] = ',';
  out[1] = '"';
  std::char_traits<char>::copy(out + 2, dtos.data() + 4, 2);
  out[4] = '/';
  std::char_traits<char>::copy(out + 5, dtos.data() + 6, 2);
  out[7] = '/';
  std::char_traits<char>::copy(out + 8, dtos.data(), 4);
  out[12] = '"';
  used_ += 13;
}

}  // namespace kv::endofday
