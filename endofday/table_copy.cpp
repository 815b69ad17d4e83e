#include "endofday/table_copy.h"

#include <exception>

#include "platform/paths.h"
#include "xbase/dbf.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

bool CopyTableLocked(const std::string& from, const std::string& to, bool withIndex,
                     std::string& why) {
  std::unique_ptr<x::DbfFile> table;
  try {
    table = x::DbfFile::open(platform::resolvePath(from).string());
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
  if (!table->lockWrite(kCopyLockTimeoutMs)) {
    why = from + " is being written by another program";
    return false;
  }
  const bool copied = withIndex ? x::CopyTable(from, to) : x::FileCopy(from, to);
  if (!copied) why = x::code4errorText(0);
  table->unlockWrite();
  return copied;
}

}  // namespace kv::endofday
