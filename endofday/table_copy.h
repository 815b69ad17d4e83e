// A table copied as files (its .dbf and its .cdx) while the table's write lock is held, so that
// no other program's half-written record, header or index page is copied (xbase/dbf.h).
#pragma once

#include <string>

namespace kv::endofday {

// How long a copy waits for another program to finish a write to the table.
inline constexpr int kCopyLockTimeoutMs = 10000;

// Copies the table `from` (a station path with ".dbf") and its index to `to` as CopyTable does
// (each file written under a temporary name, then renamed), holding the table's write lock
// meanwhile; with `withIndex` false only the .dbf is copied. False with `why` when the table
// cannot be opened, stays locked or cannot be copied.
bool CopyTableLocked(const std::string& from, const std::string& to, bool withIndex,
                     std::string& why);

}  // namespace kv::endofday
