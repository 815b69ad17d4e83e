// The .dbf table file: header, field descriptors, fixed-length records, and the locks that let
// the station's programs share a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace kv::xbase {

// Locks live on bytes far beyond any real table size, so they never cover data, using Linux
// open-file-description locks: each open handle owns its locks, closing one handle never drops
// another's, and a process that dies loses its locks at once.
//   write lock   byte kWriteLockByte: held while a handle changes records, header or index
//   record lock  byte kRecordLockBase + record number
//   file lock    bytes kRecordLockBase .. kRecordLockBase + kMaxRecords (every record lock)
inline constexpr int64_t kWriteLockByte = 0x3FFFFFFF;
inline constexpr int64_t kRecordLockBase = 0x40000000;
inline constexpr int64_t kMaxRecords = 0x3FFFFFFF;

// Reading records from memory. Every writer of this engine, before it gives up the write lock,
// rewrites the first kMarkedHeaderBytes of the header: the record count, the last-update date,
// and a change counter in bytes 16-19 (reserved in the dBase and FoxPro formats) raised by one.
// Readers see those bytes through a shared mapping of the file's first page, so
// looking at them costs no system call. Records are read a block at a time into a process-wide
// cache (DbfBlockCache), and a cached record is served only while the header's first
// kMarkedHeaderBytes are exactly what they were when its block was read; these bytes are looked
// at first, then the block is read, so a block is never newer than the header it is filed under.
// Anything else (the header changed, the index beside the table changed, see Table) reads the
// file again. A program that changes records without raising the counter is still seen when it
// appends (the count changes), on the first change of a day (the date changes) and when it
// changes a key (its index header changes); a change in place of a non-key field on the same
// day by such a program is seen once any of these happens, and at the latest when the block is
// DbfBlockCache::kMaxAgeMs (one second) old: an older block is always read again. Taking a
// record or file lock drops what is cached, so a record read under such a lock (a counter taken
// and raised, a record read and changed) always comes from the file.
inline constexpr size_t kMarkedHeaderBytes = 20;
inline constexpr size_t kChangeCounterOffset = 16;

class DbfFile {
 public:
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  // Opens a table file (read-write when allowed, else read-only). Throws XbaseError for a
  // missing, truncated, corrupt or foreign file.
  static std::unique_ptr<DbfFile> open(const std::string& path);
  // Creates a new empty table (replacing any file of that name). Field names are made upper
  // case; offsets are computed here. Throws XbaseError for an invalid field list.
  static std::unique_ptr<DbfFile> create(const std::string& path, std::vector<FieldInfo> fields,
                                         bool hasStructuralIndex);

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // The file's identity when it was opened, to tell a replaced file from the one held open.
  uint64_t device() const { return device_; }
  uint64_t inode() const { return inode_; }
  bool readOnly() const { return readOnly_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  uint32_t recordLength() const { return recordLength_; }
  uint32_t headerLength() const { return headerLength_; }
  bool hasStructuralIndex() const { return structuralIndex_; }
  void setStructuralIndexFlag(bool on);

  // The number of records, as of the last refresh. Never more than the file holds.
  uint32_t recordCount() const { return recordCount_; }
  // Re-reads the record count from the header (another program may have appended).
  // Returns true when it changed. Nothing while appends are held (see holdAppends).
  bool refresh();

  // How the file's length agrees with its header, read now: the records the header counts, the
  // whole records the file holds after the header, and the bytes beyond the last whole record
  // (0, or 1 for the end-of-file mark, in a sound file). The caller holds the write lock when
  // other programs may be appending.
  struct Extent {
    uint32_t headerCount = 0;
    uint64_t wholeRecords = 0;
    uint32_t trailingBytes = 0;
  };
  Extent extent() const;

  // Reads record `recno` (1-based) into `buffer` (recordLength bytes), from the block cache when
  // the header allows (see above). Throws when out of range.
  void readRecord(uint32_t recno, char* buffer) const;
  // Forgets what was read: the next read goes to the file (the index beside changed).
  void dropCache() const;
  void writeRecord(uint32_t recno, const char* buffer);
  // Appends a record; the caller holds the write lock and has refreshed the count under it.
  // Returns its number. The record and the end-of-file mark are on disk before the header
  // counts them.
  // With countNow false the header keeps its old count until writeCount() (bulk loading).
  uint32_t appendRecord(const char* buffer, bool countNow = true);
  // Writes the record count (and today's date) into the header and raises the change counter.
  void writeCount();

  // Held appends (a batch under one write lock): while on, appended records are kept in memory
  // (readable and writable here like any other) and reach the file together, by writeHeld() or
  // whenever a good many are held; the header counts none of them until writeCount(). The
  // caller holds the write lock throughout.
  void holdAppends(bool on);
  // Writes the held records and the end-of-file mark after them, in one write.
  void writeHeld();
  // Forgets the records after the first `count` that the header does not count yet (a batch
  // that failed): held ones are dropped, written ones cut off the file (as far as the file
  // allows; records beyond the header's count are never read either way).
  void abandonAppends(uint32_t count);
  // Cuts the table to `count` records (pack and zap); the caller holds the file lock.
  void truncate(uint32_t count);
  // Makes the header count `count` records and ends the file right after them (the repair of a
  // table whose header disagrees with its file); the caller holds the file lock and has checked
  // that the file holds `count` whole records.
  void setExtent(uint32_t count);
  // Stamps the header's last-update date with today's date.
  void touchDate();
  void sync();

  // A blank record: a live mark and blanks everywhere.
  std::string blankRecord() const;

  // Locks; each returns false when another handle holds a conflicting lock and `wait` is false
  // or the wait timed out (timeoutMs; negative waits without end).
  bool lockWrite(int timeoutMs);
  // Raises the change counter first when records were written since it was last raised.
  void unlockWrite();
  bool lockRecord(uint32_t recno, int timeoutMs);
  void unlockRecord(uint32_t recno);
  bool lockFile(int timeoutMs);
  void unlockFile();
  void unlockAll();

 private:
  DbfFile() = default;
  void readHeader();
  void mapHeader();
  void readAhead(uint32_t block, uint32_t count) const;
  bool fromWindow(uint32_t recno, char* buffer) const;
  // The header's first kMarkedHeaderBytes as they are now.
  void markedHeader(unsigned char* out) const;
  void writeMarkedHeader(const unsigned char* h);
  uint32_t blockOf(uint32_t recno) const { return (recno - 1) / blockRecords_; }
  // The records the file holds as far as this handle knows: the held ones are not there yet.
  uint32_t inFile() const { return held_.empty() ? recordCount_ : heldFrom_ - 1; }
  bool lockRange(int64_t start, int64_t length, int timeoutMs);
  void unlockRange(int64_t start, int64_t length);

  std::string path_;
  int fd_ = -1;
  bool readOnly_ = false;
  uint8_t version_ = 0x03;
  uint32_t recordCount_ = 0;
  uint32_t headerLength_ = 0;
  uint32_t recordLength_ = 0;
  bool structuralIndex_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  std::vector<FieldInfo> fields_;

  volatile unsigned char* map_ = nullptr;  // the first page, shared
  bool mapWritable_ = false;
  uint32_t blockRecords_ = 1;  // records per cached block
  // The block the last read from the file ended with: a miss on the block after it reads ahead.
  mutable uint32_t lastReadBlock_ = UINT32_MAX;
  // A walk in record order reads ahead into this handle's own window rather than the shared
  // cache: records windowFirst_ onwards, read at windowReadAt_ under the header of windowEpoch_
  // (0: nothing), used under the same rule as a cached block.
  mutable std::string window_;
  mutable uint64_t windowEpoch_ = 0;
  mutable uint32_t windowFirst_ = 0;
  mutable uint32_t windowRecords_ = 0;
  mutable int64_t windowReadAt_ = 0;
  bool unmarked_ = false;  // records written since the change counter was last raised
  bool holding_ = false;   // appends are held in memory (see holdAppends)
  uint32_t heldFrom_ = 0;  // the first record held, when any are
  std::string held_;       // the held records, in order
  // What the header said when the blocks of epoch_ were read; not valid: nothing is cached.
  mutable unsigned char seen_[kMarkedHeaderBytes] = {};
  mutable bool seenValid_ = false;
  mutable uint64_t epoch_ = 0;
};

// Formats a value into a field's raw bytes: C blank-padded or cut; N and F right-aligned with
// the field's decimals (asterisks when the number does not fit); L "T"/"F"; D "yyyymmdd".
std::string formatField(const FieldInfo& field, const Value& value);
// Formats a number for an N or F field.
std::string formatNumber(double d, int length, int decimals);

}  // namespace kv::xbase
