// Small rules about addresses shared by the zone searches (services.h) and the shipment model:
// the shape of a Canadian postal code, the province a postal code belongs to, the country names
// that stand for a code, and the fields of the COUNTRY reference table.
#pragma once

#include <string>
#include <string_view>

namespace kv::station {

// The two shapes of a Canadian postal code: with and without the blank in the middle.
inline constexpr std::string_view kCanadianPostalPattern = "A9A 9A9";
inline constexpr std::string_view kCanadianPostalPatternCompact = "A9A9A9";

// Matches a value against a postal-code pattern. The pattern is trimmed; an empty pattern
// matches every value. Without a "*" in the pattern the lengths must agree. Position by
// position: "A" wants a letter (lower case passes), "9" a decimal digit, "*" ends the walk with a
// match, any other pattern character (the blank, "-") accepts any character. A position beyond
// the end of the value fails an "A" or "9" test. The value is taken as it is (not trimmed).
bool MatchesPostalPattern(std::string_view value, std::string_view pattern);

// True when the code matches "A9A 9A9" or "A9A9A9".
bool IsCanadianPostalCode(std::string_view postalCode);

// The two-letter province of a Canadian postal code, from its first character as it stands
// (a lower-case letter gives ""): A NF, B NS, C PE, E NB, G H J QC, K L M N P ON, R MB, S SK,
// T AB, V BC, X NU when followed by "0" and A, B or C and NT otherwise, Y YT; "" for any other
// character and for an empty code.
std::string ProvinceFromPostal(std::string_view postalCode);

// The country as the zone searches use it: trimmed, with the names "CANADA" and
// "UNITED STATES" replaced by "CA" and "US".
std::string CountryCode(std::string_view country);

// ---- The COUNTRY table ------------------------------------------------------------------
//
// "COUNTRY" in the rating directory, opened with the tag "CODE" (the two-letter country code,
// field CODE). The fields these programs read:
//   IATA       C  the code under which the international service tables list the country
//   EXPPLUS    L  the early-morning level is offered to the country
//   SAT        L  Saturday delivery is offered to the country
//   rs_return  L  optional (false when the table lacks it): returns from this country into
//                 Canada are zoned with the return zone table
inline constexpr std::string_view kCountryTable = "COUNTRY";
inline constexpr std::string_view kCountryTag = "CODE";
inline constexpr std::string_view kCountryIata = "IATA";
inline constexpr std::string_view kCountryExpPlus = "EXPPLUS";
inline constexpr std::string_view kCountrySaturday = "SAT";
inline constexpr std::string_view kCountryReturn = "rs_return";

struct TCountryRow {
  std::string Iata;  // trimmed
  bool ExpPlus = false;
  bool Saturday = false;
  bool ReturnToCanada = false;
};

// Seeks a country (trimmed) in a COUNTRY table opened with the tag "CODE" and reads its row.
// False, with the row left at its defaults, when the country is empty or has no row.
bool ReadCountryRow(int countryTable, std::string_view country, TCountryRow& row);

}  // namespace kv::station
