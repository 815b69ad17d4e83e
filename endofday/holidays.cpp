#include "endofday/holidays.h"

#include "platform/paths.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace {

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool applies(std::string_view prov, std::string_view province, std::string_view country) {
  if (prov == province || prov == "**") return true;
  if (prov == "*C") return country == "CA";
  if (prov == "*U") return country == "US" || country == "PR";
  return false;
}

std::string settingsRatingDir() {
  return station::SystemSettings ? station::SystemSettings->RatingDir() : std::string();
}

}  // namespace

bool IsHoliday(std::string_view ratingDir, std::string_view province, std::string_view country,
               platform::DateTime date) {
  const platform::DateTime day = platform::dateOf(date);
  const std::string_view p = trimRight(province);
  const std::string_view c = trimRight(country);
  station::TEngineUse engine;
  if (engine.Context() == 0) return false;
  const int t = xbase::mOpen(engine.Context(), platform::joinPath(ratingDir, "HOLIDAY"), "");
  if (t == 0) return false;
  bool holiday = false;
  for (int rc = xbase::d4top(t); rc == 0 && !holiday; rc = xbase::d4skip(t, 1)) {
    if (xbase::dtfetch(t, "DAT_E") != day) continue;
    holiday = applies(trimRight(xbase::fetch(t, "PROV")), p, c);
  }
  xbase::d4close(t);
  return holiday;
}

bool IsHoliday(std::string_view province, std::string_view country, platform::DateTime date) {
  return IsHoliday(settingsRatingDir(), province, country, date);
}

platform::DateTime NextBusinessDay(std::string_view ratingDir, std::string_view province,
                                   std::string_view country, platform::DateTime date) {
  platform::DateTime x = platform::dateOf(date);
  for (;;) {
    x += 1;
    const int weekday = platform::dayOfWeek(x);
    if (weekday == 1 || weekday == 7) continue;
    if (!IsHoliday(ratingDir, province, country, x)) return x;
  }
}

platform::DateTime NextBusinessDay(std::string_view province, std::string_view country,
                                   platform::DateTime date) {
  return NextBusinessDay(settingsRatingDir(), province, country, date);
}

}  // namespace kv::endofday
