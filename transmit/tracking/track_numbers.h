// Tracking numbers as the clerk types them into the tracking list: the check digit, the next
// number of a run of consecutive numbers, and the checks of the add window.
//
// A number is its characters up to the check digit, then the check digit. The serial is the
// seven characters before the check digit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::transmit::tracking {

// The value of one character in the check-digit sum: digits their own value, "A" to "H" 2 to 9,
// "I" to "R" 0 to 9, "S" to "Z" 0 to 7 (either case); any other character 0.
int TrackCheckValue(char c);

// The check digit ("0" to "9") of a number given without it: the characters from the third on
// (the "7Q" prefix of full-length numbers is left out) are valued; those at odd positions (first,
// third, ...) are added once, those at even positions twice; the digit is 10 minus the last digit
// of the total, or "0" when that digit is 0.
char TrackCheckDigit(std::string_view withoutCheckDigit);

// The number after `number`: the check digit dropped, the serial plus 1 (after 9999999 comes
// 0000001) as seven digits, then the new check digit. False with `error`, `next` unchanged, when
// the number is shorter than eight characters or its serial is not seven digits.
bool NextTrackNumber(std::string_view number, std::string& next, std::string& error);

// `count` consecutive numbers from `first` (which is the first of them). When a number has no
// successor the run stops there: the numbers before it are returned and `error` says why.
std::vector<std::string> SequentialTrackNumbers(std::string_view first, int count,
                                                std::string& error);

// What the add window's "&Ok" finds wrong with the input (station language, "FR" or not).
struct TInputCheck {
  enum class Focus { None, TrackNo, HowMany };
  bool ok = true;
  std::string message;  // UTF-8, empty when ok
  Focus focus = Focus::None;
};
// The number must have 11 or 18 characters; when the run is sequential, "How many" must be a
// number above 0 (digits only).
TInputCheck CheckTrackInput(std::string_view language, std::string_view number, bool sequential,
                            std::string_view howMany);

// "How many" as the add window reads it: its digits as a number, 0 when it is not one.
int HowManyOf(std::string_view howMany);

}  // namespace kv::transmit::tracking
