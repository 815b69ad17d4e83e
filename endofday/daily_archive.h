// The per-day archive of the close: the day tables appended to tables named after the close
// date ("S261215" and so on) in the archive directory of that date, and the ARS shipments moved
// there from the working tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
// An archive table that cannot take the rows is set aside under a ".bad" name and replaced, with
// a status line. False when some table could not be archived (the status lines say which).
bool ArchiveDay(const TCloseConfig& config, std::string_view archiveDir,
                platform::DateTime closeDate, bool hvMultiShipper);

}  // namespace kv::endofday
