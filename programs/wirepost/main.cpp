// Wirepost: exchanges with the carrier's data centre, one action at a time.
//
//   wirepost            the main window, for the menu
//   wirepost /X[nnn]    runs the action of switch X and ends; nnn is the caller's window handle
//                       (platform/notify.h), told at the end with message 1027
//
// One instance per executable name: a second start under the same name ends at once, silently.
// The programs' directory (KORVALIN.INI, result files) is the executable's own, or
// $KV_PROGRAM_DIR when that is set. Every status line is also written to standard output.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/instance_guard.h"
#include "programs/wirepost/main_window.h"
#include "transmit/wirepost_app.h"

int main(int argc, char** argv) {
  using kv::platform::InstanceGuard;
  InstanceGuard guard(InstanceGuard::executableName());
  if (guard.state() == InstanceGuard::State::kAlreadyRunning) return 0;
  if (guard.state() == InstanceGuard::State::kError) {
    std::fprintf(stderr, "Error loading the program.: %s\n", guard.error().c_str());
    QApplication app(argc, argv);
    // A message box where nobody can see it would wait for ever.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
      QMessageBox::critical(nullptr, QStringLiteral("Error!"),
                            QStringLiteral("Error loading the program."));
    }
    return 1;
  }

  QApplication app(argc, argv);  // takes Qt's own options out of argv
  std::vector<std::string> arguments(argv + 1, argv + argc);

  kv::transmit::TWirepostOperations operations;
  kv::transmit::InstallOperations(operations);
  kv::transmit::TWirepostStartup startup;
  startup.programDir = kv::transmit::ProgramDirectory();

  kv::wirepost::TfrmMain frmMain(std::move(operations), std::move(arguments), startup);
  frmMain.show();
  return app.exec();
}
