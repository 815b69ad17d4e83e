// Holidays and business days: the HOLIDAY table of the rating directory.
//
// A business day is a Monday to Friday that is not a holiday of the province and country asked
// for. HOLIDAY holds one row per holiday: PROV (a province or state code, or a wildcard) and
// DAT_E (the date). Wildcards: "**" applies everywhere; "*C" applies to every province when the
// country is "CA"; "*U" when the country is "US" or "PR". Any other PROV applies to that one
// province only. The table is read in record order, without an index and without a cache, from
// its first row for every day asked about.
#pragma once

#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kv::endofday {

// True when a HOLIDAY row of `date` applies to the province and country. Codes are compared
// without their trailing blanks. A missing or unreadable table holds no holiday. The table opens
// in the station's engine context (station/table_context.h) and is closed again.
bool IsHoliday(std::string_view ratingDir, std::string_view province, std::string_view country,
               platform::DateTime date);
// The same in SystemSettings->RatingDir() (no holiday when there is no settings object).
bool IsHoliday(std::string_view province, std::string_view country, platform::DateTime date);

// The first business day strictly after the day of `date` (its time of day is dropped).
platform::DateTime NextBusinessDay(std::string_view ratingDir, std::string_view province,
                                   std::string_view country, platform::DateTime date);
platform::DateTime NextBusinessDay(std::string_view province, std::string_view country,
                                   platform::DateTime date);

}  // namespace kv::endofday
