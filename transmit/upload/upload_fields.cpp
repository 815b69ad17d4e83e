#include "transmit/upload/upload_fields.h"

#include <cmath>

#include "station/msg_file.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload {

TRecord& TRecord::Literal(std::string_view text) {
  out_->append(text);
  return *this;
}

TRecord& TRecord::Text(int width, std::string_view value) {
  if (width <= 0) return *this;
  const size_t n = static_cast<size_t>(width);
  if (value.size() >= n) {
    out_->append(value.substr(0, n));
  } else {
    out_->append(value);
    out_->append(n - value.size(), ' ');
  }
  return *this;
}

TRecord& TRecord::Blank(int width) {
  if (width > 0) out_->append(static_cast<size_t>(width), ' ');
  return *this;
}

TRecord& TRecord::Number(int width, double value) {
  if (width <= 0) return *this;
  // Whole numbers that fit, the common case, without the general encoder's allocations.
  if (std::isfinite(value) && value >= 0.0 && value < 1e15) {
    unsigned long long v = static_cast<unsigned long long>(value);
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (n <= width) {
      out_->append(static_cast<size_t>(width - n), '0');
      while (n > 0) out_->push_back(digits[--n]);
      return *this;
    }
  }
  out_->append(station::EncodeNumber(width, value));
  return *this;
}

TRecord& TRecord::Signed(int integerDigits, int decimals, double value) {
  out_->append(station::EncodeSigned(integerDigits, decimals, value));
  return *this;
}

std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

std::string PadLeft(std::string_view text, size_t width, char pad) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), pad);
  out.append(text);
  return out;
}

std::string TwoDigitLevel(std::string_view serviceLevel) {
  std::string level = "00" + Trim(serviceLevel);
  return level.substr(level.size() - 2);
}

int TRow::Field(std::string_view name) {
  if (t_ == 0) return 0;
  auto it = fields_.find(name);
  if (it != fields_.end()) return it->second;
  // Looked up without the engine's report for a missing field: absence is expected here.
  int cb = xbase::d4context(t_);
  int saved = xbase::code4errFieldName(cb, 0);
  int f = xbase::d4field(t_, name);
  xbase::code4errFieldName(cb, saved);
  fields_.emplace(std::string(name), f);
  return f;
}

std::string TRow::Str(std::string_view name, std::string_view def) {
  int f = Field(name);
  if (f == 0) return std::string(def);
  return TrimRight(xbase::f4str(f));
}

std::string TRow::Raw(std::string_view name) {
  int f = Field(name);
  return f == 0 ? std::string() : xbase::f4str(f);
}

std::string TRow::Eng(std::string_view name) {
  if (Field(name) == 0) return {};
  return TrimRight(xbase::EngFetch(t_, name));
}

double TRow::Num(std::string_view name, double def) {
  int f = Field(name);
  if (f == 0) return def;
  double v = xbase::f4double(f);
  return std::isfinite(v) ? v : 0.0;
}

long TRow::Int(std::string_view name, long def) {
  int f = Field(name);
  if (f == 0) return def;
  double v = xbase::f4double(f);
  if (!std::isfinite(v) || std::fabs(v) > 1e15) return 0;
  return static_cast<long>(std::llround(v));
}

bool TRow::Flag(std::string_view name, bool def) {
  int f = Field(name);
  if (f == 0) return def;
  return xbase::f4true(f) != 0;
}

}  // namespace kv::upload
