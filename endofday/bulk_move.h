// The update step's bulk work on the table files: the rows of a working table by shipment id,
// read in one pass; records read whole from a working table in runs; day-table records appended
// in batches of shipments, one write each; the moved records of a working table marked deleted
// page by page. Each class holds the table's write lock (the lock every writer of the engine
// takes, xbase/dbf.h) while it changes the file, and writes the header's record count and date
// (bytes 1 to 7), and where it writes the header itself the change counter (bytes 16 to 19), as
// the engine's writers do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/dbf.h"

namespace kv::endofday {

// Calls `each` with every record the header counts (deleted ones too: the first byte is '*'),
// reading the file in page-sized runs. Throws XbaseError when a read fails.
void ForEachRecord(const xbase::DbfFile& table,
                   const std::function<void(uint32_t recno, const char* record)>& each);

// A field's bytes in a raw record, without the blanks and NULs around them.
std::string_view RawText(const xbase::FieldInfo& field, const char* record);

// A numeric field of a raw record as a whole number (0 when blank), as the engine reads it.
long RawId(const xbase::FieldInfo& field, const char* record);

// The live records of a working table by the value of its SHIPMENTID field, read in one pass in
// page-sized reads. Memory: 16 bytes a record.
class TRowsById {
 public:
  // Throws XbaseError when the table cannot be read or has no SHIPMENTID field.
  explicit TRowsById(const xbase::DbfFile& table);
  // The record numbers of `id`, in record order (empty when none).
  std::vector<uint32_t> Rows(long id) const;

 private:
  std::vector<std::pair<long, uint32_t>> rows_;  // sorted by id, then record number
};

// Records of a table read in runs: a record not in memory is read with the records after it, up
// to a page's worth, so that rows read in nearly ascending order cost one read per run. For a
// table no other program changes meanwhile (the close holds the working tables' file locks).
// Memory: one run.
class TRunReader {
 public:
  explicit TRunReader(const xbase::DbfFile& table) : table_(table) {}
  // Record `recno` (recordLength() bytes). Throws XbaseError when it is past the table's end or
  // a read fails.
  const char* Record(uint32_t recno);
  // Forgets the run in memory (the caller has changed a record through another handle).
  void Forget() { count_ = 0; }

 private:
  const xbase::DbfFile& table_;
  std::string run_;
  uint32_t first_ = 0, count_ = 0;
};

// A failed Commit: how many of the shipments it was to write the header counts now (those
// before the first record that could not be written; none when the header could not be written).
struct TAppendFailure : xbase::XbaseError {
  TAppendFailure(const std::string& what, size_t counted)
      : xbase::XbaseError(what), shipmentsCounted(counted) {}
  size_t shipmentsCounted;
};

// Appends whole records to a table whose index is not kept meanwhile (a day table the close has
// just created, an archive table whose tags are rebuilt after), holding the table's write lock from
// the constructor to the destructor instead of taking it for every record. The records of the
// shipments added since the last Commit wait in memory; Commit writes them with the end-of-file
// mark in one write, then the header's count, date and change counter (bytes 1 to 7 and 16 to 19,
// as the engine's writers do), so that the header never counts a record that is not on the disk.
// The write-fault hook is asked once for each record, as if each were written alone (a full disk
// can stop a write at any record), and once for the header.
class TBulkAppender {
 public:
  // What the appender does with the table's index: a table with one is refused, unless its
  // caller rebuilds every tag once the records are in (the index does not know them meanwhile).
  enum class IndexUse { Refuse, RebuiltAfter };
  // Throws XbaseError when the table cannot be opened, has an index (with IndexUse::Refuse) or
  // stays locked.
  TBulkAppender(const std::string& path, int lockTimeoutMs, IndexUse index = IndexUse::Refuse);
  ~TBulkAppender();
  TBulkAppender(const TBulkAppender&) = delete;
  TBulkAppender& operator=(const TBulkAppender&) = delete;

  const xbase::DbfFile& File() const { return *file_; }
  // Adds one record of the current shipment (File().recordLength() bytes, cut or padded with
  // blanks).
  void Append(std::string_view record);
  // Ends the current shipment (it may have no record in this table).
  void EndShipment();
  // The bytes waiting for Commit.
  size_t PendingBytes() const { return pending_.size(); }
  // Writes the records of the ended shipments (those of a shipment not ended are dropped) and
  // makes the header count them. Throws
  // TAppendFailure when a write fails: the header then counts the shipments whose records were
  // all written, if it can be written, and the rest are dropped.
  void Commit();

 private:
  void countRecords(uint32_t n);

  std::unique_ptr<xbase::DbfFile> file_;
  std::string pending_;         // whole records, then room for the end-of-file mark
  std::vector<uint32_t> ends_;  // per ended shipment: the pending records up to its end
  uint32_t count_ = 0;          // the records the header counts
  unsigned char header_[xbase::kMarkedHeaderBytes] = {};  // its first bytes, as on the disk
};

// Marks records of a table deleted (the deletion byte '*'), reading and writing the runs of
// records that hold them page by page, under the table's write lock; then writes the header's
// count and date. Throws XbaseError when the table stays locked or a read or write fails.
void MarkDeleted(xbase::DbfFile& table, std::vector<uint32_t> recnos, int lockTimeoutMs);

// Sets a field's bytes in a raw record: N and F fields as numbers (formatField), the others as
// text cut or padded with blanks.
void SetRawField(const xbase::FieldInfo& field, std::string& record, std::string_view text);

}  // namespace kv::endofday
