// Tracking numbers: the check character that closes every small-package tracking number and
// combined-shipment-entry lead number.
#pragma once

#include <string_view>

namespace kv::endofday {

// The value of one character of a tracking number: digits their own value, "A" to "H" 2 to 9,
// "I" to "R" 0 to 9, "S" to "Z" 0 to 7; lower-case letters as their capitals. Tracking numbers
// hold only digits and letters; any other character counts 0.
int CheckValueOf(char c);

// The check character ("0" to "9") of a tracking number given without it. Numbers that start
// with "7Q", or whose first two characters read as 90 to 94, are summed from their third
// character and double their even positions; all others are summed from the second character and
// double their odd positions. The check is 10 minus the last digit of the sum (0 for 10).
char CheckDigit(std::string_view text);

}  // namespace kv::endofday
