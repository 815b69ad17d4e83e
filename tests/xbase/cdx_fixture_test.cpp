// Reading the index files another engine wrote: every tag's order, the tag headers, soft seeks,
// and that a file written here lays out its headers and pages the way those files do.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "xbase/cdx.h"

namespace kv::xbase {
namespace {

const std::string kFixtures = std::string(KV_SHARED_DIR) + "/fixtures/xbase/";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Field types from a .dbf header: descriptors of 32 bytes from byte 32 up to the 0x0D.
std::map<std::string, char> fieldTypes(const std::string& dbf) {
  std::map<std::string, char> types;
  for (size_t at = 32; at + 32 <= dbf.size() && dbf[at] != '\x0d'; at += 32) {
    std::string name(dbf.data() + at, 11);
    name.resize(std::strlen(name.c_str()));
    types[asciiUpper(name)] = dbf[at + 11];
  }
  return types;
}

// What the fixture lists per tag.
struct ExpectedTag {
  std::string name, keyExpr, forExpr;
  bool descending = false, unique = false;
  std::vector<uint32_t> order;
};

std::vector<ExpectedTag> readOrders(const std::string& path) {
  std::vector<ExpectedTag> tags;
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("tag ", 0) == 0) {
      ExpectedTag t;
      size_t keyAt = line.find(" key ");
      t.name = line.substr(4, keyAt - 4);
      std::string rest = line.substr(keyAt + 5);
      auto strip = [&](const std::string& word, bool& flag) {
        if (rest.size() >= word.size() &&
            rest.compare(rest.size() - word.size(), word.size(), word) == 0) {
          flag = true;
          rest.resize(rest.size() - word.size());
        }
      };
      strip(" unique", t.unique);
      strip(" descending", t.descending);
      size_t forAt = rest.find(" for ");
      t.keyExpr = rest.substr(0, forAt);
      if (forAt != std::string::npos) t.forExpr = rest.substr(forAt + 5);
      tags.push_back(t);
    } else if (line.rfind("end ", 0) == 0) {
      EXPECT_EQ(tags.back().order.size(), std::stoul(line.substr(4))) << tags.back().name;
    } else if (!line.empty() && line[0] == ' ') {
      std::istringstream nums(line);
      uint32_t r = 0;
      while (nums >> r) tags.back().order.push_back(r);
    }
  }
  return tags;
}

// The key type of a fixture tag: a tag on one field has that field's type, any other expression
// in these fixtures gives text.
Type keyTypeOf(const std::string& keyExpr, const std::map<std::string, char>& fields) {
  auto it = fields.find(asciiUpper(keyExpr));
  if (it == fields.end()) return Type::Character;
  switch (it->second) {
    case 'N':
    case 'F':
      return Type::Numeric;
    case 'D':
      return Type::Date;
    case 'L':
      return Type::Logical;
    default:
      return Type::Character;
  }
}

struct Fixture {
  std::string name;
  std::unique_ptr<Fd> fd;
  std::unique_ptr<CdxFile> cdx;
  std::map<std::string, char> fields;
};

Fixture openFixture(const std::string& name) {
  Fixture f;
  f.name = name;
  f.fd = std::make_unique<Fd>(::open((kFixtures + name + ".cdx").c_str(), O_RDONLY));
  EXPECT_GE(f.fd->get(), 0) << name;
  f.cdx = CdxFile::open(f.fd->get(), name + ".cdx");
  f.fields = fieldTypes(readFile(kFixtures + name + ".dbf"));
  return f;
}

class FixtureTags : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureTags, HeadersAndEveryTagOrder) {
  Fixture f = openFixture(GetParam());
  std::vector<ExpectedTag> expected = readOrders(kFixtures + f.name + ".orders.txt");
  ASSERT_EQ(f.cdx->tags().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ExpectedTag& e = expected[i];
    const TagInfo& info = f.cdx->tags()[i];
    SCOPED_TRACE(f.name + " " + e.name);
    EXPECT_EQ(info.name, e.name);
    EXPECT_EQ(f.cdx->findTag(asciiLower(e.name)), static_cast<int>(i));
    EXPECT_EQ(info.keyExpr, e.keyExpr);
    EXPECT_EQ(info.forExpr, e.forExpr);
    EXPECT_EQ(info.descending, e.descending);
    EXPECT_EQ(info.unique, e.unique);
    Type type = keyTypeOf(e.keyExpr, f.fields);
    // The guess made while opening agrees with the table's field types on the pad byte.
    bool zeroPad = type == Type::Numeric || type == Type::Date;
    EXPECT_EQ(info.keyType == Type::Numeric, zeroPad);
    f.cdx->setKeyType(i, type);
    EXPECT_EQ(f.cdx->check(i), "");

    std::vector<uint32_t> walked;
    auto c = f.cdx->cursor(i);
    std::string prevKey;
    if (e.descending) {
      for (bool ok = c.last(); ok; ok = c.prev()) walked.push_back(c.recno());
    } else {
      for (bool ok = c.first(); ok; ok = c.next()) {
        EXPECT_LE(prevKey, std::string(c.key()));
        prevKey = c.key();
        walked.push_back(c.recno());
      }
    }
    EXPECT_EQ(walked, e.order);
    // And the other way round.
    std::vector<uint32_t> back;
    if (e.descending) {
      for (bool ok = c.first(); ok; ok = c.next()) back.push_back(c.recno());
    } else {
      for (bool ok = c.last(); ok; ok = c.prev()) back.push_back(c.recno());
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, e.order);
  }
  EXPECT_EQ(f.cdx->checkFile(), "");
}

INSTANTIATE_TEST_SUITE_P(AllFixtures, FixtureTags, ::testing::Values("people", "shipday", "big"));

TEST(FixtureTags, OpeningReadsOnlyTheHeaders) {
  Fixture f = openFixture("big");
  EXPECT_LT(f.cdx->pageReads(), 20u);  // the directory and a peek at each 8-byte tag's root
  auto c = f.cdx->cursor(static_cast<size_t>(f.cdx->findTag("TRACK")));
  ASSERT_TRUE(c.first());
  EXPECT_LT(f.cdx->pageReads(), 25u);
}

// A literal of seeks.txt as a key of the given type.
std::string literalKey(const std::string& lit, Type type) {
  if (lit.front() == '"') return lit.substr(1, lit.size() - 2);
  if (lit == ".T.") return "T";
  if (lit == ".F.") return "F";
  if (lit.rfind("0d", 0) == 0) return encodeNumberKey(julianFromDtos(lit.substr(2)));
  EXPECT_TRUE(type == Type::Numeric) << lit;
  return encodeNumberKey(std::stod(lit));
}

TEST(FixtureSeeks, EverySeekOfTheList) {
  std::istringstream in(readFile(kFixtures + "seeks.txt"));
  std::string line;
  std::map<std::string, Fixture> open;
  Fixture* current = nullptr;
  int seeks = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("table ", 0) == 0) {
      std::string name = line.substr(6);
      open[name] = openFixture(name);
      current = &open[name];
      continue;
    }
    ASSERT_NE(current, nullptr);
    SCOPED_TRACE(current->name + ": " + line);
    // TAG literal -> result recno N
    size_t space = line.find(' '), arrow = line.find(" -> ");
    std::string tagName = line.substr(0, space);
    std::string literal = line.substr(space + 1, arrow - space - 1);
    std::istringstream result(line.substr(arrow + 4));
    std::string outcome, word, recno;
    result >> outcome >> word >> recno;

    int tag = current->cdx->findTag(tagName);
    ASSERT_GE(tag, 0);
    const TagInfo& info = current->cdx->tags()[static_cast<size_t>(tag)];
    Type type = keyTypeOf(info.keyExpr, current->fields);
    current->cdx->setKeyType(static_cast<size_t>(tag), type);
    std::string key = literalKey(literal, type);
    auto c = current->cdx->cursor(static_cast<size_t>(tag));
    SeekResult r = info.descending ? c.seekLast(key) : c.seek(key);
    const char* names[] = {"found", "after", "eof"};
    EXPECT_EQ(names[static_cast<int>(r)], outcome);
    if (recno == "-") {
      EXPECT_FALSE(c.valid());
    } else {
      ASSERT_TRUE(c.valid());
      EXPECT_EQ(c.recno(), std::stoul(recno));
    }
    ++seeks;
  }
  EXPECT_EQ(seeks, 27);
}

// A file written here next to a fixture: the same header fields and the same leaf layout for the
// same keys, so the other engine reads it as its own.
TEST(FixtureLayout, WrittenFileMatchesTheFixtureLayout) {
  Fixture f = openFixture("people");
  std::string fixture = readFile(kFixtures + "people.cdx");
  char path[] = "/tmp/cdx_layout_XXXXXX";
  Fd out(::mkstemp(path));
  ::unlink(path);
  ASSERT_GE(out.get(), 0);
  auto w = CdxFile::create(out.get(), "copy.cdx");
  for (size_t i = 0; i < f.cdx->tags().size(); ++i) {
    TagInfo info = f.cdx->tags()[i];
    info.keyType = keyTypeOf(info.keyExpr, f.fields);
    f.cdx->setKeyType(i, info.keyType);
    std::vector<std::pair<std::string, uint32_t>> entries;
    auto c = f.cdx->cursor(i);
    for (bool ok = c.first(); ok; ok = c.next()) entries.emplace_back(c.key(), c.recno());
    w->addTag(info, entries);
  }
  w->flush();
  ASSERT_EQ(w->checkFile(), "");
  off_t size = ::lseek(out.get(), 0, SEEK_END);
  std::string copy(static_cast<size_t>(size), '\0');
  ASSERT_EQ(::pread(out.get(), copy.data(), copy.size(), 0), size);

  auto u16 = [](const std::string& s, size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
  };
  auto u32 = [&](const std::string& s, size_t at) { return u16(s, at) | (u16(s, at + 2) << 16); };
  // Directory header: key length 10, options 0xE0, signature 1, page sizes, expression lengths.
  for (size_t at : {12u, 14u, 15u, 16u, 18u, 0x1F6u, 0x1F8u, 0x1FAu, 0x1FCu, 0x1FEu}) {
    EXPECT_EQ(copy[at], fixture[at]) << "directory header byte " << at;
  }
  EXPECT_EQ(static_cast<uint8_t>(copy[14]), 0xE0);
  EXPECT_EQ(u32(copy, 4), 0u);  // no free pages

  // Tag headers, in the same order, and their root pages (single leaves, but for CITYNAME and
  // BORNAGE two leaves under an interior root).
  std::vector<uint32_t> fixtureHeaders, copyHeaders;
  for (const std::string* s : {&fixture, &copy}) {
    // Directory leaf: names and header offsets.
    uint32_t root = u32(*s, 0);
    unsigned count = u16(*s, root + 2);
    unsigned bytes = static_cast<uint8_t>((*s)[root + 23]);
    unsigned recBits = static_cast<uint8_t>((*s)[root + 20]);
    std::vector<uint32_t> headers;
    for (unsigned i = 0; i < count; ++i) {
      uint64_t e = 0;
      for (unsigned b = 0; b < bytes; ++b) {
        e |= static_cast<uint64_t>(static_cast<uint8_t>((*s)[root + 24 + i * bytes + b]))
             << (8 * b);
      }
      headers.push_back(static_cast<uint32_t>(e & ((1u << recBits) - 1)));
    }
    (s == &fixture ? fixtureHeaders : copyHeaders) = headers;
  }
  ASSERT_EQ(fixtureHeaders.size(), copyHeaders.size());
  for (size_t i = 0; i < fixtureHeaders.size(); ++i) {
    uint32_t a = fixtureHeaders[i], b = copyHeaders[i];
    SCOPED_TRACE("tag header " + std::to_string(i));
    EXPECT_EQ(fixture.substr(a + 12, 4), copy.substr(b + 12, 4));  // key length, options, signature
    EXPECT_EQ(fixture.substr(a + 0x1F6, 0x200 + 512 - 0x1F6),
              copy.substr(b + 0x1F6, 0x200 + 512 - 0x1F6));
    uint32_t ra = u32(fixture, a), rb = u32(copy, b);
    // Root pages: same kind and count; leaves byte for byte apart from the sibling links.
    EXPECT_EQ(fixture.substr(ra, 4), copy.substr(rb, 4));
    if (static_cast<uint8_t>(fixture[ra]) & 2) {
      EXPECT_EQ(fixture.substr(ra + 12, 500), copy.substr(rb + 12, 500));
    } else {
      unsigned kl = u16(fixture, a + 12);
      unsigned n = u16(fixture, ra + 2);
      for (unsigned e = 0; e < n; ++e) {
        size_t at = 12 + e * (kl + 8);
        EXPECT_EQ(fixture.substr(ra + at, kl + 4), copy.substr(rb + at, kl + 4));
        uint32_t ca = 0, cb = 0;
        for (int k = 0; k < 4; ++k) {
          ca = (ca << 8) | static_cast<uint8_t>(fixture[ra + at + kl + 4 + k]);
          cb = (cb << 8) | static_cast<uint8_t>(copy[rb + at + kl + 4 + k]);
        }
        EXPECT_EQ(fixture.substr(ca, 4), copy.substr(cb, 4));
        EXPECT_EQ(fixture.substr(ca + 12, 500), copy.substr(cb + 12, 500));
      }
    }
  }
}

}  // namespace
}  // namespace kv::xbase
