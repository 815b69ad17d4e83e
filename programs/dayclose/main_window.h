// The main window TfrmMain: the status lines, the status bar with the upload warning and the
// day's close count, the File menu, and the two timers. The window only shows and lets events
// through; what runs is TDaycloseApp's (endofday/dayclose_app.h).
//
// Every status line is also written to standard output, so a run without a screen ("/A" from
// another program, QT_QPA_PLATFORM=offscreen) leaves its trace.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "endofday/dayclose_app.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QShowEvent;
class QTimer;

namespace kv::dayclose {

class TfrmMain : public QMainWindow, public endofday::IDaycloseView {
 public:
  // `arguments`: the command line without the program's name, read by tmrStartup.
  TfrmMain(endofday::TEndOfDayRun run, std::vector<std::string> arguments,
           endofday::TDaycloseStartup startup);
  // FormDestroy (TDaycloseApp::Shutdown).
  ~TfrmMain() override;

  endofday::TDaycloseApp& App() { return *app_; }
  // The exit code of a "/" switch run (0, or 1 when its close failed).
  int ExitCode() const { return exitCode_; }

  // The menu commands.
  void mnuManualEODClick();
  // "Close &Preview": opens TfrmPreview on what a close now would do.
  void mnuPreviewClick();
  void mnuSetupClick();
  void mnuExitClick();

  // IDaycloseView
  void ClearStatus() override;
  void AppendStatusLine(const std::string& line) override;
  void ShowUploadPanels(const std::string& warning, const std::string& count) override;
  void ProcessMessages() override;
  void EnableMainTimer(bool enabled) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow, the first time

 private:
  void tmrStartupTimer();

  std::unique_ptr<endofday::TDaycloseApp> app_;
  std::vector<std::string> arguments_;
  endofday::TDaycloseStartup startup_;
  bool shown_ = false;
  int exitCode_ = 0;
  QPlainTextEdit* mmoStatus_;
  QLabel* panel0_;
  QLabel* panel1_;
  QMenu* mnuFile_ = nullptr;
  QAction* mnuManualEOD_ = nullptr;
  QAction* mnuPreview_ = nullptr;
  QAction* mnuSetup_ = nullptr;
  QAction* mnuExit_ = nullptr;
  QTimer* tmrMain_;
  QTimer* tmrStartup_;
};

}  // namespace kv::dayclose
