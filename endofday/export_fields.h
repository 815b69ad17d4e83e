// A run of fields of one table written one after another into an export line: the fields are
// found once, when the run is built for an open table, and each line decodes them from the
// record's bytes (record_reader.h) straight into the line. A field the table lacks gives an
// empty field (a flag "N").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "endofday/record_reader.h"
#include "endofday/string_file.h"

namespace kv::endofday {

class TFieldRun {
 public:
  explicit TFieldRun(const TRecordReader& table) : table_(table) {}

  TFieldRun& Texts(std::initializer_list<const char*> names) { return Add(names, kText); }
  TFieldRun& Integers(std::initializer_list<const char*> names) { return Add(names, kInteger); }
  TFieldRun& Decimals(std::initializer_list<const char*> names) { return Add(names, kDecimal); }
  TFieldRun& Flags(std::initializer_list<const char*> names) { return Add(names, kFlag); }
  TFieldRun& Dates(std::initializer_list<const char*> names) { return Add(names, kDate); }

  // Appends the run's fields of `record` to the current line of `f`.
  void Write(TStringFile& f, const char* record) const {
    for (const auto& [slot, kind] : fields_) {
      switch (kind) {
        case kText:
          f.AddText(slot.Text(record));
          break;
        case kInteger:
          f.AddInteger(slot.Integer(record));
          break;
        case kDecimal:
          if (int64_t cents = 0; slot.Cents(record, cents)) {
            f.AddCents(cents);
          } else {
            f.AddFloat(slot.Number(record));
          }
          break;
        case kFlag:
          f.AddFlag(slot.Flag(record));
          break;
        case kDate:
          f.AddDtos(slot.Text(record));
          break;
      }
    }
  }

 private:
  enum Kind { kText, kInteger, kDecimal, kFlag, kDate };

  TFieldRun& Add(std::initializer_list<const char*> names, Kind kind) {
    for (const char* n : names) fields_.emplace_back(table_.Field(n), kind);
    return *this;
  }

  const TRecordReader& table_;
  std::vector<std::pair<TFieldSlot, Kind>> fields_;
};

}  // namespace kv::endofday
