// Wirepost: exchanges with the carrier's data centre, one action at a time.
//
//   wirepost            the main window, for the menu
//   wirepost /X[nnn]    runs the action of switch X and ends; nnn is the caller's window handle
//                       (platform/notify.h), told at the end with message 1027
//   wirepost --help     what follows, then ends; --version: the version, then ends
//
// One instance per executable name: a second start under the same name ends at once, silently.
// The station directory (KORVALIN.INI, result files) is found by platform/station_dir.h:
// $KV_PROGRAM_DIR, the executable's own directory, or for an installed program the machine's
// station. Every status line is also written to standard output.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/information_switch.h"
#include "platform/instance_guard.h"
#include "platform/station_dir.h"
#include "programs/wirepost/main_window.h"
#include "transmit/wirepost_app.h"

namespace {

constexpr const char* kHelp = R"(Usage: wirepost [/LETTER[HANDLE]]
Exchanges the shipping station's files with the carrier's data centre, one action at a time.

Without a switch the main window opens for its Action menu. With a switch the program runs that
one action, writes success.txt or error.txt in the station directory where the action has a
result, and ends.

Switches (the first argument; the letter in either case):
  /B             check for mail (books of tracking numbers, messages, updates)
  /C             commission the station
  /I             communication setup
  /P             request a pickup (the upload when pickups are not enabled)
  /S             add the station's new shippers
  /T             the tracking window
  /U             upload the package-level detail of the closed days
  /X             cancel a pickup
  HANDLE         optional decimal window handle of the calling program; it is told when
                 Wirepost ends (message 1027)
"/" with any other letter ends the program at once. Only one Wirepost runs at a time: a second
start ends at once.

Options:
  -h, --help     show this help and end
  -V, --version  show the version and end

The station directory holds KORVALIN.INI, the result and request files and, by default, the
station's tables. It is $KV_PROGRAM_DIR when set; else the program's own directory, when the
program lives in the station directory; else, for an installed program, the Directory key of
[Station] in /etc/korvalin/station.ini, or /var/lib/korvalin.
)";

}  // namespace

int main(int argc, char** argv) {
  if (int code = 0;
      kv::platform::HandleInformationSwitch(argc, argv, "wirepost", KV_VERSION, kHelp, code)) {
    return code;
  }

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
  startup.programDir = kv::platform::stationDirectory().string();
  kv::platform::useStationRegistry(startup.programDir);
  // The programs this one starts (Wirepost, Fetchvan) work on the same station.
  ::setenv("KV_PROGRAM_DIR", startup.programDir.c_str(), 0);

  kv::wirepost::TfrmMain frmMain(std::move(operations), std::move(arguments), startup);
  frmMain.show();
  return app.exec();
}
