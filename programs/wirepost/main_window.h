// The main window TfrmMain: the title of the running action, the status lines, the "Done"
// button, the menu and the one-shot timer that dispatches the command line. The window only
// shows and lets events through; what runs is TWirepostApp's (transmit/wirepost_app.h).
//
// Every status line is also written to standard output, so a run without a screen (another
// program's switch run, QT_QPA_PLATFORM=offscreen) leaves its trace.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "transmit/wirepost_app.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QCloseEvent;
class QTimer;

namespace kv::wirepost {

class TfrmAbout;

class TfrmMain : public QMainWindow, public transmit::IWirepostView {
 public:
  // Runs the main window's creation steps (TWirepostApp::Start) and arms Timer1, which
  // dispatches `arguments` (the command line without the program's name) on its first tick.
  TfrmMain(transmit::TWirepostOperations operations, std::vector<std::string> arguments,
           const transmit::TWirepostStartup& startup);
  // The exit steps (TWirepostApp::Shutdown).
  ~TfrmMain() override;

  transmit::TWirepostApp& App() { return *app_; }

  // IWirepostView
  void SetTitle(const std::string& text) override;
  void SetTitleColour(TitleColour colour) override;
  void ClearStatus() override;
  void AddStatus(const std::string& line) override;
  void EnableMenus(bool enabled) override;
  void EnableDone(bool enabled) override;
  void Repaint() override;
  void ProcessMessages() override;
  long OwnerWindow() override;

 protected:
  // Caption "Wirepost 32 v" and the executable's file version.
  void showEvent(QShowEvent* event) override;
  // Closing the window asks for the end as "Done" does: a wait in progress (the pickup delay)
  // ends, and the program ends with it instead of running on without a window.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();
  void onTimer();
  void onDone();
  void onToggleLog();
  void endProgram();

  std::unique_ptr<transmit::TWirepostApp> app_;
  std::vector<std::string> arguments_;
  QLabel* lblTitle_;
  QPlainTextEdit* StatusMemo_;
  QPushButton* btnDone_;
  QTimer* Timer1_;
  QMenu* mnuFile_ = nullptr;
  QMenu* mnuAction_ = nullptr;
  QMenu* mnuSetup_ = nullptr;
  QMenu* mnuHelp_ = nullptr;
  QAction* TurnOnLog1_ = nullptr;
  TfrmAbout* frmAbout_ = nullptr;
};

}  // namespace kv::wirepost
