// Dates and times in one place: day numbers that compare with "today", times of day as
// fractions of a day, and the formatting patterns the station uses.
//
// Platform layer, dates. Values split as the original runtime split them: the day is the
// integral part, the time the absolute fraction, rounded to the nearest millisecond (a time that
// rounds to midnight belongs to the next day). encodeDate gives 0 for an invalid date (use
// tryEncodeDate to tell); encodeTime takes its arguments as they come (90 minutes is 1:30).
// formatDateTime: "mm" after "hh"/"h" (with only non-letters between) means minutes; "yy" gives
// two digits and "yyy"/"yyyy" four; "ddd"/"mmm" short names, four letters or more long names;
// "z"/"zz" milliseconds unpadded, "zzz" padded to three; "am/pm" and "a/p" keep the pattern's
// letter case, "ampm" gives "AM"/"PM"; any other character, letters included, is copied. Names
// are UTF-8 (French: "février", "août", "décembre"); convert with utf8ToCp1252 for a table.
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
