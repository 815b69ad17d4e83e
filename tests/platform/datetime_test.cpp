#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace kv::platform {
namespace {

TEST(DateTime, DayNumbersCountFromTheEndOf1899) {
  EXPECT_EQ(encodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(encodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(encodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(encodeDate(2024, 2, 29), 45351.0);
  EXPECT_EQ(encodeDate(1899, 12, 29), -1.0);
}

TEST(DateTime, InvalidDatesAreRefused) {
  DateTime d = 123;
  EXPECT_FALSE(tryEncodeDate(2023, 2, 29, d));
  EXPECT_FALSE(tryEncodeDate(2024, 13, 1, d));
  EXPECT_FALSE(tryEncodeDate(2024, 4, 31, d));
  EXPECT_FALSE(tryEncodeDate(2024, 1, 0, d));
  EXPECT_FALSE(tryEncodeDate(0, 1, 1, d));
  EXPECT_FALSE(tryEncodeDate(1900, 2, 29, d));  // not a leap year
  EXPECT_EQ(d, 123);
  EXPECT_TRUE(tryEncodeDate(2000, 2, 29, d));
  EXPECT_EQ(encodeDate(2023, 2, 29), 0.0);
}

TEST(DateTime, DecodeRoundTripsOverManyYears) {
  for (int y : {1, 1600, 1899, 1900, 1999, 2000, 2024, 2100, 9999}) {
    for (int m = 1; m <= 12; ++m) {
      for (int d : {1, 15, 28}) {
        int yy = 0, mm = 0, dd = 0;
        decodeDate(encodeDate(y, m, d), yy, mm, dd);
        EXPECT_EQ(yy, y);
        EXPECT_EQ(mm, m);
        EXPECT_EQ(dd, d);
      }
    }
  }
}

TEST(DateTime, TimesAreFractionsOfADay) {
  EXPECT_DOUBLE_EQ(encodeTime(12, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(encodeTime(6, 0, 0), 0.25);
  const DateTime v = encodeDate(2024, 3, 5) + encodeTime(13, 45, 30, 250);
  int h = 0, n = 0, s = 0, ms = 0;
  decodeTime(v, h, n, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(n, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 250);
  EXPECT_EQ(dateOf(v), encodeDate(2024, 3, 5));
  EXPECT_NEAR(timeOf(v), encodeTime(13, 45, 30, 250), 1e-9);
}

TEST(DateTime, ATimeThatRoundsToMidnightMovesToTheNextDay) {
  const DateTime v = encodeDate(2024, 3, 5) + 0.9999999999;
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  decodeDate(v, y, m, d);
  decodeTime(v, h, n, s, ms);
  EXPECT_EQ(d, 6);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(formatDateTime("yyyy-mm-dd hh:nn:ss", v), "2024-03-06 00:00:00");
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(dayOfWeek(encodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 3)), 1);    // Sunday
  EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 4) + 0.75), 2);
  EXPECT_EQ(dayOfWeek(encodeDate(1899, 12, 24)), 1);  // before day 0
}

TEST(DateTime, NowAndTodayFollowTheLocalClock) {
  const DateTime n = now();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const DateTime expectedDay = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  EXPECT_NEAR(dateOf(n), expectedDay, 1.0);  // a run across midnight may differ by one day
  EXPECT_EQ(today(), dateOf(today()));
  EXPECT_GE(n, today());
  EXPECT_LT(n, today() + 2);
}

TEST(DateTime, TickCountIsMonotonicMilliseconds) {
  const auto a = tickCount();
  timespec ts{0, 20'000'000};
  nanosleep(&ts, nullptr);
  const auto b = tickCount();
  EXPECT_GE(b - a, 19u);
  EXPECT_LT(b - a, 5000u);
}

class Format : public ::testing::Test {
 protected:
  // Tuesday 5 March 2024, 14:07:09.045
  const DateTime v = encodeDate(2024, 3, 5) + encodeTime(14, 7, 9, 45);
};

TEST_F(Format, StatusLinePrefix) {
  EXPECT_EQ(formatDateTime("yyyy-mm-dd hh:nn:ss - ", v), "2024-03-05 14:07:09 - ");
}

TEST_F(Format, LongDate) {
  EXPECT_EQ(formatDateTime("dddd, mmmm d, yyyy", v), "Tuesday, March 5, 2024");
  EXPECT_EQ(formatDateTime("dddd, mmmm d, yyyy", v, true), "mardi, mars 5, 2024");
  const DateTime feb = encodeDate(2023, 2, 1);
  EXPECT_EQ(formatDateTime("dddd d mmmm yyyy", feb, true), "mercredi 1 f\u00e9vrier 2023");
}

TEST_F(Format, ShortNames) {
  EXPECT_EQ(formatDateTime("dd mmm yyyy", v), "05 Mar 2024");
  EXPECT_EQ(formatDateTime("ddd d/m/yy", v), "Tue 5/3/24");
  EXPECT_EQ(formatDateTime("dd mmm yyyy", encodeDate(2024, 8, 1), true), "01 ao\u00fbt 2024");
}

TEST_F(Format, CompactForms) {
  EXPECT_EQ(formatDateTime("yyyymmdd", v), "20240305");
  EXPECT_EQ(formatDateTime("hhnn", v), "1407");
  EXPECT_EQ(formatDateTime("hhmm", v), "1407");  // mm right after hh is minutes
  EXPECT_EQ(formatDateTime("hh:mm:ss", v), "14:07:09");
  EXPECT_EQ(formatDateTime("hh:nn", v), "14:07");
  EXPECT_EQ(formatDateTime("hhnn", encodeDate(2024, 3, 5)), "0000");
}

TEST_F(Format, MinutesOnlyRightAfterHours) {
  EXPECT_EQ(formatDateTime("mm/dd hh:mm", v), "03/05 14:07");
  EXPECT_EQ(formatDateTime("h:m", v), "14:7");
  EXPECT_EQ(formatDateTime("hh:nn mm", v), "14:07 03");
}

TEST_F(Format, MillisecondsAndSingleDigits) {
  EXPECT_EQ(formatDateTime("s.zzz", v), "9.045");
  EXPECT_EQ(formatDateTime("z", v), "45");
  EXPECT_EQ(formatDateTime("d/m h:n:s", encodeDate(2024, 1, 2) + encodeTime(3, 4, 5)),
            "2/1 3:4:5");
}

TEST_F(Format, TwelveHourClock) {
  EXPECT_EQ(formatDateTime("h:nn am/pm", v), "2:07 pm");
  EXPECT_EQ(formatDateTime("hh:nn AM/PM", v), "02:07 PM");
  EXPECT_EQ(formatDateTime("h a/p", encodeTime(0, 30, 0)), "12 a");
  EXPECT_EQ(formatDateTime("h ampm", encodeTime(12, 0, 0)), "12 PM");
}

TEST_F(Format, QuotedTextIsKept) {
  EXPECT_EQ(formatDateTime("\"Day\" d 'of' mmmm", v), "Day 5 of March");
  EXPECT_EQ(formatDateTime("'yyyy' yyyy", v), "yyyy 2024");
  EXPECT_EQ(formatDateTime("\"unterminated", v), "unterminated");
  EXPECT_EQ(formatDateTime("", v), "");
}

TEST(ParseYyyymmdd, ValidAndInvalidText) {
  DateTime d = 0;
  ASSERT_TRUE(parseYyyymmdd("20240305", d));
  EXPECT_EQ(d, encodeDate(2024, 3, 5));
  EXPECT_FALSE(parseYyyymmdd("", d));
  EXPECT_FALSE(parseYyyymmdd("        ", d));
  EXPECT_FALSE(parseYyyymmdd("20240230", d));
  EXPECT_FALSE(parseYyyymmdd("2024035", d));
  EXPECT_FALSE(parseYyyymmdd("2024-3-5", d));
  EXPECT_FALSE(parseYyyymmdd("202403051", d));
  EXPECT_FALSE(parseYyyymmdd("00000000", d));
  EXPECT_EQ(d, encodeDate(2024, 3, 5));
}

}  // namespace
}  // namespace kv::platform
