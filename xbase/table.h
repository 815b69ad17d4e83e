// An open table: its .dbf file, its structural .cdx index with every tag kept up to date, the
// current record and the selected order. The integer-handle engine interface (engine.h) is a
// thin layer over this class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/dbf.h"
#include "xbase/expr.h"
#include "xbase/value.h"

namespace kv::xbase {

// Position codes, as the callers test them.
inline constexpr int kOk = 0;     // success, found, positioned on a record
inline constexpr int kBof = 1;    // before the first record
inline constexpr int kAfter = 2;  // a seek found no hit and stopped on the next higher key
inline constexpr int kEof = 3;    // end of file
inline constexpr int kError = -1;

// One tag as the table keeps it: where it lives in the index and how its keys are computed.
struct TagDef {
  std::string name;
  std::string keyExpr;
  std::string forExpr;
  bool unique = false;
  bool descending = false;
};

class Table : private RecordView {
 public:
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Opens a table by its station path (with or without ".dbf"), with its structural index when
  // the table's header says there is one. Throws XbaseError with a clear message.
  static std::unique_ptr<Table> open(std::string_view stationPath);
  // Creates an empty table with the given fields and tags (the tags in a new structural index).
  static std::unique_ptr<Table> create(std::string_view stationPath,
                                       const std::vector<FieldInfo>& fields,
                                       const std::vector<TagDef>& tags = {});

  const std::string& path() const { return dbf_->path(); }
  uint64_t device() const { return dbf_->device(); }
  uint64_t inode() const { return dbf_->inode(); }
  // Back to the state of a freshly opened table: record order, no current record, no locks.
  void rewind();
  const std::vector<FieldInfo>& fields() const override { return dbf_->fields(); }
  int fieldIndex(std::string_view name) const { return findField(dbf_->fields(), name); }
  uint32_t recordCount();
  bool readOnly() const { return dbf_->readOnly(); }

  // Orders. -1 is record order.
  int tagCount() const { return static_cast<int>(tags_.size()); }
  int findTag(std::string_view name) const;
  TagDef tagDef(int tag) const;
  uint16_t tagKeyLength(int tag) const;
  Type tagKeyType(int tag) const;
  int selectedTag() const { return selected_; }
  void selectTag(int tag);  // -1 for record order

  // Positioning; each returns kOk, kBof, kAfter or kEof.
  int top();
  int bottom();
  int skip(long count);
  int go(uint32_t recno);
  // Seeks in the selected tag (or the first tag when none is selected). A character key
  // matches as a prefix; text on a numeric, date or logical tag is converted.
  int seek(std::string_view key);
  int seekDouble(double key);
  // Continues among records with the same key as the last seek; kEof when there are no more.
  int seekNext(std::string_view key);
  int seekNextDouble(double key);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  uint32_t recno() const { return recno_; }

  // The current record.
  std::string_view rawField(size_t index) const override;
  Value fieldValue(int index) const;
  void setField(int index, const Value& v);
  void setFieldRaw(int index, std::string_view raw);
  bool isDeleted() const override;
  uint32_t recordNumber() const override { return recno_; }
  void markDeleted(bool deleted);
  const std::string& recordBuffer() const { return record_; }

  // Appends a blank record (or the given raw record) and makes it current. The new record
  // reaches the disk, with its keys, when it is flushed (by flush() or by moving off it); until
  // then the table's write lock is held, so its record number is already its own.
  void appendBlank();
  void appendRaw(std::string_view record);
  // Writes the current record if it changed, with every tag brought up to date.
  void flush();

  // A batch of appends (and bulk loading): between beginBulk and endBulk the table's write lock
  // is held once; the new records reach the file together (a good many at a time when there are
  // many), then the index pages they changed, each once, then the header's record count, date
  // and change counter, once. Other programs see all of the batch's records when endBulk has
  // returned and none of them before; the index is whole whenever the lock is free. The batch's
  // own records can be read, changed and positioned on meanwhile; a change to an older record is
  // written at once, its keys with the batch's, and is kept when the batch fails.
  // When a step fails (an append, the records, the index or the header), the batch is given up
  // at once and the error thrown: none of its records are counted, the index holds none of their
  // keys, the records written are cut off the file again and the lock is released; a later
  // endBulk then throws too, saying so. Closing a table (or rewind()) ends an open batch as
  // endBulk does.
  void beginBulk();
  void endBulk();
  bool inBulk() const { return bulk_; }

  void pack();
  void zap();
  void reindex();
  // Adds a tag to the structural index (creating the index when the table has none) and builds
  // it from the table. Replaces a tag of the same name.
  void addTag(const TagDef& def);
  // Adds several tags, reading the table once for all of them.
  void addTags(const std::vector<TagDef>& defs);

  // Locks, with a wait of up to lockTimeoutMs (negative: without end).
  bool lockRecord(uint32_t recno);
  bool lockFile();
  void unlockAll();
  void setLockTimeout(int ms) { lockTimeoutMs_ = ms; }

  // Evaluates an expression over the current record (queries and filters).
  Expression compile(std::string_view text) const;
  bool matches(const Expression& e) const;

  // Checks every tag against a full evaluation of its key over the table, holding the table's
  // write lock (when it can be had) so that no other program changes it meanwhile; "" when all
  // agree.
  std::string checkIndex();

 private:
  struct Tag {
    TagDef def;
    size_t cdxTag = 0;
    Expression key;
    std::optional<Expression> filter;
    uint16_t keyLength = 0;
    // The key `record` gives, as the index stores it (encodeKey of the key's value); a text
    // key is built in place, without the values of its parts.
    std::string keyOf(const RecordView& record) const;
  };

  Table() = default;
  void loadTags();
  // One tag of checkIndex: its structure, then its keys against `expected` (unsorted).
  std::string checkTag(const Tag& tag, std::vector<std::pair<std::string, uint32_t>> expected,
                       uint32_t count);
  void buildTags(const std::vector<size_t>& tags);
  std::vector<size_t> allTags() const;
  std::optional<std::string> keyFor(const Tag& tag) const;
  std::string seekKey(const Tag& tag, std::string_view text) const;
  std::string seekKey(const Tag& tag, double value) const;
  int seekEncoded(int tag, const std::string& key, bool partial);
  int seekEncodedImpl(int tag, const std::string& key, bool partial);
  int endImpl(bool first);
  int skipImpl(long count);
  // Readers take no lock: when another program is half-way through changing the index, a read
  // can meet pages that do not fit together yet. Such a read is done again under the table's
  // write lock, which every writer holds for the whole of a change.
  template <typename F>
  int readConsistently(F&& read) {
    try {
      return read();
    } catch (const XbaseError&) {
      if (writeDepth_ > 0 || !cdx_ || !dbf_->lockWrite(lockTimeoutMs_)) throw;
      try {
        refreshIndex();
        int result = read();
        dbf_->unlockWrite();
        return result;
      } catch (...) {
        dbf_->unlockWrite();
        throw;
      }
    }
  }
  int positionFromCursor();
  void load(uint32_t recno);
  void clearPosition(bool eof);
  void refreshShared();
  void refreshIndex();
  uint32_t freshCount();
  int effectiveTag() const;
  void beginWrite();
  void endWrite();
  // Flushes, takes the file lock (an XbaseError "cannot <verb> ..." when another program holds
  // it) and the write lock, runs `work`, and gives both locks back, also when it throws.
  void underFileLock(const char* verb, const std::function<void()>& work);
  void syncCursor();
  void updateUniqueKey(const Tag& tag, const std::optional<std::string>& oldKey,
                       const std::optional<std::string>& newKey);
  // Gives up a batch that failed (see beginBulk); returns what happened, kept for endBulk too.
  std::string abandonBulk(const std::string& why);
  // The index without the keys of records after `kept`.
  void restoreIndex(uint32_t kept);

  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<CdxFile> cdx_;
  int cdxFd_ = -1;
  std::vector<Tag> tags_;
  int selected_ = -1;
  std::optional<CdxFile::Cursor> cursor_;
  int cursorTag_ = -1;

  uint32_t recno_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  std::string record_;    // the current record as the caller sees it
  std::string original_;  // the current record as it is on disk
  bool changed_ = false;
  int lockTimeoutMs_ = 30000;
  int writeDepth_ = 0;
  bool bulk_ = false;
  uint32_t bulkFirst_ = 0;         // the first record of the batch
  uint64_t bulkIndexWrites_ = 0;   // the index's writes when the batch began
  bool bulkChangedOlder_ = false;  // a record from before the batch was changed in it
  std::string bulkFailure_;        // why the last batch was given up, until endBulk says so
  bool pendingAppend_ = false;     // the current record is new, not yet on disk; write lock held
  bool dateDue_ = false;           // a record was rewritten: stamp the header's date
  bool locksHeld_ = false;         // record or file locks taken through this table
  bool countStale_ = true;         // the record count may have changed since it was read
  uint32_t cdxCounter_ = 0;        // the index's change counter when records were last trusted
};

}  // namespace kv::xbase
