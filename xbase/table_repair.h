// The repair of a damaged table file, for the operator (kvtable repair): a header that
// disagrees with the file, a last record cut short, an index that does not read or does not
// agree with the table. Run it while no other program uses the table.
#pragma once

#include <string>
#include <vector>

namespace kv::xbase {

struct RepairReport {
  bool ok = false;
  std::vector<std::string> actions;  // what was done, one line each
  std::string error;                 // why it stopped, when !ok
};

// Repairs the table at `path` (a station path, with or without ".dbf"):
// - the file against its header: the whole records the file holds are kept and counted; bytes
//   of a record cut short are cut off. Before the file is changed, a copy of it is written
//   beside it as "<name>.before-repair.dbf" (so the cut bytes are not lost).
// - the index: rebuilt from the table. When it cannot be read at all, its tag definitions are
//   taken from the index of `tagsFrom` (a table of the same kind, for example the copy a close
//   took into BACKUP); the unreadable index is kept as "<name>.cdx.damaged".
// A sound table is left as it is.
RepairReport RepairTable(const std::string& path, const std::string& tagsFrom = {});

}  // namespace kv::xbase
