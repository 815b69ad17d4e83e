#include "endofday/bulk_move.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "xbase/table_runs.h"
#include "xbase/write_fault.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

// Reads and writes go in runs of about this many bytes.
constexpr size_t kPageBytes = 1 << 16;

using x::readBytes;
using x::recordOffset;
using x::writeBytes;

// Every write asks the engine's fault hook first (xbase/write_fault.h), as the engine's own do.
void writeAll(const x::DbfFile& f, const char* buf, size_t n, off_t at) {
  if (const int injected = x::InjectedWriteFault(f.path())) {
    throw x::XbaseError("cannot write " + f.path() + ": " + std::strerror(injected));
  }
  writeBytes(f, buf, n, at);
}

uint32_t recordsPerPage(const x::DbfFile& f) {
  return std::max<uint32_t>(1, static_cast<uint32_t>(kPageBytes / f.recordLength()));
}

// Writes `n` whole records from `bytes` as records `first` onwards, with the end-of-file mark,
// in one write. The fault hook is asked once for each record: the records before a failing one
// are written, as a short write on a full disk leaves them. `bytes` gets one byte more. Returns
// "" or what failed, with `written` the records known to be on the disk.
std::string writeRecords(const x::DbfFile& f, uint32_t first, uint32_t n, std::string& bytes,
                         uint32_t& written) {
  written = 0;
  int injected = 0;
  while (written < n && (injected = x::InjectedWriteFault(f.path())) == 0) ++written;
  const size_t len = f.recordLength();
  if (!injected) bytes.push_back('\x1A');
  const size_t size = injected ? written * len : bytes.size();
  try {
    writeBytes(f, bytes.data(), size, recordOffset(f, first));
  } catch (const std::exception& e) {
    written = 0;  // a short write may have put some of them, but not surely whole
    return e.what();
  }
  if (injected) return "cannot write " + f.path() + ": " + std::strerror(injected);
  return {};
}

// The header's first bytes `h` (as on the disk) with the record count, the last-update date
// (today) and the change counter raised by one, written in one write as the engine's own writers
// leave them (xbase/dbf.h).
void writeHeaderCount(const x::DbfFile& f, unsigned char* h, uint32_t count) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = static_cast<unsigned char>(tm.tm_year % 256);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  const size_t c = x::kChangeCounterOffset;
  const uint32_t counter = static_cast<uint32_t>(h[c]) | static_cast<uint32_t>(h[c + 1]) << 8 |
                           static_cast<uint32_t>(h[c + 2]) << 16 |
                           static_cast<uint32_t>(h[c + 3]) << 24;
  put32(4, count);
  put32(c, counter + 1);
  writeAll(f, reinterpret_cast<const char*>(h), x::kMarkedHeaderBytes, 0);
}

}  // namespace

long RawId(const x::FieldInfo& field, const char* record) {
  const std::string text(record + field.offset, field.length);
  return static_cast<long>(std::llround(std::strtod(text.c_str(), nullptr)));
}

// ---- Reading --------------------------------------------------------------------------------

void ForEachRecord(const x::DbfFile& table,
                   const std::function<void(uint32_t recno, const char* record)>& each) {
  const uint32_t count = table.recordCount(), len = table.recordLength();
  const uint32_t batch = recordsPerPage(table);
  std::string buf;
  for (uint32_t first = 1; first <= count; first += batch) {
    const uint32_t n = std::min(batch, count - first + 1);
    buf.resize(static_cast<size_t>(n) * len);
    readBytes(table, buf.data(), buf.size(), recordOffset(table, first));
    for (uint32_t i = 0; i < n; ++i) each(first + i, buf.data() + static_cast<size_t>(i) * len);
  }
}

std::string_view RawText(const x::FieldInfo& field, const char* record) {
  std::string_view text(record + field.offset, field.length);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  return text;
}

// ---- TRowsById ------------------------------------------------------------------------------

TRowsById::TRowsById(const x::DbfFile& table) {
  const int field = x::findField(table.fields(), "SHIPMENTID");
  if (field < 0) throw x::XbaseError(table.path() + " has no SHIPMENTID field");
  const x::FieldInfo& id = table.fields()[static_cast<size_t>(field)];
  rows_.reserve(table.recordCount());
  ForEachRecord(table, [&](uint32_t recno, const char* rec) {
    if (rec[0] != '*') rows_.emplace_back(RawId(id, rec), recno);
  });
  std::sort(rows_.begin(), rows_.end());
}

std::vector<uint32_t> TRowsById::Rows(long id) const {
  std::vector<uint32_t> out;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(id, uint32_t{0}));
  for (; it != rows_.end() && it->first == id; ++it) out.push_back(it->second);
  return out;
}

// ---- TRunReader -----------------------------------------------------------------------------

const char* TRunReader::Record(uint32_t recno) {
  const size_t len = table_.recordLength();
  if (recno < first_ || recno - first_ >= count_) {
    if (recno < 1 || recno > table_.recordCount()) {
      throw x::XbaseError(table_.path() + " has fewer records than expected");
    }
    count_ = std::min(recordsPerPage(table_), table_.recordCount() - recno + 1);
    first_ = recno;
    run_.resize(count_ * len);
    readBytes(table_, run_.data(), run_.size(), recordOffset(table_, recno));
  }
  return run_.data() + static_cast<size_t>(recno - first_) * len;
}

// ---- TBulkAppender --------------------------------------------------------------------------

TBulkAppender::TBulkAppender(const std::string& path, int lockTimeoutMs, IndexUse index)
    : file_(x::DbfFile::open(path)) {
  if (file_->hasStructuralIndex() && index == IndexUse::Refuse) {
    throw x::XbaseError(path + " has an index; records cannot be appended in bulk");
  }
  if (!file_->lockWrite(lockTimeoutMs)) throw x::XbaseError(path + " is in use");
  try {
    file_->refresh();
    count_ = file_->recordCount();
    readBytes(*file_, reinterpret_cast<char*>(header_), sizeof header_, 0);
  } catch (...) {
    file_->unlockWrite();
    throw;
  }
}

TBulkAppender::~TBulkAppender() {
  file_->unlockWrite();
}

void TBulkAppender::Append(std::string_view record) {
  const size_t len = file_->recordLength();
  record = record.substr(0, len);
  pending_.append(record);
  pending_.append(len - record.size(), ' ');
}

void TBulkAppender::EndShipment() {
  ends_.push_back(static_cast<uint32_t>(pending_.size() / file_->recordLength()));
}

void TBulkAppender::Commit() {
  const uint32_t n = ends_.empty() ? 0 : ends_.back();
  pending_.resize(static_cast<size_t>(n) * file_->recordLength());  // only ended shipments
  std::vector<uint32_t> ends;
  ends.swap(ends_);
  struct Clear {  // the buffer keeps its room for the next batch
    std::string& pending;
    ~Clear() { pending.clear(); }
  } clear{pending_};
  if (n == 0) return;
  if (count_ + static_cast<uint64_t>(n) > static_cast<uint64_t>(x::kMaxRecords)) {
    throw TAppendFailure(file_->path() + " is full", 0);
  }
  uint32_t written = 0;
  const std::string why = writeRecords(*file_, count_ + 1, n, pending_, written);
  if (why.empty()) {
    try {
      countRecords(n);
      return;
    } catch (const std::exception& e) {
      throw TAppendFailure(e.what(), 0);
    }
  }
  // The shipments whose records are all on the disk are counted, when the header can be written.
  size_t whole = 0;
  while (whole < ends.size() && ends[whole] <= written) ++whole;
  try {
    if (whole > 0) countRecords(ends[whole - 1]);
  } catch (const std::exception&) {
    whole = 0;
  }
  throw TAppendFailure(why, whole);
}

void TBulkAppender::countRecords(uint32_t n) {
  unsigned char header[sizeof header_];
  std::memcpy(header, header_, sizeof header);
  writeHeaderCount(*file_, header, count_ + n);
  std::memcpy(header_, header, sizeof header);
  count_ += n;
}

// ---- MarkDeleted ----------------------------------------------------------------------------

void MarkDeleted(x::DbfFile& table, std::vector<uint32_t> recnos, int lockTimeoutMs) {
  if (recnos.empty()) return;
  std::sort(recnos.begin(), recnos.end());
  if (!table.lockWrite(lockTimeoutMs)) throw x::XbaseError(table.path() + " is in use");
  try {
    table.refresh();
    const uint32_t len = table.recordLength(), batch = recordsPerPage(table);
    std::string buf;
    for (size_t i = 0; i < recnos.size();) {
      // One run: the records from recnos[i] up to a page's worth further.
      const uint32_t first = recnos[i];
      const uint32_t last = std::min(first + batch - 1, table.recordCount());
      if (first > last) throw x::XbaseError(table.path() + " has fewer records than expected");
      buf.resize(static_cast<size_t>(last - first + 1) * len);
      readBytes(table, buf.data(), buf.size(), recordOffset(table, first));
      for (; i < recnos.size() && recnos[i] <= last; ++i) {
        buf[static_cast<size_t>(recnos[i] - first) * len] = '*';
      }
      writeAll(table, buf.data(), buf.size(), recordOffset(table, first));
    }
    table.writeCount();
  } catch (...) {
    table.unlockWrite();
    throw;
  }
  table.unlockWrite();
}

// ---- Raw fields -----------------------------------------------------------------------------

void SetRawField(const x::FieldInfo& field, std::string& record, std::string_view text) {
  std::string raw;
  if (field.type == 'N' || field.type == 'F') {
    raw = x::formatField(field, x::Value::num(std::strtod(std::string(text).c_str(), nullptr)));
  } else {
    raw = std::string(text.substr(0, field.length));
  }
  raw.resize(field.length, ' ');
  record.replace(field.offset, field.length, raw);
}

}  // namespace kv::endofday
