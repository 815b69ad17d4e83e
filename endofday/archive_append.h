// A day table appended to an archive table that already holds rows (a second close of the same
// date): the records copied in runs of many at once under the archive's write lock, then every
// tag of the archive's index rebuilt in one pass.
#pragma once

#include <functional>
#include <string>

namespace kv::endofday {

// Appends every record of the table `source` (a station path without extension) to the archive
// table `archive` (a station path with ".dbf"), deleted records as deleted ones. When both
// tables have the same fields, the records are written in runs, the header counting each run
// once it is on the disk, then the archive's tags are rebuilt; otherwise they are appended one
// by one with their fields matched by name (cbAppendFrom). A close stopped half-way leaves the
// archive's count, and the recovery cuts it back to its count before the close (which rebuilds
// the tags). `appended` is called when the records are in and the tags not yet rebuilt. False
// with `why` when a table cannot be opened, stays locked or cannot be written.
bool AppendToArchive(const std::string& source, const std::string& archive, std::string& why,
                     const std::function<void()>& appended = {});

}  // namespace kv::endofday
