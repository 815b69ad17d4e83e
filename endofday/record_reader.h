// Reading a day table's records straight from its file, for the close's steps that read every
// record once (the consolidation's grouping, the export files): records are read in runs of
// about 128 KB instead of one positioning call each, and each field is found by name once per
// table, then decoded from the record's bytes exactly as the engine decodes it (f4str,
// f4double, f4true, dtfetch). Only for tables that no other handle is changing meanwhile.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "xbase/dbf.h"

namespace kv::endofday {

// A number written plainly between the blanks or NULs around it: an optional sign, at most 15
// digits and at most one point ("  -12.5", "+3", ".25", "7."), or nothing (0). `valid` is false
// for anything else.
struct TPlainDecimal {
  bool valid = false, negative = false;
  int64_t digits = 0;  // the digits without the point
  int decimals = 0;    // how many of them follow the point
};
inline TPlainDecimal PlainDecimal(std::string_view raw) {
  const char* c = raw.data();
  const char* const end = c + raw.size();
  if constexpr (std::endian::native == std::endian::little) {
    // The blanks before a number, eight bytes looked at once.
    constexpr uint64_t kBlanks = 0x2020202020202020;
    uint64_t eight = 0;
    while (end - c >= 8 && (std::memcpy(&eight, c, 8), eight == kBlanks)) c += 8;
    if (end - c >= 8) c += std::countr_zero(eight ^ kBlanks) / 8;
  }
  while (c < end && (*c == ' ' || *c == '\0')) ++c;
  TPlainDecimal p;
  if (c == end) {  // a blank field reads as 0
    p.valid = true;
    return p;
  }
  if (c < end && (*c == '-' || *c == '+')) p.negative = *c++ == '-';
  int count = 0, point = -1;
  for (; c < end; ++c) {
    if (*c >= '0' && *c <= '9') {
      if (++count > 15) return {};
      p.digits = p.digits * 10 + (*c - '0');
    } else if (*c == '.' && point < 0) {
      point = count;
    } else {
      break;
    }
  }
  while (c < end && (*c == ' ' || *c == '\0')) ++c;
  if (count == 0 || c != end) return {};
  p.decimals = point < 0 ? 0 : count - point;
  p.valid = true;
  return p;
}

// `p` in hundredths when it has at most two decimals (and fewer than 16 digits in
// hundredths); false otherwise.
inline bool CentsOf(const TPlainDecimal& p, int64_t& cents) {
  if (!p.valid || p.decimals > 2) return false;
  cents = p.digits * (p.decimals == 0 ? 100 : p.decimals == 1 ? 10 : 1);
  if (cents >= 1'000'000'000'000'000) return false;
  if (p.negative) cents = -cents;
  return true;
}

// `p` rounded to hundredths as "%.2f" rounds the double it reads as (see NumberOf): the
// dropped digits decide, except at an exact half, where the double's binary value does (false),
// and for a value that is not 0 but rounds to 0 (false: it is written "0.00", not left empty).
inline bool RoundedCentsOf(const TPlainDecimal& p, int64_t& cents) {
  if (!p.valid) return false;
  if (p.decimals <= 2) return CentsOf(p, cents);
  int64_t unit = 1;
  for (int i = 2; i < p.decimals; ++i) unit *= 10;
  const int64_t rest = p.digits % unit, half = unit / 2;
  if (rest == half) return false;
  cents = p.digits / unit + (rest > half ? 1 : 0);
  if (cents == 0 && p.digits != 0) return false;
  if (p.negative) cents = -cents;
  return true;
}

// One field of a table, found once. A field the table lacks reads "", 0 and false, as the
// optional-field reads of the engine do.
class TFieldSlot {
 public:
  TFieldSlot() = default;
  explicit TFieldSlot(const xbase::FieldInfo* field) : field_(field) {}

  bool Present() const { return field_ != nullptr; }
  const xbase::FieldInfo* Info() const { return field_; }
  // The field's bytes, blanks kept.
  std::string_view Text(const char* record) const {
    return field_ ? std::string_view(record + field_->offset, field_->length) : std::string_view();
  }
  // The field as a number: N and F as they show, C through strtod, D its Julian day, L 1 or 0.
  double Number(const char* record) const;
  // A numeric (N or F) field written with at most two decimals, in hundredths: what
  // Number(record) * 100 is exactly. False for any other field, where Number reads it.
  bool Cents(const char* record, int64_t& cents) const;
  // Number rounded half away from zero.
  long Integer(const char* record) const;
  // True for "T", "t", "Y" or "y" in the field's first byte.
  bool Flag(const char* record) const {
    if (!field_ || field_->length == 0) return false;
    const char c = record[field_->offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  }
  // The date of a "yyyymmdd" field; 0 for a blank or invalid one.
  platform::DateTime Date(const char* record) const;

 private:
  const xbase::FieldInfo* field_ = nullptr;
};

class TRecordReader {
 public:
  // Opens the table `table` (a station path without extension) for reading. Throws XbaseError
  // when it cannot be opened.
  explicit TRecordReader(std::string_view table);
  ~TRecordReader();
  TRecordReader(const TRecordReader&) = delete;
  TRecordReader& operator=(const TRecordReader&) = delete;

  const xbase::DbfFile& File() const { return *file_; }
  uint32_t Count() const;
  TFieldSlot Field(std::string_view name) const;

  // Record `recno` (1 to Count()), valid until the next call of Record. Reading forward in
  // record order reads the file once, 128 KB at a time. Throws XbaseError when a read fails.
  const char* Record(uint32_t recno);
  // A copy of record `recno`, read alone (the records held are kept). Throws XbaseError.
  std::string Copy(uint32_t recno) const;
  static bool Deleted(const char* record) { return record[0] == '*'; }

 private:
  std::unique_ptr<xbase::DbfFile> file_;
  std::string window_;
  uint32_t first_ = 0, count_ = 0;  // the records held in window_
};

// The record numbers of a table by the value of one of its numeric fields (SHIPMENTID), deleted
// records included, as a seek on that field's tag finds them: one pass over the file. Memory:
// 16 bytes a record.
class TRowsByValue {
 public:
  TRowsByValue(TRecordReader& table, const TFieldSlot& field);
  // The records of `value`, in record order.
  std::vector<uint32_t> Rows(long value) const;
  // The same without a copy: the pairs of `value` and a record number.
  std::span<const std::pair<long, uint32_t>> RowsOf(long value) const;

 private:
  std::vector<std::pair<long, uint32_t>> rows_;  // sorted by value, then record number
};

}  // namespace kv::endofday
