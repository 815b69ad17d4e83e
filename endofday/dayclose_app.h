// Dayclose's program logic, apart from its windows: start-up (engine context, settings object,
// schedule), the two timers' handlers, the command-line switch, the status lines with their time
// stamp, the status bar's upload state and the menu commands. The main window implements
// IDaycloseView and owns one TDaycloseApp; everything here runs headless against any view.
//
// The end-of-day close itself is a TEndOfDayRun: it receives the application (status lines, the
// settings object, the engine context, the own settings file for the upload summary) and the
// next scheduled time, 0 when started by hand or by "/A". It returns 0 when it ran through. The
// program runs StationEndOfDayRun; NotBuiltEndOfDayRun stands in where no close may run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "endofday/close_preview.h"
#include "endofday/schedule.h"
#include "station/system_settings.h"

namespace kv::endofday {

// What the window shows and does for the program. Texts are UTF-8.
class IDaycloseView {
 public:
  virtual ~IDaycloseView() = default;
  // mmoStatus.
  virtual void ClearStatus() = 0;
  virtual void AppendStatusLine(const std::string& line) = 0;
  // The status bar: red with the warning in panel 0, or the normal colour with panel 0 empty
  // (warning empty); panel 1 the count text.
  virtual void ShowUploadPanels(const std::string& warning, const std::string& count) = 0;
  // Lets pending window messages run (the window repaints during a long close).
  virtual void ProcessMessages() = 0;
  // tmrMain on and off.
  virtual void EnableMainTimer(bool enabled) = 0;
  // A message box with the error icon; it does not hold the close up. A view without one
  // (the status lines carry the text as well) leaves it.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) {
    (void)caption;
    (void)text;
  }
};

class TDaycloseApp;

using TEndOfDayRun = std::function<int(TDaycloseApp& app, DateTime next)>;

// The station's close (RunEndOfDay of end_of_day.h) with this program's settings object, engine
// context, own settings file and status lines; a scheduled close when Next is not zero.
TEndOfDayRun StationEndOfDayRun();

// The close this build has when the real one is not linked in: it says so in the status window
// and returns 1 without touching any table.
TEndOfDayRun NotBuiltEndOfDayRun();

struct TDaycloseStartup {
  // The programs' directory (KORVALIN.INI, LANGUAGE.DBF, pldstat in the default installation).
  std::string programDir;
  // The own settings file; empty: OwnSettingsFile(programDir).
  std::string ownSettingsFile;
  // The clock; empty: platform::now.
  std::function<DateTime()> clock;
  // The business-day test of CheckSchedule for a whole day; empty: NextBusinessDay of the day
  // before, for the main shipper's province and "CA", is that day (holidays.h); no day is one
  // when the settings object could not be built.
  std::function<bool(DateTime day)> isBusinessDay;
};

// The programs' directory: $KV_PROGRAM_DIR when set and not empty, else the running
// executable's directory.
std::string ProgramDirectory();

class TDaycloseApp final {
 public:
  enum class StartupAction { Schedule, Exit };

  TDaycloseApp(IDaycloseView& view, TEndOfDayRun run);
  ~TDaycloseApp();  // Shutdown
  TDaycloseApp(const TDaycloseApp&) = delete;
  TDaycloseApp& operator=(const TDaycloseApp&) = delete;

  // FormShow: loads the schedule (slot flag cleared), opens the engine context and builds the
  // settings object from programDir's KORVALIN.INI with the main shipper loaded. False with the
  // reason when the settings could not be built (the schedule is loaded all the same).
  bool Start(const TDaycloseStartup& startup, std::string& error);
  // FormDestroy: frees the settings object, then closes the engine context. Runs once.
  void Shutdown();

  // tmrStartupTimer, with the command-line arguments (program name excluded). A first argument
  // beginning with "/": tmrMain off, one close with Next 0 when its second character is "A" or
  // "a", then Exit. Anything else: Schedule. exitCode is 0, or 1 when the close failed.
  StartupAction StartupTick(const std::vector<std::string>& arguments, int& exitCode);

  // tmrMainTimer: tmrMain off; ShowUploadStatus; the slot flag's handling; tmrMain on again,
  // also when a step failed. A tick that comes while a close runs (from a menu command whose
  // status lines let the window's messages through) does nothing else.
  void MainTick();

  // CheckSchedule at the clock's time.
  bool CheckSchedule(DateTime& next);

  // "&Manual EOD": a close with Next 0; false (and nothing happens) while a close runs.
  bool ManualEndOfDay();
  // "Close &preview": what a close now would do with every open shipment (close_preview.h), and
  // the configuration its texts need. False with `error` without settings or when the shipment
  // table cannot be read. Changes nothing.
  bool PreviewClose(TClosePreview& preview, TCloseConfig& config, std::string& error);
  // The OK result of the setup dialog: reloads the schedule.
  void ScheduleChanged();

  // One close, never two at a time: false when a close is already running. The close's
  // result is in `result` (an escaping exception counts as a failure and is reported).
  bool RunEndOfDay(DateTime next, int& result);

  bool Busy() const { return busy_; }
  bool SlotFlag() const { return slotFlag_; }
  const TSettings& Schedule() const { return *schedule_; }
  station::TSystemSettings* Settings() { return settings_ ? &**settings_ : nullptr; }
  const std::string& ProgramDir() const { return programDir_; }
  const std::string& RunDataDir() const { return runDataDir_; }
  DateTime Now() const;
  // The station's language code ("US" without settings).
  std::string Language();

  // The engine context (0 before Start and after Shutdown).
  int Engine() const { return engine_; }

  // ---- What the close uses ----
  // A status line: "yyyy-mm-dd hh:nn:ss - " and the text; then the window's pending messages
  // run.
  void AddStatus(std::string_view text);
  void ClearStatus();
  // An error message box of the close (the view's ShowErrorBox).
  void ShowError(const std::string& caption, const std::string& text);
  // ShowUploadStatus: the status bar from the own settings file's upload summary.
  void ShowUploadStatus();
  // The own settings file (Dayclose.ini), where the close leaves its upload summary.
  const std::string& OwnSettingsFile() const { return ownSettingsFile_; }
  // The data directory of the running close, kept for its duration.
  void SetRunDataDir(std::string dir) { runDataDir_ = std::move(dir); }

 private:
  bool isBusinessDay(DateTime day);
  void reportQuietly(std::string_view text) noexcept;

  IDaycloseView& view_;
  TEndOfDayRun run_;
  std::string programDir_;
  std::string ownSettingsFile_;
  std::function<DateTime()> clock_;
  std::function<bool(DateTime)> isBusinessDay_;
  std::unique_ptr<TSettings> schedule_;
  std::unique_ptr<station::TSystemSettingsScope> settings_;
  std::string runDataDir_;
  int engine_ = 0;
  bool slotFlag_ = false;
  bool busy_ = false;
  bool started_ = false;
  bool shutDown_ = false;
};

}  // namespace kv::endofday
