// The schedule: its own settings file, the slots as sums of day fractions, the next time, the
// business day, the upload summary and the setup dialog's checks.
#include "endofday/schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/profile.h"
#include "tests/platform/temp_dir.h"

namespace kv::endofday {
namespace {

using platform::encodeDate;
using platform::encodeTime;
using platform::test::TempDir;
using platform::test::writeFile;

const double kFriday = encodeDate(2025, 6, 27);

std::string Hm(DateTime t) {
  return platform::formatDateTime("hh:nn", t);
}

class ScheduleTest : public ::testing::Test {
 protected:
  std::string Ini() const { return (dir_.path() / "Dayclose.ini").string(); }
  TempDir dir_;
};

TEST_F(ScheduleTest, MissingFileOrKeysGiveTheDefaults) {
  TSettings missing(Ini());
  EXPECT_EQ(Hm(missing.StartTime), "13:00");
  EXPECT_EQ(Hm(missing.EndTime), "17:00");
  EXPECT_EQ(missing.Interval, 30);

  writeFile(Ini(), "[Setup]\nStartTime=25:00\nEndTime=soon\nInterval=ten\n");
  TSettings malformed(Ini());
  EXPECT_EQ(Hm(malformed.StartTime), "13:00");
  EXPECT_EQ(Hm(malformed.EndTime), "17:00");
  EXPECT_EQ(malformed.Interval, 30);
}

TEST_F(ScheduleTest, SaveWritesWhatLoadReadsBack) {
  std::string error;
  ASSERT_TRUE(TSettings(Ini(), encodeTime(8, 15, 0), encodeTime(18, 45, 0), 45).Save(error))
      << error;
  platform::ProfileFile file(Ini());
  EXPECT_EQ(file.readString("Setup", "StartTime", ""), "08:15:00");
  EXPECT_EQ(file.readString("setup", "endtime", ""), "18:45:00");
  EXPECT_EQ(file.readInteger("Setup", "Interval", 0), 45);
  TSettings loaded(Ini());
  EXPECT_EQ(Hm(loaded.StartTime), "08:15");
  EXPECT_EQ(Hm(loaded.EndTime), "18:45");
  EXPECT_EQ(loaded.Interval, 45);
}

TEST(TimeText, ReadsTheFormsTheStationWrites) {
  struct Case {
    const char* text;
    bool ok;
    const char* hm;
  } cases[] = {
      {"13:00:00", true, "13:00"}, {"9:05", true, "09:05"},     {" 1:30:00 PM", true, "13:30"},
      {"12:10 am", true, "00:10"}, {"12:10 PM", true, "12:10"}, {"24:00", false, ""},
      {"13:60", false, ""},        {"13", false, ""},           {"13:5", false, ""},
      {"13:00 XM", false, ""},     {"13:00 PM", false, ""},     {"", false, ""},
  };
  for (const Case& c : cases) {
    DateTime t = -1;
    EXPECT_EQ(ParseTimeText(c.text, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(Hm(t), c.hm) << c.text;
    }
  }
}

TEST(ScheduleSlots, RunFromStartTimeByIntervalUpToEndTime) {
  const TSettings defaults("", encodeTime(13, 0, 0), encodeTime(17, 0, 0), 30);
  std::vector<std::string> got;
  for (DateTime slot : ScheduleSlots(defaults)) got.push_back(Hm(slot));
  EXPECT_EQ(got, (std::vector<std::string>{"13:00", "13:30", "14:00", "14:30", "15:00", "15:30",
                                           "16:00", "16:30", "17:00"}));

  const TSettings odd("", encodeTime(13, 0, 0), encodeTime(17, 10, 0), 45);
  got.clear();
  for (DateTime slot : ScheduleSlots(odd)) got.push_back(Hm(slot));
  EXPECT_EQ(got, (std::vector<std::string>{"13:00", "13:45", "14:30", "15:15", "16:00", "16:45"}));
}

TEST(ScheduleSlots, SlotMinutesAndTheNextTime) {
  struct Case {
    int endHour, endMinute;
    long interval;
    int hour, minute, second;
    bool slot;
    const char* next;
  } cases[] = {
      {17, 0, 30, 13, 0, 0, true, "13:30"},   {17, 0, 30, 16, 30, 5, true, "17:00"},
      {17, 0, 30, 17, 0, 59, true, "13:00"},  {17, 0, 30, 13, 15, 0, false, ""},
      {17, 0, 30, 13, 1, 0, false, ""},       {17, 0, 30, 12, 30, 0, false, ""},
      {17, 0, 30, 17, 30, 0, false, ""},      {17, 10, 45, 16, 45, 0, true, "13:00"},
      {17, 10, 45, 16, 0, 30, true, "16:45"}, {17, 10, 45, 17, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    const TSettings s("", encodeTime(13, 0, 0), encodeTime(c.endHour, c.endMinute, 0), c.interval);
    DateTime next = -1;
    const DateTime now = kFriday + encodeTime(c.hour, c.minute, c.second);
    EXPECT_EQ(IsSlotMinute(s, now, next), c.slot) << Hm(now) << " every " << c.interval;
    if (c.slot) {
      EXPECT_EQ(Hm(next), c.next) << Hm(now);
    }
  }
}

TEST(ScheduleSlots, ManySmallStepsStillReachEndTime) {
  // 1440 one-minute steps summed as day fractions: every minute of the day is a slot, and
  // the last one (23:59) is followed by the start again.
  const TSettings s("", 0, encodeTime(23, 59, 0), 1);
  EXPECT_EQ(ScheduleSlots(s).size(), 1440u);
  DateTime next = -1;
  EXPECT_TRUE(IsSlotMinute(s, kFriday + encodeTime(23, 59, 30), next));
  EXPECT_EQ(Hm(next), "00:00");
  EXPECT_TRUE(IsSlotMinute(s, kFriday + encodeTime(11, 17, 0), next));
  EXPECT_EQ(Hm(next), "11:18");
}

TEST(ScheduleSlots, IntervalBelowOneCountsAsTheSafeInterval) {
  for (long interval : {0L, -1L, -30L}) {
    const TSettings s("", encodeTime(13, 0, 0), encodeTime(17, 0, 0), interval);
    EXPECT_EQ(s.SlotInterval(), kSafeInterval);
    DateTime next = -1;
    EXPECT_TRUE(IsSlotMinute(s, kFriday + encodeTime(13, 30, 0), next)) << interval;
    EXPECT_EQ(Hm(next), "14:00");
    EXPECT_FALSE(IsSlotMinute(s, kFriday + encodeTime(13, 1, 0), next)) << interval;
  }
}

TEST(ScheduleSlots, EndBeforeStartHasNoSlot) {
  const TSettings s("", encodeTime(17, 0, 0), encodeTime(13, 0, 0), 30);
  DateTime next = -1;
  EXPECT_FALSE(IsSlotMinute(s, kFriday + encodeTime(17, 0, 0), next));
  EXPECT_TRUE(ScheduleSlots(s).empty());
}

TEST_F(ScheduleTest, CheckScheduleClosesOnlyOnBusinessDays) {
  const TSettings s("", encodeTime(13, 0, 0), encodeTime(17, 0, 0), 30);
  const std::string ratingDir = dir_.path().string();  // no HOLIDAY table: weekdays only
  DateTime next = -1;
  EXPECT_TRUE(CheckSchedule(s, kFriday + encodeTime(13, 0, 0), ratingDir, "ON", next));
  EXPECT_EQ(Hm(next), "13:30");
  EXPECT_FALSE(CheckSchedule(s, kFriday + 1 + encodeTime(13, 0, 0), ratingDir, "ON", next));
  EXPECT_FALSE(CheckSchedule(s, kFriday + 2 + encodeTime(13, 0, 0), ratingDir, "ON", next));
  EXPECT_TRUE(CheckSchedule(s, kFriday + 3 + encodeTime(17, 0, 0), ratingDir, "ON", next));
  EXPECT_FALSE(CheckSchedule(s, kFriday + encodeTime(13, 5, 0), ratingDir, "ON", next));
}

TEST_F(ScheduleTest, UploadSummaryRoundTripAndCountOfToday) {
  const DateTime today = kFriday;
  TUploadSummary fresh = ReadUploadSummary(Ini(), today);
  EXPECT_FALSE(fresh.uploadError);
  EXPECT_EQ(fresh.eodCount, 0);
  EXPECT_EQ(fresh.uploadDate, today);
  EXPECT_EQ(UploadCountText(fresh, today), "PSB Count 0");

  std::string error;
  ASSERT_TRUE(WriteUploadSummary(Ini(), {true, 4, today - 1}, error)) << error;
  EXPECT_EQ(platform::ProfileFile(Ini()).readString("Settings", "UploadDate", ""), "2025-06-26");
  const TUploadSummary read = ReadUploadSummary(Ini(), today);
  EXPECT_TRUE(read.uploadError);
  EXPECT_EQ(read.eodCount, 4);
  EXPECT_EQ(UploadCountText(read, today), "PSB Count 0");  // counted yesterday
  EXPECT_EQ(UploadCountText(read, today - 1 + 0.5), "PSB Count 4");

  platform::ProfileFile(Ini()).writeString("Settings", "UploadDate", "garbage");
  EXPECT_EQ(ReadUploadSummary(Ini(), today).uploadDate, today);
}

TEST(SetupChecks, RefuseShortIntervalsAndEndNotAfterStart) {
  const DateTime one = encodeTime(13, 0, 0), five = encodeTime(17, 0, 0);
  struct Case {
    const char* interval;
    DateTime start, end;
    const char* message;  // empty: accepted
    long value;
  } cases[] = {
      {"30", one, five, "", 30},
      {"3", one, five, "", 3},
      {" 45 ", one, five, "", 45},
      {"2", one, five, "Interval value is invalid", 0},
      {"abc", one, five, "Interval value is invalid", 0},
      {"", one, five, "Interval value is invalid", 0},
      {"-10", one, five, "Interval value is invalid", 0},
      {"10x", one, five, "Interval value is invalid", 0},
      {"2", five, one, "Interval value is invalid", 0},  // the interval is checked first
      {"30", five, one, "Start time must be less than end time", 0},
      {"30", one, one, "Start time must be less than end time", 0},
  };
  for (const Case& c : cases) {
    long interval = -1;
    std::string message;
    const bool ok = CheckSetup(c.interval, c.start, c.end, interval, message);
    EXPECT_EQ(ok, std::string(c.message).empty()) << c.interval;
    EXPECT_EQ(message, c.message) << c.interval;
    if (ok) {
      EXPECT_EQ(interval, c.value) << c.interval;
    }
  }
}

}  // namespace
}  // namespace kv::endofday
