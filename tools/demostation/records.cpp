#include "tools/demostation/records.h"

#include <cmath>
#include <cstring>

#include "platform/paths.h"

namespace kv::demo {

RecordBuffer::RecordBuffer(const std::vector<xbase::FieldInfo>& fields) : fields_(fields) {
  size_t length = 1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i].offset = static_cast<uint32_t>(length);
    length += fields_[i].length;
    byName_.emplace(xbase::asciiUpper(fields_[i].name), i);
  }
  buffer_.assign(length, ' ');
}

void RecordBuffer::clear() {
  std::fill(buffer_.begin(), buffer_.end(), ' ');
}

bool RecordBuffer::has(std::string_view name) const {
  return byName_.find(name) != byName_.end();
}

const xbase::FieldInfo& RecordBuffer::field(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) throw GenerationError("no field " + std::string(name) + " to fill");
  return fields_[it->second];
}

void RecordBuffer::text(std::string_view name, std::string_view value) {
  const xbase::FieldInfo& f = field(name);
  const size_t n = std::min<size_t>(value.size(), f.length);
  std::memcpy(buffer_.data() + f.offset, value.data(), n);
  std::memset(buffer_.data() + f.offset + n, ' ', f.length - n);
}

void RecordBuffer::number(std::string_view name, double value) {
  const xbase::FieldInfo& f = field(name);
  formatNumberInto(buffer_.data() + f.offset, f.length, f.decimals, value);
}

void RecordBuffer::flag(std::string_view name, bool value) {
  buffer_[field(name).offset] = value ? 'T' : 'F';
}

void RecordBuffer::date(std::string_view name, platform::DateTime day) {
  const xbase::FieldInfo& f = field(name);
  if (day == 0) {
    std::memset(buffer_.data() + f.offset, ' ', 8);
    return;
  }
  int y = 0, m = 0, d = 0;
  platform::decodeDate(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y % 10000, m % 100, d % 100);
  std::memcpy(buffer_.data() + f.offset, text, 8);
}

void formatNumberInto(char* out, int width, int decimals, double value) {
  // Fixed point by hand: a whole-number scaling is exact enough for the values a station holds,
  // and far quicker than printf on a hundred thousand records.
  static const double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  if (decimals > 7 || !std::isfinite(value) || std::fabs(value) >= 1e15) {
    std::string s = xbase::formatNumber(value, width, decimals);
    std::memcpy(out, s.data(), static_cast<size_t>(width));
    return;
  }
  const bool negative = value < 0;
  unsigned long long scaled =
      static_cast<unsigned long long>(std::llround(std::fabs(value) * kScale[decimals]));
  char digits[32];
  int n = 0;
  for (int i = 0; i < decimals; ++i) {
    digits[n++] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals > 0) digits[n++] = '.';
  do {
    digits[n++] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled > 0);
  if (negative) digits[n++] = '-';
  if (n > width) {
    std::string s = xbase::formatNumber(value, width, decimals);
    std::memcpy(out, s.data(), static_cast<size_t>(width));
    return;
  }
  std::memset(out, ' ', static_cast<size_t>(width - n));
  for (int i = 0; i < n; ++i) out[width - 1 - i] = digits[i];
}

BulkTable::BulkTable(std::string_view dir, const schema::TableSchema& table, TableCounts& counts,
                     std::string_view fileName)
    : schema_(table),
      record_(schema::fieldsOf(table, schema::Layout::Current)),
      counts_(counts),
      path_(platform::joinPath(dir, fileName.empty() ? std::string_view(table.name) : fileName)) {
  std::string error;
  table_ = schema::createForBulkLoad(dir, table, schema::Layout::Current, error, fileName);
  if (!table_) throw GenerationError(error);
  table_->beginBulk();
}

BulkTable::~BulkTable() = default;

void BulkTable::append() {
  table_->appendRaw(record_.bytes());
  ++appended_;
  record_.clear();
}

void BulkTable::finish() {
  if (!table_) return;
  table_->endBulk();
  std::string error;
  if (!schema::addTags(*table_, schema_, schema::Layout::Current, error)) {
    throw GenerationError(error);
  }
  table_.reset();
  counts_[platform::resolvePath(path_).string()] = appended_;
}

}  // namespace kv::demo
