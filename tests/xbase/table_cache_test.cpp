// Records and index pages read from memory: another process changes the table while this one
// holds them, and this one's next positioning call shows the change. The other process is our
// own engine (which raises the table's change counter) or a plain writer that does not.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/xbase/xbase_test_util.h"
#include "xbase/dbf_block_cache.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::xbase {
namespace {

using testing::TempDir;

constexpr long kRecords = 400;  // several cached blocks

std::string track(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "TRK%06ld", (i * 7919) % 1000);  // tag order differs
  return buf;
}

std::string name(int t) {
  std::string n = fetch(t, "NAME");
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

void createTable(const std::string& path) {
  auto t = Table::create(
      path, {{"SHIPMENTID", 'N', 10, 0, 0}, {"TRACK_NO", 'C', 18, 0, 0}, {"NAME", 'C', 20, 0, 0}},
      {{"SHIPMENTID", "SHIPMENTID", "", false, false}, {"TRACK", "TRACK_NO", "", false, false}});
  t->beginBulk();
  for (long i = 1; i <= kRecords; ++i) {
    t->appendBlank();
    t->setField(0, Value::num(static_cast<double>(i)));
    t->setFieldRaw(1, track(i));
    t->setFieldRaw(2, "original");
  }
  t->endBulk();
}

// Runs `change` in a child process and waits for it.
void inAnotherProcess(const std::function<void()>& change) {
  pid_t kid = ::fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    try {
      change();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "other process: %s\n", e.what());
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(kid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

// Our engine in the other process.
void engineChange(const std::string& path, const std::function<void(Table&)>& change) {
  auto t = Table::open(path);
  change(*t);
  t->flush();
}

void setName(Table& t, uint32_t recno, const std::string& text) {
  t.go(recno);
  t.setFieldRaw(2, text);
}

// A writer that knows the file format but not our change counter: it writes the bytes, then
// the header fields it must (record count, last-update date).
void rawWrite(const std::string& path, off_t at, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

class TableCache : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("SHARED.dbf");
    createTable(path_);
    cb_ = OpenData();
    t_ = mOpen(cb_, path_, "TRACK");
    ASSERT_NE(t_, 0);
    // Everything read once: the blocks and the index pages are in memory now.
    long walked = 0;
    for (int rc = d4top(t_); rc == 0; rc = d4skip(t_, 1)) ++walked;
    ASSERT_EQ(walked, kRecords);
    ASSERT_GT(DbfBlockCache::instance().blocks(), 0u);
  }
  void TearDown() override { CloseData(cb_); }

  TempDir dir_;
  std::string path_;
  int cb_ = 0;
  int t_ = 0;
};

TEST_F(TableCache, ARecordChangedInPlaceIsSeenByTheNextSkipAndSeek) {
  ASSERT_EQ(d4tagSelect(t_, 0), 0);
  ASSERT_EQ(d4go(t_, 149), 0);
  inAnotherProcess([&] { engineChange(path_, [](Table& t) { setName(t, 150, "changed"); }); });
  ASSERT_EQ(d4skip(t_, 1), 0);
  EXPECT_EQ(d4recNo(t_), 150);
  EXPECT_EQ(name(t_), "changed");
  ASSERT_EQ(d4tagSelectP(t_, "SHIPMENTID"), 0);
  ASSERT_EQ(d4seekDouble(t_, 151), 0);
  inAnotherProcess([&] { engineChange(path_, [](Table& t) { setName(t, 151, "again"); }); });
  ASSERT_EQ(d4seekDouble(t_, 151), 0);
  EXPECT_EQ(name(t_), "again");
}

TEST_F(TableCache, TheNextRecordOfATagWalkChangedMeanwhileIsSeen) {
  ASSERT_EQ(d4top(t_), 0);
  ASSERT_EQ(d4skip(t_, 10), 0);
  ASSERT_EQ(d4skip(t_, 1), 0);
  const long next = d4recNo(t_);
  ASSERT_EQ(d4skip(t_, -1), 0);
  inAnotherProcess([&] {
    engineChange(path_, [&](Table& t) { setName(t, static_cast<uint32_t>(next), "walked"); });
  });
  ASSERT_EQ(d4skip(t_, 1), 0);
  EXPECT_EQ(d4recNo(t_), next);
  EXPECT_EQ(name(t_), "walked");
}

TEST_F(TableCache, AnAppendedRecordAndAChangedKeyAreFound) {
  ASSERT_EQ(d4tagSelectP(t_, "SHIPMENTID"), 0);
  ASSERT_EQ(d4seekDouble(t_, 200), 0);
  inAnotherProcess([&] {
    engineChange(path_, [](Table& t) {
      t.appendBlank();
      t.setField(0, Value::num(9999));
      t.setFieldRaw(1, "NEWTRACK");
      t.setFieldRaw(2, "appended");
    });
    engineChange(path_, [](Table& t) {
      t.go(200);
      t.setField(0, Value::num(5000));
    });
  });
  EXPECT_EQ(d4recCount(t_), kRecords + 1);
  ASSERT_EQ(d4seekDouble(t_, 9999), 0);
  EXPECT_EQ(name(t_), "appended");
  EXPECT_EQ(d4seekDouble(t_, 200), 2);  // gone: stops on the next higher key
  ASSERT_EQ(d4seekDouble(t_, 5000), 0);
  EXPECT_EQ(d4recNo(t_), 200);
  ASSERT_EQ(d4tagSelectP(t_, "TRACK"), 0);
  ASSERT_EQ(d4seek(t_, "NEWTRACK"), 0);
  EXPECT_EQ(d4recNo(t_), kRecords + 1);
}

TEST_F(TableCache, AWriterWithoutTheChangeCounterIsSeenWhenTheHeaderChanges) {
  const off_t headerLength = 32 + 32 * 3 + 1;
  const off_t recordLength = 1 + 10 + 18 + 20;
  auto recordAt = [&](long recno) { return headerLength + (recno - 1) * recordLength; };
  ASSERT_EQ(d4tagSelect(t_, 0), 0);
  ASSERT_EQ(d4go(t_, 20), 0);
  ASSERT_EQ(name(t_), "original");

  // A change in place with a new last-update date (the first change of a day).
  inAnotherProcess([&] {
    std::string text = "dated";
    text.resize(20, ' ');
    rawWrite(path_, recordAt(20) + 1 + 10 + 18, text);
    rawWrite(path_, 1, std::string("\x63\x01\x01", 3));  // 1999-01-01
  });
  ASSERT_EQ(d4go(t_, 20), 0);
  EXPECT_EQ(name(t_), "dated");

  // An append: the record and the end mark, then the header's count.
  inAnotherProcess([&] {
    std::string rec(static_cast<size_t>(recordLength), ' ');
    std::memcpy(rec.data() + 1 + 10 + 18, "foreign", 7);
    rec.push_back('\x1A');
    rawWrite(path_, recordAt(kRecords + 1), rec);
    const uint32_t count = kRecords + 1;
    std::string le(4, '\0');
    for (int i = 0; i < 4; ++i) le[static_cast<size_t>(i)] = static_cast<char>(count >> (8 * i));
    rawWrite(path_, 4, le);
  });
  EXPECT_EQ(d4recCount(t_), kRecords + 1);
  ASSERT_EQ(d4bottom(t_), 0);
  EXPECT_EQ(d4recNo(t_), kRecords + 1);
  EXPECT_EQ(name(t_), "foreign");
}

TEST_F(TableCache, AChangeInPlaceWithoutAnyHeaderChangeIsSeenOnceTheBlockIsOld) {
  const off_t recordAt = 32 + 32 * 3 + 1 + (30 - 1) * (1 + 10 + 18 + 20);
  ASSERT_EQ(d4tagSelect(t_, 0), 0);
  ASSERT_EQ(d4go(t_, 30), 0);
  ASSERT_EQ(name(t_), "original");
  inAnotherProcess([&] {
    std::string text = "unannounced";
    text.resize(20, ' ');
    rawWrite(path_, recordAt + 1 + 10 + 18, text);
  });
  ::usleep(static_cast<useconds_t>(DbfBlockCache::kMaxAgeMs + 100) * 1000);
  ASSERT_EQ(d4go(t_, 30), 0);
  EXPECT_EQ(name(t_), "unannounced");
}

TEST_F(TableCache, ARecordReadUnderALockComesFromTheFile) {
  // A counter kept by a writer that announces nothing: taken under the record's lock, it must
  // never be read from a block cached before the other writer raised it.
  const off_t recordAt = 32 + 32 * 3 + 1 + (40 - 1) * (1 + 10 + 18 + 20);
  ASSERT_EQ(d4go(t_, 40), 0);
  ASSERT_EQ(name(t_), "original");
  inAnotherProcess([&] {
    std::string text = "raised";
    text.resize(20, ' ');
    rawWrite(path_, recordAt + 1 + 10 + 18, text);
  });
  ASSERT_EQ(d4lock(t_, 40), 0);
  ASSERT_EQ(d4go(t_, 40), 0);
  EXPECT_EQ(name(t_), "raised");
  d4unlock(t_);
}

// A walk in record order reads several blocks at a time: each record is still the one asked
// for, and a change another process makes ahead of the walk, to a block already read, is seen.
TEST_F(TableCache, AWalkInRecordOrderReadsAheadAndSeesAChangeAheadOfIt) {
  ASSERT_EQ(d4tagSelect(t_, 0), 0);
  // The change makes every cached block stale, so the walk reads from the file.
  inAnotherProcess([&] { engineChange(path_, [](Table& t) { setName(t, 1, "first"); }); });
  for (long r = 1; r <= kRecords; ++r) {
    ASSERT_EQ(d4go(t_, r), 0);
    ASSERT_EQ(static_cast<long>(dfetch(t_, "SHIPMENTID")), r);
  }
  inAnotherProcess([&] { engineChange(path_, [](Table& t) { setName(t, 1, "second"); }); });
  for (long r = 1; r <= kRecords / 2; ++r) ASSERT_EQ(d4go(t_, r), 0);
  inAnotherProcess(
      [&] { engineChange(path_, [](Table& t) { setName(t, kRecords - 1, "ahead"); }); });
  ASSERT_EQ(d4go(t_, kRecords - 1), 0);
  EXPECT_EQ(name(t_), "ahead");
}

// A record this handle writes inside what a walk in record order has read ahead is read back as
// written.
TEST_F(TableCache, ARecordWrittenAheadOfAWalkIsReadBackAsWritten) {
  ASSERT_EQ(d4tagSelect(t_, 0), 0);
  inAnotherProcess([&] { engineChange(path_, [](Table& t) { setName(t, 1, "first"); }); });
  for (long r = 1; r <= kRecords / 2; ++r) ASSERT_EQ(d4go(t_, r), 0);
  ASSERT_EQ(d4go(t_, kRecords - 1), 0);
  replace(t_, "NAME", "mine");
  ASSERT_EQ(d4flush(t_), 0);
  ASSERT_EQ(d4go(t_, 1), 0);
  ASSERT_EQ(d4go(t_, kRecords - 1), 0);
  EXPECT_EQ(name(t_), "mine");
}

TEST(TableCacheMemory, StaysWithinItsBudget) {
  TempDir dir;
  // Records of about 4 KB: 9000 of them hold more than the cache may.
  std::vector<FieldInfo> fields;
  for (int i = 0; i < 16; ++i) fields.push_back({"T" + std::to_string(i), 'C', 254, 0, 0});
  auto t = Table::create(dir.file("big"), fields);
  t->beginBulk();
  for (int i = 0; i < 9000; ++i) t->appendBlank();
  t->endBulk();
  // Walked backwards: a walk in record order reads ahead into the table's own window instead.
  for (int rc = t->bottom(); rc == kOk; rc = t->skip(-1)) {
  }
  EXPECT_LE(DbfBlockCache::instance().bytes(), DbfBlockCache::kBudgetBytes);
  EXPECT_GT(DbfBlockCache::instance().bytes(), DbfBlockCache::kBudgetBytes / 2);
}

}  // namespace
}  // namespace kv::xbase
