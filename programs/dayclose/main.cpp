// Dayclose: the end-of-day close, on the schedule of its own settings file, by hand, or once.
//
//   dayclose        the main window; closes the day at the scheduled times of business days
//   dayclose /A     one close, then the program ends ("/" with any other letter: ends at once)
//
// The programs' directory (KORVALIN.INI, LANGUAGE.DBF, the own settings file dayclose.ini) is
// the executable's own, or $KV_PROGRAM_DIR when that is set. Every status line is also written
// to standard output.
#include <QApplication>
#include <string>
#include <vector>

#include "endofday/dayclose_app.h"
#include "programs/dayclose/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  std::vector<std::string> arguments(argv + 1, argv + argc);

  kv::endofday::TDaycloseStartup startup;
  startup.programDir = kv::endofday::ProgramDirectory();

  kv::dayclose::TfrmMain frmMain(kv::endofday::StationEndOfDayRun(), std::move(arguments), startup);
  frmMain.show();
  return app.exec();
}
