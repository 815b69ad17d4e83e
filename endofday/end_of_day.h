// The end-of-day close (RunEndOfDay): close date, new-shipment test, backup, the update step
// (with the consolidation), the per-day archive, the remote-database plug-in, the dial-up
// export, the upload status rows, printing, the customer export, the version record,
// Wirepost's upload, and the summary for the status bar. Progress goes to a status sink only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "endofday/status_sink.h"
#include "endofday/update_tables.h"
#include "platform/datetime.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::endofday {

enum class TRunKind { Manual, Scheduled };

struct TEndOfDayOptions {
  TRunKind kind = TRunKind::Manual;
  // The next scheduled time of day; not zero: the last line is "Next EOD will be at hh:nn",
  // zero: "EOD complete".
  platform::DateTime next = 0;
  // The engine context of the program; 0: the published station context, or one for the run.
  int engine = 0;
  // The program's own settings file (the upload summary). Empty: ProgramDir + "\Dayclose.ini".
  std::string daycloseIni;
  // Starts a program and waits for it when `wait` is set; true when it started. Unset: the
  // platform's runProgramAndWait / openProgram. Tests put their own in.
  std::function<bool(const std::string& program, const std::string& arguments, bool wait)>
      runProgram;
  // The clock (date and time of day). Unset: platform::now.
  std::function<platform::DateTime()> clock;
  // The first business day after a day, for a province and country. Unset: the HOLIDAY table of
  // the rating directory.
  std::function<platform::DateTime(platform::DateTime day, const std::string& province,
                                   const std::string& country)>
      nextBusinessDay;
  // Directory of "REMOTEDB.DLL". Empty: the program's directory, then the system's search.
  std::string pluginDir;
  // Directory of the printing libraries ("VELMORA.DLL" and the others). Empty: the program's
  // directory, then the system's search.
  std::string printLibraryDir;
  // Called at named points of the close (tests of the recovery stop the process there).
  std::function<void(const std::string& point)> checkpoint;
};

// What a run did, for the caller and the tests.
struct TEndOfDayResult {
  platform::DateTime closeDate = 0;
  bool newShipments = false;
  std::vector<std::string> manifests;
  std::vector<std::string> accounts;
  bool statusRowsAdded = false;
  // The day's documents: false when the printing libraries did not load, no printer of the
  // settings is on the machine, or a document was not printed (the status lines say which).
  // A close whose printing failed is still done: the day is closed and handed over.
  bool printed = false;
  bool wirepostStarted = false;
  // The export files: false when the setting is off or the file was not written whole.
  bool dialUpExported = false;
  bool csvExported = false;
};

// The result of a close. Only kCloseDone means the day was closed, archived, given its upload
// status rows and handed to Wirepost (or that there was nothing new to close). The status lines
// say what happened in every case.
enum TCloseResult : int {
  kCloseDone = 0,
  // An unexpected error stopped the close; the close journal stays, and the next close (or
  // eodrecover) recovers.
  kCloseError = 1,
  // An earlier close that stopped half-way could not be recovered; nothing was changed.
  kCloseNotRecovered = 2,
  // The backup could not be taken; nothing was changed.
  kCloseBackupFailed = 3,
  // The update step could not start (a table would not open or lock, no day table could be
  // made); nothing was changed.
  kCloseUpdateNotRun = 4,
  // A working table is damaged (missing, unreadable, cut short, its index unreadable or out of
  // step with it); nothing was changed and the status lines name the remedy.
  kCloseDamagedTable = 5,
  // The update or the archive step failed half-way and the close was undone: the working
  // tables and the archive are as they were before it, every shipment is open again.
  kCloseUndone = 6,
  // A step failed and what it left could not be put right at once: the close journal stays,
  // and the next close (or eodrecover) finishes the recovery before anything else.
  kCloseRecoveryPending = 7,
  // The day is archived, but an upload status row could not be added: the journal stays, and
  // the next close (or eodrecover) adds the row.
  kCloseStatusRowsMissing = 8,
  // Everything is done but Wirepost could not be started; the status rows wait, unsent, for
  // the next upload.
  kCloseUploadNotStarted = 9,
  // Everything is done, but an export file (the dial-up export or the customer export) could
  // not be opened or written; the status lines say which. The day is closed and handed over.
  kCloseExportFailed = 10,
};

// The close. Never throws; every result is one of TCloseResult.
int RunEndOfDay(station::TSystemSettings& settings, TStatusSink& sink,
                const TEndOfDayOptions& options = {}, TEndOfDayResult* result = nullptr);

// The close's configuration as a run at `started` (0: options.clock, or now) has it: the
// settings, today, the business days of the holiday table (or options.nextBusinessDay). The
// close preview runs on it.
TCloseConfig CloseConfigFor(station::TSystemSettings& settings, TStatusSink& sink,
                            const TEndOfDayOptions& options = {}, platform::DateTime started = 0);

// The close date for a clock reading: today, or yesterday when the early-morning rule is on and
// the time is at or before `overRide` (hours * 100 + minutes).
platform::DateTime CloseDateFor(platform::DateTime clock, bool validateResellerReference,
                                int overRide);

// True when the SHIPMENT table of `dataDir` holds a record the close takes: not deleted, not
// ARS, GCC neither 1 nor 2, CARRIER 0 and ERR_STAT empty. False (with `error` set) when the
// table cannot be opened.
bool HasNewShipments(const std::string& dataDir, std::string* error = nullptr);

// Writes the "Version Info" keys of KORVALIN.INI.
void UpdateVersionInfo(station::TSystemSettings& settings);

}  // namespace kv::endofday
