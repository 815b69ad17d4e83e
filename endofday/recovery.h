// Recovery of a close that stopped half-way (power cut, kill).
//
// Before the close changes a working table it has copied SHIPMENT, PACKAGE, DANGER, INVOICE
// (and CONSOL, TRUCK where they exist) to the data directory's BACKUP directory and written the
// close journal BACKUP\EODRUN.TXT, which names the step the close is in:
//   backup         copying the working tables; nothing is changed yet
//   update         moving shipments into the day tables
//   archive        appending the day tables to the archive (the journal holds each archive
//                  table's record count before the close)
//   status         adding the upload status rows (the journal holds the manifests)
//   minvoice       removing the archived master-invoice lines: marking them deleted
//   minvoice-pack  the same: packing the table
// A close that finished everything removes the journal; one that could not add a status row or
// remove the master-invoice lines leaves it. Recovery by step:
//   backup           nothing to undo
//   update, archive  the working tables are copied back from BACKUP (the tables as they were
//                    are kept in BACKUP\CRASHED first), the archive tables are cut back to
//                    their counts (or removed when the close created them); shipments the
//                    station recorded during the close are carried over from the kept tables
//   any later step   the day is archived: the missing status rows are added, and the archived
//                    master-invoice lines removed where that had begun or was due
// The next close then takes every shipment exactly once. See docs/recovery.md.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "endofday/status_sink.h"

namespace kv::endofday {

// The close journal of a data directory.
class TCloseJournal {
 public:
  explicit TCloseJournal(std::string_view dataDir);

  // Reads the journal; false when there is none.
  bool Load();
  const std::string& Get(const std::string& key) const;
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }
  // Writes the journal durably (a new file synced and renamed over the old one).
  bool Save();
  // The close finished: the journal goes.
  bool Remove();
  std::string Path() const;

 private:
  std::string dataDir_;
  std::map<std::string, std::string> values_;
};

// True when the data directory holds the journal of an unfinished close.
bool CloseIsUnfinished(std::string_view dataDir);

// Brings the data directory back to a consistent state after an unfinished close (see above).
// 0 when there was nothing to do or the recovery succeeded; otherwise the status lines and
// `error` say what is left for the operator. Safe to run again after it stopped half-way.
int RecoverClose(std::string_view dataDir, TStatusSink& sink, std::string& error);

// Flushes a file's contents to the disk (the backup copies before the close changes anything).
bool SyncFile(std::string_view stationPath);

}  // namespace kv::endofday
