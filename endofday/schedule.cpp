#include "endofday/schedule.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "endofday/holidays.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace kv::endofday {

namespace {

constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kSettings = "Settings";
constexpr double kMinute = 1.0 / 1440.0;
// Slots are sums of day fractions; half a millisecond absorbs their rounding, so that the sum
// that stands for EndTime still counts as EndTime.
constexpr double kTolerance = 0.5 / 86'400'000.0;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool readNumber(std::string_view& s, int& value, size_t maxDigits) {
  size_t n = 0;
  while (n < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  if (n == 0) return false;
  std::from_chars(s.data(), s.data() + n, value);
  s.remove_prefix(n);
  return true;
}

void hourMinute(DateTime value, int& hour, int& minute) {
  int second = 0, ms = 0;
  platform::decodeTime(value, hour, minute, second, ms);
}

}  // namespace

std::string OwnSettingsFile(std::string_view programDir) {
  std::string name = platform::executablePath().stem().string();
  if (name.empty()) name = "Dayclose";
  return platform::resolvePath(platform::joinPath(programDir, name + ".ini")).string();
}

std::string FormatTimeText(DateTime timeOfDay) {
  return platform::formatDateTime("hh:nn:ss", platform::timeOf(timeOfDay));
}

bool ParseTimeText(std::string_view text, DateTime& timeOfDay) {
  std::string_view s = trim(text);
  int hour = 0, minute = 0, second = 0;
  if (!readNumber(s, hour, 2) || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  if (s.size() < 2 || !readNumber(s, minute, 2)) return false;
  if (!s.empty() && s.front() == ':') {
    s.remove_prefix(1);
    if (s.size() < 2 || !readNumber(s, second, 2)) return false;
  }
  s = trim(s);
  if (!s.empty()) {
    if (s.size() != 2 || std::toupper(static_cast<unsigned char>(s[1])) != 'M') return false;
    const char ap = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if ((ap != 'A' && ap != 'P') || hour < 1 || hour > 12) return false;
    hour = hour % 12 + (ap == 'P' ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  timeOfDay = platform::encodeTime(hour, minute, second);
  return true;
}

// ---- TSettings ---------------------------------------------------------------------------

TSettings::TSettings(std::string fileName) : fileName_(std::move(fileName)) {
  Load();
}

TSettings::TSettings(std::string fileName, DateTime startTime, DateTime endTime, long interval)
    : StartTime(startTime), EndTime(endTime), Interval(interval), fileName_(std::move(fileName)) {}

void TSettings::Load() {
  platform::ProfileFile file(fileName_);
  StartTime = platform::encodeTime(13, 0, 0);
  EndTime = platform::encodeTime(17, 0, 0);
  DateTime t = 0;
  if (auto text = file.read(kSetup, "StartTime"); text && ParseTimeText(*text, t)) StartTime = t;
  if (auto text = file.read(kSetup, "EndTime"); text && ParseTimeText(*text, t)) EndTime = t;
  Interval = file.readInteger(kSetup, "Interval", kDefaultInterval);
}

bool TSettings::Save(std::string& error) const {
  platform::ProfileFile file(fileName_);
  if (file.writeString(kSetup, "StartTime", FormatTimeText(StartTime)) &&
      file.writeString(kSetup, "EndTime", FormatTimeText(EndTime)) &&
      file.writeInteger(kSetup, "Interval", Interval)) {
    return true;
  }
  error = file.lastError();
  return false;
}

// ---- Slots -------------------------------------------------------------------------------

std::vector<DateTime> ScheduleSlots(const TSettings& schedule) {
  std::vector<DateTime> slots;
  const double step = static_cast<double>(schedule.SlotInterval()) * kMinute;
  for (double slot = schedule.StartTime; slot <= schedule.EndTime + kTolerance; slot += step) {
    slots.push_back(slot);
  }
  return slots;
}

bool IsSlotMinute(const TSettings& schedule, DateTime now, DateTime& next) {
  int hour = 0, minute = 0;
  hourMinute(platform::timeOf(now), hour, minute);
  const double step = static_cast<double>(schedule.SlotInterval()) * kMinute;
  for (double slot = schedule.StartTime; slot <= schedule.EndTime + kTolerance; slot += step) {
    int slotHour = 0, slotMinute = 0;
    hourMinute(slot, slotHour, slotMinute);
    if (slotHour == hour && slotMinute == minute) {
      next = slot + step;
      if (next > schedule.EndTime + kTolerance) next = schedule.StartTime;
      return true;
    }
  }
  return false;
}

bool CheckSchedule(const TSettings& schedule, DateTime now, std::string_view ratingDir,
                   std::string_view province, DateTime& next) {
  const DateTime today = platform::dateOf(now);
  if (NextBusinessDay(ratingDir, province, "CA", today - 1) != today) return false;
  return IsSlotMinute(schedule, now, next);
}

// ---- Upload summary ----------------------------------------------------------------------

TUploadSummary ReadUploadSummary(const std::string& fileName, DateTime today) {
  platform::ProfileFile file(fileName);
  TUploadSummary summary;
  summary.uploadError = file.readBool(kSettings, "UploadError", false);
  summary.eodCount = file.readInteger(kSettings, "EODCount", 0);
  summary.uploadDate = platform::dateOf(today);
  const std::string text = std::string(trim(file.readString(kSettings, "UploadDate", "")));
  int y = 0, m = 0, d = 0;
  char tail = 0;
  DateTime date = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 &&
      platform::tryEncodeDate(y, m, d, date)) {
    summary.uploadDate = date;
  }
  return summary;
}

bool WriteUploadSummary(const std::string& fileName, const TUploadSummary& summary,
                        std::string& error) {
  platform::ProfileFile file(fileName);
  if (file.writeBool(kSettings, "UploadError", summary.uploadError) &&
      file.writeInteger(kSettings, "EODCount", summary.eodCount) &&
      file.writeString(kSettings, "UploadDate",
                       platform::formatDateTime("yyyy-mm-dd", summary.uploadDate))) {
    return true;
  }
  error = file.lastError();
  return false;
}

std::string UploadCountText(const TUploadSummary& summary, DateTime today) {
  const long count =
      platform::dateOf(summary.uploadDate) == platform::dateOf(today) ? summary.eodCount : 0;
  char text[48];
  std::snprintf(text, sizeof text, "PSB Count %ld", count);
  return text;
}

// ---- Setup -------------------------------------------------------------------------------

bool CheckSetup(std::string_view intervalText, DateTime startTime, DateTime endTime, long& interval,
                std::string& message) {
  std::string_view s = trim(intervalText);
  long value = 0;
  const char* first = s.data();
  if (!s.empty() && s.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) value = 0;
  if (value <= 2) {
    message = kIntervalInvalid;
    return false;
  }
  if (endTime <= startTime) {
    message = kStartAfterEnd;
    return false;
  }
  interval = value;
  return true;
}

}  // namespace kv::endofday
