// Damaged and foreign files: every fault is an XbaseError, never a crash or an endless walk.
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "xbase/cdx.h"

namespace kv::xbase {
namespace {

uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
uint32_t getBe32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
void put32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// An in-memory file holding `bytes`.
int memFile(const std::string& bytes) {
  int fd = ::memfd_create("cdx_damage", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return fd;
}

// Everything a reader does: open, walk each tag both ways, seek, check.
void useEverything(int fd) {
  auto f = CdxFile::open(fd, "damaged.cdx", 32);
  for (size_t t = 0; t < f->tags().size(); ++t) {
    auto c = f->cursor(t);
    size_t forward = 0, backward = 0;
    for (bool ok = c.first(); ok; ok = c.next()) ++forward;
    for (bool ok = c.last(); ok; ok = c.prev()) ++backward;
    if (forward != backward) throw XbaseError("walks differ");
    c.seek("7Q00000000000005");
    c.seekLast(encodeNumberKey(1500));
    if (!f->check(t).empty()) throw XbaseError(f->check(t));
  }
  if (!f->checkFile().empty()) throw XbaseError(f->checkFile());
}

// And a writer: changes on top.
void changeEverything(int fd) {
  auto f = CdxFile::open(fd, "damaged.cdx", 32);
  for (size_t t = 0; t < f->tags().size(); ++t) {
    for (uint32_t r = 1; r < 400; r += 3) {
      f->insertKey(t, encodeNumberKey(r * 7.5), 5000 + r);
      f->removeKey(t, encodeNumberKey(r), r);
      f->insertKey(t, "7Q000000000000" + std::to_string(r), r);
    }
  }
  f->flush();
}

// A sound file: a tag of 18-byte text keys and a numeric one, three levels deep each.
class CdxDamage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fd = ::memfd_create("cdx_base", 0);
    {
      auto f = CdxFile::create(fd, "base.cdx");
      std::vector<std::pair<std::string, uint32_t>> text, nums;
      for (uint32_t r = 1; r <= 3000; ++r) {
        text.emplace_back(
            "7Q" + std::string(16 - std::to_string(r).size(), '0') + std::to_string(r), r);
        nums.emplace_back(encodeNumberKey(r % 1000), r);
      }
      TagInfo t{"TRACK", "TRACK_NO", "", 18, false, false, Type::Character};
      TagInfo n{"AMT", "AMT", "AMT > 0", 8, false, true, Type::Numeric};
      f->addTag(t, text);
      f->addTag(n, nums);
      f->flush();
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    base_ = std::string(static_cast<size_t>(size), '\0');
    EXPECT_EQ(::pread(fd, base_.data(), base_.size(), 0), size);
    ::close(fd);
  }

  // Offsets read off the sound file.
  static uint32_t header(size_t tag) {  // tag 0 TRACK, 1 AMT (directory order: AMT, TRACK)
    uint32_t root = get32(base_, 0);
    unsigned bytes = static_cast<uint8_t>(base_[root + 23]);
    unsigned recBits = static_cast<uint8_t>(base_[root + 20]);
    uint64_t e = 0;
    size_t entry = tag == 0 ? 1 : 0;
    for (unsigned b = 0; b < bytes; ++b) {
      e |= static_cast<uint64_t>(static_cast<uint8_t>(base_[root + 24 + entry * bytes + b]))
           << (8 * b);
    }
    return static_cast<uint32_t>(e & ((uint64_t{1} << recBits) - 1));
  }
  static uint32_t root(size_t tag) { return get32(base_, header(tag)); }
  static uint32_t child(uint32_t page, size_t i, uint16_t keyLength) {
    return getBe32(base_, page + 12 + i * (keyLength + 8u) + keyLength + 4);
  }
  static uint32_t firstLeaf(size_t tag) {
    uint16_t kl = tag == 0 ? 18 : 8;
    uint32_t p = root(tag);
    while (!(base_[p] & 2)) p = child(p, 0, kl);
    return p;
  }

  static std::string base_;
};
std::string CdxDamage::base_;

TEST_F(CdxDamage, SoundFileWorks) {
  int fd = memFile(base_);
  EXPECT_NO_THROW(useEverything(fd));
  EXPECT_NO_THROW(changeEverything(fd));
  EXPECT_NO_THROW(useEverything(fd));
  ::close(fd);
  EXPECT_EQ(root(0) % 512, 0u);
  EXPECT_EQ(base_[root(0)], 1);  // interior root: the cases below hit a tree of three levels
}

TEST_F(CdxDamage, EachDamageIsAnError) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"shorter than a header", [](std::string& s) { s.resize(1000); }},
      {"cut inside a page", [](std::string& s) { s.resize(s.size() - 100); }},
      {"last pages missing", [](std::string& s) { s.resize(s.size() - 10 * 512); }},
      {"empty file", [](std::string& s) { s.clear(); }},
      {"directory header zeroed", [](std::string& s) { std::fill_n(s.begin(), 1024, '\0'); }},
      {"directory root zeroed", [](std::string& s) { std::fill_n(s.begin() + 1024, 512, '\0'); }},
      {"directory key length", [](std::string& s) { put16(s, 12, 12); }},
      {"not compact", [](std::string& s) { s[14] = '\x40'; }},
      {"tag key length 0", [](std::string& s) { put16(s, header(0) + 12, 0); }},
      {"tag key length 241", [](std::string& s) { put16(s, header(1) + 12, 241); }},
      {"tag header outside", [](std::string& s) { put32(s, get32(s, 0) + 24, 0x7FFFFF00); }},
      {"tag root outside", [](std::string& s) { put32(s, header(0), 0x10000000); }},
      {"tag root unaligned", [](std::string& s) { put32(s, header(1), root(1) + 7); }},
      {"tag root at its header", [](std::string& s) { put32(s, header(1), header(1) + 512); }},
      {"root page zeroed", [](std::string& s) { std::fill_n(s.begin() + root(0), 512, '\0'); }},
      {"leaf page zeroed",
       [](std::string& s) { std::fill_n(s.begin() + firstLeaf(1), 512, '\0'); }},
      {"interior page zeroed",
       [](std::string& s) { std::fill_n(s.begin() + child(root(0), 0, 18), 512, '\0'); }},
      {"leaf links forward in a circle",
       [](std::string& s) {
         uint32_t first = firstLeaf(0), second = get32(s, first + 8);
         put32(s, second + 8, first);
       }},
      {"leaf links back in a circle",
       [](std::string& s) {
         uint32_t first = firstLeaf(0), second = get32(s, first + 8);
         put32(s, first + 4, second);
       }},
      {"leaf links to itself", [](std::string& s) { put32(s, firstLeaf(1) + 8, firstLeaf(1)); }},
      {"leaf links to an interior page",
       [](std::string& s) { put32(s, firstLeaf(0) + 8, child(root(0), 0, 18)); }},
      {"interior page is its own child",
       [](std::string& s) {
         uint32_t mid = child(root(0), 0, 18);
         for (size_t i = 0; i < 19; ++i) {
           uint32_t at = mid + 12 + static_cast<uint32_t>(i) * 26 + 22;
           for (size_t b = 0; b < 4; ++b) s[at + b] = static_cast<char>(mid >> (24 - 8 * b));
         }
       }},
      {"child points back to the root",
       [](std::string& s) {
         uint32_t r = root(1), at = r + 12 + 8 + 4;  // first entry: key, record, child
         for (size_t b = 0; b < 4; ++b) s[at + b] = static_cast<char>(r >> (24 - 8 * b));
       }},
      {"leaf key count too high", [](std::string& s) { put16(s, firstLeaf(0) + 2, 400); }},
      {"leaf bit widths", [](std::string& s) { s[firstLeaf(0) + 20] = 40; }},
      {"leaf entry size 0", [](std::string& s) { s[firstLeaf(1) + 23] = 0; }},
      {"interior key count too high", [](std::string& s) { put16(s, root(1) + 2, 40); }},
      {"unknown page kind", [](std::string& s) { put16(s, firstLeaf(0), 7); }},
      {"counts beyond the key",
       [](std::string& s) {
         uint32_t leaf = firstLeaf(0), bytes = static_cast<uint8_t>(s[leaf + 23]);
         s[leaf + 24 + 3 * bytes + bytes - 1] = '\xff';  // counts of the 4th entry
       }},
      {"keys out of order",
       [](std::string& s) {
         uint32_t leaf = firstLeaf(0);
         s[leaf + 511] = '\xff';  // last byte of the first key
       }},
  };
  for (const auto& c : cases) {
    std::string bytes = base_;
    c.damage(bytes);
    int fd = memFile(bytes);
    EXPECT_THROW(useEverything(fd), XbaseError) << c.what;
    ::close(fd);
  }
}

// Faults a reader walks through without noticing; the checker names them.
TEST_F(CdxDamage, CheckerFindsQuietFaults) {
  struct Case {
    const char* what;
    size_t tag;
    std::function<void(std::string&)> damage;
    const char* expected;  // part of the message
  } cases[] = {
      {"free bytes off by one", 0, [](std::string& s) { s[firstLeaf(0) + 12]++; }, "free bytes"},
      {"right link skips a leaf", 0,
       [](std::string& s) {
         uint32_t first = firstLeaf(0), second = get32(s, first + 8);
         put32(s, first + 8, get32(s, second + 8));
       },
       "right link"},
      {"interior key below its child's highest", 0, [](std::string& s) { s[root(0) + 12 + 17]--; },
       "highest key"},
      {"unique tag with a repeated key", 1, [](std::string& s) { s[header(1) + 14] |= 1; },
       "unique"},
      {"root kind cleared", 1, [](std::string& s) { s[root(1)] = 0; }, "root"},
  };
  for (const auto& c : cases) {
    std::string bytes = base_;
    c.damage(bytes);
    int fd = memFile(bytes);
    auto f = CdxFile::open(fd, "quiet.cdx");
    std::string fault = f->check(c.tag);
    EXPECT_NE(fault.find(c.expected), std::string::npos) << c.what << ": " << fault;
    ::close(fd);
  }
}

TEST_F(CdxDamage, RandomBytesAreRefused) {
  std::mt19937 rng(7);
  for (size_t size : {0u, 511u, 1536u, 4096u, 65536u}) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    int fd = memFile(bytes);
    EXPECT_THROW(useEverything(fd), XbaseError) << size;
    ::close(fd);
  }
}

// Bytes changed at random, mostly in page headers and entries: whatever happens is either fine or
// an XbaseError, for readers and writers alike.
TEST_F(CdxDamage, RandomDamageNeverCrashes) {
  std::mt19937 rng(99);
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = base_;
    int changes = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < changes; ++i) {
      size_t page = rng() % (bytes.size() / 512);
      size_t at = page * 512 + (rng() % 2 ? rng() % 40 : rng() % 512);
      bytes[at] = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
    }
    int fd = memFile(bytes);
    try {
      useEverything(fd);
      changeEverything(fd);
      useEverything(fd);
    } catch (const XbaseError&) {
      ++errors;
    }
    ::close(fd);
  }
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace kv::xbase
