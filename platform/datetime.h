// Dates and times in one place: day numbers that compare with "today", times of day as
// fractions of a day, and the formatting patterns the station uses.
#pragma once

#include <string>
#include <string_view>

namespace kv::platform {

// Days since 1899-12-30 with the time of day as the fraction, as the station's programs carry
// dates. Whole days compare directly with today().
using DateTime = double;

DateTime encodeDate(int year, int month, int day);
bool tryEncodeDate(int year, int month, int day, DateTime& out);  // false for invalid dates
DateTime encodeTime(int hour, int minute, int second, int millisecond = 0);  // fraction of a day
void decodeDate(DateTime value, int& year, int& month, int& day);
void decodeTime(DateTime value, int& hour, int& minute, int& second, int& millisecond);
DateTime dateOf(DateTime value);  // the whole day
DateTime timeOf(DateTime value);  // the fraction
int dayOfWeek(DateTime value);    // 1 = Sunday ... 7 = Saturday
DateTime now();                   // local time
DateTime today();                 // local date, time part zero

// Patterns in the usual Windows/Delphi notation: yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n
// ss s zzz, "am/pm", and text in double or single quotes kept as is. "mm" right after "hh" or
// "h" means minutes. Day and month names in English, or in French when french is true.
std::string formatDateTime(std::string_view pattern, DateTime value, bool french = false);

// "yyyymmdd" to a date; false for blank or invalid text.
bool parseYyyymmdd(std::string_view text, DateTime& out);

// Milliseconds from a monotonic clock, for waits and timeouts.
unsigned long long tickCount();

}  // namespace kv::platform
