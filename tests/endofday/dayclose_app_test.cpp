// Dayclose's controller against a recording window: the slot flag over a minute of ticks, the
// switch of the start-up tick, the one-close-at-a-time rule, the status lines and the status
// bar, with the clock and the business day set by the test.
#include "endofday/dayclose_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/profile.h"
#include "tests/platform/temp_dir.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::endofday {
namespace {

using platform::encodeDate;
using platform::encodeTime;
using platform::test::TempDir;

const double kFriday = encodeDate(2025, 6, 27);

struct RecordingView : IDaycloseView {
  std::vector<std::string> lines;
  std::string warning = "?";
  std::string count = "?";
  bool timerOn = true;
  int timerOffCalls = 0;
  void ClearStatus() override { lines.clear(); }
  void AppendStatusLine(const std::string& line) override { lines.push_back(line); }
  void ShowUploadPanels(const std::string& w, const std::string& c) override {
    warning = w;
    count = c;
  }
  void ProcessMessages() override {}
  void EnableMainTimer(bool enabled) override {
    timerOn = enabled;
    if (!enabled) ++timerOffCalls;
  }
};

class DaycloseAppTest : public ::testing::Test {
 protected:
  // A started application over a temp program directory, clock and business day from the test.
  void Start(TEndOfDayRun run, bool realBusinessDays = false) {
    app_ = std::make_unique<TDaycloseApp>(view_, std::move(run));
    TDaycloseStartup startup;
    startup.programDir = dir_.path().string();
    startup.ownSettingsFile = (dir_.path() / "Dayclose.ini").string();
    startup.clock = [this] { return now_; };
    if (!realBusinessDays) {
      startup.isBusinessDay = [this](DateTime day) {
        return platform::dayOfWeek(day) != 7 && platform::dayOfWeek(day) != 1 && day != holiday_;
      };
    }
    std::string error;
    ASSERT_TRUE(app_->Start(startup, error)) << error;
  }
  // A close that records its Next.
  TEndOfDayRun Recording() {
    return [this](TDaycloseApp& app, DateTime next) {
      closes_.push_back(next);
      app.AddStatus("closing");
      return 0;
    };
  }
  // Ticks every 5 seconds from h:m:s for `count` ticks.
  void Ticks(int hour, int minute, int second, int count) {
    for (int i = 0; i < count; ++i) {
      now_ = kFriday + encodeTime(hour, minute, second + 5 * i);
      app_->MainTick();
      EXPECT_TRUE(view_.timerOn);
    }
  }

  TempDir dir_;
  RecordingView view_;
  std::unique_ptr<TDaycloseApp> app_;
  DateTime now_ = kFriday + encodeTime(9, 0, 0);
  DateTime holiday_ = 0;
  std::vector<DateTime> closes_;
};

std::string Hm(DateTime t) {
  return platform::formatDateTime("hh:nn", t);
}

TEST_F(DaycloseAppTest, ASlotMinuteClosesExactlyOnceAndTheNextSlotAgain) {
  Start(Recording());
  Ticks(12, 59, 30, 6);  // before the first slot
  EXPECT_TRUE(closes_.empty());
  Ticks(13, 0, 0, 12);  // the whole 13:00 minute
  ASSERT_EQ(closes_.size(), 1u);
  EXPECT_EQ(Hm(closes_[0]), "13:30");
  EXPECT_TRUE(app_->SlotFlag());
  Ticks(13, 1, 0, 1);  // outside a slot: the flag clears
  EXPECT_FALSE(app_->SlotFlag());
  Ticks(13, 30, 2, 12);
  ASSERT_EQ(closes_.size(), 2u);
  EXPECT_EQ(Hm(closes_[1]), "14:00");
  Ticks(13, 31, 0, 1);
  Ticks(17, 0, 0, 3);
  ASSERT_EQ(closes_.size(), 3u);
  EXPECT_EQ(Hm(closes_[2]), "13:00");
}

TEST_F(DaycloseAppTest, NoScheduledCloseOnWeekendsAndHolidays) {
  holiday_ = kFriday;
  Start(Recording());
  for (double day : {kFriday, kFriday + 1, kFriday + 2}) {
    now_ = day + encodeTime(13, 0, 0);
    app_->MainTick();
  }
  EXPECT_TRUE(closes_.empty());
  now_ = kFriday + 3 + encodeTime(13, 0, 0);  // Monday
  app_->MainTick();
  EXPECT_EQ(closes_.size(), 1u);
  // By hand it closes on any day.
  now_ = kFriday + 1;
  EXPECT_TRUE(app_->ManualEndOfDay());
  ASSERT_EQ(closes_.size(), 2u);
  EXPECT_EQ(closes_[1], 0);
}

TEST_F(DaycloseAppTest, BusinessDaysFollowTheMainShippersProvinceHolidays) {
  // KORVALIN.INI's shipper province, HOLIDAY in the default rating directory (ZNRT).
  platform::ProfileFile(dir_.path() / "KORVALIN.INI")
      .writeString("Shipper Information", "Province", "QC");
  std::filesystem::create_directories(dir_.path() / "ZNRT");
  const std::string holidays = (dir_.path() / "ZNRT" / "HOLIDAY").string();
  xbase::Table::create(holidays, {{"PROV", 'C', 2, 0, 0}, {"DAT_E", 'D', 8, 0, 0}});
  {
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, holidays, "");
    ASSERT_NE(t, 0);
    const std::pair<const char*, double> rows[] = {
        {"QC", kFriday}, {"ON", kFriday + 3}, {"*U", kFriday + 4}, {"*C", kFriday + 5}};
    for (const auto& [prov, date] : rows) {
      ASSERT_EQ(xbase::d4appendBlank(t), 0);
      xbase::replace(t, "PROV", prov);
      xbase::dtreplace(t, "DAT_E", date);
    }
    xbase::d4close(t);
    xbase::CloseData(cb);
  }
  Start(Recording(), true);
  // Friday (QC), Saturday, Sunday, Monday (ON only), Tuesday ("*U"), Wednesday ("*C").
  const bool expected[] = {false, false, false, true, true, false};
  for (int day = 0; day < 6; ++day) {
    closes_.clear();
    now_ = kFriday + day + encodeTime(13, 0, 0);
    app_->MainTick();
    now_ = kFriday + day + encodeTime(13, 1, 0);
    app_->MainTick();
    EXPECT_EQ(closes_.size(), expected[day] ? 1u : 0u) << "day " << day;
  }
}

TEST_F(DaycloseAppTest, StoredIntervalBelowOneStillEndsTheTick) {
  platform::ProfileFile(dir_.path() / "Dayclose.ini").writeInteger("Setup", "Interval", 0);
  Start(Recording());
  EXPECT_EQ(app_->Schedule().Interval, 0);
  Ticks(13, 30, 0, 1);
  ASSERT_EQ(closes_.size(), 1u);
  EXPECT_EQ(Hm(closes_[0]), "14:00");
}

TEST_F(DaycloseAppTest, StartupSwitch) {
  struct Case {
    std::vector<std::string> arguments;
    bool exits;
    size_t closes;
  } cases[] = {
      {{}, false, 0},    {{"A"}, false, 0}, {{"/a"}, true, 1},       {{"/A", "x"}, true, 1},
      {{"/U"}, true, 0}, {{"/"}, true, 0},  {{"x", "/A"}, false, 0},
  };
  Start(Recording());
  for (const Case& c : cases) {
    closes_.clear();
    view_.timerOn = true;
    int exitCode = -1;
    const auto action = app_->StartupTick(c.arguments, exitCode);
    EXPECT_EQ(action == TDaycloseApp::StartupAction::Exit, c.exits) << c.arguments.size();
    EXPECT_EQ(view_.timerOn, !c.exits);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(closes_.size(), c.closes);
    if (c.closes) {
      EXPECT_EQ(closes_[0], 0);  // Next zero: the close ends with "EOD complete"
    }
  }
}

TEST_F(DaycloseAppTest, SwitchAWithTheCloseMissingSaysSoAndFails) {
  Start(NotBuiltEndOfDayRun());
  int exitCode = 0;
  EXPECT_EQ(app_->StartupTick({"/A"}, exitCode), TDaycloseApp::StartupAction::Exit);
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(view_.lines.size(), 1u);
  EXPECT_NE(view_.lines[0].find("nothing was closed"), std::string::npos);
}

TEST_F(DaycloseAppTest, NoSecondCloseWhileOneRuns) {
  int manualInside = -1;
  std::vector<DateTime> calls;
  Start([&](TDaycloseApp& app, DateTime next) {
    calls.push_back(next);
    // The window's messages run while the close reports: a menu click and a timer tick.
    manualInside = app.ManualEndOfDay() ? 1 : 0;
    app.MainTick();
    return 0;
  });
  now_ = kFriday + encodeTime(13, 0, 0);
  EXPECT_TRUE(app_->ManualEndOfDay());
  EXPECT_EQ(manualInside, 0);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(app_->Busy());
  EXPECT_TRUE(app_->ManualEndOfDay());  // and again once it has returned
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DaycloseAppTest, AFailingCloseKeepsTheScheduleGoing) {
  int runs = 0;
  Start([&](TDaycloseApp&, DateTime) -> int {
    ++runs;
    throw std::runtime_error("disk full");
  });
  Ticks(13, 0, 0, 3);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(view_.timerOn);
  EXPECT_FALSE(app_->Busy());
  ASSERT_FALSE(view_.lines.empty());
  EXPECT_NE(view_.lines.back().find("disk full"), std::string::npos);
  Ticks(13, 1, 0, 1);
  Ticks(13, 30, 0, 1);
  EXPECT_EQ(runs, 2);
}

TEST_F(DaycloseAppTest, StatusLinesCarryTheClockAndTheBarTheUploadSummary) {
  Start(Recording());
  now_ = kFriday + encodeTime(8, 5, 9);
  app_->AddStatus("Printing PSB");
  EXPECT_EQ(view_.lines.back(), "2025-06-27 08:05:09 - Printing PSB");

  app_->ShowUploadStatus();
  EXPECT_EQ(view_.warning, "");
  EXPECT_EQ(view_.count, "PSB Count 0");

  std::string error;
  ASSERT_TRUE(WriteUploadSummary(app_->OwnSettingsFile(), {true, 3, kFriday}, error)) << error;
  app_->MainTick();  // every tick refreshes the bar
  EXPECT_EQ(view_.warning, "---- ATTENTION: Upload Error ----");
  EXPECT_EQ(view_.count, "PSB Count 3");
  now_ += 1;  // the count belongs to yesterday now
  app_->ShowUploadStatus();
  EXPECT_EQ(view_.count, "PSB Count 0");
}

TEST_F(DaycloseAppTest, SetupChangesReachTheScheduleOnReload) {
  Start(Recording());
  std::string error;
  ASSERT_TRUE(TSettings(app_->OwnSettingsFile(), encodeTime(9, 0, 0), encodeTime(10, 0, 0), 15)
                  .Save(error));
  Ticks(9, 15, 0, 1);
  EXPECT_TRUE(closes_.empty());  // still the old schedule
  app_->ScheduleChanged();
  Ticks(9, 15, 5, 1);
  ASSERT_EQ(closes_.size(), 1u);
  EXPECT_EQ(Hm(closes_[0]), "09:30");
}

TEST_F(DaycloseAppTest, StartBuildsTheSettingsAndShutdownReleasesThem) {
  Start(Recording());
  ASSERT_NE(app_->Settings(), nullptr);
  EXPECT_NE(app_->Engine(), 0);
  EXPECT_EQ(app_->Language(), "US");
  app_->Shutdown();
  EXPECT_EQ(app_->Settings(), nullptr);
  EXPECT_EQ(app_->Engine(), 0);
}

}  // namespace
}  // namespace kv::endofday
