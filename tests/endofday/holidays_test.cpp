// Business days over a small HOLIDAY table: the wildcards, the weekend, and the day after.
#include "endofday/holidays.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "tests/platform/temp_dir.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::endofday {
namespace {

using platform::encodeDate;
using platform::test::TempDir;

// 2025-06-27 is a Friday.
const double kFriday = encodeDate(2025, 6, 27);
const double kSaturday = kFriday + 1;
const double kSunday = kFriday + 2;
const double kMonday = kFriday + 3;
const double kTuesday = kFriday + 4;
const double kWednesday = kFriday + 5;

class HolidaysTest : public ::testing::Test {
 protected:
  // HOLIDAY in the temp directory with (PROV, date) rows, in this order.
  void MakeHolidays(const std::vector<std::pair<std::string, double>>& rows) {
    const std::string path = (dir_.path() / "HOLIDAY").string();
    xbase::Table::create(
        path, {{"PROV", 'C', 2, 0, 0}, {"DAT_E", 'D', 8, 0, 0}, {"DESC", 'C', 30, 0, 0}});
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, path, "");
    ASSERT_NE(t, 0);
    for (const auto& [prov, date] : rows) {
      ASSERT_EQ(xbase::d4appendBlank(t), 0);
      xbase::replace(t, "PROV", prov);
      xbase::dtreplace(t, "DAT_E", date);
    }
    xbase::d4close(t);
    xbase::CloseData(cb);
  }
  std::string Dir() const { return dir_.path().string(); }

  TempDir dir_;
};

TEST_F(HolidaysTest, WeekdaysAreSundayToSaturdayAsExpected) {
  ASSERT_EQ(platform::dayOfWeek(kFriday), 6);
  ASSERT_EQ(platform::dayOfWeek(kMonday), 2);
}

TEST_F(HolidaysTest, WildcardsAndProvincesApplyAsTheirCodeSays) {
  MakeHolidays({{"QC", kMonday}, {"*C", kTuesday}, {"*U", kWednesday}, {"**", kFriday}});
  struct Case {
    const char* province;
    const char* country;
    double date;
    bool holiday;
  } cases[] = {
      {"QC", "CA", kMonday, true},
      {"ON", "CA", kMonday, false},
      {"ON", "CA", kTuesday, true},
      {"NY", "US", kTuesday, false},
      {"PR", "PR", kWednesday, true},
      {"NY", "US", kWednesday, true},
      {"ON", "CA", kWednesday, false},
      {"ON", "CA", kFriday, true},
      {"NY", "US", kFriday, true},
      {"ZZ", "XX", kFriday, true},
      {"QC", "CA", kFriday + 7, false},
      // The time of day does not matter; trailing blanks in the codes do not either.
      {"QC ", "CA ", kMonday + 0.75, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHoliday(Dir(), c.province, c.country, c.date), c.holiday)
        << c.province << "/" << c.country << " on day " << c.date;
  }
}

TEST_F(HolidaysTest, AWildcardAfterAnotherProvinceOnTheSameDateStillCounts) {
  MakeHolidays({{"BC", kMonday}, {"AB", kMonday}, {"**", kMonday}});
  EXPECT_TRUE(IsHoliday(Dir(), "ON", "CA", kMonday));
}

TEST_F(HolidaysTest, NextBusinessDaySkipsWeekendsAndHolidays) {
  MakeHolidays({{"**", kMonday}, {"**", kSaturday}, {"QC", kTuesday}});
  struct Case {
    const char* province;
    double from;
    double expected;
  } cases[] = {
      {"ON", kFriday - 1, kFriday},  // Thursday
      {"ON", kFriday, kTuesday},     // Monday is a holiday everywhere
      {"ON", kSaturday, kTuesday},     {"ON", kSunday, kTuesday},
      {"QC", kFriday, kWednesday},  // and Tuesday in QC
      {"ON", kMonday + 0.5, kTuesday},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextBusinessDay(Dir(), c.province, "CA", c.from), c.expected)
        << c.province << " from day " << c.from;
  }
}

TEST_F(HolidaysTest, EmptyOrMissingTableMakesEveryWeekdayABusinessDay) {
  EXPECT_FALSE(IsHoliday(Dir(), "ON", "CA", kMonday));  // no table at all
  EXPECT_EQ(NextBusinessDay(Dir(), "ON", "CA", kFriday), kMonday);
  MakeHolidays({});
  EXPECT_EQ(NextBusinessDay(Dir(), "ON", "CA", kFriday), kMonday);
  EXPECT_EQ(NextBusinessDay(Dir(), "ON", "CA", kSaturday), kMonday);
  EXPECT_EQ(NextBusinessDay(Dir(), "ON", "CA", kMonday), kTuesday);
}

TEST_F(HolidaysTest, TheDayAfterYesterdayIsTodayExactlyOnBusinessDays) {
  MakeHolidays({{"ON", kWednesday}});
  for (double day = kFriday; day < kFriday + 7; day += 1) {
    const int weekday = platform::dayOfWeek(day);
    const bool business = weekday != 1 && weekday != 7 && day != kWednesday;
    EXPECT_EQ(NextBusinessDay(Dir(), "ON", "CA", day - 1) == day, business) << day;
  }
}

}  // namespace
}  // namespace kv::endofday
