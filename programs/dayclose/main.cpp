// Dayclose: the end-of-day close, on the schedule of its own settings file, by hand, or once.
//
//   dayclose            the main window; closes the day at the scheduled times of business days
//   dayclose /A         one close, then the program ends ("/" with any other letter: ends at once)
//   dayclose --help     what follows, then ends; --version: the version, then ends
//
// The station directory (KORVALIN.INI, LANGUAGE.DBF, the own settings file dayclose.ini) is found
// by platform/station_dir.h: $KV_PROGRAM_DIR, the executable's own directory, or for an installed
// program the machine's station. Every status line is also written to standard output.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "endofday/dayclose_app.h"
#include "platform/information_switch.h"
#include "platform/station_dir.h"
#include "programs/dayclose/main_window.h"

namespace {

constexpr const char* kHelp = R"(Usage: dayclose [/A]
Closes the shipping station's business day: archives the day's shipments, writes the upload
status rows and the exports, and starts wirepost /U to hand the day to the data centre.

Without a switch the main window stays open all day and closes the day at the scheduled times of
business days (File > Setup); File > Manual EOD closes at once.

Switches (the first argument; the letter in either case):
  /A             close the day once, then end; exit code 0 when the close ran through
Any other letter after "/" ends the program at once, without a close; any other first argument
is ignored and the program runs on its schedule.

Options:
  -h, --help     show this help and end
  -V, --version  show the version and end

The station directory holds KORVALIN.INI, dayclose.ini (schedule and upload summary) and, by
default, the station's tables. It is $KV_PROGRAM_DIR when set; else the program's own directory,
when the program lives in the station directory; else, for an installed program, the Directory
key of [Station] in /etc/korvalin/station.ini, or /var/lib/korvalin. Create a new station with
"kvstation init DIR".
)";

}  // namespace

int main(int argc, char** argv) {
  if (int code = 0;
      kv::platform::HandleInformationSwitch(argc, argv, "dayclose", KV_VERSION, kHelp, code)) {
    return code;
  }

  QApplication app(argc, argv);  // takes Qt's own options out of argv
  std::vector<std::string> arguments(argv + 1, argv + argc);

  kv::endofday::TDaycloseStartup startup;
  startup.programDir = kv::platform::stationDirectory().string();
  kv::platform::useStationRegistry(startup.programDir);
  // The programs this one starts (Wirepost, Fetchvan) work on the same station.
  ::setenv("KV_PROGRAM_DIR", startup.programDir.c_str(), 0);

  kv::dayclose::TfrmMain frmMain(kv::endofday::StationEndOfDayRun(), std::move(arguments), startup);
  frmMain.show();
  return app.exec();
}
