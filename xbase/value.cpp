#include "xbase/value.h"

#include <charconv>
#include <cstdlib>

namespace kv::xbase {

Value Value::chars(std::string s) {
  Value v;
  v.type = Type::Character;
  v.text = std::move(s);
  return v;
}

Value Value::num(double d) {
  Value v;
  v.type = Type::Numeric;
  v.number = d;
  return v;
}

Value Value::date(int32_t julianDay) {
  Value v;
  v.type = Type::Date;
  v.julian = julianDay;
  return v;
}

Value Value::boolean(bool b) {
  Value v;
  v.type = Type::Logical;
  v.logical = b;
  return v;
}

int findField(const std::vector<FieldInfo>& fields, std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (iequals(fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

namespace {

double parseNumber(std::string_view raw) {
  size_t b = 0;
  while (b < raw.size() && (raw[b] == ' ' || raw[b] == '\0')) ++b;
  size_t e = raw.size();
  while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0')) --e;
  if (b == e) return 0.0;
  std::string_view t = raw.substr(b, e - b);
  if (t.front() == '+') t.remove_prefix(1);
  double d = 0.0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (ec != std::errc()) return 0.0;
  (void)ptr;
  return d;
}

}  // namespace

Value decodeField(const FieldInfo& field, std::string_view raw) {
  switch (field.type) {
    case 'N':
    case 'F':
      return Value::num(parseNumber(raw));
    case 'L': {
      char c = raw.empty() ? ' ' : raw[0];
      return Value::boolean(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'D':
      return Value::date(julianFromDtos(raw));
    default:
      return Value::chars(std::string(raw));
  }
}

int32_t julianFromYmd(int year, int month, int day) {
  // Fliegel and Van Flandern's conversion for the proleptic Gregorian calendar.
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void ymdFromJulian(int32_t julian, int& year, int& month, int& day) {
  int a = julian + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

int32_t julianFromDtos(std::string_view text) {
  if (text.size() < 8) return 0;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++pos) {
      char c = text[pos];
      if (c < '0' || c > '9') return 0;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  int y = parts[0], m = parts[1], d = parts[2];
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  int32_t j = julianFromYmd(y, m, d);
  int cy = 0, cm = 0, cd = 0;
  ymdFromJulian(j, cy, cm, cd);
  if (cy != y || cm != m || cd != d) return 0;
  return j;
}

std::string dtosFromJulian(int32_t julian) {
  if (julian <= 0) return std::string(8, ' ');
  int y = 0, m = 0, d = 0;
  ymdFromJulian(julian, y, m, d);
  if (y < 0 || y > 9999) return std::string(8, ' ');
  char buf[9];
  buf[0] = static_cast<char>('0' + y / 1000);
  buf[1] = static_cast<char>('0' + (y / 100) % 10);
  buf[2] = static_cast<char>('0' + (y / 10) % 10);
  buf[3] = static_cast<char>('0' + y % 10);
  buf[4] = static_cast<char>('0' + m / 10);
  buf[5] = static_cast<char>('0' + m % 10);
  buf[6] = static_cast<char>('0' + d / 10);
  buf[7] = static_cast<char>('0' + d % 10);
  buf[8] = '\0';
  return std::string(buf, 8);
}

std::string asciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

std::string asciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace kv::xbase
