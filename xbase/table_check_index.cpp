// Table::checkIndex: every tag against the keys the table gives, the table read in runs of many
// records at once.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "xbase/table.h"
#include "xbase/table_runs.h"

namespace kv::xbase {

namespace {

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// One tag (Table's) of `cdx`: its structure, then its keys in index order against `expected`
// (the keys the table gives, in record order), compared while the index is walked. The record
// numbers make every entry distinct, so a plain sort gives the index order.
template <typename Tag>
std::string checkTagKeys(CdxFile& cdx, const Tag& tag, Entries expected, uint32_t count) {
  std::string problems;
  const std::string structural = cdx.check(tag.cdxTag);
  if (!structural.empty()) problems += "tag " + tag.def.name + ": " + structural + "\n";
  std::sort(expected.begin(), expected.end());
  if (tag.def.unique) {
    auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    expected.erase(std::unique(expected.begin(), expected.end(), same), expected.end());
  }
  size_t held = 0;  // keys walked, at most one more than the table has records
  std::string difference;
  auto c = cdx.cursor(tag.cdxTag);
  for (bool ok = c.first(); ok && held <= static_cast<size_t>(count) + 1; ok = c.next(), ++held) {
    if (!difference.empty() || held >= expected.size()) continue;
    const auto& e = expected[held];
    if (c.key() != e.first || c.recno() != e.second) {
      difference = "; first difference at entry " + std::to_string(held + 1) + " (record " +
                   std::to_string(c.recno()) + " in the index, " + std::to_string(e.second) +
                   " expected)";
    }
  }
  if (held != expected.size() || !difference.empty()) {
    problems += "tag " + tag.def.name + ": holds " + std::to_string(held) +
                " keys, the table gives " + std::to_string(expected.size()) + difference + "\n";
  }
  return problems;
}

}  // namespace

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
    problems += checkTagKeys(*cdx_, tags_[i], std::move(expected[i]), count);
  }
  return problems;
}

}  // namespace kv::xbase
