#include "endofday/dayclose_app.h"

#include <cstdlib>
#include <exception>

#include "endofday/end_of_day.h"
#include "endofday/holidays.h"
#include "endofday/status_sink.h"
#include "platform/paths.h"
#include "shipment/ratecalc.h"
#include "station/shipper_info.h"
#include "station/table_context.h"
#include "station/table_hooks.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace {

// The close's status lines go to the application's status window.
struct TAppStatus final : TStatusSink {
  explicit TAppStatus(TDaycloseApp& a) : app(a) {}
  void AddStatus(const std::string& line) override { app.AddStatus(line); }
  void ClearStatus() override { app.ClearStatus(); }
  void ShowError(const std::string& caption, const std::string& text) override {
    app.ShowError(caption, text);
  }
  TDaycloseApp& app;
};

}  // namespace

TEndOfDayRun StationEndOfDayRun() {
  return [](TDaycloseApp& app, DateTime next) {
    if (!app.Settings()) {
      app.AddStatus("The end-of-day close cannot run: the station settings were not read");
      return 1;
    }
    TAppStatus sink(app);
    TEndOfDayOptions options;
    options.kind = next != 0 ? TRunKind::Scheduled : TRunKind::Manual;
    options.next = next;
    options.engine = app.Engine();
    options.daycloseIni = app.OwnSettingsFile();
    options.clock = [&app] { return app.Now(); };
    app.SetRunDataDir(app.Settings()->DataDir());
    const int result = RunEndOfDay(*app.Settings(), sink, options);
    app.SetRunDataDir({});
    return result;
  };
}

TEndOfDayRun NotBuiltEndOfDayRun() {
  return [](TDaycloseApp& app, DateTime) {
    app.ClearStatus();
    app.AddStatus("The end-of-day close is not part of this build: nothing was closed");
    return 1;
  };
}

std::string ProgramDirectory() {
  const char* over = std::getenv("KV_PROGRAM_DIR");
  if (over && *over) return over;
  return platform::programDirectory().string();
}

// ---- Life ----------------------------------------------------------------------------------

TDaycloseApp::TDaycloseApp(IDaycloseView& view, TEndOfDayRun run)
    : view_(view), run_(std::move(run)) {}

TDaycloseApp::~TDaycloseApp() {
  Shutdown();
}

bool TDaycloseApp::Start(const TDaycloseStartup& startup, std::string& error) {
  if (started_) {
    error = "Dayclose has already started";
    return false;
  }
  started_ = true;
  programDir_ = startup.programDir;
  ownSettingsFile_ = startup.ownSettingsFile.empty() ? endofday::OwnSettingsFile(programDir_)
                                                     : startup.ownSettingsFile;
  clock_ = startup.clock;
  isBusinessDay_ = startup.isBusinessDay;
  schedule_ = std::make_unique<TSettings>(ownSettingsFile_);
  slotFlag_ = false;
  try {
    engine_ = xbase::OpenData();
    if (engine_ == 0) {
      error = "The table engine could not be opened";
      return false;
    }
    station::SetStationEngine(engine_);
    station::InstallTableHooks();
    settings_ =
        std::make_unique<station::TSystemSettingsScope>(std::make_unique<station::TSystemSettings>(
            platform::joinPath(programDir_, "KORVALIN.INI"), true));
  } catch (const std::exception& e) {
    error = std::string("The settings could not be read: ") + e.what();
    return false;
  } catch (...) {
    error = "The settings could not be read";
    return false;
  }
  // The US rating library is loaded with the program; without it the rating gives its neutral
  // answers, and the status window says so.
  const shipment::TRatecalc& ratecalc = shipment::ProgramRatecalc(Settings()->RatingDir());
  if (!ratecalc.StatusLine().empty()) AddStatus(ratecalc.StatusLine());
  return true;
}

void TDaycloseApp::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  try {
    settings_.reset();
  } catch (...) {
    settings_.release();  // a failed write-back leaves the object to the process's end
  }
  if (engine_ != 0) {
    station::SetStationEngine(0);
    xbase::CloseData(engine_);
    engine_ = 0;
  }
}

DateTime TDaycloseApp::Now() const {
  return clock_ ? clock_() : platform::now();
}

std::string TDaycloseApp::Language() {
  if (!Settings()) return "US";
  try {
    return Settings()->Language().Value();
  } catch (...) {
    return "US";
  }
}

// ---- Status ----------------------------------------------------------------------------------

void TDaycloseApp::AddStatus(std::string_view text) {
  std::string line = platform::formatDateTime("yyyy-mm-dd hh:nn:ss - ", Now());
  line.append(text);
  view_.AppendStatusLine(line);
  view_.ProcessMessages();
}

void TDaycloseApp::ShowError(const std::string& caption, const std::string& text) {
  view_.ShowErrorBox(caption, text);
}

void TDaycloseApp::reportQuietly(std::string_view text) noexcept {
  try {
    AddStatus(text);
  } catch (...) {  // the line is lost; the timer and the close's end must still follow
  }
}

void TDaycloseApp::ClearStatus() {
  view_.ClearStatus();
}

void TDaycloseApp::ShowUploadStatus() {
  const DateTime today = platform::dateOf(Now());
  const TUploadSummary summary = ReadUploadSummary(ownSettingsFile_, today);
  view_.ShowUploadPanels(summary.uploadError ? std::string(kUploadErrorText) : std::string(),
                         UploadCountText(summary, today));
}

// ---- Schedule ------------------------------------------------------------------------------

bool TDaycloseApp::isBusinessDay(DateTime day) {
  if (isBusinessDay_) return isBusinessDay_(day);
  // Without the station's settings neither the province nor the rating directory is known,
  // and the close could not run either.
  if (!Settings()) return false;
  std::string province;
  const std::string ratingDir = Settings()->RatingDir();
  if (const station::TShipperInfo* shipper = Settings()->MainShipper()) {
    province = shipper->AddressText(station::TShipperInfo::kProvince);
  }
  return NextBusinessDay(ratingDir, province, "CA", day - 1) == day;
}

bool TDaycloseApp::CheckSchedule(DateTime& next) {
  if (!schedule_) return false;
  const DateTime now = Now();
  if (!isBusinessDay(platform::dateOf(now))) return false;
  return IsSlotMinute(*schedule_, now, next);
}

void TDaycloseApp::ScheduleChanged() {
  if (schedule_) schedule_->Load();
}

// ---- Timers and menu -------------------------------------------------------------------------

TDaycloseApp::StartupAction TDaycloseApp::StartupTick(const std::vector<std::string>& arguments,
                                                      int& exitCode) {
  exitCode = 0;
  if (arguments.empty() || arguments.front().empty() || arguments.front()[0] != '/') {
    return StartupAction::Schedule;
  }
  view_.EnableMainTimer(false);
  const std::string& sw = arguments.front();
  if (sw.size() >= 2 && (sw[1] == 'A' || sw[1] == 'a')) {
    int result = 0;
    if (!RunEndOfDay(0, result) || result != 0) exitCode = 1;
  }
  return StartupAction::Exit;
}

void TDaycloseApp::MainTick() {
  view_.EnableMainTimer(false);
  try {
    ShowUploadStatus();
    if (!busy_) {
      DateTime next = 0;
      if (slotFlag_) {
        if (!CheckSchedule(next)) slotFlag_ = false;
      } else if (CheckSchedule(next)) {
        int result = 0;
        RunEndOfDay(next, result);
        slotFlag_ = true;
      }
    }
  } catch (const std::exception& e) {
    reportQuietly(std::string("Error: ") + e.what());
  } catch (...) {
    reportQuietly("Error: the timer tick failed");
  }
  view_.EnableMainTimer(true);
}

bool TDaycloseApp::ManualEndOfDay() {
  int result = 0;
  return RunEndOfDay(0, result);
}

bool TDaycloseApp::PreviewClose(TClosePreview& preview, TCloseConfig& config, std::string& error) {
  if (!Settings()) {
    error = "The station's settings could not be read; there is nothing to preview";
    return false;
  }
  TNoStatus sink;
  TEndOfDayOptions options;
  options.clock = [this] { return Now(); };
  config = CloseConfigFor(*Settings(), sink, options);
  config.sink = nullptr;  // the preview writes no status line
  return endofday::PreviewClose(config, preview, error);
}

bool TDaycloseApp::RunEndOfDay(DateTime next, int& result) {
  if (busy_) return false;
  busy_ = true;
  result = 1;
  try {
    result = run_ ? run_(*this, next) : NotBuiltEndOfDayRun()(*this, next);
  } catch (const std::exception& e) {
    reportQuietly(std::string("The end-of-day close failed: ") + e.what());
  } catch (...) {
    reportQuietly("The end-of-day close failed");
  }
  busy_ = false;
  return true;
}

}  // namespace kv::endofday
