// The upload status rows of the close (pldstat), the upload sequence counter (pldsetup) and the
// summary the Dayclose window shows in its status bar.
#pragma once

#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kv::endofday {

// Takes the next upload sequence number from "pldsetup" in `dir`: the first record's SEQNO plus
// one, 99999 followed by 1, stored back under the record's lock. A table without a record gets
// one. 0 with `error` set when the table cannot be opened or written.
int NextUploadSequence(std::string_view dir, std::string* error = nullptr);

// Appends one row to "pldstat" in `dir` for a closed manifest: FILEDATE the close date, FILETIME
// `time` as "hh:nn:ss", MANINUM, SEQNO from NextUploadSequence of the same directory, METRIC,
// SENT false and SH_ACCTNO cut to 10 characters. False with `error` set when it cannot.
bool AddUploadStatus(std::string_view dir, std::string_view manifest, bool metric,
                     std::string_view account, platform::DateTime time,
                     platform::DateTime closeDate, std::string* error = nullptr);

struct TUploadSummary {
  bool uploadError = false;  // some row of any date is not sent
  long eodCount = 0;         // rows of today
};

// Reads "pldstat" in `programDir`; a missing table gives an empty summary.
TUploadSummary ReadUploadSummary(std::string_view programDir, platform::DateTime today);

// Writes the summary into section "Settings" of the program's own settings file `iniPath`:
// "UploadError", "EODCount" and "UploadDate" (today, "yyyy-mm-dd"). `closeFailed` (a close that
// did not hand its whole day to the upload) sets "UploadError" whatever pldstat says. False when
// it cannot write.
bool SaveUploadSummary(std::string_view programDir, std::string_view iniPath,
                       platform::DateTime today, bool closeFailed = false);

}  // namespace kv::endofday
