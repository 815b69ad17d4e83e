// Records read and written in runs of many at once, straight from and to the table file, for the
// table's whole-file work (the pack and the index check). The caller holds the table's write
// lock; nothing here goes through the record-block cache, so a caller that writes drops the
// cache (DbfFile::dropCache) before the header is written again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/dbf.h"
#include "xbase/value.h"

namespace kv::xbase {

// Runs are about this many bytes (at least one record).
inline constexpr size_t kRunBytes = size_t{1} << 20;

// Reads `n` bytes of the table file at `at`, whatever the number of reads it takes. Throws
// XbaseError when a read fails or the file ends first.
void readBytes(const DbfFile& table, char* buffer, size_t n, off_t at);

// Writes `n` bytes to the table file at `at`. Throws XbaseError when a write fails. The
// write-fault hook is not asked: the callers that must ask it do so first.
void writeBytes(const DbfFile& table, const char* bytes, size_t n, off_t at);

// Where record `recno` (1-based) starts in the table file.
off_t recordOffset(const DbfFile& table, uint32_t recno);

// How many records of `table` make one run.
uint32_t recordsPerRun(const DbfFile& table);

// Reads records `first` to `first + count - 1` (1-based) into `buffer`. Throws XbaseError when
// the file is shorter or a read fails.
void readRun(const DbfFile& table, uint32_t first, uint32_t count, std::string& buffer);

// Writes `count` whole records from `bytes` as records `first` onwards. The write-fault hook
// (write_fault.h) is asked once for each record, as if each were written alone, so that a test
// can make the disk fill at any record: the records before the failing one are written, as a
// short write would leave them. Throws XbaseError when a write fails.
void writeRun(const DbfFile& table, uint32_t first, uint32_t count, const char* bytes);

// A record held in a buffer (one of a run, or a copy of one) seen through the expression
// evaluator, for keys of records other than the current one.
class RunRecordView : public RecordView {
 public:
  RunRecordView(const std::vector<FieldInfo>& fields, std::string_view record, uint32_t recno)
      : fields_(fields), record_(record), recno_(recno) {}
  const std::vector<FieldInfo>& fields() const override { return fields_; }
  std::string_view rawField(size_t index) const override {
    const auto& f = fields_[index];
    return record_.substr(f.offset, f.length);
  }
  bool isDeleted() const override { return !record_.empty() && record_[0] == '*'; }
  uint32_t recordNumber() const override { return recno_; }

 private:
  const std::vector<FieldInfo>& fields_;
  std::string_view record_;
  uint32_t recno_;
};

}  // namespace kv::xbase
