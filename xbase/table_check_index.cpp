// Table::checkIndex: every tag against the keys the table gives, the table read in runs of many
// records at once.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "xbase/table.h"
#include "xbase/table_runs.h"

namespace kv::xbase {

std::string Table::checkIndex() {
  flush();
  // Under the write lock, so that another program's change half-way through is not taken for
  // damage (writers hold it for a whole change).
  const bool locked = !dbf_->readOnly() && writeDepth_ == 0 && dbf_->lockWrite(lockTimeoutMs_);
  struct Unlock {
    DbfFile* dbf;
    ~Unlock() {
      if (dbf) dbf->unlockWrite();
    }
  } unlock{locked ? dbf_.get() : nullptr};
  refreshShared();
  // The keys every tag should hold, from one read of the table.
  using Entries = std::vector<std::pair<std::string, uint32_t>>;
  std::vector<Entries> expected(tags_.size());
  const uint32_t count = freshCount();
  for (auto& e : expected) e.reserve(count);
  const uint32_t len = dbf_->recordLength(), run = recordsPerRun(*dbf_);
  std::string buf;
  for (uint32_t first = 1; first <= count; first += run) {
    const uint32_t n = std::min(run, count - first + 1);
    readRun(*dbf_, first, n, buf);
    for (uint32_t k = 0; k < n; ++k) {
      RunRecordView view(dbf_->fields(), std::string_view(buf).substr(size_t{k} * len, len),
                         first + k);
      for (size_t i = 0; i < tags_.size(); ++i) {
        const Tag& tag = tags_[i];
        if (tag.filter && !tag.filter->evaluateLogical(view)) continue;
        expected[i].emplace_back(encodeKey(tag.key.evaluate(view), tag.keyLength), first + k);
      }
    }
  }
  std::string problems;
  for (size_t i = 0; i < tags_.size(); ++i) {
    problems += checkTag(tags_[i], std::move(expected[i]), count);
  }
  return problems;
}

}  // namespace kv::xbase
