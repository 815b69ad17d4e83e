#include "xbase/table_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/write_fault.h"

namespace kv::xbase {

off_t recordOffset(const DbfFile& table, uint32_t recno) {
  return static_cast<off_t>(table.headerLength()) +
         static_cast<off_t>(recno - 1) * table.recordLength();
}

void readBytes(const DbfFile& table, char* p, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(table.fd(), p, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      throw XbaseError("cannot read " + table.path() + ": " +
                       (got < 0 ? std::strerror(errno) : "the file is shorter than its header"));
    }
    p += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
}

void writeBytes(const DbfFile& table, const char* p, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t put = ::pwrite(table.fd(), p, n, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw XbaseError("cannot write " + table.path() + ": " + std::strerror(errno));
    p += put;
    n -= static_cast<size_t>(put);
    at += put;
  }
}

uint32_t recordsPerRun(const DbfFile& table) {
  return std::max<uint32_t>(1, static_cast<uint32_t>(kRunBytes / table.recordLength()));
}

void readRun(const DbfFile& table, uint32_t first, uint32_t count, std::string& buffer) {
  const size_t n = static_cast<size_t>(count) * table.recordLength();
  buffer.resize(n);
  readBytes(table, buffer.data(), n, recordOffset(table, first));
}

void writeRun(const DbfFile& table, uint32_t first, uint32_t count, const char* bytes) {
  const size_t len = table.recordLength();
  uint32_t sound = 0;
  int injected = 0;
  while (sound < count && (injected = InjectedWriteFault(table.path())) == 0) ++sound;
  writeBytes(table, bytes, sound * len, recordOffset(table, first));
  if (injected) {
    throw XbaseError("cannot write " + table.path() + ": " + std::strerror(injected));
  }
}

}  // namespace kv::xbase
