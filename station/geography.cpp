#include "station/geography.h"

#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

namespace {

std::string_view TrimView(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool IsLetter(char c) {
  // Upper-cased first, so that lower-case letters pass.
  char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return u >= 'A' && u <= 'Z';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool MatchesPostalPattern(std::string_view value, std::string_view pattern) {
  pattern = TrimView(pattern);
  if (pattern.empty()) return true;
  if (value.size() != pattern.size() && pattern.find('*') == std::string_view::npos) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char p = pattern[i];
    if (p == '*') return true;
    if (p == 'A') {
      if (i >= value.size() || !IsLetter(value[i])) return false;
    } else if (p == '9') {
      if (i >= value.size() || !IsDigit(value[i])) return false;
    }
  }
  return true;
}

bool IsCanadianPostalCode(std::string_view postalCode) {
  return MatchesPostalPattern(postalCode, kCanadianPostalPattern) ||
         MatchesPostalPattern(postalCode, kCanadianPostalPatternCompact);
}

std::string ProvinceFromPostal(std::string_view postalCode) {
  if (postalCode.empty()) return {};
  switch (postalCode[0]) {
    case 'A':
      return "NF";
    case 'B':
      return "NS";
    case 'C':
      return "PE";
    case 'E':
      return "NB";
    case 'G':
    case 'H':
    case 'J':
      return "QC";
    case 'K':
    case 'L':
    case 'M':
    case 'N':
    case 'P':
      return "ON";
    case 'R':
      return "MB";
    case 'S':
      return "SK";
    case 'T':
      return "AB";
    case 'V':
      return "BC";
    case 'X': {
      const bool nunavut = postalCode.size() >= 3 && postalCode[1] == '0' &&
                           (postalCode[2] == 'A' || postalCode[2] == 'B' || postalCode[2] == 'C');
      return nunavut ? "NU" : "NT";
    }
    case 'Y':
      return "YT";
    default:
      return {};
  }
}

std::string CountryCode(std::string_view country) {
  std::string_view c = TrimView(country);
  if (c == "CANADA") return "CA";
  if (c == "UNITED STATES") return "US";
  return std::string(c);
}

bool ReadCountryRow(int countryTable, std::string_view country, TCountryRow& row) {
  row = TCountryRow{};
  std::string_view code = TrimView(country);
  // An empty key would match the first row of the table.
  if (countryTable == 0 || code.empty()) return false;
  if (xbase::d4seek(countryTable, code) != 0) return false;
  row.Iata = std::string(TrimView(xbase::fetch(countryTable, kCountryIata)));
  row.ExpPlus = xbase::tfetch(countryTable, kCountryExpPlus);
  row.Saturday = xbase::tfetch(countryTable, kCountrySaturday);
  row.ReturnToCanada = xbase::OptTFetch(countryTable, kCountryReturn, false);
  return true;
}

}  // namespace kv::station
