// Keys, page widths, and index files written here: bulk builds, random changes checked against a
// model after every batch, cursors across changes, tags coming and going, other processes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "xbase/cdx.h"

namespace kv::xbase {
namespace {

using Entries = std::vector<std::pair<std::string, uint32_t>>;
using Model = std::set<std::pair<std::string, uint32_t>>;

// A scratch file, removed at the end.
class TempFile {
 public:
  TempFile() {
    char path[] = "/tmp/cdx_tree_XXXXXX";
    fd_ = ::mkstemp(path);
    path_ = path;
  }
  ~TempFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  off_t size() const {
    struct stat st {};
    ::fstat(fd_, &st);
    return st.st_size;
  }

 private:
  int fd_;
  std::string path_;
};

TagInfo tagInfo(std::string name, uint16_t keyLength, Type type = Type::Character,
                bool unique = false) {
  TagInfo t;
  t.name = std::move(name);
  t.keyExpr = type == Type::Character ? "UPPER(NAME)" : "AMOUNT";
  t.keyLength = keyLength;
  t.keyType = type;
  t.unique = unique;
  return t;
}

std::vector<std::pair<std::string, uint32_t>> walkForward(CdxFile& f, size_t tag) {
  Entries out;
  auto c = f.cursor(tag);
  for (bool ok = c.first(); ok; ok = c.next()) out.emplace_back(c.key(), c.recno());
  return out;
}

std::vector<std::pair<std::string, uint32_t>> walkBackward(CdxFile& f, size_t tag) {
  Entries out;
  auto c = f.cursor(tag);
  for (bool ok = c.last(); ok; ok = c.prev()) out.emplace_back(c.key(), c.recno());
  std::reverse(out.begin(), out.end());
  return out;
}

void expectTagHolds(CdxFile& f, size_t tag, const Model& model) {
  Entries expected(model.begin(), model.end());
  EXPECT_EQ(walkForward(f, tag), expected);
  EXPECT_EQ(walkBackward(f, tag), expected);
  EXPECT_EQ(f.check(tag), "");
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST(CdxKeys, NumbersSortLikeTheirKeys) {
  std::vector<double> values{-1e300, -123456.75, -617.25, -1, -0.5, -1e-300, 0,    1e-300,
                             0.25,   1,          2,       37, 38,   50000,   1e15, 1e300};
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_LT(encodeNumberKey(values[i]), encodeNumberKey(values[i + 1])) << values[i];
  }
  for (double v : values) EXPECT_EQ(decodeNumberKey(encodeNumberKey(v)), v);
  EXPECT_EQ(encodeNumberKey(-0.0), encodeNumberKey(0.0));
}

TEST(CdxKeys, EncodingsByType) {
  struct Case {
    Value value;
    uint16_t length;
    std::string key;
  } cases[] = {
      {Value::num(0), 8, std::string("\x80\0\0\0\0\0\0\0", 8)},
      {Value::num(1), 8, std::string("\xbf\xf0\0\0\0\0\0\0", 8)},
      {Value::num(-1), 8, std::string("\x40\x0f\xff\xff\xff\xff\xff\xff", 8)},
      {Value::num(2), 8, std::string("\xc0\0\0\0\0\0\0\0", 8)},
      {Value::date(0), 8, std::string("\x80\0\0\0\0\0\0\0", 8)},
      {Value::date(julianFromYmd(2000, 1, 1)), 8, encodeNumberKey(2451545)},
      {Value::boolean(true), 1, "T"},
      {Value::boolean(false), 1, "F"},
      {Value::chars("ROY"), 6, "ROY   "},
      {Value::chars("PELLETIER"), 4, "PELL"},
      {Value::chars(""), 3, "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeKey(c.value, c.length), c.key) << c.key;
}

// Entry widths: duplicate and trailing counts take the bits of the key length; at least 3 bytes
// per entry, more while the highest record number does not fit.
TEST(CdxKeys, LeafWidths) {
  struct Case {
    uint16_t keyLength;
    uint32_t maxRecno;
    int bytes, recBits, countBits;
  } cases[] = {
      {10, 0x4400, 3, 16, 4},      {10, 396800, 4, 24, 4}, {1, 60, 3, 22, 1},
      {8, 65535, 3, 16, 4},        {8, 65536, 4, 24, 4},   {18, 16383, 3, 14, 5},
      {18, 16384, 4, 22, 5},       {20, 60, 3, 14, 5},     {35, 60, 3, 12, 6},
      {240, 255, 3, 8, 8},         {240, 256, 4, 16, 8},   {240, 70000, 5, 24, 8},
      {240, 0xFFFFFFFF, 6, 32, 8},
  };
  for (const auto& c : cases) {
    cdx::LeafWidths w = cdx::leafWidths(c.keyLength, c.maxRecno);
    EXPECT_EQ(w.bytes, c.bytes) << c.keyLength << " " << c.maxRecno;
    EXPECT_EQ(w.recBits, c.recBits) << c.keyLength << " " << c.maxRecno;
    EXPECT_EQ(w.countBits, c.countBits) << c.keyLength << " " << c.maxRecno;
  }
  EXPECT_THROW(cdx::leafWidths(1, 0x40000000), XbaseError);
}

// ---------------------------------------------------------------------------------------------
// Random changes against a model

std::string randomText(std::mt19937& rng, uint16_t length) {
  static const char* stems[] = {"ROY",    "GAGNON",       "GAGN\xc9", "BOUCHARD",
                                "7Q0000", "\xc9LO\xcfSE", "A B",      ""};
  std::string s = stems[rng() % 8];
  int digits = static_cast<int>(rng() % 8);
  for (int i = 0; i < digits; ++i) s += static_cast<char>('0' + rng() % 10);
  s.resize(std::min<size_t>(s.size(), length));
  s.resize(length, ' ');
  return s;
}

std::string randomNumberKey(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0:
      return encodeNumberKey(static_cast<double>(static_cast<int>(rng() % 2000) - 1000));
    case 1:
      return encodeNumberKey((static_cast<double>(rng() % 2000000) - 1000000) / 100.0);
    case 2:
      return encodeNumberKey(0);
    default:
      return encodeNumberKey(
          std::ldexp(static_cast<double>(rng() % 1000), static_cast<int>(rng() % 80) - 40));
  }
}

struct ModelCase {
  const char* name;
  uint16_t keyLength;
  Type type;
  size_t initial;     // entries of the bulk build
  uint32_t maxRecno;  // record numbers drawn from 1..maxRecno
  size_t cachePages;
};

class CdxModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CdxModel, RandomChangesMatchTheModel) {
  const ModelCase& mc = GetParam();
  std::mt19937 rng(12345);
  auto makeKey = [&]() {
    if (mc.type == Type::Numeric) return randomNumberKey(rng);
    if (mc.keyLength >= 100) {  // long keys, mostly distinct
      std::string s(mc.keyLength, ' ');
      size_t used = s.size() - rng() % 40;
      for (size_t i = 0; i < used; ++i) s[i] = static_cast<char>('A' + rng() % 26);
      return s;
    }
    return randomText(rng, mc.keyLength);
  };
  TempFile file;
  Model model;
  {
    auto f = CdxFile::create(file.fd(), "model.cdx", mc.cachePages);
    Entries entries;
    for (size_t i = 0; i < mc.initial; ++i) {
      entries.emplace_back(makeKey(), 1 + rng() % mc.maxRecno);
      model.insert(entries.back());
    }
    size_t tag = f->addTag(tagInfo("T", mc.keyLength, mc.type), entries);
    expectTagHolds(*f, tag, model);
    for (int batch = 0; batch < 12; ++batch) {
      // Mostly inserts first, then mostly removals down to a few entries, then growth again.
      int insertPercent = batch < 3 ? 70 : batch < 9 ? 3 : 80;
      size_t ops = 300 + mc.initial / 4;
      for (size_t op = 0; op < ops; ++op) {
        if (static_cast<int>(rng() % 100) < insertPercent || model.empty()) {
          std::pair<std::string, uint32_t> e{makeKey(), 1 + rng() % mc.maxRecno};
          f->insertKey(tag, e.first, e.second);
          model.insert(e);
        } else {
          auto it = model.lower_bound({makeKey(), 1 + rng() % mc.maxRecno});
          if (it == model.end()) it = model.begin();
          auto victim = *it;
          model.erase(it);
          f->removeKey(tag, victim.first, victim.second);
          if (rng() % 4 == 0) {  // perhaps absent
            f->removeKey(tag, victim.first, victim.second + 1);
            model.erase({victim.first, victim.second + 1});
          }
        }
      }
      SCOPED_TRACE("batch " + std::to_string(batch) + ", " + std::to_string(model.size()) +
                   " entries");
      expectTagHolds(*f, tag, model);
    }
    f->flush();
  }
  auto f = CdxFile::open(file.fd(), "model.cdx", mc.cachePages);
  f->setKeyType(0, mc.type);
  expectTagHolds(*f, 0, model);
  EXPECT_EQ(f->checkFile(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tags, CdxModel,
    ::testing::Values(ModelCase{"Text18", 18, Type::Character, 20000, 30000, 4096},
                      ModelCase{"Numbers", 8, Type::Numeric, 20000, 200000, 4096},
                      ModelCase{"SmallCache", 18, Type::Character, 6000, 100000, 16},
                      ModelCase{"FewRecords", 20, Type::Character, 300, 60, 4096},
                      ModelCase{"LongKeysBigRecnos", 240, Type::Character, 150, 5000000, 4096},
                      ModelCase{"EmptyStart", 10, Type::Character, 0, 1000, 4096}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Seeks and cursors

class CdxSeek : public ::testing::Test {
 protected:
  void SetUp() override {
    f_ = CdxFile::create(file_.fd(), "seek.cdx");
    Entries names;
    // BROWN 1..400 and SMITH 1..400 (many duplicates over several leaves), a few others.
    for (uint32_t r = 1; r <= 400; ++r) {
      names.emplace_back("BROWN", r);
      names.emplace_back("SMITH", 1000 + r);
    }
    names.emplace_back("ANDERSON", 5000);
    names.emplace_back("BOUCHARD 27", 5001);
    names.emplace_back("BOUCHARD 47", 5002);
    names.emplace_back("TREMBLAY", 5003);
    tag_ = f_->addTag(tagInfo("NAME", 12), names);
  }
  TempFile file_;
  std::unique_ptr<CdxFile> f_;
  size_t tag_ = 0;
};

TEST_F(CdxSeek, SoftSeeksBothWays) {
  struct Case {
    std::string key;
    SeekResult forward;
    uint32_t forwardRecno;  // 0: invalid
    SeekResult backward;
    uint32_t backwardRecno;
  } cases[] = {
      {"BROWN", SeekResult::Found, 1, SeekResult::Found, 400},
      {"BRO", SeekResult::Found, 1, SeekResult::Found, 400},
      {"BROWN       ", SeekResult::Found, 1, SeekResult::Found, 400},
      {"BOUCHARD 3", SeekResult::After, 5002, SeekResult::After, 5001},
      {"BOUCHARD", SeekResult::Found, 5001, SeekResult::Found, 5002},
      {"", SeekResult::Found, 5000, SeekResult::Found, 5003},
      {"A", SeekResult::Found, 5000, SeekResult::Found, 5000},
      {"AA", SeekResult::After, 5000, SeekResult::Eof, 0},
      {"SMITH", SeekResult::Found, 1001, SeekResult::Found, 1400},
      {"SMITHS", SeekResult::After, 5003, SeekResult::After, 1400},
      {"ZZZ", SeekResult::Eof, 0, SeekResult::After, 5003},
      {"TREMBLAY", SeekResult::Found, 5003, SeekResult::Found, 5003},
      {"TREMBLAY AND MORE", SeekResult::Eof, 0, SeekResult::After, 5003},  // cut to 12 bytes
  };
  for (const auto& c : cases) {
    auto cur = f_->cursor(tag_);
    EXPECT_EQ(cur.seek(c.key), c.forward) << c.key;
    EXPECT_EQ(cur.valid() ? cur.recno() : 0, c.forwardRecno) << c.key;
    EXPECT_EQ(cur.seekLast(c.key), c.backward) << c.key;
    EXPECT_EQ(cur.valid() ? cur.recno() : 0, c.backwardRecno) << c.key;
  }
}

TEST_F(CdxSeek, SeekExactAndWalkingFromThere) {
  auto c = f_->cursor(tag_);
  ASSERT_TRUE(c.seekExact("BROWN", 250));
  EXPECT_EQ(c.key(), "BROWN       ");
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.recno(), 251u);
  ASSERT_TRUE(c.prev());
  ASSERT_TRUE(c.prev());
  EXPECT_EQ(c.recno(), 249u);
  EXPECT_FALSE(c.seekExact("BROWN", 401));  // lands on the next entry
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c.recno(), 1001u);
  EXPECT_FALSE(c.seekExact("ZEBRA", 1));
  EXPECT_FALSE(c.valid());
  EXPECT_FALSE(c.next());
  ASSERT_TRUE(c.last());
  EXPECT_FALSE(c.next());
  EXPECT_FALSE(c.valid());
  ASSERT_TRUE(c.first());
  EXPECT_FALSE(c.prev());
}

// Reindexing under a cursor (here with shorter keys): the cursor finds its place again.
TEST_F(CdxSeek, CursorSurvivesItsTagBeingRebuilt) {
  auto c = f_->cursor(tag_);
  ASSERT_TRUE(c.seekExact("SMITH", 1200));
  f_->addTag(tagInfo("NAME", 3), {{"BRO", 1}, {"SMI", 1100}, {"SMI", 1300}, {"TRE", 5003}});
  ASSERT_TRUE(c.next());  // on the entry that follows ("SMITH", 1200) now
  EXPECT_EQ(c.key(), "SMI");
  EXPECT_EQ(c.recno(), 1300u);
  ASSERT_TRUE(c.prev());
  EXPECT_EQ(c.recno(), 1100u);
  f_->removeTag(tag_);
  EXPECT_THROW(c.next(), XbaseError);
}

// The table layer walks a tag while changing it: removing the current entry, changing keys of
// records ahead or behind. The cursor continues from where it was.
TEST_F(CdxSeek, CursorCarriesOnAcrossChanges) {
  auto c = f_->cursor(tag_);
  ASSERT_EQ(c.seek("BROWN"), SeekResult::Found);
  std::vector<uint32_t> seen;
  while (c.valid() && c.key().substr(0, 5) == "BROWN") {
    uint32_t r = c.recno();
    seen.push_back(r);
    if (r % 2 == 0) {
      f_->removeKey(tag_, "BROWN", r);  // the current entry goes
      f_->insertKey(tag_, "ZULU", r);   // and comes back far ahead
      f_->insertKey(tag_, "ALPHA", r);  // and behind
    }
    c.next();
  }
  ASSERT_EQ(seen.size(), 400u);
  for (uint32_t i = 0; i < 400; ++i) EXPECT_EQ(seen[i], i + 1);
  // Backwards over the same stretch, now only the odd ones.
  ASSERT_EQ(c.seekLast("BROWN"), SeekResult::Found);
  std::vector<uint32_t> back;
  while (c.valid() && c.key().substr(0, 5) == "BROWN") {
    back.push_back(c.recno());
    f_->removeKey(tag_, c.key(), c.recno());
    c.prev();
  }
  EXPECT_EQ(back.size(), 200u);
  EXPECT_EQ(back.front(), 399u);
  EXPECT_EQ(back.back(), 1u);
  EXPECT_EQ(f_->check(tag_), "");
  EXPECT_EQ(c.seek("BROWN"), SeekResult::After);
  EXPECT_EQ(c.recno(), 1001u);
}

// ---------------------------------------------------------------------------------------------
// Tags and the file

TEST(CdxTags, AddReplaceRemoveReopen) {
  TempFile file;
  {
    auto f = CdxFile::create(file.fd(), "t.cdx");
    EXPECT_TRUE(f->tags().empty());
    EXPECT_EQ(f->findTag("X"), -1);
    Entries nums;
    for (uint32_t r = 1; r <= 3000; ++r) nums.emplace_back(encodeNumberKey(r % 97), r);
    TagInfo amount = tagInfo("zeta", 8, Type::Numeric);
    amount.forExpr = "AMOUNT > 0 .AND. .NOT. DELETED()";
    amount.descending = true;
    EXPECT_EQ(f->addTag(amount, nums), 0u);
    EXPECT_EQ(f->addTag(tagInfo("ALPHA", 5, Type::Character, true),
                        {{"B", 2}, {"A", 9}, {"A", 3}, {"C", 1}, {"B", 1}}),
              1u);
    EXPECT_EQ(f->addTag(tagInfo("MID", 1, Type::Logical), {{"T", 1}, {"F", 2}}), 2u);
    EXPECT_EQ(f->findTag("alpha"), 1);
    EXPECT_EQ(f->tags()[0].name, "ZETA");
    EXPECT_EQ(walkForward(*f, 1), (Entries{{"A    ", 3}, {"B    ", 1}, {"C    ", 1}}));
    f->insertKey(1, "A", 1);  // unique: the key is there already
    f->insertKey(1, "D", 7);
    EXPECT_EQ(walkForward(*f, 1).size(), 4u);
    // Replacing keeps the tag's place.
    EXPECT_EQ(f->addTag(tagInfo("Mid", 3), {{"XYZ", 4}}), 2u);
    EXPECT_EQ(f->tags()[2].keyLength, 3);
    f->flush();
    EXPECT_EQ(f->checkFile(), "");
  }
  {
    auto f = CdxFile::open(file.fd(), "t.cdx");
    ASSERT_EQ(f->tags().size(), 3u);
    const TagInfo& z = f->tags()[0];
    EXPECT_EQ(z.name, "ZETA");
    EXPECT_EQ(z.forExpr, "AMOUNT > 0 .AND. .NOT. DELETED()");
    EXPECT_TRUE(z.descending);
    EXPECT_FALSE(z.unique);
    EXPECT_EQ(z.keyType, Type::Numeric);  // guessed from the pages
    EXPECT_TRUE(f->tags()[1].unique);
    EXPECT_EQ(walkForward(*f, 2), (Entries{{"XYZ", 4}}));
    auto c = f->cursor(0);
    ASSERT_EQ(c.seek(encodeNumberKey(5)), SeekResult::Found);
    EXPECT_EQ(c.recno(), 5u);
    f->removeTag(0);
    ASSERT_EQ(f->tags().size(), 2u);
    EXPECT_EQ(f->tags()[0].name, "ALPHA");
    EXPECT_EQ(f->checkFile(), "");
  }
  // The freed pages serve the next tag: the file does not grow.
  off_t before = file.size();
  {
    auto f = CdxFile::open(file.fd(), "t.cdx");
    Entries nums;
    for (uint32_t r = 1; r <= 2000; ++r) nums.emplace_back(encodeNumberKey(r), r);
    f->rebuildTag(0, {{"Q", 1}});
    f->addTag(tagInfo("AGAIN", 8, Type::Numeric), nums);
    f->flush();
    EXPECT_EQ(f->checkFile(), "");
  }
  EXPECT_EQ(file.size(), before + 1024);  // only the new header
}

TEST(CdxTags, BadTagDefinitionsAreRefused) {
  TempFile file;
  auto f = CdxFile::create(file.fd(), "t.cdx");
  TagInfo ok = tagInfo("OK", 10);
  struct Case {
    const char* what;
    TagInfo info;
  } cases[] = {
      {"empty name", tagInfo("", 10)},
      {"long name", tagInfo("ELEVENCHARS", 10)},
      {"odd name", tagInfo("A-B", 10)},
      {"key length 0", tagInfo("K0", 0)},
      {"key length 241", tagInfo("K241", 241)},
      {"numeric not 8", tagInfo("N", 10, Type::Numeric)},
      {"expressions too long",
       [&] {
         TagInfo t = ok;
         t.forExpr.assign(500, 'X');
         return t;
       }()},
  };
  for (const auto& c : cases) EXPECT_THROW(f->addTag(c.info, {}), XbaseError) << c.what;
  EXPECT_TRUE(f->tags().empty());
  for (size_t bad : {size_t{0}, size_t{7}, static_cast<size_t>(-1)}) {
    EXPECT_THROW(f->cursor(bad), XbaseError);
    EXPECT_THROW(f->insertKey(bad, "X", 1), XbaseError);
    EXPECT_THROW(f->setKeyType(bad, Type::Numeric), XbaseError);
    EXPECT_THROW(f->check(bad), XbaseError);
  }
}

TEST(CdxTags, EmptiedTagGivesItsPagesBack) {
  TempFile file;
  auto f = CdxFile::create(file.fd(), "t.cdx");
  Entries entries;
  for (uint32_t r = 1; r <= 5000; ++r)
    entries.emplace_back("KEY" + std::to_string(r * 7919 % 5000), r);
  size_t tag = f->addTag(tagInfo("K", 12), entries);
  f->flush();
  off_t full = file.size();
  for (auto& [k, r] : entries) f->removeKey(tag, k, r);
  EXPECT_FALSE(f->cursor(tag).first());
  EXPECT_EQ(f->check(tag), "");
  EXPECT_EQ(f->checkFile(), "");
  for (auto& [k, r] : entries) f->insertKey(tag, k, r);
  f->flush();
  EXPECT_EQ(f->check(tag), "");
  EXPECT_EQ(f->checkFile(), "");
  // Pages were reused; the insert order (not sorted) leaves pages fuller or emptier than the
  // bulk build did, so allow some growth.
  EXPECT_LT(file.size(), full * 3);
}

// Keys arriving in order (new records) fill pages instead of leaving them half empty; entry widths
// grow and shrink with the record numbers a page holds.
TEST(CdxTags, PagesFillInOrderAndWidthsFollowTheRecords) {
  TempFile bulk, grown;
  Entries entries;
  for (uint32_t r = 1; r <= 20000; ++r) entries.emplace_back(encodeNumberKey(r / 3), r);
  {
    auto f = CdxFile::create(bulk.fd(), "bulk.cdx");
    f->addTag(tagInfo("N", 8, Type::Numeric), entries);
    f->flush();
  }
  {
    auto f = CdxFile::create(grown.fd(), "grown.cdx");
    size_t tag = f->addTag(tagInfo("N", 8, Type::Numeric), {});
    for (auto& [k, r] : entries) f->insertKey(tag, k, r);
    f->flush();
    EXPECT_EQ(f->check(tag), "");
  }
  EXPECT_LT(grown.size(), bulk.size() * 11 / 10);

  TempFile file;
  auto f = CdxFile::create(file.fd(), "w.cdx");
  size_t tag = f->addTag(tagInfo("T", 18), {{"A", 1}, {"B", 2}, {"C", 3}});
  for (uint32_t big : {16383u, 16384u, 4194303u, 4194304u}) {
    f->insertKey(tag, "BB", big);
    EXPECT_EQ(f->check(tag), "") << big;
    f->removeKey(tag, "BB", big);
    EXPECT_EQ(f->check(tag), "") << big;
  }
}

// Two openers of one file, as two processes would have: refresh() notices the other's writes.
TEST(CdxShared, RefreshSeesAnotherWriter) {
  TempFile file;
  {
    auto f = CdxFile::create(file.fd(), "t.cdx");
    Entries e;
    for (uint32_t r = 1; r <= 2000; ++r) e.emplace_back(encodeNumberKey(r), r);
    f->addTag(tagInfo("N", 8, Type::Numeric), e);
    f->flush();
  }
  int fd2 = ::open(file.path().c_str(), O_RDWR);
  ASSERT_GE(fd2, 0);
  {
    auto a = CdxFile::open(file.fd(), "a");
    auto b = CdxFile::open(fd2, "b");
    auto cb = b->cursor(0);
    ASSERT_EQ(cb.seek(encodeNumberKey(1500)), SeekResult::Found);
    uint64_t reads = b->pageReads();
    b->refresh();  // nothing changed: nothing dropped
    ASSERT_EQ(cb.seek(encodeNumberKey(1500)), SeekResult::Found);
    EXPECT_EQ(b->pageReads(), reads);

    for (uint32_t r = 1; r <= 1000; ++r) a->removeKey(0, encodeNumberKey(r), r);
    a->insertKey(0, encodeNumberKey(0.5), 4000);
    a->addTag(tagInfo("NEW", 4), {{"ABCD", 1}});
    a->flush();

    b->refresh();
    ASSERT_EQ(b->tags().size(), 2u);
    EXPECT_EQ(cb.seek(encodeNumberKey(1)), SeekResult::After);
    EXPECT_EQ(cb.recno(), 1001u);
    ASSERT_TRUE(cb.first());
    EXPECT_EQ(cb.recno(), 4000u);
    EXPECT_EQ(walkForward(*b, 1), (Entries{{"ABCD", 1}}));
    // And back: b writes, a sees.
    b->insertKey(1, "ABCE", 2);
    b->flush();
    a->refresh();
    EXPECT_EQ(walkForward(*a, 1).size(), 2u);
    EXPECT_EQ(a->checkFile(), "");
  }
  ::close(fd2);
}

}  // namespace
}  // namespace kv::xbase
