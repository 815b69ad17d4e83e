// The page codec of compact index pages.
//
// Every page starts with its kind (2 bytes: bit 0 root, bit 1 leaf), its key count (2) and the
// offsets of its left and right neighbours on the same level (4 each, -1 for none), all
// little-endian.
//
// Interior pages: from byte 12, per entry the key (key length bytes), the record number and the
// child's offset (4 bytes each, big-endian). Each entry carries the highest key of its child.
//
// Leaf pages: free bytes (2), record-number mask (4), duplicate-count mask (1), trailing-count
// mask (1), bit widths of record number, duplicate count and trailing count (1 each) and bytes per
// entry (1); from byte 24 one entry per key, little-endian: record number in the low bits, then
// the duplicate count, then the trailing count. The keys' remaining bytes (the key without the
// bytes it shares with the previous key and without its trailing pad bytes) fill the page from
// its end backwards. The first key of a page shares nothing. The trailing count is the number of
// pad bytes at the key's end; the duplicate count is the shared prefix, at most the bytes before
// the trailing pad. Free bytes = 488 - entries * bytes per entry - packed key bytes.
//
// Bit widths: duplicate and trailing counts each take the bits needed to write the key length
// (4 bits for keys of 8 to 15 bytes, 5 for 16 to 31, ...). An entry is at least 3 bytes, and one
// byte longer while the page's highest record number does not fit in the bits left over.
#include <algorithm>
#include <bit>
#include <cstring>

#include "xbase/cdx.h"

namespace kv::xbase::cdx {
namespace {

uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t getBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint8_t bitLength(uint32_t v) {
  uint8_t bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

static_assert(std::endian::native == std::endian::little,
              "keys are compared as little-endian words");

uint64_t word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Eight bytes at a time: the first differing byte is the lowest set byte of the difference.
uint32_t commonPrefix(const char* a, const char* b, uint32_t n) {
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = word(a + i) ^ word(b + i);
    if (x != 0) return i + static_cast<uint32_t>(std::countr_zero(x) / 8);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

[[noreturn]] void corrupt(const std::string& what, const char* detail) {
  throw XbaseError(what + ": " + detail);
}

void writeLeafHeader(uint8_t* page, uint16_t type, size_t count, uint32_t left, uint32_t right,
                     const LeafWidths& w, uint32_t used) {
  put16(page, type);
  put16(page + 2, static_cast<uint32_t>(count));
  put32(page + 4, left);
  put32(page + 8, right);
  put16(page + 12, kLeafSpace - used);
  put32(page + 14, w.recBits >= 32 ? 0xFFFFFFFFu : (1u << w.recBits) - 1);
  page[18] = static_cast<uint8_t>((1u << w.countBits) - 1);
  page[19] = page[18];
  page[20] = w.recBits;
  page[21] = w.countBits;
  page[22] = w.countBits;
  page[23] = w.bytes;
}

// Packs entries [0, count) given by key(i) and recno(i) into a leaf page.
template <class KeyAt, class RecAt>
void packLeaf(uint8_t* page, uint16_t type, uint32_t left, uint32_t right, uint16_t keyLength,
              char pad, size_t count, KeyAt keyAt, RecAt recAt) {
  std::memset(page, 0, kPageSize);
  uint32_t maxRecno = 0;
  for (size_t i = 0; i < count; ++i) maxRecno = std::max(maxRecno, recAt(i));
  LeafWidths w = leafWidths(keyLength, maxRecno);
  uint32_t tail = kPageSize;
  uint32_t entriesEnd = kLeafHeaderSize + static_cast<uint32_t>(count) * w.bytes;
  const char* prev = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const char* key = keyAt(i);
    uint32_t tc = trailCount(key, keyLength, pad);
    uint32_t dc = prev ? std::min(commonPrefix(prev, key, keyLength), keyLength - tc) : 0;
    uint32_t len = keyLength - dc - tc;
    if (tail < entriesEnd + len) throw XbaseError("internal error: leaf page overfilled");
    tail -= len;
    std::memcpy(page + tail, key + dc, len);
    uint64_t e = recAt(i) | (static_cast<uint64_t>(dc) << w.recBits) |
                 (static_cast<uint64_t>(tc) << (w.recBits + w.countBits));
    uint8_t* p = page + kLeafHeaderSize + i * w.bytes;
    for (uint32_t b = 0; b < w.bytes; ++b) p[b] = static_cast<uint8_t>(e >> (8 * b));
    prev = key;
  }
  writeLeafHeader(page, type, count, left, right, w,
                  entriesEnd - kLeafHeaderSize + kPageSize - tail);
}

}  // namespace

LeafWidths leafWidths(uint16_t keyLength, uint32_t maxRecno) {
  LeafWidths w;
  w.countBits = bitLength(keyLength);
  uint8_t need = bitLength(maxRecno);
  for (uint8_t bytes = 3; bytes <= 8; ++bytes) {
    int recBits = 8 * bytes - 2 * w.countBits;
    if (recBits >= need) {
      if (recBits > 32) break;
      w.bytes = bytes;
      w.recBits = static_cast<uint8_t>(recBits);
      return w;
    }
  }
  throw XbaseError("record number " + std::to_string(maxRecno) + " too large for a key of " +
                   std::to_string(keyLength) + " bytes");
}

uint32_t trailCount(const char* key, uint16_t keyLength, char pad) {
  // Eight bytes at a time from the end: the last byte in memory is the word's highest.
  const uint64_t pads = 0x0101010101010101ull * static_cast<uint8_t>(pad);
  uint32_t t = 0;
  for (; t + 8 <= keyLength; t += 8) {
    const uint64_t x = word(key + keyLength - t - 8) ^ pads;
    if (x != 0) return t + static_cast<uint32_t>(std::countl_zero(x) / 8);
  }
  while (t < keyLength && key[keyLength - 1 - t] == pad) ++t;
  return t;
}

uint32_t packedLength(const char* prev, const char* key, uint16_t keyLength, char pad) {
  uint32_t tc = trailCount(key, keyLength, pad);
  uint32_t dc = prev ? std::min(commonPrefix(prev, key, keyLength), keyLength - tc) : 0;
  return keyLength - dc - tc;
}

uint32_t leafUsed(const Node& n) {
  return static_cast<uint32_t>(n.count()) * leafWidths(n.keyLength, n.maxRecno).bytes + n.keyBytes;
}

void decodePage(const uint8_t* page, uint16_t keyLength, char pad, Node& out,
                const std::string& what) {
  out.type = get16(page);
  uint32_t count = get16(page + 2);
  out.left = get32(page + 4);
  out.right = get32(page + 8);
  out.keyLength = keyLength;
  out.pad = pad;
  out.keyBytes = 0;
  out.maxRecno = 0;
  if (out.type > 3) corrupt(what, "unknown page kind");
  // Room for a few more keys, so the first changes do not move the keys.
  out.keys.reserve(static_cast<size_t>(count + 8) * keyLength);
  out.recnos.reserve(count + 8);
  out.keys.resize(static_cast<size_t>(count) * keyLength);
  out.recnos.resize(count);
  char* keys = out.keys.data();
  if (!out.leaf()) {
    out.children.resize(count);
    if (count * (keyLength + 8u) > kInteriorSpace) corrupt(what, "too many keys in interior page");
    if (count == 0) corrupt(what, "empty interior page");
    const uint8_t* p = page + kInteriorHeaderSize;
    for (uint32_t i = 0; i < count; ++i, p += keyLength + 8) {
      std::memcpy(keys + static_cast<size_t>(i) * keyLength, p, keyLength);
      out.recnos[i] = getBe32(p + keyLength);
      out.children[i] = getBe32(p + keyLength + 4);
    }
    return;
  }
  out.children.clear();
  uint32_t recMask = get32(page + 14);
  uint32_t dupMask = page[18];
  uint32_t trailMask = page[19];
  uint32_t recBits = page[20];
  uint32_t dupBits = page[21];
  uint32_t trailBits = page[22];
  uint32_t bytes = page[23];
  if (bytes < 1 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
      recBits + dupBits + trailBits > 8 * bytes) {
    corrupt(what, "bad bit widths in leaf page");
  }
  uint32_t entriesEnd = kLeafHeaderSize + count * bytes;
  if (entriesEnd > kPageSize) corrupt(what, "too many keys in leaf page");
  uint32_t tail = kPageSize;
  const uint8_t* e = page + kLeafHeaderSize;
  for (uint32_t i = 0; i < count; ++i, e += bytes) {
    uint64_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b) v |= static_cast<uint64_t>(e[b]) << (8 * b);
    uint32_t recno = static_cast<uint32_t>(v) & recMask;
    uint32_t dc = static_cast<uint32_t>(v >> recBits) & dupMask;
    uint32_t tc = static_cast<uint32_t>(v >> (recBits + dupBits)) & trailMask;
    if (dc + tc > keyLength) corrupt(what, "duplicate and trailing counts exceed the key length");
    if (i == 0 && dc != 0) corrupt(what, "first key of a leaf page shares bytes");
    uint32_t len = keyLength - dc - tc;
    if (tail < entriesEnd + len) corrupt(what, "keys overrun the leaf page");
    tail -= len;
    char* key = keys + static_cast<size_t>(i) * keyLength;
    if (dc) std::memcpy(key, key - keyLength, dc);
    std::memcpy(key + dc, page + tail, len);
    if (tc) std::memset(key + dc + len, pad, tc);
    out.recnos[i] = recno;
    out.maxRecno = std::max(out.maxRecno, recno);
  }
  out.keyBytes = kPageSize - tail;
}

void encodePage(const Node& n, uint8_t* page) {
  if (n.leaf()) {
    packLeaf(
        page, n.type, n.left, n.right, n.keyLength, n.pad, n.count(),
        [&](size_t i) { return n.keyAt(i); }, [&](size_t i) { return n.recnos[i]; });
    return;
  }
  std::memset(page, 0, kPageSize);
  put16(page, n.type);
  put16(page + 2, static_cast<uint32_t>(n.count()));
  put32(page + 4, n.left);
  put32(page + 8, n.right);
  if (n.count() * (n.keyLength + 8u) > kInteriorSpace) {
    throw XbaseError("internal error: interior page overfilled");
  }
  uint8_t* p = page + kInteriorHeaderSize;
  for (size_t i = 0; i < n.count(); ++i, p += n.keyLength + 8) {
    std::memcpy(p, n.keyAt(i), n.keyLength);
    putBe32(p + n.keyLength, n.recnos[i]);
    putBe32(p + n.keyLength + 4, n.children[i]);
  }
}

void encodeLeaf(uint8_t* page, uint16_t type, uint32_t left, uint32_t right, uint16_t keyLength,
                char pad, const std::pair<std::string, uint32_t>* begin,
                const std::pair<std::string, uint32_t>* end) {
  packLeaf(
      page, type, left, right, keyLength, pad, static_cast<size_t>(end - begin),
      [&](size_t i) { return begin[i].first.data(); }, [&](size_t i) { return begin[i].second; });
}

}  // namespace kv::xbase::cdx
