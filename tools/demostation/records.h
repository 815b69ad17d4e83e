// Filling tables in bulk: a record buffer whose fields are set by name and formatted as the
// table engine formats them, and a table being filled (created without its tags, appended to
// with whole records, indexed once at the end).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/datetime.h"
#include "tools/schema/schema.h"
#include "xbase/table.h"

namespace kv::demo {

// Raised inside the generator for anything that stops it; generateStation turns it into a
// failed result.
class GenerationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RecordBuffer {
 public:
  explicit RecordBuffer(const std::vector<xbase::FieldInfo>& fields);

  void clear();  // every field blank
  // Text is Windows-1252 bytes, cut or padded with blanks to the field's width.
  void text(std::string_view field, std::string_view value);
  void number(std::string_view field, double value);  // right-aligned with the field's decimals
  void flag(std::string_view field, bool value);      // "T" / "F"
  void date(std::string_view field, platform::DateTime day);  // "yyyymmdd", 0 leaves it blank
  void deleted(bool on) { buffer_[0] = on ? '*' : ' '; }
  bool has(std::string_view field) const;

  const std::string& bytes() const { return buffer_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  const xbase::FieldInfo& field(std::string_view name) const;

  std::vector<xbase::FieldInfo> fields_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> byName_;
  std::string buffer_;
};

// Formats a number for an N field of that width and decimals, as the engine does; asterisks
// when it does not fit.
void formatNumberInto(char* out, int width, int decimals, double value);

// Record counts of the tables written, by station path.
using TableCounts = std::map<std::string, long>;

class BulkTable {
 public:
  BulkTable(std::string_view dir, const schema::TableSchema& table, TableCounts& counts,
            std::string_view fileName = {});
  ~BulkTable();
  BulkTable(const BulkTable&) = delete;
  BulkTable& operator=(const BulkTable&) = delete;

  // The record to fill: blank after every append.
  RecordBuffer& record() { return record_; }
  void append();
  // Builds the tags and closes the table.
  void finish();

 private:
  const schema::TableSchema& schema_;
  std::unique_ptr<xbase::Table> table_;
  RecordBuffer record_;
  TableCounts& counts_;
  std::string path_;
  long appended_ = 0;
};

}  // namespace kv::demo
