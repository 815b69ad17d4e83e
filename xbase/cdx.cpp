// Compound index files: tag directory, tag headers, the page cache and the B+-tree operations.
#include "xbase/cdx.h"
#include "xbase/write_fault.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace kv::xbase {

using cdx::kHeaderSize;
using cdx::kInteriorSpace;
using cdx::kLeafBit;
using cdx::kLeafSpace;
using cdx::kNone;
using cdx::kPageSize;
using cdx::kRootBit;
using cdx::Node;
using NodePtr = std::shared_ptr<Node>;

namespace {

constexpr size_t kDirectoryTag = std::numeric_limits<size_t>::max();
constexpr size_t kMaxDepth = 32;
constexpr uint16_t kDirectoryKeyLength = 10;
constexpr uint8_t kSignature = 1;

// Header fields.
constexpr size_t kHdrRoot = 0;
constexpr size_t kHdrFree = 4;
constexpr size_t kHdrCounter = 8;
constexpr size_t kHdrKeyLength = 12;
constexpr size_t kHdrOptions = 14;
constexpr size_t kHdrSignature = 15;
constexpr size_t kHdrHeaderLength = 16;
constexpr size_t kHdrPageLength = 18;
constexpr size_t kHdrOrder = 0x1F6;
constexpr size_t kHdrForPos = 0x1F8;
constexpr size_t kHdrForLength = 0x1FA;
constexpr size_t kHdrKeyPos = 0x1FC;
constexpr size_t kHdrKeyExprLength = 0x1FE;
constexpr size_t kHdrPool = 0x200;
constexpr size_t kPoolSize = kHeaderSize - kHdrPool;

uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

char padFor(Type t) {
  return (t == Type::Numeric || t == Type::Date) ? '\0' : ' ';
}

// Order of an entry against a search key: a search key shorter than the key length matches as a
// prefix (entries starting with it count as not less); a whole key also compares record numbers.
int compareEntry(const Node& n, size_t i, const char* key, size_t len, uint32_t recno) {
  int c = std::memcmp(n.keyAt(i), key, len);
  if (c != 0) return c;
  if (len < n.keyLength) return 1;
  uint32_t r = n.recnos[i];
  return r < recno ? -1 : (r > recno ? 1 : 0);
}

size_t lowerBound(const Node& n, const char* key, size_t len, uint32_t recno) {
  size_t lo = 0, hi = n.count();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (compareEntry(n, mid, key, len, recno) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// First entry whose first `len` bytes are above the key.
size_t upperBound(const Node& n, const char* key, size_t len) {
  size_t lo = 0, hi = n.count();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (std::memcmp(n.keyAt(mid), key, len) <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// (a key, a recno) < (b key, b recno)
bool entryLess(const char* a, uint32_t ra, const char* b, uint32_t rb, size_t len) {
  int c = std::memcmp(a, b, len);
  return c < 0 || (c == 0 && ra < rb);
}

void recomputeLeaf(Node& n) {
  n.keyBytes = 0;
  n.maxRecno = 0;
  for (size_t i = 0; i < n.count(); ++i) {
    n.keyBytes += cdx::packedLength(i ? n.keyAt(i - 1) : nullptr, n.keyAt(i), n.keyLength, n.pad);
    n.maxRecno = std::max(n.maxRecno, n.recnos[i]);
  }
}

bool fits(const Node& n) {
  if (n.leaf()) return cdx::leafUsed(n) <= kLeafSpace;
  return n.count() * (n.keyLength + 8u) <= kInteriorSpace;
}

// Where to cut an overfull page: start indices of the pieces after the first. A page that got
// its new entry at the end keeps as much as fits (keys arriving in order fill pages); any other
// page is cut where both halves are closest in size.
std::vector<size_t> partition(const Node& n, size_t changedAt) {
  size_t count = n.count();
  bool append = changedAt + 1 >= count;
  if (!n.leaf()) {
    size_t cap = kInteriorSpace / (n.keyLength + 8u);
    std::vector<size_t> cuts;
    if (append) {
      for (size_t s = cap; s < count; s += cap) cuts.push_back(s);
    } else {
      size_t pieces = (count + cap - 1) / cap;
      for (size_t p = 1; p < pieces; ++p) cuts.push_back(count * p / pieces);
    }
    return cuts;
  }
  uint16_t kl = n.keyLength;
  std::vector<uint32_t> chained(count), alone(count), sum(count + 1, 0), pmax(count + 1, 0),
      smax(count + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    alone[i] = kl - cdx::trailCount(n.keyAt(i), kl, n.pad);
    chained[i] = i ? cdx::packedLength(n.keyAt(i - 1), n.keyAt(i), kl, n.pad) : alone[i];
    sum[i + 1] = sum[i] + chained[i];
    pmax[i + 1] = std::max(pmax[i], n.recnos[i]);
  }
  for (size_t i = count; i-- > 0;) smax[i] = std::max(smax[i + 1], n.recnos[i]);
  size_t best = 0;
  uint32_t bestSize = std::numeric_limits<uint32_t>::max();
  for (size_t s = 1; s < count; ++s) {
    uint32_t left = static_cast<uint32_t>(s) * cdx::leafWidths(kl, pmax[s]).bytes + sum[s];
    uint32_t right = static_cast<uint32_t>(count - s) * cdx::leafWidths(kl, smax[s]).bytes +
                     alone[s] + sum[count] - sum[s + 1];
    if (left > kLeafSpace || right > kLeafSpace) continue;
    uint32_t size = append ? static_cast<uint32_t>(count - s) : std::max(left, right);
    if (size < bestSize) {
      bestSize = size;
      best = s;
    }
  }
  if (best) return {best};
  // No two pieces hold it: fill pages greedily.
  std::vector<size_t> cuts;
  size_t start = 0;
  uint32_t bytes = 0, maxRec = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t len = i == start ? alone[i] : chained[i];
    uint32_t m = std::max(maxRec, n.recnos[i]);
    if (i > start &&
        static_cast<uint32_t>(i - start + 1) * cdx::leafWidths(kl, m).bytes + bytes + len >
            kLeafSpace) {
      cuts.push_back(i);
      start = i;
      len = alone[i];
      bytes = 0;
      m = n.recnos[i];
    }
    bytes += len;
    maxRec = m;
  }
  return cuts;
}

std::string trimName(std::string_view key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  return std::string(key);
}

}  // namespace

struct CdxFile::TagState {
  TagInfo info;
  uint32_t header = 0;
  uint32_t root = 0;
  uint32_t freeField = 0;  // the header's free-list field as read (the directory's is freeHead_)
  uint32_t counter = 0;
  char pad = ' ';
  bool typeSet = false;      // set by setKeyType or addTag rather than guessed
  bool headerDirty = false;  // root or counter to be written
  bool touched = false;      // counter already bumped since the last flush
};

struct CdxFile::PathStep {
  NodePtr node;
  size_t index;
};

// ---------------------------------------------------------------------------------------------
// Opening and creating

CdxFile::CdxFile(int fd, std::string name, size_t cachePages)
    : fd_(fd), name_(std::move(name)), capacity_(std::max<size_t>(cachePages, 16)) {}

// The start of the file that a reader maps: the directory header and, in most files, the
// headers of the tags. A writer maps the largest file an index can be (address space only), so
// that the pages it changes are stored into the mapping, without a system call each. Only bytes
// the file holds are ever touched: pages past its end are written with pwrite, which makes the
// file longer, and an index file never gets shorter while it is open (the pages a change frees
// stay in the file, on the free list).
constexpr size_t kMapBytes = 64 * 1024;
constexpr size_t kWriteMapBytes = size_t{1} << 32;

CdxFile::~CdxFile() {
  if (map_) ::munmap(const_cast<uint8_t*>(map_), mapLength_);
}

// Without the mapping (a file system that cannot map files) headers are read and written with
// system calls. A descriptor opened for writing gets a writable mapping: the small header fields
// every change rewrites, and the pages, are stored into it, and other processes see them as they
// would see a write. Where the address space is limited, the mapping covers only the headers.
void CdxFile::mapHeader() {
  const int mode = ::fcntl(fd_, F_GETFL);
  if (mode >= 0 && (mode & O_ACCMODE) == O_RDWR) {
    for (size_t length : {kWriteMapBytes, kMapBytes}) {
      void* m = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
      if (m == MAP_FAILED) continue;
      map_ = static_cast<volatile uint8_t*>(m);
      mapLength_ = length;
      mapWritable_ = true;
      return;
    }
  }
  void* m = ::mmap(nullptr, kMapBytes, PROT_READ, MAP_SHARED, fd_, 0);
  if (m != MAP_FAILED) {
    map_ = static_cast<volatile uint8_t*>(m);
    mapLength_ = kMapBytes;
  }
}

void CdxFile::writeHeaderFields(uint32_t offset, const uint8_t* buf, size_t len) {
  if (!mapWritable_ || offset + len > std::min<uint64_t>(onDisk_, mapLength_)) {
    writeRaw(offset, buf, len);
    return;
  }
  if (const int injected = InjectedWriteFault(name_)) {
    throw XbaseError(name_ + ": write error at " + hex(offset) + ": " + std::strerror(injected));
  }
  ++writes_;
  // What was written before (the pages) is visible before these fields are.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < len; ++i) map_[offset + i] = buf[i];
}

void CdxFile::headerFields(uint8_t* out) const {
  if (!map_) {
    readRaw(0, out, 12);
    return;
  }
  for (size_t i = 0; i < 12; ++i) out[i] = map_[i];
  std::atomic_thread_fence(std::memory_order_acquire);
}

uint32_t CdxFile::changeCounter() const {
  uint8_t h[12];
  headerFields(h);
  return get32(h + kHdrCounter);
}

std::unique_ptr<CdxFile> CdxFile::open(int fd, std::string displayName, size_t cachePages) {
  std::unique_ptr<CdxFile> f(new CdxFile(fd, std::move(displayName), cachePages));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    throw XbaseError(f->name_ + ": cannot read file size: " + std::strerror(errno));
  }
  if (st.st_size < static_cast<off_t>(kHeaderSize + kPageSize)) {
    throw XbaseError(f->name_ + ": too short for a compound index (" + std::to_string(st.st_size) +
                     " bytes)");
  }
  if (st.st_size % kPageSize != 0) {
    throw XbaseError(f->name_ + ": size " + std::to_string(st.st_size) +
                     " is not a whole number of pages (truncated?)");
  }
  if (static_cast<uint64_t>(st.st_size) > 0xFFFFFE00u) {
    throw XbaseError(f->name_ + ": too large for a compound index");
  }
  f->fileSize_ = static_cast<uint64_t>(st.st_size);
  f->onDisk_ = f->fileSize_;
  f->loadDirectory();
  f->mapHeader();
  return f;
}

std::unique_ptr<CdxFile> CdxFile::create(int fd, std::string displayName, size_t cachePages) {
  std::unique_ptr<CdxFile> f(new CdxFile(fd, std::move(displayName), cachePages));
  if (::ftruncate(fd, 0) != 0) {
    throw XbaseError(f->name_ + ": cannot truncate: " + std::strerror(errno));
  }
  f->dir_ = std::make_unique<TagState>();
  TagState& d = *f->dir_;
  d.info.keyLength = kDirectoryKeyLength;
  d.header = 0;
  d.root = kHeaderSize;
  f->fileSize_ = kHeaderSize + kPageSize;
  f->writeHeader(d);
  Node root;
  root.offset = kHeaderSize;
  root.type = kRootBit | kLeafBit;
  root.keyLength = kDirectoryKeyLength;
  f->writeNode(root);
  f->mapHeader();
  return f;
}

void CdxFile::loadDirectory() {
  uint8_t h[kHeaderSize];
  readRaw(0, h, kHeaderSize);
  auto d = std::make_unique<TagState>();
  d->root = get32(h + kHdrRoot);
  d->counter = get32(h + kHdrCounter);
  d->info.keyLength = get16(h + kHdrKeyLength);
  uint8_t options = h[kHdrOptions];
  if ((options & (cdx::kOptCompact | cdx::kOptCompound)) !=
          (cdx::kOptCompact | cdx::kOptCompound) ||
      d->info.keyLength != kDirectoryKeyLength) {
    throw XbaseError(name_ + ": not a compound index (options " + hex(options) + ", key length " +
                     std::to_string(d->info.keyLength) + ")");
  }
  uint32_t freeHead = get32(h + kHdrFree);
  if (freeHead == kNone) freeHead = 0;
  if (freeHead % kPageSize != 0 || freeHead >= fileSize_ || (freeHead && freeHead < kHeaderSize)) {
    throw XbaseError(name_ + ": free list starts outside the file (" + hex(freeHead) + ")");
  }
  checkPageOffset(d->root);
  freeHead_ = freeHead;
  dir_ = std::move(d);
  tags_.clear();
  headerOffsets_.clear();

  // The directory's entries: tag name -> header offset.
  std::vector<std::pair<std::string, uint32_t>> entries;
  Cursor c(this, kDirectoryTag);
  size_t limit = fileSize_ / kHeaderSize;
  for (bool ok = c.first(); ok; ok = c.next()) {
    if (entries.size() >= limit) throw XbaseError(name_ + ": tag directory holds too many tags");
    std::string name = trimName(c.key());
    if (name.empty()) throw XbaseError(name_ + ": tag directory holds an empty tag name");
    entries.emplace_back(std::move(name), c.recno());
  }
  for (auto& [name, offset] : entries) {
    tags_.push_back(std::make_unique<TagState>(readHeader(offset, name)));
  }
  std::sort(tags_.begin(), tags_.end(),
            [](const auto& a, const auto& b) { return a->header < b->header; });
  for (size_t i = 0; i < tags_.size(); ++i) {
    headerOffsets_.push_back(tags_[i]->header);
    if (i && tags_[i]->header < tags_[i - 1]->header + kHeaderSize) {
      throw XbaseError(name_ + ": tags " + tags_[i - 1]->info.name + " and " + tags_[i]->info.name +
                       " share their header");
    }
  }
  for (auto& t : tags_) {
    t->pad = guessPad(*t);
    t->info.keyType = t->pad == '\0' ? Type::Numeric : Type::Character;
  }
  rebuildInfos();
}

CdxFile::TagState CdxFile::readHeader(uint32_t offset, std::string name) const {
  std::string what = name_ + ": tag " + name;
  if (offset % kPageSize != 0 || offset < kHeaderSize ||
      static_cast<uint64_t>(offset) + kHeaderSize > fileSize_) {
    throw XbaseError(what + ": header offset " + hex(offset) + " outside the file");
  }
  uint8_t h[kHeaderSize];
  readRaw(offset, h, kHeaderSize);
  TagState t;
  t.header = offset;
  t.info.name = asciiUpper(name);
  t.root = get32(h + kHdrRoot);
  t.freeField = get32(h + kHdrFree);
  t.counter = get32(h + kHdrCounter);
  t.info.keyLength = get16(h + kHdrKeyLength);
  uint8_t options = h[kHdrOptions];
  if (!(options & cdx::kOptCompact)) {
    throw XbaseError(what + ": not a compact index (options " + hex(options) + ")");
  }
  if (t.info.keyLength == 0 || t.info.keyLength > cdx::kMaxKeyLength) {
    throw XbaseError(what + ": bad key length " + std::to_string(t.info.keyLength));
  }
  t.info.unique = (options & cdx::kOptUnique) != 0;
  t.info.descending = get16(h + kHdrOrder) != 0;
  const char* pool = reinterpret_cast<const char*>(h + kHdrPool);
  size_t keyEnd = 0;
  while (keyEnd < kPoolSize && pool[keyEnd] != '\0') ++keyEnd;
  if (keyEnd == kPoolSize) throw XbaseError(what + ": key expression not terminated");
  t.info.keyExpr.assign(pool, keyEnd);
  size_t forStart = keyEnd + 1, forEnd = forStart;
  while (forEnd < kPoolSize && pool[forEnd] != '\0') ++forEnd;
  if ((options & cdx::kOptFor) && get16(h + kHdrForLength) > 1) {
    if (forEnd == kPoolSize) throw XbaseError(what + ": FOR expression not terminated");
    t.info.forExpr.assign(pool + forStart, forEnd - forStart);
  }
  if (t.info.keyExpr.empty()) throw XbaseError(what + ": empty key expression");
  if (t.root % kPageSize != 0 || t.root < kHeaderSize ||
      static_cast<uint64_t>(t.root) + kPageSize > fileSize_) {
    throw XbaseError(what + ": root page " + hex(t.root) + " outside the file");
  }
  return t;
}

void CdxFile::writeHeader(const TagState& t) {
  uint8_t h[kHeaderSize] = {};
  bool directory = &t == dir_.get();
  put32(h + kHdrRoot, t.root);
  put32(h + kHdrFree, directory ? freeHead_ : t.freeField);
  put32(h + kHdrCounter, t.counter);
  put16(h + kHdrKeyLength, t.info.keyLength);
  uint8_t options = cdx::kOptCompact | cdx::kOptCompound;
  if (directory) options |= cdx::kOptDirectory;
  if (t.info.unique) options |= cdx::kOptUnique;
  if (!t.info.forExpr.empty()) options |= cdx::kOptFor;
  h[kHdrOptions] = options;
  h[kHdrSignature] = kSignature;
  put16(h + kHdrHeaderLength, kHeaderSize);
  put16(h + kHdrPageLength, kPageSize);
  put16(h + kHdrOrder, t.info.descending ? 1 : 0);
  size_t keyLen = t.info.keyExpr.size() + 1, forLen = t.info.forExpr.size() + 1;
  put16(h + kHdrForPos, static_cast<uint32_t>(keyLen));
  put16(h + kHdrForLength, static_cast<uint32_t>(forLen));
  put16(h + kHdrKeyPos, 0);
  put16(h + kHdrKeyExprLength, static_cast<uint32_t>(keyLen));
  std::memcpy(h + kHdrPool, t.info.keyExpr.data(), t.info.keyExpr.size());
  std::memcpy(h + kHdrPool + keyLen, t.info.forExpr.data(), t.info.forExpr.size());
  writeRaw(t.header, h, kHeaderSize);
}

void CdxFile::rebuildInfos() {
  infos_.clear();
  headerOffsets_.clear();
  for (auto& t : tags_) {
    infos_.push_back(t->info);
    headerOffsets_.push_back(t->header);
  }
}

CdxFile::TagState& CdxFile::state(size_t tag) {
  if (tag >= tags_.size()) {
    throw XbaseError(name_ + ": no tag number " + std::to_string(tag));
  }
  return *tags_[tag];
}

int CdxFile::findTag(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (iequals(tags_[i]->info.name, name)) return static_cast<int>(i);
  }
  return -1;
}

// The pad byte of an 8-byte tag whose type nobody told us: interior keys are stored whole, so
// their last byte shows it; otherwise the first leaf's keys are read with either pad and the one
// that keeps them in order wins; failing that, control bytes in the keys mean numbers.
char CdxFile::guessPad(const TagState& t) {
  if (t.info.keyLength != 8) return ' ';
  uint8_t raw[kPageSize];
  uint32_t offset = t.root;
  for (size_t depth = 0; depth < kMaxDepth; ++depth) {
    checkPageOffset(offset);
    readRaw(offset, raw, kPageSize);
    Node n;
    cdx::decodePage(raw, 8, ' ', n, name_ + ": tag " + t.info.name);
    if (!n.leaf()) {
      for (size_t i = 0; i < n.count(); ++i) {
        char last = n.keyAt(i)[7];
        if (last == '\0') return '\0';
        if (last == ' ') return ' ';
      }
      offset = n.children[0];
      continue;
    }
    Node z;
    cdx::decodePage(raw, 8, '\0', z, name_ + ": tag " + t.info.name);
    auto ordered = [](const Node& m) {
      for (size_t i = 1; i < m.count(); ++i) {
        if (entryLess(m.keyAt(i), m.recnos[i], m.keyAt(i - 1), m.recnos[i - 1], 8)) return false;
      }
      return true;
    };
    bool blankOk = ordered(n), zeroOk = ordered(z);
    if (blankOk != zeroOk) return zeroOk ? '\0' : ' ';
    for (size_t i = 0; i < z.count(); ++i) {
      const char* k = z.keyAt(i);
      uint32_t tc = cdx::trailCount(k, 8, '\0');
      for (uint32_t b = 0; b < 8 - tc; ++b) {
        if (static_cast<unsigned char>(k[b]) < 0x20) return '\0';
      }
    }
    return ' ';
  }
  return ' ';
}

void CdxFile::setKeyType(size_t tag, Type type) {
  TagState& t = state(tag);
  char pad = padFor(type);
  if (pad != t.pad) {
    flush();
    dropCache();
    t.pad = pad;
    ++generation_;
  }
  t.info.keyType = type;
  t.typeSet = true;
  infos_[tag].keyType = type;
}

// ---------------------------------------------------------------------------------------------
// Raw I/O and the page cache

void CdxFile::readRaw(uint32_t offset, void* buf, size_t len) const {
  auto* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t r = ::pread(fd_, p + done, len - done, static_cast<off_t>(offset) + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw XbaseError(name_ + ": read error at " + hex(offset) + ": " + std::strerror(errno));
    }
    if (r == 0) throw XbaseError(name_ + ": file ends inside the page at " + hex(offset));
    done += static_cast<size_t>(r);
  }
}

// writes_ counts the writes that reached the file, even in part.
void CdxFile::writeRaw(uint32_t offset, const void* buf, size_t len) {
  if (const int injected = InjectedWriteFault(name_)) {
    throw XbaseError(name_ + ": write error at " + hex(offset) + ": " + std::strerror(injected));
  }
  if (mapWritable_ && offset + len <= std::min<uint64_t>(onDisk_, mapLength_)) {
    ++writes_;
    std::memcpy(const_cast<uint8_t*>(map_) + offset, buf, len);
    return;
  }
  const auto* p = static_cast<const uint8_t*>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t r = ::pwrite(fd_, p + done, len - done, static_cast<off_t>(offset) + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw XbaseError(name_ + ": write error at " + hex(offset) + ": " + std::strerror(errno));
    }
    if (done == 0) ++writes_;
    done += static_cast<size_t>(r);
  }
  onDisk_ = std::max<uint64_t>(onDisk_, static_cast<uint64_t>(offset) + len);
}

void CdxFile::checkPageOffset(uint32_t offset) const {
  if (offset % kPageSize != 0 || offset < kHeaderSize ||
      static_cast<uint64_t>(offset) + kPageSize > fileSize_) {
    throw XbaseError(name_ + ": page offset " + hex(offset) + " outside the file");
  }
  auto it = std::upper_bound(headerOffsets_.begin(), headerOffsets_.end(), offset);
  if (it != headerOffsets_.begin() && offset < *(it - 1) + kHeaderSize) {
    throw XbaseError(name_ + ": page offset " + hex(offset) + " points into a tag header");
  }
}

// The cache: slots_ maps a page number to 1 + the page's index in cache_ (0: not cached).

const NodePtr* CdxFile::cached(uint32_t offset) const {
  size_t page = offset / kPageSize;
  if (page >= slots_.size() || slots_[page] == 0) return nullptr;
  return &cache_[slots_[page] - 1];
}

NodePtr CdxFile::load(const TagState& t, uint32_t offset) {
  if (const NodePtr* hit = cached(offset)) {
    Node& n = **hit;
    if (n.keyLength != t.info.keyLength || n.pad != t.pad) {
      throw XbaseError(name_ + ": page " + hex(offset) + " belongs to two tags");
    }
    n.lastUse = ++tick_;
    return *hit;
  }
  checkPageOffset(offset);
  uint8_t raw[kPageSize];
  readRaw(offset, raw, kPageSize);
  ++pageReads_;
  auto n = std::make_shared<Node>();
  n->offset = offset;
  cdx::decodePage(raw, t.info.keyLength, t.pad, *n,
                  name_ + ": tag " + (t.info.name.empty() ? "directory" : t.info.name) + ", page " +
                      hex(offset));
  cachePut(n);
  return n;
}

void CdxFile::cachePut(const NodePtr& n) {
  n->lastUse = ++tick_;
  size_t page = n->offset / kPageSize;
  if (page >= slots_.size()) slots_.resize(std::max<size_t>(page + 1, fileSize_ / kPageSize), 0);
  if (slots_[page]) {
    cache_[slots_[page] - 1] = n;
    return;
  }
  cache_.push_back(n);
  slots_[page] = static_cast<uint32_t>(cache_.size());
  evictIfNeeded();
}

// Drops the least recently used pages not in use, writing dirty ones, an eighth of the cache at a
// time so the sorting is paid rarely.
void CdxFile::evictIfNeeded() {
  if (cache_.size() <= capacity_) return;
  std::vector<std::pair<uint64_t, uint32_t>> candidates;
  candidates.reserve(cache_.size());
  for (const NodePtr& node : cache_) {
    if (node.use_count() == 1) candidates.emplace_back(node->lastUse, node->offset);
  }
  size_t drop = std::min(candidates.size(), cache_.size() - capacity_ + capacity_ / 8);
  if (drop == 0) return;
  std::nth_element(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(drop - 1),
                   candidates.end());
  for (size_t i = 0; i < drop; ++i) {
    const NodePtr* node = cached(candidates[i].second);
    if ((*node)->dirty) writeNode(**node);
    dropCached(candidates[i].second);
  }
}

void CdxFile::dropCached(uint32_t offset) {
  size_t page = offset / kPageSize;
  if (page >= slots_.size() || slots_[page] == 0) return;
  size_t index = slots_[page] - 1;
  slots_[page] = 0;
  if (index + 1 != cache_.size()) {
    cache_[index] = std::move(cache_.back());
    slots_[cache_[index]->offset / kPageSize] = static_cast<uint32_t>(index + 1);
  }
  cache_.pop_back();
}

void CdxFile::dropCache() {
  for (const NodePtr& node : cache_) {
    if (node->dirty) writeNode(*node);
    slots_[node->offset / kPageSize] = 0;
  }
  cache_.clear();
}

void CdxFile::markDirty(Node& n) {
  if (n.dirty) return;
  n.dirty = true;
  dirtyPages_.push_back(n.offset);
}

void CdxFile::writeNode(const Node& n) {
  uint8_t raw[kPageSize];
  cdx::encodePage(n, raw);
  writeRaw(n.offset, raw, kPageSize);
  const_cast<Node&>(n).dirty = false;
}

uint32_t CdxFile::allocPage() {
  if (freeHead_ != 0) {
    uint32_t offset = freeHead_;
    checkPageOffset(offset);
    if (cached(offset)) {
      throw XbaseError(name_ + ": free list holds page " + hex(offset) + " that is in use");
    }
    uint8_t raw[4];
    readRaw(offset, raw, 4);
    uint32_t next = get32(raw);
    if (next == kNone) next = 0;
    if (next % kPageSize != 0 || next >= fileSize_ || next == offset ||
        (next && next < kHeaderSize)) {
      throw XbaseError(name_ + ": free list broken at page " + hex(offset));
    }
    freeHead_ = next;
    dir_->headerDirty = true;
    return offset;
  }
  if (fileSize_ + kPageSize > 0xFFFFFE00u) throw XbaseError(name_ + ": index file full");
  auto offset = static_cast<uint32_t>(fileSize_);
  fileSize_ += kPageSize;
  return offset;
}

void CdxFile::freePage(uint32_t offset) {
  dropCached(offset);
  uint8_t raw[kPageSize] = {};
  put32(raw, freeHead_);
  writeRaw(offset, raw, kPageSize);
  freeHead_ = offset;
  dir_->headerDirty = true;
  modified_ = true;
}

NodePtr CdxFile::newNode(const TagState& t, uint16_t type) {
  auto n = std::make_shared<Node>();
  n->offset = allocPage();
  n->type = type;
  n->keyLength = t.info.keyLength;
  n->pad = t.pad;
  markDirty(*n);
  cachePut(n);
  return n;
}

void CdxFile::touch(TagState& t) {
  ++generation_;
  modified_ = true;
  for (TagState* s : {&t, dir_.get()}) {
    if (!s->touched) {
      ++s->counter;
      s->touched = true;
      s->headerDirty = true;
    }
  }
}

void CdxFile::flush() {
  writeDirtyPages();
  auto writeFields = [&](TagState& t, uint32_t freeField) {
    if (!t.headerDirty) return;
    uint8_t h[12];
    put32(h + kHdrRoot, t.root);
    put32(h + kHdrFree, freeField);
    put32(h + kHdrCounter, t.counter);
    writeHeaderFields(t.header, h, sizeof h);
    t.headerDirty = false;
    t.touched = false;
  };
  for (auto& t : tags_) writeFields(*t, t->freeField);
  if (dir_->headerDirty && !dir_->touched) {
    // The free list changed without a tree change: still a change for other processes.
    ++dir_->counter;
  }
  writeFields(*dir_, freeHead_);
  modified_ = false;
}

// Only the pages changed since the last flush are visited, in file order; a run of neighbouring
// pages goes to the file in one write.
void CdxFile::writeDirtyPages() {
  std::sort(dirtyPages_.begin(), dirtyPages_.end());
  dirtyPages_.erase(std::unique(dirtyPages_.begin(), dirtyPages_.end()), dirtyPages_.end());
  std::vector<uint8_t> run;
  uint32_t runStart = 0;
  std::vector<Node*> inRun;
  auto writeRun = [&] {
    if (run.empty()) return;
    writeRaw(runStart, run.data(), run.size());
    for (Node* n : inRun) n->dirty = false;
    run.clear();
    inRun.clear();
  };
  for (uint32_t offset : dirtyPages_) {
    const NodePtr* node = cached(offset);
    if (!node || !(*node)->dirty) continue;
    if (!run.empty() && offset != runStart + run.size()) writeRun();
    if (run.empty()) runStart = offset;
    run.resize(run.size() + kPageSize);
    cdx::encodePage(**node, run.data() + run.size() - kPageSize);
    inRun.push_back(node->get());
  }
  writeRun();
  dirtyPages_.clear();
}

void CdxFile::discard() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    throw XbaseError(name_ + ": cannot read file size: " + std::strerror(errno));
  }
  dirtyPages_.clear();
  modified_ = false;
  reload(static_cast<int64_t>(st.st_size));
}

// Forgets every page and header read so far and reads the directory and tag headers again,
// keeping the key types the table layer told.
void CdxFile::reload(int64_t size) {
  std::vector<TagState> told;
  for (auto& t : tags_) {
    if (t->typeSet) told.push_back(*t);
  }
  cache_.clear();
  slots_.clear();
  ++generation_;
  if (size < static_cast<int64_t>(kHeaderSize + kPageSize) || size % kPageSize != 0) {
    throw XbaseError(name_ + ": size " + std::to_string(size) + " is not a valid index size");
  }
  fileSize_ = static_cast<uint64_t>(size);
  onDisk_ = fileSize_;
  loadDirectory();
  for (auto& t : tags_) {
    for (auto& old : told) {
      if (old.header == t->header && old.info.name == t->info.name &&
          old.info.keyExpr == t->info.keyExpr && old.info.keyLength == t->info.keyLength) {
        t->pad = old.pad;
        t->info.keyType = old.info.keyType;
        t->typeSet = true;
      }
    }
  }
  rebuildInfos();
}

bool CdxFile::refresh() {
  if (modified_ || dir_->headerDirty) flush();
  // Every writer bumps the change counter of the file header, so a look at it tells whether
  // anything changed; the size is only asked for when something did.
  uint8_t h[12];
  headerFields(h);
  uint32_t freeHead = get32(h + kHdrFree);
  if (freeHead == kNone) freeHead = 0;
  if (get32(h + kHdrRoot) == dir_->root && freeHead == freeHead_ &&
      get32(h + kHdrCounter) == dir_->counter) {
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    throw XbaseError(name_ + ": cannot read file size: " + std::strerror(errno));
  }
  // Someone else wrote: forget everything read so far.
  reload(static_cast<int64_t>(st.st_size));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tree changes

std::string CdxFile::normalize(const TagState& t, std::string_view key) const {
  std::string k(key.substr(0, t.info.keyLength));
  k.resize(t.info.keyLength, t.pad);
  return k;
}

void CdxFile::insertKey(size_t tag, std::string_view key, uint32_t recno) {
  TagState& t = state(tag);
  if (key.size() == t.info.keyLength) return insertEntry(t, key, recno);
  char buf[cdx::kMaxKeyLength];
  insertEntry(t, padded(t, key, buf), recno);
}

void CdxFile::removeKey(size_t tag, std::string_view key, uint32_t recno) {
  TagState& t = state(tag);
  if (key.size() == t.info.keyLength) return removeEntry(t, key, recno);
  char buf[cdx::kMaxKeyLength];
  removeEntry(t, padded(t, key, buf), recno);
}

std::string_view CdxFile::padded(const TagState& t, std::string_view key, char* buf) const {
  size_t n = std::min<size_t>(key.size(), t.info.keyLength);
  std::memcpy(buf, key.data(), n);
  std::memset(buf + n, t.pad, t.info.keyLength - n);
  return {buf, t.info.keyLength};
}

// A child page on the way down; a page met twice on one way down is damage.
NodePtr CdxFile::loadChild(const TagState& t, const std::vector<PathStep>& path, uint32_t offset) {
  NodePtr child = load(t, offset);
  bool again = std::any_of(path.begin(), path.end(),
                           [&](const PathStep& s) { return s.node->offset == offset; });
  if (child->root() || again) {
    throw XbaseError(name_ + ": tag " + t.info.name + ": page " + hex(offset) +
                     " is linked from below");
  }
  return child;
}

void CdxFile::insertEntry(TagState& t, std::string_view key, uint32_t recno) {
  const uint16_t kl = t.info.keyLength;
  std::vector<PathStep> path;
  NodePtr node = load(t, t.root);
  if (!node->root()) throw XbaseError(name_ + ": tag " + t.info.name + ": root page not marked");
  while (!node->leaf()) {
    if (path.size() >= kMaxDepth) throw XbaseError(name_ + ": tag " + t.info.name + " too deep");
    size_t i = lowerBound(*node, key.data(), kl, recno);
    if (i == node->count()) --i;
    path.push_back({node, i});
    node = loadChild(t, path, node->children[i]);
  }
  Node& leaf = *node;
  size_t n = leaf.count();
  size_t p = lowerBound(leaf, key.data(), kl, recno);
  if (p < n && leaf.recnos[p] == recno && std::memcmp(leaf.keyAt(p), key.data(), kl) == 0) return;
  if (t.info.unique) {
    if (p < n && std::memcmp(leaf.keyAt(p), key.data(), kl) == 0) return;
    if (p > 0 && std::memcmp(leaf.keyAt(p - 1), key.data(), kl) == 0) return;
  }
  touch(t);
  const char* prev = p ? leaf.keyAt(p - 1) : nullptr;
  int64_t delta = cdx::packedLength(prev, key.data(), kl, t.pad);
  if (p < n) {
    delta += static_cast<int64_t>(cdx::packedLength(key.data(), leaf.keyAt(p), kl, t.pad)) -
             cdx::packedLength(prev, leaf.keyAt(p), kl, t.pad);
  }
  leaf.keys.insert(p * kl, key.data(), kl);
  leaf.recnos.insert(leaf.recnos.begin() + static_cast<ptrdiff_t>(p), recno);
  leaf.keyBytes = static_cast<uint32_t>(leaf.keyBytes + delta);
  leaf.maxRecno = std::max(leaf.maxRecno, recno);
  markDirty(leaf);
  if (p + 1 == leaf.count()) fixMaxUpwards(path, path.size(), leaf);
  splitUpwards(t, path, node, p);
}

// The last entry of `child` (at depth `level`, its parent at path[level - 1]) changed: carry it
// into the parents as far as it is their last entry too.
void CdxFile::fixMaxUpwards(std::vector<PathStep>& path, size_t level, const Node& child) {
  const Node* c = &child;
  for (size_t l = level; l-- > 0;) {
    PathStep& s = path[l];
    Node& parent = *s.node;
    if (c->count() == 0) return;
    std::memcpy(parent.keys.data() + s.index * parent.keyLength, c->keyAt(c->count() - 1),
                parent.keyLength);
    parent.recnos[s.index] = c->recnos.back();
    markDirty(parent);
    if (s.index + 1 != parent.count()) return;
    c = &parent;
  }
}

// Splits `node` (at depth path.size()) while it overflows, then its parents as needed; a split
// root gets a new root above it.
void CdxFile::splitUpwards(TagState& t, std::vector<PathStep>& path, NodePtr node,
                           size_t changedAt) {
  const uint16_t kl = t.info.keyLength;
  size_t level = path.size();
  while (!fits(*node)) {
    std::vector<size_t> cuts = partition(*node, changedAt);
    if (cuts.empty()) throw XbaseError("internal error: page cannot be split");
    Node& cur = *node;
    bool wasRoot = cur.root();
    cur.type = static_cast<uint16_t>(cur.type & ~kRootBit);
    std::vector<NodePtr> pieces{node};
    for (size_t c = 0; c < cuts.size(); ++c) pieces.push_back(newNode(t, cur.type));
    for (size_t c = cuts.size(); c-- > 0;) {
      size_t from = cuts[c], to = c + 1 < cuts.size() ? cuts[c + 1] : cur.count();
      Node& piece = *pieces[c + 1];
      piece.keys.assign(cur.keys, from * kl, (to - from) * kl);
      piece.recnos.assign(cur.recnos.begin() + static_cast<ptrdiff_t>(from),
                          cur.recnos.begin() + static_cast<ptrdiff_t>(to));
      if (!cur.leaf()) {
        piece.children.assign(cur.children.begin() + static_cast<ptrdiff_t>(from),
                              cur.children.begin() + static_cast<ptrdiff_t>(to));
      }
    }
    cur.keys.resize(cuts[0] * kl);
    cur.recnos.resize(cuts[0]);
    if (!cur.leaf()) cur.children.resize(cuts[0]);
    uint32_t oldRight = cur.right;
    for (size_t c = 0; c < pieces.size(); ++c) {
      Node& piece = *pieces[c];
      if (piece.leaf()) recomputeLeaf(piece);
      if (c > 0) piece.left = pieces[c - 1]->offset;
      piece.right = c + 1 < pieces.size() ? pieces[c + 1]->offset : oldRight;
      markDirty(piece);
    }
    if (oldRight != kNone) {
      NodePtr r = load(t, oldRight);
      r->left = pieces.back()->offset;
      markDirty(*r);
    }
    if (wasRoot) {
      NodePtr root = newNode(t, kRootBit);
      for (auto& piece : pieces) {
        root->keys.append(piece->keyAt(piece->count() - 1), kl);
        root->recnos.push_back(piece->recnos.back());
        root->children.push_back(piece->offset);
      }
      t.root = root->offset;
      t.headerDirty = true;
      node = root;
      level = 0;
      changedAt = 0;
      continue;  // a root of many pieces may overflow in turn
    }
    PathStep& s = path[level - 1];
    Node& parent = *s.node;
    // The parent's entry for cur holds the old highest key, now the last piece's.
    size_t at = s.index + 1;
    for (size_t c = 1; c < pieces.size(); ++c, ++at) {
      Node& piece = *pieces[c];
      parent.keys.insert(at * kl, piece.keyAt(piece.count() - 1), kl);
      parent.recnos.insert(parent.recnos.begin() + static_cast<ptrdiff_t>(at), piece.recnos.back());
      parent.children.insert(parent.children.begin() + static_cast<ptrdiff_t>(at), piece.offset);
    }
    std::memcpy(parent.keys.data() + s.index * kl, cur.keyAt(cur.count() - 1), kl);
    parent.recnos[s.index] = cur.recnos.back();
    markDirty(parent);
    changedAt = at - 1;
    node = s.node;
    --level;
  }
}

void CdxFile::removeEntry(TagState& t, std::string_view key, uint32_t recno) {
  const uint16_t kl = t.info.keyLength;
  std::vector<PathStep> path;
  NodePtr node = load(t, t.root);
  if (!node->root()) throw XbaseError(name_ + ": tag " + t.info.name + ": root page not marked");
  while (!node->leaf()) {
    if (path.size() >= kMaxDepth) throw XbaseError(name_ + ": tag " + t.info.name + " too deep");
    size_t i = lowerBound(*node, key.data(), kl, recno);
    if (i == node->count()) return;
    path.push_back({node, i});
    node = loadChild(t, path, node->children[i]);
  }
  Node& leaf = *node;
  size_t p = lowerBound(leaf, key.data(), kl, recno);
  if (p == leaf.count() || leaf.recnos[p] != recno ||
      std::memcmp(leaf.keyAt(p), key.data(), kl) != 0) {
    return;
  }
  touch(t);
  const char* prev = p ? leaf.keyAt(p - 1) : nullptr;
  int64_t delta = -static_cast<int64_t>(cdx::packedLength(prev, leaf.keyAt(p), kl, t.pad));
  if (p + 1 < leaf.count()) {
    delta += static_cast<int64_t>(cdx::packedLength(prev, leaf.keyAt(p + 1), kl, t.pad)) -
             cdx::packedLength(leaf.keyAt(p), leaf.keyAt(p + 1), kl, t.pad);
  }
  leaf.keys.erase(p * kl, kl);
  leaf.recnos.erase(leaf.recnos.begin() + static_cast<ptrdiff_t>(p));
  leaf.keyBytes = static_cast<uint32_t>(leaf.keyBytes + delta);
  if (recno == leaf.maxRecno) {
    leaf.maxRecno =
        leaf.recnos.empty() ? 0 : *std::max_element(leaf.recnos.begin(), leaf.recnos.end());
  }
  markDirty(leaf);
  if (path.empty()) return;  // a root leaf may be empty
  if (leaf.count() == 0) {
    detachEmpty(t, path, node);
  } else {
    if (p == leaf.count()) fixMaxUpwards(path, path.size(), leaf);
    mergeLeaf(t, path, node);
  }
  collapseRoot(t);
}

void CdxFile::unlinkNode(const TagState& t, Node& n) {
  if (n.left != kNone) {
    NodePtr l = load(t, n.left);
    l->right = n.right;
    markDirty(*l);
  }
  if (n.right != kNone) {
    NodePtr r = load(t, n.right);
    r->left = n.left;
    markDirty(*r);
  }
}

// Frees an emptied page and removes its entry from the parent, and so on up while parents empty.
void CdxFile::detachEmpty(TagState& t, std::vector<PathStep>& path, NodePtr node) {
  while (true) {
    unlinkNode(t, *node);
    freePage(node->offset);
    PathStep s = path.back();
    path.pop_back();
    Node& parent = *s.node;
    const uint16_t kl = parent.keyLength;
    parent.keys.erase(s.index * kl, kl);
    parent.recnos.erase(parent.recnos.begin() + static_cast<ptrdiff_t>(s.index));
    parent.children.erase(parent.children.begin() + static_cast<ptrdiff_t>(s.index));
    markDirty(parent);
    if (parent.count() == 0) {
      if (parent.root()) {
        // The tag is empty: its root becomes an empty leaf.
        parent.type = kRootBit | kLeafBit;
        parent.children.clear();
        parent.keyBytes = 0;
        parent.maxRecno = 0;
        return;
      }
      node = s.node;
      continue;
    }
    if (s.index == parent.count()) fixMaxUpwards(path, path.size(), parent);
    return;
  }
}

// Joins a leaf that fell below a quarter full with a neighbour under the same parent when both
// fit in one page.
void CdxFile::mergeLeaf(TagState& t, std::vector<PathStep>& path, NodePtr leaf) {
  if (cdx::leafUsed(*leaf) >= kLeafSpace / 4) return;
  PathStep& s = path.back();
  Node& parent = *s.node;
  const uint16_t kl = parent.keyLength;
  auto mergedSize = [&](const Node& a, const Node& b) {
    uint32_t bytes = cdx::leafWidths(kl, std::max(a.maxRecno, b.maxRecno)).bytes;
    return static_cast<uint32_t>(a.count() + b.count()) * bytes + a.keyBytes + b.keyBytes -
           (kl - cdx::trailCount(b.keyAt(0), kl, t.pad)) +
           cdx::packedLength(a.keyAt(a.count() - 1), b.keyAt(0), kl, t.pad);
  };
  auto join = [&](Node& a, Node& b, size_t indexOfA) {
    a.keyBytes = a.keyBytes + b.keyBytes - (kl - cdx::trailCount(b.keyAt(0), kl, t.pad)) +
                 cdx::packedLength(a.keyAt(a.count() - 1), b.keyAt(0), kl, t.pad);
    a.maxRecno = std::max(a.maxRecno, b.maxRecno);
    a.keys += b.keys;
    a.recnos.insert(a.recnos.end(), b.recnos.begin(), b.recnos.end());
    markDirty(a);
    b.keys.clear();
    b.recnos.clear();
    unlinkNode(t, b);
    freePage(b.offset);
    // a's entry takes b's highest key; b's entry goes.
    std::memcpy(parent.keys.data() + indexOfA * kl, parent.keyAt(indexOfA + 1), kl);
    parent.recnos[indexOfA] = parent.recnos[indexOfA + 1];
    parent.keys.erase((indexOfA + 1) * kl, kl);
    parent.recnos.erase(parent.recnos.begin() + static_cast<ptrdiff_t>(indexOfA + 1));
    parent.children.erase(parent.children.begin() + static_cast<ptrdiff_t>(indexOfA + 1));
    markDirty(parent);
  };
  auto sibling = [&](size_t index) {
    NodePtr n = load(t, parent.children[index]);
    if (n == leaf) throw XbaseError(name_ + ": tag " + t.info.name + ": page listed twice");
    return n;
  };
  if (s.index > 0) {
    NodePtr left = sibling(s.index - 1);
    if (left->leaf() && left->count() && mergedSize(*left, *leaf) <= kLeafSpace) {
      join(*left, *leaf, s.index - 1);
      return;
    }
  }
  if (s.index + 1 < parent.count()) {
    NodePtr right = sibling(s.index + 1);
    if (right->leaf() && right->count() && mergedSize(*leaf, *right) <= kLeafSpace) {
      join(*leaf, *right, s.index);
    }
  }
}

// A root with a single child hands the root over to it.
void CdxFile::collapseRoot(TagState& t) {
  for (size_t guard = 0; guard < kMaxDepth; ++guard) {
    NodePtr root = load(t, t.root);
    if (root->leaf() || root->count() != 1) return;
    NodePtr child = load(t, root->children[0]);
    child->type = static_cast<uint16_t>(child->type | kRootBit);
    child->left = kNone;
    child->right = kNone;
    markDirty(*child);
    freePage(root->offset);
    t.root = child->offset;
    t.headerDirty = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Building whole tags

// Pages of a tag's tree, for reuse or freeing. A damaged tree yields what can be reached.
void CdxFile::collectPages(const TagState& t, std::vector<uint32_t>& pages) {
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> todo{t.root};
  size_t limit = fileSize_ / kPageSize;
  while (!todo.empty() && seen.size() < limit) {
    uint32_t offset = todo.back();
    todo.pop_back();
    if (!seen.insert(offset).second) continue;
    try {
      NodePtr n = load(t, offset);
      pages.push_back(offset);
      if (!n->leaf()) todo.insert(todo.end(), n->children.begin(), n->children.end());
    } catch (const XbaseError&) {
      // Unreadable: left where it is.
    }
  }
}

void CdxFile::buildTree(TagState& t, std::vector<std::pair<std::string, uint32_t>>& entries,
                        std::vector<uint32_t> pool) {
  const uint16_t kl = t.info.keyLength;
  const char pad = t.pad;
  // Leaves, filled one after the other.
  std::vector<size_t> starts{0};
  {
    uint32_t bytes = 0, maxRec = 0;
    size_t start = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const char* key = entries[i].first.data();
      uint32_t rec = entries[i].second;
      uint32_t len =
          cdx::packedLength(i == start ? nullptr : entries[i - 1].first.data(), key, kl, pad);
      uint32_t m = std::max(maxRec, rec);
      if (i > start &&
          static_cast<uint32_t>(i - start + 1) * cdx::leafWidths(kl, m).bytes + bytes + len >
              kLeafSpace) {
        starts.push_back(i);
        start = i;
        len = cdx::packedLength(nullptr, key, kl, pad);
        bytes = 0;
        m = rec;
      }
      bytes += len;
      maxRec = m;
    }
  }
  // Levels above, each page full but the last.
  const size_t cap = kInteriorSpace / (kl + 8u);
  std::vector<size_t> levelSizes{starts.size()};
  while (levelSizes.back() > 1) levelSizes.push_back((levelSizes.back() + cap - 1) / cap);
  size_t total = 0;
  for (size_t s : levelSizes) total += s;
  std::vector<uint32_t> offsets(total);
  size_t used = 0;
  for (auto& o : offsets) o = used < pool.size() ? pool[used++] : allocPage();
  for (size_t i = used; i < pool.size(); ++i) freePage(pool[i]);
  for (uint32_t o : offsets) dropCached(o);

  std::vector<uint8_t> images(total * kPageSize);
  // The highest entry of every page of the level below.
  std::vector<std::pair<const char*, uint32_t>> highs;
  highs.reserve(starts.size());
  const bool single = total == 1;
  for (size_t p = 0; p < starts.size(); ++p) {
    size_t from = starts[p], to = p + 1 < starts.size() ? starts[p + 1] : entries.size();
    uint16_t type = single ? (kRootBit | kLeafBit) : kLeafBit;
    cdx::encodeLeaf(images.data() + p * kPageSize, type, p ? offsets[p - 1] : kNone,
                    p + 1 < starts.size() ? offsets[p + 1] : kNone, kl, pad, entries.data() + from,
                    entries.data() + to);
    if (to > from) highs.emplace_back(entries[to - 1].first.data(), entries[to - 1].second);
  }
  size_t base = 0;
  for (size_t lv = 1; lv < levelSizes.size(); ++lv) {
    size_t below = levelSizes[lv - 1], here = levelSizes[lv];
    std::vector<std::pair<const char*, uint32_t>> next;
    for (size_t p = 0; p < here; ++p) {
      Node n;
      n.type = lv + 1 == levelSizes.size() ? kRootBit : 0;
      n.keyLength = kl;
      n.pad = pad;
      n.left = p ? offsets[base + below + p - 1] : kNone;
      n.right = p + 1 < here ? offsets[base + below + p + 1] : kNone;
      for (size_t c = p * cap; c < std::min(below, (p + 1) * cap); ++c) {
        n.keys.append(highs[c].first, kl);
        n.recnos.push_back(highs[c].second);
        n.children.push_back(offsets[base + c]);
      }
      cdx::encodePage(n, images.data() + (base + below + p) * kPageSize);
      next.push_back(highs[std::min(below, (p + 1) * cap) - 1]);
    }
    highs = std::move(next);
    base += below;
  }
  // Write in runs of consecutive pages.
  std::vector<size_t> order(total);
  for (size_t i = 0; i < total; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
  std::vector<uint8_t> run;
  for (size_t i = 0; i < total;) {
    size_t j = i + 1;
    while (j < total && offsets[order[j]] == offsets[order[j - 1]] + kPageSize) ++j;
    run.resize((j - i) * kPageSize);
    for (size_t k = i; k < j; ++k) {
      std::memcpy(run.data() + (k - i) * kPageSize, images.data() + order[k] * kPageSize,
                  kPageSize);
    }
    writeRaw(offsets[order[i]], run.data(), run.size());
    i = j;
  }
  t.root = offsets.back();
  t.headerDirty = true;
}

// Sorts the entries by key and record number, drops repeated entries (for a unique tag every
// entry after the first of its key) and builds the tag's tree from them on the given pages.
void CdxFile::replaceTree(TagState& t, std::vector<std::pair<std::string, uint32_t>>& entries,
                          std::vector<uint32_t> pool) {
  const uint16_t kl = t.info.keyLength;
  for (auto& e : entries) {
    if (e.first.size() != kl) e.first.resize(kl, t.pad);
  }
  std::sort(entries.begin(), entries.end(), [kl](const auto& a, const auto& b) {
    return entryLess(a.first.data(), a.second, b.first.data(), b.second, kl);
  });
  const bool unique = t.info.unique;
  auto same = [unique](const std::pair<std::string, uint32_t>& a,
                       const std::pair<std::string, uint32_t>& b) {
    return a.first == b.first && (unique || a.second == b.second);
  };
  entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  for (uint32_t p : pool) dropCached(p);
  std::sort(pool.begin(), pool.end());
  buildTree(t, entries, std::move(pool));
  touch(t);
}

size_t CdxFile::addTag(const TagInfo& info, std::vector<std::pair<std::string, uint32_t>> entries) {
  std::string name = asciiUpper(info.name);
  if (name.empty() || name.size() > 10) {
    throw XbaseError(name_ + ": tag name '" + info.name + "' must have 1 to 10 characters");
  }
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      throw XbaseError(name_ + ": tag name '" + info.name +
                       "' has a character other than A-Z, 0-9, _");
    }
  }
  if (info.keyLength == 0 || info.keyLength > cdx::kMaxKeyLength) {
    throw XbaseError(name_ + ": tag " + name + ": key length " + std::to_string(info.keyLength) +
                     " outside 1 to 240");
  }
  if ((info.keyType == Type::Numeric || info.keyType == Type::Date) && info.keyLength != 8) {
    throw XbaseError(name_ + ": tag " + name + ": numeric and date keys take 8 bytes");
  }
  if (info.keyExpr.empty() || info.keyExpr.size() + info.forExpr.size() + 2 > kPoolSize ||
      info.keyExpr.find('\0') != std::string::npos ||
      info.forExpr.find('\0') != std::string::npos) {
    throw XbaseError(name_ + ": tag " + name + ": key and FOR expressions do not fit the header");
  }
  int existing = findTag(name);
  size_t index;
  if (existing >= 0) {
    index = static_cast<size_t>(existing);
    TagState& t = *tags_[index];
    std::vector<uint32_t> old;
    collectPages(t, old);
    t.info = info;
    t.info.name = name;
    t.pad = padFor(info.keyType);
    t.typeSet = true;
    replaceTree(t, entries, std::move(old));
    writeHeader(t);
  } else {
    auto t = std::make_unique<TagState>();
    t->info = info;
    t->info.name = name;
    t->pad = padFor(info.keyType);
    t->typeSet = true;
    // Headers go at the end of the file so the tags keep the order they were made in.
    if (fileSize_ + kHeaderSize > 0xFFFFFE00u) throw XbaseError(name_ + ": index file full");
    t->header = static_cast<uint32_t>(fileSize_);
    fileSize_ += kHeaderSize;
    headerOffsets_.push_back(t->header);
    replaceTree(*t, entries, {});
    writeHeader(*t);
    std::string dirKey = name;
    dirKey.resize(kDirectoryKeyLength, ' ');
    insertEntry(*dir_, dirKey, t->header);
    tags_.push_back(std::move(t));
    index = tags_.size() - 1;
  }
  rebuildInfos();
  ++generation_;
  return index;
}

void CdxFile::rebuildTag(size_t tag, std::vector<std::pair<std::string, uint32_t>> entries) {
  TagState& t = state(tag);
  std::vector<uint32_t> old;
  collectPages(t, old);
  replaceTree(t, entries, std::move(old));
}

void CdxFile::removeTag(size_t tag) {
  TagState& t = state(tag);
  std::vector<uint32_t> pages;
  collectPages(t, pages);
  std::string dirKey = t.info.name;
  dirKey.resize(kDirectoryKeyLength, ' ');
  removeEntry(*dir_, dirKey, t.header);
  for (uint32_t p : pages) freePage(p);
  freePage(t.header + kPageSize);
  freePage(t.header);
  touch(*dir_);
  tags_.erase(tags_.begin() + static_cast<ptrdiff_t>(tag));
  rebuildInfos();
}

// ---------------------------------------------------------------------------------------------
// Cursors

CdxFile::Cursor CdxFile::cursor(size_t tag) {
  state(tag);
  return Cursor(this, tag);
}

CdxFile::Cursor::Cursor(CdxFile* file, size_t tag)
    : file_(file), tag_(tag), header_(tag == kDirectoryTag ? 0 : file->state(tag).header) {}

CdxFile::TagState& CdxFile::Cursor::tagState() const {
  if (tag_ == kDirectoryTag) return *file_->dir_;
  if (tag_ >= file_->tags_.size() || file_->tags_[tag_]->header != header_) {
    throw XbaseError(file_->name_ + ": the cursor's tag no longer exists");
  }
  return *file_->tags_[tag_];
}

void CdxFile::Cursor::invalidate() {
  valid_ = false;
  leaf_.reset();
}

void CdxFile::Cursor::loadEntry() {
  key_.assign(leaf_->keyAt(pos_), leaf_->keyLength);
  recno_ = leaf_->recnos[pos_];
  valid_ = true;
}

std::shared_ptr<Node> CdxFile::Cursor::descend(const TagState& t, const char* key, size_t len,
                                               uint32_t recno, Way way) {
  generation_ = file_->generation_;
  NodePtr node = file_->load(t, t.root);
  if (!node->root()) {
    throw XbaseError(file_->name_ + ": tag " + t.info.name + ": root page not marked");
  }
  for (size_t depth = 0; !node->leaf(); ++depth) {
    if (depth >= kMaxDepth) throw XbaseError(file_->name_ + ": tag " + t.info.name + " too deep");
    size_t i = way == Way::First   ? 0
               : way == Way::Last  ? node->count() - 1
               : way == Way::Upper ? upperBound(*node, key, len)
                                   : lowerBound(*node, key, len, recno);
    if (i == node->count()) return nullptr;
    NodePtr child = file_->load(t, node->children[i]);
    if (child->root()) {
      throw XbaseError(file_->name_ + ": tag " + t.info.name + ": page links to a root");
    }
    node = std::move(child);
  }
  if (node->count() == 0 && !node->root()) {
    throw XbaseError(file_->name_ + ": tag " + t.info.name + ": empty leaf page " +
                     hex(node->offset));
  }
  return node;
}

bool CdxFile::Cursor::locate(const char* key, size_t len, uint32_t recno) {
  const TagState& t = tagState();
  len = std::min<size_t>(len, t.info.keyLength);  // the tag may have been rebuilt with shorter keys
  NodePtr leaf = descend(t, key, len, recno, Way::Lower);
  if (!leaf || leaf->count() == 0) {
    invalidate();
    return false;
  }
  size_t p = lowerBound(*leaf, key, len, recno);
  leaf_ = std::move(leaf);
  if (p < leaf_->count()) {
    pos_ = p;
    loadEntry();
    return true;
  }
  pos_ = leaf_->count() - 1;  // only in a damaged tree: carry on with the next leaf
  return stepRight();
}

bool CdxFile::Cursor::edge(bool toLast) {
  const TagState& t = tagState();
  NodePtr leaf = descend(t, nullptr, 0, 0, toLast ? Way::Last : Way::First);
  if (!leaf || leaf->count() == 0) {
    invalidate();
    return false;
  }
  leaf_ = std::move(leaf);
  pos_ = toLast ? leaf_->count() - 1 : 0;
  loadEntry();
  return true;
}

bool CdxFile::Cursor::stepRight() {
  const TagState& t = tagState();
  uint32_t next = leaf_->right;
  if (next == kNone) {
    invalidate();
    return false;
  }
  NodePtr n = file_->load(t, next);
  size_t last = leaf_->count() - 1;
  if (!n->leaf() || n->root() || n->count() == 0 ||
      !entryLess(leaf_->keyAt(last), leaf_->recnos[last], n->keyAt(0), n->recnos[0],
                 t.info.keyLength)) {
    throw XbaseError(file_->name_ + ": tag " + t.info.name + ": leaf page " + hex(leaf_->offset) +
                     " links to page " + hex(next) + " that does not follow it");
  }
  leaf_ = std::move(n);
  pos_ = 0;
  loadEntry();
  return true;
}

bool CdxFile::Cursor::stepLeft() {
  const TagState& t = tagState();
  uint32_t prev = leaf_->left;
  if (prev == kNone) {
    invalidate();
    return false;
  }
  NodePtr n = file_->load(t, prev);
  if (!n->leaf() || n->root() || n->count() == 0 ||
      !entryLess(n->keyAt(n->count() - 1), n->recnos.back(), leaf_->keyAt(0), leaf_->recnos[0],
                 t.info.keyLength)) {
    throw XbaseError(file_->name_ + ": tag " + t.info.name + ": leaf page " + hex(leaf_->offset) +
                     " links back to page " + hex(prev) + " that does not precede it");
  }
  leaf_ = std::move(n);
  pos_ = leaf_->count() - 1;
  loadEntry();
  return true;
}

bool CdxFile::Cursor::first() {
  return edge(false);
}
bool CdxFile::Cursor::last() {
  return edge(true);
}

bool CdxFile::Cursor::next() {
  if (!valid_) return false;
  if (generation_ != file_->generation_) {
    std::string k = key_;
    uint32_t r = recno_;
    if (!locate(k.data(), k.size(), r)) return false;
    if (recno_ != r || key_ != k) return true;  // our entry went: this is the one after it
  }
  if (pos_ + 1 < leaf_->count()) {
    ++pos_;
    loadEntry();
    return true;
  }
  return stepRight();
}

bool CdxFile::Cursor::prev() {
  if (!valid_) return false;
  if (generation_ != file_->generation_) {
    std::string k = key_;
    uint32_t r = recno_;
    if (!locate(k.data(), k.size(), r)) return last();
  }
  if (pos_ > 0) {
    --pos_;
    loadEntry();
    return true;
  }
  return stepLeft();
}

SeekResult CdxFile::Cursor::seek(std::string_view key) {
  const TagState& t = tagState();
  size_t len = std::min<size_t>(key.size(), t.info.keyLength);
  if (!locate(key.data(), len, 0)) return SeekResult::Eof;
  return std::memcmp(key_.data(), key.data(), len) == 0 ? SeekResult::Found : SeekResult::After;
}

SeekResult CdxFile::Cursor::seekLast(std::string_view key) {
  const TagState& t = tagState();
  size_t len = std::min<size_t>(key.size(), t.info.keyLength);
  NodePtr leaf = descend(t, key.data(), len, 0, Way::Upper);
  bool ok = false;
  if (!leaf) {
    ok = edge(true);  // every entry is <= key
  } else if (leaf->count() == 0) {
    invalidate();
  } else {
    size_t p = upperBound(*leaf, key.data(), len);
    leaf_ = std::move(leaf);
    pos_ = p ? p - 1 : 0;
    loadEntry();
    ok = p ? true : stepLeft();
  }
  if (!ok) return SeekResult::Eof;
  return std::memcmp(key_.data(), key.data(), len) == 0 ? SeekResult::Found : SeekResult::After;
}

bool CdxFile::Cursor::seekExact(std::string_view key, uint32_t recno) {
  const TagState& t = tagState();
  std::string k = file_->normalize(t, key);
  if (!locate(k.data(), k.size(), recno)) return false;
  return recno_ == recno && key_ == k;
}

// ---------------------------------------------------------------------------------------------
// Checking

std::string CdxFile::check(size_t tag) {
  flush();
  return checkTree(state(tag), nullptr);
}

std::string CdxFile::checkTree(TagState& t, std::vector<uint32_t>* pages) {
  const uint16_t kl = t.info.keyLength;
  const std::string what =
      name_ + ": " + (&t == dir_.get() ? std::string("tag directory") : "tag " + t.info.name);
  std::unordered_map<uint32_t, std::pair<std::string, uint32_t>> highs;
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> level{t.root};
  std::string prevKey;
  uint32_t prevRec = 0;
  bool havePrev = false;
  for (size_t depth = 0;; ++depth) {
    if (depth >= kMaxDepth) return what + ": more than " + std::to_string(kMaxDepth) + " levels";
    std::vector<uint32_t> below;
    int leafLevel = -1;
    for (size_t j = 0; j < level.size(); ++j) {
      uint32_t off = level[j];
      std::string where = what + ", page " + hex(off);
      if (!seen.insert(off).second) return where + ": reached twice";
      try {
        checkPageOffset(off);
      } catch (const XbaseError& e) {
        return e.what();
      }
      uint8_t raw[kPageSize];
      Node n;
      try {
        readRaw(off, raw, kPageSize);
        cdx::decodePage(raw, kl, t.pad, n, where);
      } catch (const XbaseError& e) {
        return e.what();
      }
      if (pages) pages->push_back(off);
      bool isRoot = depth == 0;
      if (n.root() != isRoot) {
        return where + (isRoot ? ": root page not marked as root" : ": marked as root below it");
      }
      if (leafLevel < 0) leafLevel = n.leaf();
      if (leafLevel != static_cast<int>(n.leaf())) return where + ": leaves at different depths";
      uint32_t left = j ? level[j - 1] : kNone, right = j + 1 < level.size() ? level[j + 1] : kNone;
      if (n.left != left) return where + ": left link " + hex(n.left) + ", expected " + hex(left);
      if (n.right != right) {
        return where + ": right link " + hex(n.right) + ", expected " + hex(right);
      }
      if (n.count() == 0 && !isRoot) return where + ": empty page";
      if (depth > 0) {
        const auto& h = highs[off];
        if (n.key(n.count() - 1) != h.first || n.recnos.back() != h.second) {
          return where + ": its parent's entry is not its highest key";
        }
      }
      if (!n.leaf()) {
        for (size_t i = 0; i < n.count(); ++i) {
          highs[n.children[i]] = {std::string(n.key(i)), n.recnos[i]};
          below.push_back(n.children[i]);
        }
        continue;
      }
      uint8_t canon[kPageSize];
      cdx::encodePage(n, canon);
      if (std::memcmp(raw + 12, canon + 12, 2) != 0) {
        return where + ": free bytes " + std::to_string(raw[12] | (raw[13] << 8)) + ", expected " +
               std::to_string(canon[12] | (canon[13] << 8));
      }
      if (std::memcmp(raw + 14, canon + 14, 10) != 0) {
        return where + ": bit widths or masks not as the key length and record numbers need";
      }
      size_t entryEnd = cdx::kLeafHeaderSize + n.count() * canon[23];
      if (std::memcmp(raw + 24, canon + 24, entryEnd - 24) != 0) {
        return where + ": duplicate or trailing counts not as packed";
      }
      if (std::memcmp(raw + kPageSize - n.keyBytes, canon + kPageSize - n.keyBytes, n.keyBytes)) {
        return where + ": packed key bytes differ from the keys";
      }
      for (size_t i = 0; i < n.count(); ++i) {
        if (havePrev) {
          int c = std::memcmp(prevKey.data(), n.keyAt(i), kl);
          if (c > 0 || (c == 0 && prevRec >= n.recnos[i])) {
            return where + ": entry " + std::to_string(i) + " out of order";
          }
          if (c == 0 && t.info.unique) return where + ": unique tag holds a key twice";
        }
        prevKey.assign(n.keyAt(i), kl);
        prevRec = n.recnos[i];
        havePrev = true;
      }
    }
    if (leafLevel == 1) return "";
    level = std::move(below);
  }
}

std::string CdxFile::checkFile() {
  flush();
  std::vector<uint32_t> pages{0, kPageSize};
  std::string r = checkTree(*dir_, &pages);
  if (!r.empty()) return r;
  for (auto& t : tags_) {
    pages.push_back(t->header);
    pages.push_back(t->header + kPageSize);
    r = checkTree(*t, &pages);
    if (!r.empty()) return r;
  }
  size_t limit = fileSize_ / kPageSize;
  size_t steps = 0;
  for (uint32_t p = freeHead_; p != 0 && p != kNone; ++steps) {
    if (steps > limit) return name_ + ": free list runs in a circle";
    if (p % kPageSize != 0 || static_cast<uint64_t>(p) + kPageSize > fileSize_ || p < kHeaderSize) {
      return name_ + ": free list points outside the file (" + hex(p) + ")";
    }
    pages.push_back(p);
    uint8_t raw[4];
    readRaw(p, raw, 4);
    p = get32(raw);
  }
  std::sort(pages.begin(), pages.end());
  for (size_t i = 1; i < pages.size(); ++i) {
    if (pages[i] == pages[i - 1]) return name_ + ": page " + hex(pages[i]) + " used twice";
  }
  return "";
}

}  // namespace kv::xbase
