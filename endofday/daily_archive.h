// The per-day archive of the close: the day tables appended to tables named after the close
// date ("S261215" and so on) in the archive directory of that date, and the ARS shipments moved
// there from the working tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "endofday/recovery.h"
#include "endofday/update_tables.h"

namespace kv::endofday {

// One archive table of a close: its station path (with ".dbf") and its source.
struct TArchiveTable {
  char prefix;
  std::string source;   // station path without extension
  std::string archive;  // station path with ".dbf"
  bool withIndex;
};

// The archive tables whose condition holds, in the order M, C, T, S, P, D, I.
std::vector<TArchiveTable> ArchiveTables(const TCloseConfig& config, std::string_view archiveDir,
                                         platform::DateTime closeDate, bool hvMultiShipper);

// Appends the day tables to the archive of the close date in `archiveDir` (created when
// missing), or copies them when the day has no archive yet, then moves the ARS shipments.
// An archive table that does not open (damaged) is set aside under a ".bad" name and replaced,
// with a status line (config.archiveSetAside is told first). Stops at the first table that
// cannot be archived and returns false (the status lines say which); the caller then undoes the
// close, so that no day is archived in part.
bool ArchiveDay(const TCloseConfig& config, std::string_view archiveDir,
                platform::DateTime closeDate, bool hvMultiShipper);

// The number of records of the data directory's MInvoice table (0 when it has none).
long MasterInvoiceLineCount(std::string_view dataDir);

// Removes the first `lines` records of MInvoice: the lines the close archived (or printed);
// lines the station added since stay. Two steps, each recorded in the journal before it starts,
// so that a recovery finishes the work without ever removing a line twice: "minvoice" marks the
// lines deleted (marking again is harmless), "minvoice-pack" packs the table. False with `why`
// when the table cannot be opened, locked or written.
bool RemoveMasterInvoiceLines(const TCloseConfig& config, TCloseJournal& journal, long lines,
                              std::string& why);

}  // namespace kv::endofday
