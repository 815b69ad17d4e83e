// Dayclose's schedule: its own settings file, the day's slots and the upload summary kept there.
//
// The own settings file is the program's executable name with ".ini" (Dayclose.ini beside
// Dayclose), apart from KORVALIN.INI:
//
//   [Setup]     StartTime  first slot, time text "hh:nn:ss"            default 13:00
//               EndTime    last time a slot may lie at                 default 17:00
//               Interval   minutes between slots                       default 30
//   [Settings]  UploadError  1 when a status row of pldstat is unsent  default 0
//               EODCount     rows of pldstat dated UploadDate          default 0
//               UploadDate   "yyyy-mm-dd"                              default today
//
// Slots are day fractions: the first is StartTime, each next one the previous plus
// Interval/1440, summed in double precision, as long as it is not later than EndTime. A stored
// Interval below 1 would keep the slot from moving; it counts as kSafeInterval minutes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace kv::endofday {

using platform::DateTime;

inline constexpr long kDefaultInterval = 30;
// What a stored Interval below 1 counts as.
inline constexpr long kSafeInterval = kDefaultInterval;

// The own settings file: `programDir` + the running executable's name + ".ini" ("Dayclose.ini"
// when the executable's name is not known), found without regard to case.
std::string OwnSettingsFile(std::string_view programDir);

// "hh:nn:ss"; and the reading of that text and of "h:nn", "h:nn:ss", each with an optional
// " AM"/" PM". False for anything else.
std::string FormatTimeText(DateTime timeOfDay);
bool ParseTimeText(std::string_view text, DateTime& timeOfDay);

// The schedule object.
class TSettings {
 public:
  // Loads from the file (defaults for whatever is missing or malformed).
  explicit TSettings(std::string fileName);
  // A schedule with these values, not loaded (the setup dialog's, to Save).
  TSettings(std::string fileName, DateTime startTime, DateTime endTime, long interval);

  void Load();
  // Writes the three values. False with the file's error text when it cannot be written.
  bool Save(std::string& error) const;

  const std::string& FileName() const { return fileName_; }

  DateTime StartTime = 0;
  DateTime EndTime = 0;
  long Interval = kDefaultInterval;

  // Interval as the slots use it: kSafeInterval when Interval is below 1.
  long SlotInterval() const { return Interval < 1 ? kSafeInterval : Interval; }

 private:
  std::string fileName_;
};

// The slot test of CheckSchedule, without the business day: true when the hour and minute of
// `now` are those of a slot; then `next` is the following slot, or StartTime when that would be
// later than EndTime.
bool IsSlotMinute(const TSettings& schedule, DateTime now, DateTime& next);

// Every slot of the day, in order (for the window and the tests).
std::vector<DateTime> ScheduleSlots(const TSettings& schedule);

// CheckSchedule: true when `now` lies on a business day and in a slot minute. The day is a
// business day when NextBusinessDay of yesterday is today (holidays.h), for the station's
// province and the country "CA", with HOLIDAY read from `ratingDir`.
bool CheckSchedule(const TSettings& schedule, DateTime now, std::string_view ratingDir,
                   std::string_view province, DateTime& next);

// ---- The upload summary of the own settings file ----------------------------------------

struct TUploadSummary {
  bool uploadError = false;
  long eodCount = 0;
  DateTime uploadDate = 0;  // a whole day
};

// Reads [Settings]; a missing or malformed UploadDate reads as `today`.
TUploadSummary ReadUploadSummary(const std::string& fileName, DateTime today);
// Writes the three keys (UploadDate as "yyyy-mm-dd"). False with the error text.
bool WriteUploadSummary(const std::string& fileName, const TUploadSummary& summary,
                        std::string& error);

// What the status bar shows for it: the warning of panel 0 (empty without an upload error) and
// panel 1, "PSB Count %d" with the count when UploadDate is today and 0 otherwise.
inline constexpr std::string_view kUploadErrorText = "---- ATTENTION: Upload Error ----";
std::string UploadCountText(const TUploadSummary& summary, DateTime today);

// The checks of the setup dialog's OK. The interval text is read as a decimal integer (0 when
// it is not one); it must be greater than 2, and the end time must be later than the start
// time. False with the message to show.
inline constexpr std::string_view kIntervalInvalid = "Interval value is invalid";
inline constexpr std::string_view kStartAfterEnd = "Start time must be less than end time";
bool CheckSetup(std::string_view intervalText, DateTime startTime, DateTime endTime, long& interval,
                std::string& message);

}  // namespace kv::endofday
