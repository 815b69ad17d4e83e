#include "endofday/archive_append.h"

#include <exception>
#include <memory>

#include "endofday/bulk_move.h"
#include "endofday/table_copy.h"
#include "platform/paths.h"
#include "xbase/dbf.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/table_runs.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

bool sameFields(const x::DbfFile& a, const x::DbfFile& b) {
  if (a.recordLength() != b.recordLength() || a.fields().size() != b.fields().size()) {
    return false;
  }
  for (size_t i = 0; i < a.fields().size(); ++i) {
    const x::FieldInfo &f = a.fields()[i], &g = b.fields()[i];
    if (f.name != g.name || f.type != g.type || f.length != g.length || f.decimals != g.decimals ||
        f.offset != g.offset) {
      return false;
    }
  }
  return true;
}

// The records of `source` appended to `archive` in runs; the source's write lock is held so
// that no half-written record is copied.
void appendRuns(x::DbfFile& source, const std::string& archive) {
  if (!source.lockWrite(kCopyLockTimeoutMs)) {
    throw x::XbaseError(source.path() + " is being written by another program");
  }
  try {
    source.refresh();
    TBulkAppender out(archive, kCopyLockTimeoutMs, TBulkAppender::IndexUse::RebuiltAfter);
    const size_t len = source.recordLength();
    ForEachRecord(source, [&](uint32_t, const char* rec) {
      out.Append({rec, len});
      if (out.PendingBytes() < x::kRunBytes) return;  // gathered, then written in runs
      out.EndShipment();
      out.Commit();
    });
    out.EndShipment();
    out.Commit();
  } catch (...) {
    source.unlockWrite();
    throw;
  }
  source.unlockWrite();
}

}  // namespace

bool AppendToArchive(const std::string& source, const std::string& archive, std::string& why,
                     const std::function<void()>& appended) {
  try {
    auto from = x::DbfFile::open(platform::resolvePath(source + ".dbf").string());
    const std::string to = platform::resolvePath(archive).string();
    bool same = false;
    {
      auto probe = x::DbfFile::open(to);
      same = sameFields(*from, *probe);
    }
    if (!same) {
      from.reset();
      if (x::cbAppendFrom(source, archive.substr(0, archive.size() - 4))) return true;
      why = x::code4errorText(0);
      return false;
    }
    appendRuns(*from, to);
    if (appended) appended();
    auto table = x::Table::open(to);
    if (table->tagCount() > 0) table->reindex();
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

}  // namespace kv::endofday
