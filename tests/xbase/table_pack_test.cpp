// The pack and the index check over tables of several runs (xbase/table_runs.h): records keep
// their order, every tag is rebuilt in the same pass, a failing disk loses no record, and the
// check finds a key changed behind the index anywhere in the table.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "tests/xbase/xbase_test_util.h"
#include "xbase/dbf.h"
#include "xbase/table.h"
#include "xbase/write_fault.h"

namespace kv::xbase {
namespace {

using testing::TempDir;

// 334 bytes a record: 8 000 records make three runs of kRunBytes.
constexpr int kRecords = 8000;

std::vector<FieldInfo> wideFields() {
  return {{"SHIPMENTID", 'N', 10, 0, 0}, {"NAME", 'C', 20, 0, 0}, {"NOTE", 'C', 254, 0, 0},
          {"WGT", 'N', 8, 2, 0},         {"VOID", 'L', 1, 0, 0},  {"TRACK_NO", 'C', 40, 0, 0}};
}

std::vector<TagDef> wideTags() {
  return {{"SHIPMENTID", "SHIPMENTID", "", false, false},
          {"NAME", "UPPER(NAME)", "", false, false},
          {"LIVE", "TRACK_NO", ".NOT. VOID", false, false},
          {"WGTDESC", "WGT", "", false, true}};
}

// Records 1..kRecords with SHIPMENTID = record number; the deleted ones are every third, the
// first, and a stretch of more than one run's worth. Returns the live ids in record order.
std::vector<long> fill(Table& t) {
  t.beginBulk();
  for (int i = 1; i <= kRecords; ++i) {
    t.appendBlank();
    t.setField(0, Value::num(i));
    t.setField(1, Value::chars("name" + std::to_string(i % 37)));
    t.setField(2, Value::chars(std::string(200, static_cast<char>('a' + i % 26))));
    t.setField(3, Value::num(i * 0.5));
    t.setField(4, Value::boolean(i % 5 == 0));
    t.setField(5, Value::chars("1Z" + std::to_string(100000 + i)));
  }
  t.endBulk();
  std::vector<long> live;
  for (int i = 1; i <= kRecords; ++i) {
    const bool gone = i == 1 || i % 3 == 0 || (i > 1500 && i <= 1500 + 3300);
    t.go(static_cast<uint32_t>(i));
    if (gone) {
      t.markDeleted(true);
    } else {
      live.push_back(i);
    }
  }
  t.flush();
  return live;
}

std::vector<long> idsInOrder(Table& t) {
  std::vector<long> ids;
  t.selectTag(-1);
  for (int rc = t.top(); rc == kOk; rc = t.skip(1)) {
    ids.push_back(static_cast<long>(t.fieldValue(0).number));
  }
  return ids;
}

TEST(PackInRuns, KeepsOrderAndRebuildsEveryTag) {
  TempDir dir;
  auto t = Table::create(dir.file("p"), wideFields(), wideTags());
  const std::vector<long> live = fill(*t);
  t->pack();
  EXPECT_EQ(t->recordCount(), live.size());
  EXPECT_EQ(idsInOrder(*t), live);
  EXPECT_EQ(t->checkIndex(), "");
  // A tag with a filter finds a record moved by the pack, one without finds another.
  const long notVoid = live[live.size() - 2];  // 7999; 8000 is void
  t->selectTag(t->findTag("LIVE"));
  ASSERT_EQ(t->seek("1Z" + std::to_string(100000 + notVoid)), kOk);
  EXPECT_EQ(t->fieldValue(0).number, notVoid);
  EXPECT_EQ(t->seek("1Z" + std::to_string(100000 + live.back())), kEof);
  t->selectTag(t->findTag("SHIPMENTID"));
  EXPECT_EQ(t->seekDouble(1500), kAfter);
  EXPECT_EQ(t->fieldValue(0).number, 4801);
  // The same records from a fresh open.
  t.reset();
  auto again = Table::open(dir.file("p"));
  EXPECT_EQ(idsInOrder(*again), live);
  EXPECT_EQ(again->checkIndex(), "");
}

TEST(PackInRuns, AnotherLibraryReadsThePackedTable) {
  if (!testing::pythonDbfAvailable()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  auto t = Table::create(dir.file("p"), wideFields(), wideTags());
  const std::vector<long> live = fill(*t);
  t->pack();
  t.reset();
  const std::string script = dir.file("ids.py");
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "for r in t:\n"
                           "    print(int(r.shipmentid), 1 if dbf.is_deleted(r) else 0)\n";
  std::istringstream out(testing::runCommand(std::string(testing::kPython) + " " + script + " '" +
                                             dir.file("p.dbf") + "'"));
  std::vector<long> ids;
  long id = 0;
  int deleted = 0;
  while (out >> id >> deleted) {
    EXPECT_EQ(deleted, 0) << id;
    ids.push_back(id);
  }
  EXPECT_EQ(ids, live);
}

TEST(PackInRuns, AWriteFailureLosesNoRecord) {
  for (const int allowed : {0, 1, 700}) {
    TempDir dir;
    auto t = Table::create(dir.file("p"), wideFields(), wideTags());
    const std::vector<long> live = fill(*t);
    int left = allowed;
    SetWriteFaultHook([&](const std::string& path) {
      if (path.find("p.dbf") == std::string::npos) return 0;
      return left-- > 0 ? 0 : ENOSPC;
    });
    EXPECT_THROW(t->pack(), XbaseError) << allowed;
    SetWriteFaultHook({});
    t.reset();
    // Every live record is still there (some perhaps twice); the header still counts them all.
    auto again = Table::open(dir.file("p"));
    EXPECT_EQ(again->recordCount(), static_cast<uint32_t>(kRecords)) << allowed;
    std::set<long> seen;
    for (int rc = again->top(); rc == kOk; rc = again->skip(1)) {
      if (!again->isDeleted()) seen.insert(static_cast<long>(again->fieldValue(0).number));
    }
    EXPECT_EQ(seen, std::set<long>(live.begin(), live.end())) << allowed;
  }
}

TEST(CheckInRuns, FindsAKeyChangedBehindTheIndexInALaterRun) {
  TempDir dir;
  auto t = Table::create(dir.file("c"), wideFields(), wideTags());
  fill(*t);
  t->pack();
  ASSERT_EQ(t->checkIndex(), "");
  const uint32_t last = t->recordCount();
  t.reset();
  // Another program (not this engine) changes the NAME of the last record in place.
  const int fd = ::open(dir.file("c.dbf").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  unsigned char h[12];
  ASSERT_EQ(::pread(fd, h, sizeof h, 0), 12);
  const off_t headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;
  const off_t nameAt = headerLength + (last - 1) * recordLength + 1 + 10;
  ASSERT_EQ(::pwrite(fd, "ZZZZ", 4, nameAt), 4);
  ::close(fd);
  const std::string problems = Table::open(dir.file("c"))->checkIndex();
  EXPECT_NE(problems.find("tag NAME"), std::string::npos) << problems;
  EXPECT_EQ(problems.find("tag SHIPMENTID"), std::string::npos) << problems;
}

TEST(CheckInRuns, CountsTheKeysOfARecordAppendedBehindTheIndex) {
  TempDir dir;
  auto t = Table::create(dir.file("c"), wideFields(), wideTags());
  fill(*t);
  t->pack();
  const uint32_t count = t->recordCount();
  t.reset();
  {
    // Another program appends a record and leaves the index as it was.
    auto dbf = DbfFile::open(dir.file("c.dbf"));
    ASSERT_TRUE(dbf->lockWrite(1000));
    std::string rec = dbf->blankRecord();
    rec.replace(1, 10, "      9999");
    dbf->appendRecord(rec.data());
    dbf->unlockWrite();
  }
  const std::string problems = Table::open(dir.file("c"))->checkIndex();
  const std::string expected = "tag SHIPMENTID: holds " + std::to_string(count) +
                               " keys, the table gives " + std::to_string(count + 1) + "\n";
  EXPECT_NE(problems.find(expected), std::string::npos) << problems;
}

}  // namespace
}  // namespace kv::xbase
