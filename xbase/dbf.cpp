#include "xbase/dbf.h"
#include "xbase/dbf_block_cache.h"
#include "xbase/write_fault.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace kv::xbase {

namespace {

uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

std::string sysError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

void preadAll(int fd, void* buf, size_t n, off_t at, const std::string& path) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw XbaseError(sysError("cannot read", path));
    if (r == 0) throw XbaseError("unexpected end of file in " + path);
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
}

void pwriteAll(int fd, const void* buf, size_t n, off_t at, const std::string& path) {
  if (const int injected = InjectedWriteFault(path)) {
    errno = injected;
    throw XbaseError(sysError("cannot write", path));
  }
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = ::pwrite(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw XbaseError(sysError("cannot write", path));
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
}

bool knownVersion(uint8_t v) {
  switch (v) {
    case 0x02:  // FoxBASE
    case 0x03:  // dBase III / FoxPro without memo
    case 0x30:  // Visual FoxPro
    case 0x31:
    case 0x83:  // dBase III with memo
    case 0x8B:
    case 0xF5:  // FoxPro with memo
    case 0xFB:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Record blocks are read about this many bytes at a time.
constexpr uint32_t kBlockBytes = 8192;
// A miss on the block after the last one read from the file (a walk in record order) reads this
// many blocks in one go.
constexpr uint32_t kReadAheadBlocks = 8;
// Held appends go to the file once they take this many bytes.
constexpr size_t kHeldBytes = 64 * 1024;
constexpr size_t kMapBytes = 4096;

DbfFile::~DbfFile() {
  if (map_) ::munmap(const_cast<unsigned char*>(map_), kMapBytes);
  if (fd_ >= 0) ::close(fd_);
}

// Without the mapping (a file system that cannot map files) every read goes to the file. A table
// open for writing gets a writable mapping: the header's count, date and change counter are
// stored into it, and other processes see them as they would see a write.
void DbfFile::mapHeader() {
  blockRecords_ = std::max<uint32_t>(1, kBlockBytes / recordLength_);
  if (!readOnly_) {
    void* m = ::mmap(nullptr, kMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m != MAP_FAILED) {
      map_ = static_cast<volatile unsigned char*>(m);
      mapWritable_ = true;
      return;
    }
  }
  void* m = ::mmap(nullptr, kMapBytes, PROT_READ, MAP_SHARED, fd_, 0);
  if (m != MAP_FAILED) map_ = static_cast<volatile unsigned char*>(m);
}

void DbfFile::writeMarkedHeader(const unsigned char* h) {
  if (!mapWritable_) {
    pwriteAll(fd_, h, kMarkedHeaderBytes, 0, path_);
    return;
  }
  if (const int injected = InjectedWriteFault(path_)) {
    errno = injected;
    throw XbaseError(sysError("cannot write", path_));
  }
  // The records written before are visible before the header that counts them.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < kMarkedHeaderBytes; ++i) map_[i] = h[i];
}

void DbfFile::markedHeader(unsigned char* out) const {
  if (map_) {
    for (size_t i = 0; i < kMarkedHeaderBytes; ++i) out[i] = map_[i];
    std::atomic_thread_fence(std::memory_order_acquire);
    return;
  }
  preadAll(fd_, out, kMarkedHeaderBytes, 0, path_);
}

void DbfFile::dropCache() const {
  seenValid_ = false;
  windowEpoch_ = 0;
}

std::unique_ptr<DbfFile> DbfFile::open(const std::string& path) {
  std::unique_ptr<DbfFile> f(new DbfFile());
  f->path_ = path;
  f->fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (f->fd_ < 0 && (errno == EACCES || errno == EROFS)) {
    f->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    f->readOnly_ = true;
  }
  if (f->fd_ < 0) throw XbaseError(sysError("cannot open table", path));
  f->readHeader();
  f->mapHeader();
  return f;
}

void DbfFile::readHeader() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw XbaseError(sysError("cannot inspect", path_));
  if (!S_ISREG(st.st_mode)) throw XbaseError(path_ + " is not a table file");
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size < 32 + 1) throw XbaseError(path_ + " is too short to be a table");
  unsigned char h[32];
  preadAll(fd_, h, 32, 0, path_);
  version_ = h[0];
  if (!knownVersion(version_)) {
    throw XbaseError(path_ + " is not a dBase/FoxPro table (version byte " +
                     std::to_string(version_) + ")");
  }
  uint32_t count = le32(h + 4);
  headerLength_ = le16(h + 8);
  recordLength_ = le16(h + 10);
  structuralIndex_ = (h[28] & 0x01) != 0;
  if (headerLength_ < 32 + 32 + 1 || headerLength_ > size) {
    throw XbaseError(path_ + " has a damaged header (header length " +
                     std::to_string(headerLength_) + ")");
  }
  if (recordLength_ < 2) throw XbaseError(path_ + " has a damaged header (record length)");
  std::vector<unsigned char> desc(headerLength_ - 32);
  preadAll(fd_, desc.data(), desc.size(), 32, path_);
  fields_.clear();
  uint32_t offset = 1;
  size_t pos = 0;
  while (true) {
    if (pos >= desc.size()) throw XbaseError(path_ + " has no end to its field list");
    if (desc[pos] == 0x0D) break;
    if (pos + 32 > desc.size()) throw XbaseError(path_ + " has a cut field descriptor");
    const unsigned char* d = desc.data() + pos;
    FieldInfo fi;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    fi.name.assign(reinterpret_cast<const char*>(d), n);
    while (!fi.name.empty() && fi.name.back() == ' ') fi.name.pop_back();
    if (fi.name.empty()) throw XbaseError(path_ + " has a field without a name");
    fi.type = static_cast<char>(d[11]);
    fi.length = d[16];
    fi.decimals = d[17];
    if (fi.length == 0) throw XbaseError(path_ + " has a field of width 0: " + fi.name);
    fi.offset = offset;
    offset += fi.length;
    fields_.push_back(std::move(fi));
    pos += 32;
    if (fields_.size() > 2046) throw XbaseError(path_ + " has too many fields");
  }
  if (fields_.empty()) throw XbaseError(path_ + " has no fields");
  if (offset != recordLength_) {
    throw XbaseError(path_ + " has a damaged header: fields add up to " + std::to_string(offset) +
                     " bytes, the record length says " + std::to_string(recordLength_));
  }
  const uint64_t onDisk = (size - headerLength_) / recordLength_;
  recordCount_ = static_cast<uint32_t>(std::min<uint64_t>(count, onDisk));
}

bool DbfFile::refresh() {
  // Holding appends, this handle has the write lock and knows the count better than the header.
  if (holding_) return false;
  unsigned char h[kMarkedHeaderBytes];
  markedHeader(h);
  uint32_t count = le32(h + 4);
  if (count == recordCount_) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw XbaseError(sysError("cannot inspect", path_));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t onDisk = size > headerLength_ ? (size - headerLength_) / recordLength_ : 0;
  recordCount_ = static_cast<uint32_t>(std::min<uint64_t>(count, onDisk));
  return true;
}

DbfFile::Extent DbfFile::extent() const {
  unsigned char h[8];
  preadAll(fd_, h, 8, 0, path_);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw XbaseError(sysError("cannot inspect", path_));
  const auto size = static_cast<uint64_t>(st.st_size);
  const uint64_t body = size > headerLength_ ? size - headerLength_ : 0;
  Extent e;
  e.headerCount = le32(h + 4);
  e.wholeRecords = body / recordLength_;
  e.trailingBytes = static_cast<uint32_t>(body % recordLength_);
  return e;
}

std::unique_ptr<DbfFile> DbfFile::create(const std::string& path, std::vector<FieldInfo> fields,
                                         bool hasStructuralIndex) {
  if (fields.empty()) throw XbaseError("a table needs at least one field: " + path);
  uint32_t offset = 1;
  for (auto& f : fields) {
    f.name = asciiUpper(f.name);
    if (f.name.empty() || f.name.size() > 10) {
      throw XbaseError("field name must have 1 to 10 characters: '" + f.name + "'");
    }
    switch (f.type) {
      case 'D':
        f.length = 8;
        f.decimals = 0;
        break;
      case 'L':
        f.length = 1;
        f.decimals = 0;
        break;
      case 'C':
        f.decimals = 0;
        break;
      case 'N':
      case 'F':
        if (f.length > 20 || (f.decimals > 0 && f.decimals + 2 > f.length)) {
          throw XbaseError("invalid width or decimals for numeric field " + f.name);
        }
        break;
      default:
        throw XbaseError(std::string("unsupported field type '") + f.type + "' for " + f.name);
    }
    if (f.length == 0) throw XbaseError("field " + f.name + " has width 0");
    f.offset = offset;
    offset += f.length;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t j = i + 1; j < fields.size(); ++j) {
      if (fields[i].name == fields[j].name) throw XbaseError("duplicate field " + fields[i].name);
    }
  }
  if (offset > 0xFFFF) throw XbaseError("record too long for " + path);

  std::unique_ptr<DbfFile> f(new DbfFile());
  f->path_ = path;
  f->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (f->fd_ < 0) throw XbaseError(sysError("cannot create table", path));
  struct stat st {};
  if (::fstat(f->fd_, &st) == 0) {
    f->device_ = static_cast<uint64_t>(st.st_dev);
    f->inode_ = static_cast<uint64_t>(st.st_ino);
  }
  f->fields_ = std::move(fields);
  f->recordLength_ = offset;
  f->headerLength_ = static_cast<uint32_t>(32 + 32 * f->fields_.size() + 1);
  f->structuralIndex_ = hasStructuralIndex;
  f->recordCount_ = 0;

  std::vector<unsigned char> h(f->headerLength_ + 1, 0);
  h[0] = 0x03;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = static_cast<unsigned char>(tm.tm_year % 256);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  put32(&h[4], 0);
  put16(&h[8], static_cast<uint16_t>(f->headerLength_));
  put16(&h[10], static_cast<uint16_t>(f->recordLength_));
  h[28] = hasStructuralIndex ? 1 : 0;
  h[29] = 0x03;  // code page mark: Windows ANSI (1252)
  for (size_t i = 0; i < f->fields_.size(); ++i) {
    unsigned char* d = &h[32 + 32 * i];
    const auto& fi = f->fields_[i];
    std::memcpy(d, fi.name.data(), fi.name.size());
    d[11] = static_cast<unsigned char>(fi.type);
    d[16] = fi.length;
    d[17] = fi.decimals;
  }
  h[f->headerLength_ - 1] = 0x0D;
  h[f->headerLength_] = 0x1A;
  pwriteAll(f->fd_, h.data(), h.size(), 0, path);
  f->mapHeader();
  return f;
}

void DbfFile::setStructuralIndexFlag(bool on) {
  unsigned char b = on ? 1 : 0;
  pwriteAll(fd_, &b, 1, 28, path_);
  structuralIndex_ = on;
}

void DbfFile::readRecord(uint32_t recno, char* buffer) const {
  if (recno < 1 || recno > recordCount_) {
    throw XbaseError("record " + std::to_string(recno) + " is outside " + path_);
  }
  if (recno > inFile()) {
    std::memcpy(buffer, held_.data() + static_cast<size_t>(recno - heldFrom_) * recordLength_,
                recordLength_);
    return;
  }
  if (!map_) {
    preadAll(fd_, buffer, recordLength_,
             static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_,
             path_);
    return;
  }
  // The header first, then the block: a block is never newer than the header it is filed under.
  unsigned char h[kMarkedHeaderBytes];
  markedHeader(h);
  if (!seenValid_ || std::memcmp(h, seen_, kMarkedHeaderBytes) != 0) {
    std::memcpy(seen_, h, kMarkedHeaderBytes);
    seenValid_ = true;
    epoch_ = DbfBlockCache::newEpoch();
  }
  if (fromWindow(recno, buffer)) return;
  DbfBlockCache& cache = DbfBlockCache::instance();
  const uint32_t block = blockOf(recno);
  const size_t at = static_cast<size_t>((recno - 1) % blockRecords_) * recordLength_;
  if (cache.copy(epoch_, block, at, recordLength_, buffer)) return;
  if (block == lastReadBlock_ + 1) {
    readAhead(block, kReadAheadBlocks);
    if (fromWindow(recno, buffer)) return;
  }
  const uint32_t first = block * blockRecords_ + 1;
  const uint32_t n = std::min(blockRecords_, inFile() - first + 1);
  const size_t size = static_cast<size_t>(n) * recordLength_;
  size_t capacity = 0;
  std::unique_ptr<char[]> bytes = cache.buffer(size, capacity);
  const int64_t readAt = DbfBlockCache::clockMs();
  preadAll(fd_, bytes.get(), size,
           static_cast<off_t>(headerLength_) + static_cast<off_t>(first - 1) * recordLength_,
           path_);
  std::memcpy(buffer, bytes.get() + at, recordLength_);
  cache.put(epoch_, block, std::move(bytes), size, capacity, readAt);
  lastReadBlock_ = block;
}

// Reads up to `count` blocks from `block` on in one read into the window.
void DbfFile::readAhead(uint32_t block, uint32_t count) const {
  const uint32_t first = block * blockRecords_ + 1;
  const uint32_t records = std::min(count * blockRecords_, inFile() - first + 1);
  const size_t length = static_cast<size_t>(records) * recordLength_;
  windowEpoch_ = 0;
  if (window_.size() < length) window_.resize(length);
  const int64_t readAt = DbfBlockCache::clockMs();
  preadAll(fd_, window_.data(), length,
           static_cast<off_t>(headerLength_) + static_cast<off_t>(first - 1) * recordLength_,
           path_);
  windowEpoch_ = epoch_;
  windowFirst_ = first;
  windowRecords_ = records;
  windowReadAt_ = readAt;
  lastReadBlock_ = blockOf(first + records - 1);
}

// Copies a record from the window while it holds it under the current header and is not older
// than a cached block may be.
bool DbfFile::fromWindow(uint32_t recno, char* buffer) const {
  if (windowEpoch_ != epoch_ || recno < windowFirst_ || recno - windowFirst_ >= windowRecords_) {
    return false;
  }
  if (DbfBlockCache::clockMs() - windowReadAt_ > DbfBlockCache::kMaxAgeMs) {
    windowEpoch_ = 0;
    return false;
  }
  std::memcpy(buffer, window_.data() + static_cast<size_t>(recno - windowFirst_) * recordLength_,
              recordLength_);
  return true;
}

void DbfFile::writeRecord(uint32_t recno, const char* buffer) {
  if (readOnly_) throw XbaseError(path_ + " is read-only");
  if (recno < 1 || recno > recordCount_) {
    throw XbaseError("record " + std::to_string(recno) + " is outside " + path_);
  }
  unmarked_ = true;
  if (recno > inFile()) {
    std::memcpy(held_.data() + static_cast<size_t>(recno - heldFrom_) * recordLength_, buffer,
                recordLength_);
    return;
  }
  pwriteAll(fd_, buffer, recordLength_,
            static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_,
            path_);
  if (windowEpoch_ != 0 && recno >= windowFirst_ && recno - windowFirst_ < windowRecords_) {
    std::memcpy(window_.data() + static_cast<size_t>(recno - windowFirst_) * recordLength_, buffer,
                recordLength_);
  }
  if (seenValid_) {
    DbfBlockCache::instance().patch(
        epoch_, blockOf(recno), static_cast<size_t>((recno - 1) % blockRecords_) * recordLength_,
        buffer, recordLength_);
  }
}

uint32_t DbfFile::appendRecord(const char* buffer, bool countNow) {
  if (readOnly_) throw XbaseError(path_ + " is read-only");
  if (recordCount_ >= kMaxRecords) throw XbaseError(path_ + " is full");
  const uint32_t recno = recordCount_ + 1;
  if (holding_) {
    if (held_.empty()) heldFrom_ = recno;
    held_.append(buffer, recordLength_);
    unmarked_ = true;
    recordCount_ = recno;
    if (held_.size() >= kHeldBytes) writeHeld();
    return recno;
  }
  std::string out(buffer, recordLength_);
  out.push_back('\x1A');
  unmarked_ = true;
  pwriteAll(fd_, out.data(), out.size(),
            static_cast<off_t>(headerLength_) + static_cast<off_t>(recno - 1) * recordLength_,
            path_);
  if (seenValid_) DbfBlockCache::instance().erase(epoch_, blockOf(recno));
  windowEpoch_ = 0;
  recordCount_ = recno;
  if (countNow) writeCount();
  return recno;
}

// When the header is as this handle last saw it, nobody else changed the table since, and the
// blocks read under it (patched by this handle's own writes) stay valid under the new header.
void DbfFile::writeCount() {
  writeHeld();  // a record is in the file before the header counts it
  unsigned char h[kMarkedHeaderBytes];
  markedHeader(h);
  const bool ours = seenValid_ && std::memcmp(h, seen_, kMarkedHeaderBytes) == 0;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[0] = version_;
  h[1] = static_cast<unsigned char>(tm.tm_year % 256);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  put32(h + 4, recordCount_);
  put32(h + kChangeCounterOffset, le32(h + kChangeCounterOffset) + 1);
  writeMarkedHeader(h);
  unmarked_ = false;
  if (ours) std::memcpy(seen_, h, kMarkedHeaderBytes);
}

void DbfFile::holdAppends(bool on) {
  if (!on) writeHeld();
  holding_ = on;
}

void DbfFile::writeHeld() {
  if (held_.empty()) return;
  const off_t at =
      static_cast<off_t>(headerLength_) + static_cast<off_t>(heldFrom_ - 1) * recordLength_;
  held_.push_back('\x1A');
  try {
    pwriteAll(fd_, held_.data(), held_.size(), at, path_);
  } catch (...) {
    held_.pop_back();
    throw;
  }
  windowEpoch_ = 0;
  if (seenValid_) {
    for (uint32_t b = blockOf(heldFrom_); b <= blockOf(recordCount_); ++b) {
      DbfBlockCache::instance().erase(epoch_, b);
    }
  }
  held_.clear();
}

void DbfFile::abandonAppends(uint32_t count) {
  held_.clear();
  if (count >= recordCount_) return;
  recordCount_ = count;
  dropCache();
  unsigned char h[kMarkedHeaderBytes];
  markedHeader(h);
  struct stat st {};
  const off_t end = static_cast<off_t>(headerLength_) + static_cast<off_t>(count) * recordLength_;
  if (le32(h + 4) > count || ::fstat(fd_, &st) != 0 || st.st_size <= end + 1) return;
  // Best effort: what is left beyond the count is never read, and the next append overwrites it.
  try {
    char eof = '\x1A';
    pwriteAll(fd_, &eof, 1, end, path_);
    if (::ftruncate(fd_, end + 1) != 0) return;
  } catch (const XbaseError&) {
    if (::ftruncate(fd_, end) != 0) return;
  }
}

void DbfFile::touchDate() {
  if (!readOnly_) writeCount();
}

void DbfFile::truncate(uint32_t count) {
  if (readOnly_) throw XbaseError(path_ + " is read-only");
  refresh();
  if (count > recordCount_) throw XbaseError("cannot grow " + path_ + " by truncating");
  // The header first: it must never count records that are no longer on disk.
  recordCount_ = count;
  dropCache();
  writeCount();
  const off_t end = static_cast<off_t>(headerLength_) + static_cast<off_t>(count) * recordLength_;
  char eof = '\x1A';
  pwriteAll(fd_, &eof, 1, end, path_);
  if (::ftruncate(fd_, end + 1) != 0) throw XbaseError(sysError("cannot shorten", path_));
}

void DbfFile::setExtent(uint32_t count) {
  if (readOnly_) throw XbaseError(path_ + " is read-only");
  recordCount_ = count;
  dropCache();
  writeCount();
  const off_t end = static_cast<off_t>(headerLength_) + static_cast<off_t>(count) * recordLength_;
  char eof = '\x1A';
  pwriteAll(fd_, &eof, 1, end, path_);
  if (::ftruncate(fd_, end + 1) != 0) throw XbaseError(sysError("cannot shorten", path_));
}

void DbfFile::sync() {
  ::fdatasync(fd_);
}

std::string DbfFile::blankRecord() const {
  return std::string(recordLength_, ' ');
}

bool DbfFile::lockRange(int64_t start, int64_t length, int timeoutMs) {
  struct flock fl {};
  fl.l_type = readOnly_ ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  if (timeoutMs < 0) {
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
      if (errno != EINTR) throw XbaseError(sysError("cannot lock", path_));
    }
    return true;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::microseconds(50);
  while (true) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
      throw XbaseError(sysError("cannot lock", path_));
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

void DbfFile::unlockRange(int64_t start, int64_t length) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool DbfFile::lockWrite(int timeoutMs) {
  return lockRange(kWriteLockByte, 1, timeoutMs);
}
void DbfFile::unlockWrite() {
  if (unmarked_ && !readOnly_) {
    try {
      writeCount();
    } catch (const XbaseError&) {
      // The write that failed has been reported; the lock is given up all the same.
      dropCache();
    }
  }
  unlockRange(kWriteLockByte, 1);
}
// Whatever is read under a record or file lock comes from the file: a writer that keeps no
// change counter may have changed the records in place since their blocks were cached. (The
// write lock needs no such care: a write puts the whole record from the caller's buffer.)
bool DbfFile::lockRecord(uint32_t recno, int timeoutMs) {
  if (!lockRange(kRecordLockBase + recno, 1, timeoutMs)) return false;
  dropCache();
  return true;
}
void DbfFile::unlockRecord(uint32_t recno) {
  unlockRange(kRecordLockBase + recno, 1);
}
bool DbfFile::lockFile(int timeoutMs) {
  if (!lockRange(kRecordLockBase, kMaxRecords + 1, timeoutMs)) return false;
  dropCache();
  return true;
}
void DbfFile::unlockFile() {
  unlockRange(kRecordLockBase, kMaxRecords + 1);
}
void DbfFile::unlockAll() {
  unlockRange(kWriteLockByte, 0);
}

namespace {

// The digits of d with `decimals` decimals, right-aligned in `length` characters, as printf's
// "%*.*f" gives them; false when they do not fit.
bool fixedDigits(double d, int length, int decimals, std::string& out) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
  if (ec != std::errc() || end - buf > length) return false;
  const auto n = static_cast<size_t>(end - buf);
  out.assign(static_cast<size_t>(length) - n, ' ');
  out.append(buf, n);
  return true;
}

}  // namespace

std::string formatNumber(double d, int length, int decimals) {
  if (length <= 0) return {};
  if (!std::isfinite(d)) return std::string(static_cast<size_t>(length), '*');
  std::string out;
  // Too wide with its decimals: dBase drops decimals before giving up.
  if (fixedDigits(d, length, std::max(decimals, 0), out) || fixedDigits(d, length, 0, out)) {
    return out;
  }
  return std::string(static_cast<size_t>(length), '*');
}

std::string formatField(const FieldInfo& field, const Value& value) {
  const size_t len = field.length;
  switch (field.type) {
    case 'N':
    case 'F': {
      double d = value.number;
      if (value.type == Type::Character) {
        std::string t = value.text;
        d = std::strtod(t.c_str(), nullptr);
      }
      return formatNumber(d, field.length, field.decimals);
    }
    case 'L': {
      bool b = value.logical;
      if (value.type == Type::Character) {
        char c = value.text.empty() ? ' ' : value.text[0];
        b = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      } else if (value.type == Type::Numeric) {
        b = value.number != 0;
      }
      return b ? "T" : "F";
    }
    case 'D': {
      if (value.type == Type::Date) return dtosFromJulian(value.julian);
      std::string t = value.text.substr(0, 8);
      int32_t j = julianFromDtos(t);
      return j == 0 ? std::string(8, ' ') : t;
    }
    default: {
      std::string t = value.type == Type::Character ? value.text
                      : value.type == Type::Numeric
                          ? formatNumber(value.number, field.length, field.decimals)
                      : value.type == Type::Date ? dtosFromJulian(value.julian)
                                                 : std::string(value.logical ? "T" : "F");
      t.resize(len, ' ');
      return t;
    }
  }
}

}  // namespace kv::xbase
