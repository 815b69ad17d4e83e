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
    for (const TStep& step : steps_) {
      const std::string_view text(record + step.offset, step.length);
      switch (step.kind) {
        case kText:
          f.AddText(text);
          break;
        case kInteger:
          f.AddInteger(step.slot.Integer(record));
          break;
        case kDecimal:
          f.AddFloat(step.slot.Number(record));
          break;
        case kFlag:
          f.AddFlag(step.slot.Flag(record));
          break;
        case kDate:
          f.AddDtos(text);
          break;
        case kNumericInteger:
          // A whole number of at most 15 digits is its own rounding.
          if (const TPlainDecimal p = PlainDecimal(text); p.valid && p.decimals == 0) {
            f.AddInteger(static_cast<long>(p.negative ? -p.digits : p.digits));
          } else {
            f.AddInteger(step.slot.Integer(record));
          }
          break;
        case kTextInteger:
          // Read as strtod reads the text: the same for digits alone, and no NUL ends it early.
          if (const TPlainDecimal p = PlainDecimal(text);
              p.valid && p.decimals == 0 && text.find('\0') == std::string_view::npos) {
            f.AddInteger(static_cast<long>(p.negative ? -p.digits : p.digits));
          } else {
            f.AddInteger(step.slot.Integer(record));
          }
          break;
        case kNumericDecimal:
          if (int64_t cents = 0; RoundedCentsOf(PlainDecimal(text), cents)) {
            f.AddCents(cents);
          } else {
            f.AddFloat(step.slot.Number(record));
          }
          break;
      }
    }
  }

 private:
  // kNumeric...: the kind of an N or F field, read from its text when it is written plainly;
  // kTextInteger: a C field written as an integer.
  enum Kind : uint8_t {
    kText,
    kInteger,
    kDecimal,
    kFlag,
    kDate,
    kNumericInteger,
    kNumericDecimal,
    kTextInteger
  };
  struct TStep {
    TFieldSlot slot;
    uint32_t offset = 0, length = 0;  // the field's bytes; none for a field the table lacks
    Kind kind = kText;
  };

  TFieldRun& Add(std::initializer_list<const char*> names, Kind kind) {
    for (const char* n : names) {
      TStep step{table_.Field(n), 0, 0, kind};
      if (const xbase::FieldInfo* info = step.slot.Info()) {
        step.offset = info->offset;
        step.length = info->length;
        const bool numeric = info->type == 'N' || info->type == 'F';
        if (numeric && kind == kInteger) step.kind = kNumericInteger;
        if (numeric && kind == kDecimal) step.kind = kNumericDecimal;
        if (info->type == 'C' && kind == kInteger) step.kind = kTextInteger;
      }
      steps_.push_back(step);
    }
    return *this;
  }

  const TRecordReader& table_;
  std::vector<TStep> steps_;
};

}  // namespace kv::endofday
