#include "endofday/record_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "xbase/table_runs.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

std::string_view WithoutBlanks(std::string_view raw) {
  size_t b = 0, e = raw.size();
  while (b < e && (raw[b] == ' ' || raw[b] == '\0')) ++b;
  while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0')) --e;
  return raw.substr(b, e - b);
}

// A numeric field's value, read as the engine reads it (xbase/value.cpp): the digits between
// the blanks or NULs around them, an optional leading "+", 0 for a blank or unreadable field.
double NumberOf(std::string_view raw) {
  if (const TPlainDecimal p = PlainDecimal(raw); p.valid) {
    // Both operands are exact, so the quotient is the double nearest to the text, as
    // from_chars reads it.
    const double v = static_cast<double>(p.digits) / kPowersOfTen[p.decimals];
    return p.negative ? -v : v;
  }
  std::string_view t = WithoutBlanks(raw);
  if (t.empty()) return 0.0;
  if (t.front() == '+') t.remove_prefix(1);
  double d = 0.0;
  if (std::from_chars(t.data(), t.data() + t.size(), d).ec != std::errc()) return 0.0;
  return d;
}

constexpr size_t kWindowBytes = 128 * 1024;
constexpr int32_t kJulianOfDateZero = 2415019;  // 1899-12-30, day 0 of DateTime

}  // namespace

double TFieldSlot::Number(const char* record) const {
  if (!field_) return 0.0;
  if (field_->type == 'N' || field_->type == 'F') return NumberOf(Text(record));
  const x::Value v = x::decodeField(*field_, Text(record));
  if (v.type == x::Type::Character) return std::strtod(v.text.c_str(), nullptr);
  if (v.type == x::Type::Date) return static_cast<double>(v.julian);
  if (v.type == x::Type::Logical) return v.logical ? 1.0 : 0.0;
  return v.number;
}

bool TFieldSlot::Cents(const char* record, int64_t& cents) const {
  if (!field_ || (field_->type != 'N' && field_->type != 'F')) return false;
  return CentsOf(PlainDecimal(Text(record)), cents);
}

long TFieldSlot::Integer(const char* record) const {
  if (field_ && (field_->type == 'N' || field_->type == 'F')) {
    // A whole number of at most 15 digits is its own rounding.
    if (const TPlainDecimal p = PlainDecimal(Text(record)); p.valid && p.decimals == 0) {
      return static_cast<long>(p.negative ? -p.digits : p.digits);
    }
  }
  const double v = Number(record);
  return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
}

platform::DateTime TFieldSlot::Date(const char* record) const {
  if (!field_) return 0;
  const int32_t j = x::julianFromDtos(Text(record));
  return j == 0 ? 0 : static_cast<platform::DateTime>(j - kJulianOfDateZero);
}

TRecordReader::TRecordReader(std::string_view table)
    : file_(x::DbfFile::open(platform::resolvePath(std::string(table) + ".dbf").string())) {}

TRecordReader::~TRecordReader() = default;

uint32_t TRecordReader::Count() const {
  return file_->recordCount();
}

TFieldSlot TRecordReader::Field(std::string_view name) const {
  const int i = x::findField(file_->fields(), name);
  return i < 0 ? TFieldSlot() : TFieldSlot(&file_->fields()[static_cast<size_t>(i)]);
}

const char* TRecordReader::Record(uint32_t recno) {
  const uint32_t len = file_->recordLength();
  if (recno == 0 || recno > Count()) {
    throw x::XbaseError("record " + std::to_string(recno) + " is outside " + file_->path());
  }
  if (recno < first_ || recno >= first_ + count_) {
    const uint32_t perWindow = std::max<uint32_t>(1, static_cast<uint32_t>(kWindowBytes / len));
    count_ = 0;
    window_.resize(static_cast<size_t>(std::min(perWindow, Count() - recno + 1)) * len);
    x::readBytes(*file_, window_.data(), window_.size(), x::recordOffset(*file_, recno));
    first_ = recno;
    count_ = static_cast<uint32_t>(window_.size() / len);
  }
  return window_.data() + static_cast<size_t>(recno - first_) * len;
}

std::string TRecordReader::Copy(uint32_t recno) const {
  if (recno == 0 || recno > Count()) {
    throw x::XbaseError("record " + std::to_string(recno) + " is outside " + file_->path());
  }
  const uint32_t len = file_->recordLength();
  if (recno >= first_ && recno < first_ + count_) {
    return window_.substr(static_cast<size_t>(recno - first_) * len, len);
  }
  std::string record(len, ' ');
  x::readBytes(*file_, record.data(), len, x::recordOffset(*file_, recno));
  return record;
}

TRowsByValue::TRowsByValue(TRecordReader& table, const TFieldSlot& field) {
  const uint32_t count = table.Count();
  rows_.reserve(count);
  for (uint32_t r = 1; r <= count; ++r) rows_.emplace_back(field.Integer(table.Record(r)), r);
  // Usually in order already: the day tables are written shipment by shipment.
  if (!std::is_sorted(rows_.begin(), rows_.end())) std::sort(rows_.begin(), rows_.end());
}

std::span<const std::pair<long, uint32_t>> TRowsByValue::RowsOf(long value) const {
  const auto first =
      std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(value, uint32_t{0}));
  auto last = first;
  while (last != rows_.end() && last->first == value) ++last;
  return {first, last};
}

std::vector<uint32_t> TRowsByValue::Rows(long value) const {
  std::vector<uint32_t> out;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(value, uint32_t{0}));
  for (; it != rows_.end() && it->first == value; ++it) out.push_back(it->second);
  return out;
}

}  // namespace kv::endofday
