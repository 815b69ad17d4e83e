// Tracking numbers: the check character that closes every small-package tracking number and
// combined-shipment-entry lead number, and the formats of the numbers the numbering gives.
#pragma once

#include <string>
#include <string_view>

namespace kv::shipment {

// The value of one character of a tracking number: digits their own value, "A" to "H" 2 to 9,
// "I" to "R" 0 to 9, "S" to "Z" 0 to 7; lower-case letters as their capitals. Tracking numbers
// hold only digits and letters; any other character counts 0.
int CheckValueOf(char c);

// The check character ("0" to "9") of a tracking number given without it. Numbers that start
// with "7Q", or whose first two characters read as 90 to 94, are summed from their third
// character and double their even positions; all others are summed from the second character and
// double their odd positions. The check is 10 minus the last digit of the sum (0 for 10).
char CheckDigit(std::string_view text);

// The last value of the shipment-id and package-sequence counters; the next after it is 1.
inline constexpr long kLastCounterValue = 9999999;
// The counter value after `value`: value + 1, and 1 after kLastCounterValue (or after a value
// outside 0..kLastCounterValue, which no counter holds).
long NextCounterValue(long value);

// A package sequence as tracking numbers carry it: seven digits with leading zeros.
std::string FormatPackageSequence(long sequence);

// The tracking number of a package. Small packages (carrier 0 or 1): "7Q", the account trimmed
// and in capitals, the two-character service code, the sequence and the check character (18
// characters for a six-character account). Trucks (carrier 2 or more): the trimmed account
// followed by the sequence, without prefix, service code or check character.
std::string PackageTrackingNumber(int carrier, std::string_view account,
                                  std::string_view serviceCode, std::string_view sequence);

// A combined-shipment-entry lead number: the lead letters (trimmed), the counter as nine digits
// with leading zeros, and the check character of those two together.
std::string CseLeadNumber(std::string_view leadLetters, long long counter);

}  // namespace kv::shipment
