#include "platform/datetime.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace kv::platform {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 1970-01-01 back to 1899-12-30, the day numbered 0.
constexpr std::int64_t kUnixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// A value split into its day number and the milliseconds of its time of day, the time rounded
// to the nearest millisecond (a time that rounds up to midnight moves to the next day). As in
// the programs' original runtime, the day is the integral part and the time the absolute
// fractional part, also for values before day 0.
struct Split {
  std::int64_t day;
  std::int64_t ms;
};

Split split(DateTime value) {
  if (!std::isfinite(value)) return {0, 0};
  double whole = std::trunc(value);
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kMsPerDay));
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    whole += value < 0 ? -1 : 1;
  }
  return {static_cast<std::int64_t>(whole), ms};
}

constexpr std::array<const char*, 12> kLongMonthsEn = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> kShortMonthsEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kLongDaysEn = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kShortDaysEn = {"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};
// French names in UTF-8, as the programs' other texts.
constexpr std::array<const char*, 12> kLongMonthsFr = {
    "janvier", "f\u00e9vrier", "mars",      "avril",   "mai",      "juin",
    "juillet", "ao\u00fbt",    "septembre", "octobre", "novembre", "d\u00e9cembre"};
constexpr std::array<const char*, 12> kShortMonthsFr = {
    "janv.", "f\u00e9vr.", "mars",  "avr.", "mai",  "juin",
    "juil.", "ao\u00fbt",  "sept.", "oct.", "nov.", "d\u00e9c."};
constexpr std::array<const char*, 7> kLongDaysFr = {"dimanche", "lundi",    "mardi", "mercredi",
                                                    "jeudi",    "vendredi", "samedi"};
constexpr std::array<const char*, 7> kShortDaysFr = {"dim.", "lun.", "mar.", "mer.",
                                                     "jeu.", "ven.", "sam."};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithNoCase(std::string_view s, std::size_t pos, std::string_view prefix) {
  if (s.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upper(s[pos + i]) != upper(prefix[i])) return false;
  }
  return true;
}

void appendNumber(std::string& out, long long n, int digits) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < digits) out.append(static_cast<std::size_t>(digits) - s.size(), '0');
  out += s;
}

// Whether the hours just before `pos` are shown on the 12-hour clock: an "am/pm", "a/p" or
// "ampm" after them (outside quotes) before the next "h" says so.
bool uses12HourClock(std::string_view pattern, std::size_t pos) {
  char quote = 0;
  for (std::size_t i = pos; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'a' || c == 'A') {
      return startsWithNoCase(pattern, i, "am/pm") || startsWithNoCase(pattern, i, "a/p") ||
             startsWithNoCase(pattern, i, "ampm");
    } else if (c == 'h' || c == 'H') {
      return false;
    }
  }
  return false;
}

}  // namespace

bool tryEncodeDate(int year, int month, int day, DateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    return false;
  }
  out = static_cast<DateTime>(daysFromCivil(year, static_cast<unsigned>(month),
                                            static_cast<unsigned>(day)) +
                              kUnixEpochDay);
  return true;
}

DateTime encodeDate(int year, int month, int day) {
  DateTime out = 0;
  return tryEncodeDate(year, month, day, out) ? out : 0;
}

DateTime encodeTime(int hour, int minute, int second, int millisecond) {
  const long long ms = ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
  return static_cast<DateTime>(ms) / static_cast<DateTime>(kMsPerDay);
}

void decodeDate(DateTime value, int& year, int& month, int& day) {
  civilFromDays(split(value).day - kUnixEpochDay, year, month, day);
}

void decodeTime(DateTime value, int& hour, int& minute, int& second, int& millisecond) {
  std::int64_t ms = split(value).ms;
  millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

DateTime dateOf(DateTime value) { return static_cast<DateTime>(split(value).day); }

DateTime timeOf(DateTime value) {
  return static_cast<DateTime>(split(value).ms) / static_cast<DateTime>(kMsPerDay);
}

int dayOfWeek(DateTime value) {
  // Day 0, 1899-12-30, was a Saturday.
  const std::int64_t d = split(value).day;
  return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

DateTime now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         encodeTime(local.tm_hour, local.tm_min, local.tm_sec,
                    static_cast<int>(ts.tv_nsec / 1'000'000));
}

DateTime today() { return dateOf(now()); }

std::string formatDateTime(std::string_view pattern, DateTime value, bool french) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  decodeDate(value, year, month, day);
  decodeTime(value, hour, minute, second, ms);
  const int dow = dayOfWeek(value) - 1;
  const auto& longMonths = french ? kLongMonthsFr : kLongMonthsEn;
  const auto& shortMonths = french ? kShortMonthsFr : kShortMonthsEn;
  const auto& longDays = french ? kLongDaysFr : kLongDaysEn;
  const auto& shortDays = french ? kShortDaysFr : kShortDaysEn;

  std::string out;
  char lastToken = 0;  // the last letter token, to tell minutes ("hh:mm") from months
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    char token = upper(c);
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    // The number of repeats of this letter (either case).
    auto count = [&]() {
      std::size_t n = 1;
      while (i + n < pattern.size() && upper(pattern[i + n]) == upper(c)) ++n;
      i += n;
      return static_cast<int>(n);
    };
    switch (token) {
      case '"':
      case '\'': {
        const std::size_t close = pattern.find(c, i + 1);
        const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
        out.append(pattern.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? pattern.size() : close + 1;
        break;
      }
      case 'Y': {
        const int n = count();
        if (n <= 2) {
          appendNumber(out, year % 100, 2);
        } else {
          appendNumber(out, year, 4);
        }
        break;
      }
      case 'M': {
        const int n = count();
        if (n <= 2) {
          appendNumber(out, month, n);
        } else if (n == 3) {
          out += shortMonths[static_cast<std::size_t>(month - 1)];
        } else {
          out += longMonths[static_cast<std::size_t>(month - 1)];
        }
        break;
      }
      case 'D': {
        const int n = count();
        if (n <= 2) {
          appendNumber(out, day, n);
        } else if (n == 3) {
          out += shortDays[static_cast<std::size_t>(dow)];
        } else {
          out += longDays[static_cast<std::size_t>(dow)];
        }
        break;
      }
      case 'H': {
        const int n = count();
        const bool twelve = uses12HourClock(pattern, i);
        int h = hour;
        if (twelve) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        appendNumber(out, h, n >= 2 ? 2 : 1);
        break;
      }
      case 'N':
        appendNumber(out, minute, count() >= 2 ? 2 : 1);
        break;
      case 'S':
        appendNumber(out, second, count() >= 2 ? 2 : 1);
        break;
      case 'Z':
        appendNumber(out, ms, count() >= 3 ? 3 : 1);
        break;
      case 'A':
        if (startsWithNoCase(pattern, i, "am/pm")) {
          // "am/pm" keeps the letter case of the pattern.
          out.append(pattern.substr(hour >= 12 ? i + 3 : i, 2));
          i += 5;
        } else if (startsWithNoCase(pattern, i, "a/p")) {
          out.push_back(pattern[hour >= 12 ? i + 2 : i]);
          i += 3;
        } else if (startsWithNoCase(pattern, i, "ampm")) {
          out += hour >= 12 ? "PM" : "AM";
          i += 4;
        } else {
          out.push_back(c);
          ++i;
        }
        break;
      default:
        out.push_back(c);
        ++i;
        break;
    }
  }
  return out;
}

bool parseYyyymmdd(std::string_view text, DateTime& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != 8) return false;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < widths[k]; ++j, ++pos) {
      const char c = text[pos];
      if (c < '0' || c > '9') return false;
      parts[k] = parts[k] * 10 + (c - '0');
    }
  }
  return tryEncodeDate(parts[0], parts[1], parts[2], out);
}

unsigned long long tickCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
         static_cast<unsigned long long>(ts.tv_nsec) / 1'000'000ULL;
}

}  // namespace kv::platform
