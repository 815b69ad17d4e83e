// Compound (.cdx) production indexes in the FoxPro compact format.
//
// A .cdx file is a set of B+-trees in 512-byte pages. The file starts with the tag directory: an
// index whose keys are the tag names and whose "record numbers" are the offsets of the tags'
// headers. Each header takes two pages (root, free list, change counter, key length, options,
// order, key and FOR texts). Leaf pages pack their entries: record number, duplicate count
// (bytes shared with the previous key) and trailing count (pad bytes dropped at the end) share a
// few bytes per entry, and the remaining key bytes fill the page from its end backwards.
// Interior pages hold, per child, the child's highest key with its record number.
//
// Other programs read and write the same files, so the layout here is a contract: see
// cdx_page.cpp for the page codec and the rules for bit widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/value.h"

namespace kv::xbase {

// Index keys as stored: character keys blank-padded to the key length; numeric keys 8-byte
// order-preserving doubles (big-endian, sign bit set for >= 0, all bits inverted for negatives);
// dates as the Julian day number encoded like a number (blank date 0); logical "T"/"F".
// Character and logical keys are padded with blanks or truncated to keyLength; numeric and date
// keys are always 8 bytes.
std::string encodeKey(const Value& v, uint16_t keyLength);
std::string encodeNumberKey(double d);
// The inverse of encodeNumberKey (for inspectors and tests); `key` must hold 8 bytes.
double decodeNumberKey(std::string_view key);

struct TagInfo {
  std::string name;     // upper case, at most 10 characters
  std::string keyExpr;  // as written in the header
  std::string forExpr;  // empty when the tag has no FOR condition
  uint16_t keyLength = 0;
  bool unique = false;
  bool descending = false;
  // What the key expression gives. It decides the pad byte of stored keys: blanks for character
  // and logical keys, zero bytes for numeric and date keys. The file does not record it: open()
  // guesses it from the pages of 8-byte tags, and the table layer should confirm it with
  // CdxFile::setKeyType once it has evaluated the key expression.
  Type keyType = Type::Character;
};

enum class SeekResult { Found, After, Eof };

namespace cdx {
struct Node;
}

class CdxFile {
  struct TagState;
  struct PathStep;

 public:
  // A cached page takes about 2 to 3 KB (its keys are kept unpacked).
  static constexpr size_t kDefaultCachePages = 16384;

  // Works on a descriptor the table layer opened (and locks); pread/pwrite only, the descriptor
  // stays the caller's. Throws XbaseError with a clear message for a truncated, corrupt or
  // foreign file. Reads only the tag directory and the tag headers; tree pages are read on
  // demand into a cache of at most `cachePages` pages (plus the few pages in use by cursors).
  static std::unique_ptr<CdxFile> open(int fd, std::string displayName,
                                       size_t cachePages = kDefaultCachePages);
  // Truncates the file and writes an empty tag directory.
  static std::unique_ptr<CdxFile> create(int fd, std::string displayName,
                                         size_t cachePages = kDefaultCachePages);

  // Does not write: call flush() before closing the descriptor; unflushed changes are lost.
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const std::string& displayName() const { return name_; }

  // Tags in the order they were created (the order of their headers in the file).
  const std::vector<TagInfo>& tags() const { return infos_; }
  int findTag(std::string_view name) const;  // case-insensitive, -1 if none
  // Sets the key type of a tag (see TagInfo::keyType); drops cached pages when it changes.
  void setKeyType(size_t tag, Type type);

  // Adds a tag built from the given (key, recno) entries in any order: sorted by key then record
  // number; a unique tag keeps the first (lowest) record of each key. Replaces a tag of the same
  // name (keeping its place among the tags). Returns the tag's index in tags().
  size_t addTag(const TagInfo& info, std::vector<std::pair<std::string, uint32_t>> entries);
  // Rebuilds a tag from scratch (reindex, zap); the header keeps its texts and options.
  void rebuildTag(size_t tag, std::vector<std::pair<std::string, uint32_t>> entries);
  void removeTag(size_t tag);

  // Keys shorter than the key length are padded with the tag's pad byte, longer ones cut.
  // A unique tag ignores a key it already holds; an entry already present is not added twice.
  void insertKey(size_t tag, std::string_view key, uint32_t recno);
  void removeKey(size_t tag, std::string_view key, uint32_t recno);  // no-op if absent

  // A position in one tag, in stored (ascending) order; a descending tag is walked with last()
  // and prev(). A cursor stays usable across changes to the index: after any change it finds its
  // entry again (or, if that entry was removed, the entry that followed it); so also after a
  // rebuild of its tag. It must not outlive its CdxFile; once its tag is removed it throws.
  class Cursor {
   public:
    bool first();
    bool last();
    bool next();  // false (and invalid) after the last entry
    bool prev();  // false (and invalid) before the first entry
    // Positions on the first entry >= key. A key shorter than the key length matches as a
    // prefix: Found when that entry starts with key, After when positioned on a higher entry,
    // Eof when there is none (the cursor is then invalid).
    SeekResult seek(std::string_view key);
    // The same for walking backwards (descending tags): positions on the last entry <= key, a
    // shorter key again matching as a prefix (so the last entry starting with it). Found when
    // that entry starts with key, After when positioned on a lower entry, Eof when there is none.
    SeekResult seekLast(std::string_view key);
    // Positions on the entry (key padded, recno); true when it exists. Otherwise the cursor is on
    // the entry that would follow it (or invalid).
    bool seekExact(std::string_view key, uint32_t recno);

    bool valid() const { return valid_; }
    std::string_view key() const { return key_; }
    uint32_t recno() const { return recno_; }
    size_t tag() const { return tag_; }

   private:
    friend class CdxFile;
    Cursor(CdxFile* file, size_t tag);
    TagState& tagState() const;
    enum class Way { Lower, Upper, First, Last };
    // Root to leaf: towards the first entry >= the key (Lower) or > it (Upper), or the first or
    // last leaf. Null when no entry is >= (or >) the key.
    std::shared_ptr<cdx::Node> descend(const TagState& t, const char* key, size_t len,
                                       uint32_t recno, Way way);
    bool locate(const char* key, size_t len, uint32_t recno);
    bool edge(bool toLast);
    void loadEntry();
    void invalidate();
    bool stepRight();
    bool stepLeft();

    CdxFile* file_;
    size_t tag_;
    uint32_t header_;
    std::shared_ptr<cdx::Node> leaf_;
    uint32_t pos_ = 0;
    uint64_t generation_ = 0;
    bool valid_ = false;
    std::string key_;
    uint32_t recno_ = 0;
  };
  Cursor cursor(size_t tag);

  // Drops cached pages if another process changed the file since they were read (the change
  // counter in the file header, the free list and the directory root are compared, the size is
  // read again when they differ). The header is looked at through a shared mapping of the
  // file's start, so nothing is read when nothing changed. Writes pending changes
  // first. Returns true when pages were dropped.
  bool refresh();
  // The file header's change counter as it is now (no pages dropped): a reader of the table
  // beside checks it to know the index, and so the table, was changed by another program.
  uint32_t changeCounter() const;
  // Writes dirty pages and the headers' change counters.
  void flush();
  // Forgets the changes not written yet: pages and headers are read again from the file. Gives
  // back exactly the index as it was at the last flush when writes() has not moved since then.
  void discard();
  // The writes that reached the file so far (pages and header fields, even a write that failed
  // part-way), to tell whether discard() is exact.
  uint64_t writes() const { return writes_; }

  // Structural check of one tag as stored: page kinds and levels, key counts, leaf bit widths
  // and masks, the free-bytes formula, duplicate and trailing counts, key order (unique keys
  // distinct), sibling links, interior keys equal to the highest entry of their child. Returns
  // "" when sound, otherwise a description of the first fault. Flushes first.
  std::string check(size_t tag);
  // check() for the tag directory and every tag, plus page accounting: no page used twice or
  // both used and on the free list, every page inside the file.
  std::string checkFile();

  // Counters for tests and benchmarks.
  size_t cachedPages() const { return cache_.size(); }
  uint64_t pageReads() const { return pageReads_; }

 private:
  friend class Cursor;

  CdxFile(int fd, std::string name, size_t cachePages);

  // Pages.
  const std::shared_ptr<cdx::Node>* cached(uint32_t offset) const;
  std::shared_ptr<cdx::Node> load(const TagState& t, uint32_t offset);
  std::shared_ptr<cdx::Node> newNode(const TagState& t, uint16_t type);
  void freePage(uint32_t offset);
  uint32_t allocPage();
  void cachePut(const std::shared_ptr<cdx::Node>& n);
  void evictIfNeeded();
  void dropCached(uint32_t offset);
  void dropCache();
  void writeNode(const cdx::Node& n);
  void markDirty(cdx::Node& n);
  void readRaw(uint32_t offset, void* buf, size_t len) const;
  void mapHeader();
  // Writes a few header bytes, through the mapping when it can.
  void writeHeaderFields(uint32_t offset, const uint8_t* buf, size_t len);
  void headerFields(uint8_t* out) const;  // the file header's first 12 bytes as they are now
  void writeRaw(uint32_t offset, const void* buf, size_t len);
  void writeDirtyPages();
  void reload(int64_t size);
  void checkPageOffset(uint32_t offset) const;

  // Tags and headers.
  TagState& state(size_t tag);
  void loadDirectory();
  TagState readHeader(uint32_t offset, std::string name) const;
  void writeHeader(const TagState& t);
  void touch(TagState& t);
  char guessPad(const TagState& t);
  void rebuildInfos();

  // Trees.
  std::shared_ptr<cdx::Node> loadChild(const TagState& t, const std::vector<PathStep>& path,
                                       uint32_t offset);
  void insertEntry(TagState& t, std::string_view key, uint32_t recno);
  void removeEntry(TagState& t, std::string_view key, uint32_t recno);
  std::string normalize(const TagState& t, std::string_view key) const;
  // The key padded or cut to the key length, in buf (kMaxKeyLength bytes) unless already so.
  std::string_view padded(const TagState& t, std::string_view key, char* buf) const;
  void splitUpwards(TagState& t, std::vector<PathStep>& path, std::shared_ptr<cdx::Node> node,
                    size_t changedAt);
  void fixMaxUpwards(std::vector<PathStep>& path, size_t level, const cdx::Node& child);
  void unlinkNode(const TagState& t, cdx::Node& n);
  void detachEmpty(TagState& t, std::vector<PathStep>& path, std::shared_ptr<cdx::Node> node);
  void mergeLeaf(TagState& t, std::vector<PathStep>& path, std::shared_ptr<cdx::Node> leaf);
  void collapseRoot(TagState& t);
  void buildTree(TagState& t, std::vector<std::pair<std::string, uint32_t>>& entries,
                 std::vector<uint32_t> pool);
  void collectPages(const TagState& t, std::vector<uint32_t>& pages);
  void replaceTree(TagState& t, std::vector<std::pair<std::string, uint32_t>>& entries,
                   std::vector<uint32_t> pool);
  std::string checkTree(TagState& t, std::vector<uint32_t>* pages);

  int fd_;
  volatile uint8_t* map_ = nullptr;  // the start of the file, shared
  size_t mapLength_ = 0;
  bool mapWritable_ = false;
  uint64_t onDisk_ = 0;  // bytes the file is known to hold
  std::string name_;
  size_t capacity_;
  uint64_t fileSize_ = 0;  // in memory, including pages allocated but not yet written
  uint32_t freeHead_ = 0;  // first page of the free list, 0 when none
  bool modified_ = false;  // something changed since the last flush
  uint64_t generation_ = 1;
  mutable uint64_t pageReads_ = 0;
  uint64_t writes_ = 0;

  std::unique_ptr<TagState> dir_;
  std::vector<std::unique_ptr<TagState>> tags_;  // ordered by header offset
  std::vector<TagInfo> infos_;
  std::vector<uint32_t> headerOffsets_;  // sorted; tree pages never point into them

  std::vector<uint32_t> dirtyPages_;  // pages marked dirty since the last flush
  std::vector<uint32_t> slots_;       // page number -> 1 + index in cache_, 0 when not cached
  std::vector<std::shared_ptr<cdx::Node>> cache_;
  uint64_t tick_ = 0;
};

// The page codec, shared by the file layer, its checker and the tests.
namespace cdx {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kLeafHeaderSize = 24;
constexpr uint32_t kLeafSpace = kPageSize - kLeafHeaderSize;  // 488
constexpr uint32_t kInteriorHeaderSize = 12;
constexpr uint32_t kInteriorSpace = kPageSize - kInteriorHeaderSize;  // 500
constexpr uint16_t kMaxKeyLength = 240;

// Page kinds: bit 0 root, bit 1 leaf.
constexpr uint16_t kRootBit = 1;
constexpr uint16_t kLeafBit = 2;

// Header options.
constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptDirectory = 0x80;

// A decoded page. Keys are kept whole (keyLength bytes each, pad bytes restored) so searching
// needs no decoding.
struct Node {
  uint32_t offset = 0;
  uint16_t type = 0;
  uint16_t keyLength = 0;
  char pad = ' ';
  uint32_t left = kNone;
  uint32_t right = kNone;
  std::string keys;                // count() * keyLength bytes
  std::vector<uint32_t> recnos;    // one per key
  std::vector<uint32_t> children;  // interior pages: one per key
  uint32_t keyBytes = 0;           // leaves: key bytes as packed
  uint32_t maxRecno = 0;           // leaves: highest record number
  bool dirty = false;
  uint64_t lastUse = 0;

  size_t count() const { return recnos.size(); }
  bool leaf() const { return (type & kLeafBit) != 0; }
  bool root() const { return (type & kRootBit) != 0; }
  const char* keyAt(size_t i) const { return keys.data() + i * keyLength; }
  std::string_view key(size_t i) const { return {keyAt(i), keyLength}; }
};

// Bit widths of a leaf's entries.
struct LeafWidths {
  uint8_t recBits = 0;
  uint8_t countBits = 0;  // duplicate count and trailing count alike
  uint8_t bytes = 0;      // bytes per entry
};
// Duplicate and trailing counts get the bits needed to hold the key length; an entry takes at
// least 3 bytes, one more while the page's highest record number does not fit in what is left.
LeafWidths leafWidths(uint16_t keyLength, uint32_t maxRecno);

uint32_t trailCount(const char* key, uint16_t keyLength, char pad);
// Bytes a key takes in a leaf after `prev` (nullptr for the first key of a page).
uint32_t packedLength(const char* prev, const char* key, uint16_t keyLength, char pad);
// Bytes used in a leaf page by these entries (entries plus packed keys), 0..488 when they fit.
uint32_t leafUsed(const Node& n);

// Decodes a page; throws XbaseError (naming `what`) for anything out of bounds.
void decodePage(const uint8_t* page, uint16_t keyLength, char pad, Node& out,
                const std::string& what);
void encodePage(const Node& n, uint8_t* page);
// Encodes a leaf straight from sorted entries [begin, end) (used by the bulk build).
void encodeLeaf(uint8_t* page, uint16_t type, uint32_t left, uint32_t right, uint16_t keyLength,
                char pad, const std::pair<std::string, uint32_t>* begin,
                const std::pair<std::string, uint32_t>* end);

}  // namespace cdx
}  // namespace kv::xbase
