// Table::pack: the live records moved up over the deleted ones in runs of many records at once,
// and every tag rebuilt from the keys taken in the same pass.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "xbase/table.h"
#include "xbase/table_runs.h"

namespace kv::xbase {

namespace {

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// Under the file lock and the write lock: the live records of `dbf` moved up in their order, and
// the keys of `tags` (Table's tags) for each at its new number. A record is written only over
// records already read, so a run is never overwritten before it is used, and the header keeps
// the old count until every live record is in its place: a pack stopped half-way leaves some
// records twice, never one lost.
template <typename Tags>
std::vector<Entries> packRecords(DbfFile& dbf, const Tags& tags) {
  const uint32_t count = dbf.recordCount();
  const uint32_t len = dbf.recordLength(), run = recordsPerRun(dbf);
  std::vector<Entries> entries(tags.size());
  std::string in, out;
  uint32_t kept = 0, outFirst = 0;  // out holds the moved records from outFirst on
  for (uint32_t first = 1; first <= count; first += run) {
    const uint32_t n = std::min(run, count - first + 1);
    readRun(dbf, first, n, in);
    for (uint32_t k = 0; k < n; ++k) {
      const std::string_view rec = std::string_view(in).substr(size_t{k} * len, len);
      if (rec[0] == '*') continue;
      ++kept;
      RunRecordView view(dbf.fields(), rec, kept);
      for (size_t i = 0; i < tags.size(); ++i) {
        const auto& tag = tags[i];
        if (tag.filter && !tag.filter->evaluateLogical(view)) continue;
        entries[i].emplace_back(tag.keyOf(view), kept);
      }
      if (kept == first + k) continue;  // still in its place
      if (out.empty()) outFirst = kept;
      out.append(rec);
    }
    if (!out.empty()) {
      writeRun(dbf, outFirst, static_cast<uint32_t>(out.size() / len), out.data());
      out.clear();
    }
  }
  if (kept != count) {
    dbf.dropCache();
    dbf.truncate(kept);
  }
  return entries;
}

}  // namespace

void Table::pack() {
  underFileLock("pack", [this] {
    std::vector<Entries> entries = packRecords(*dbf_, tags_);
    for (size_t i = 0; i < tags_.size(); ++i) {
      cdx_->rebuildTag(tags_[i].cdxTag, std::move(entries[i]));
    }
  });
  clearPosition(false);
  bof_ = false;
  eof_ = true;
  cursor_.reset();
  cursorTag_ = -1;
}

}  // namespace kv::xbase
