// Batches of appends: another process sees none or all of a batch, a batch that fails part-way
// adds nothing and leaves a sound table, and another xBase library reads what a batch wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/xbase/xbase_test_util.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"
#include "xbase/write_fault.h"

namespace kv::xbase {
namespace {

using testing::TempDir;

std::vector<FieldInfo> fields() {
  return {{"SHIPMENTID", 'N', 10, 0, 0}, {"PKG_NO", 'N', 3, 0, 0}, {"NAME", 'C', 20, 0, 0}};
}

std::vector<TagDef> tags() {
  return {{"SHIPMENTID", "SHIPMENTID", "", false, false},
          {"NAME", "UPPER(NAME)", "", false, false},
          {"UID", "STR(SHIPMENTID,10)+STR(PKG_NO,3)", "", true, false}};
}

// Appends `count` records of shipment `id` as one batch through the engine; 0 or the failing
// step (1 begin, 2 an append, 3 the end).
int appendBatch(int t, long id, int count) {
  if (d4batchBegin(t) != 0) return 1;
  for (int i = 1; i <= count; ++i) {
    if (d4appendBlank(t) != 0) {
      d4batchEnd(t);
      return 2;
    }
    ireplace(t, "SHIPMENTID", id);
    ireplace(t, "PKG_NO", i);
    replace(t, "NAME", "pkg " + std::to_string(i));
  }
  return d4batchEnd(t) != 0 ? 3 : 0;
}

TEST(TableBatch, AnotherProcessSeesNoneOrAllOfABatch) {
  TempDir dir;
  Table::create(dir.file("batch"), fields(), tags());
  constexpr int kBatches = 150;
  constexpr int kPerBatch = 5;
  pid_t kid = ::fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    int cb = OpenData();
    int t = mOpen(cb, dir.file("batch"), "");
    for (int b = 1; b <= kBatches && t != 0; ++b) {
      if (d4batchBegin(t) != 0) ::_exit(2);
      for (int i = 1; i <= kPerBatch; ++i) {
        if (d4appendBlank(t) != 0) ::_exit(3);
        ireplace(t, "SHIPMENTID", b);
        ireplace(t, "PKG_NO", i);
        ::usleep(50);  // a batch open for a while, for the reader to look into
      }
      if (d4batchEnd(t) != 0) ::_exit(4);
    }
    CloseData(cb);
    ::_exit(t == 0 ? 5 : 0);
  }
  auto reader = Table::open(dir.file("batch"));
  reader->selectTag(reader->findTag("SHIPMENTID"));
  int looks = 0;
  int status = 0;
  while (::waitpid(kid, &status, WNOHANG) == 0) {
    const uint32_t n = reader->recordCount();
    ASSERT_EQ(n % kPerBatch, 0u) << "a batch seen in part";
    if (n == 0) continue;
    ++looks;
    // The last batch counted is in the index whole.
    const long last = static_cast<long>(n / kPerBatch);
    ASSERT_EQ(reader->seekDouble(static_cast<double>(last)), kOk);
    int found = 0;
    for (int rc = kOk; rc == kOk && reader->fieldValue(0).number == last; rc = reader->skip(1)) {
      ++found;
    }
    ASSERT_EQ(found, kPerBatch) << "shipment " << last;
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(looks, 0);
  EXPECT_EQ(reader->recordCount(), static_cast<uint32_t>(kBatches * kPerBatch));
  EXPECT_EQ(reader->checkIndex(), "");
}

// Fails the `nth` write (from 1) to the file whose name ends in `suffix`, counting from now.
void failWrite(const std::string& suffix, int nth) {
  auto seen = std::make_shared<int>(0);
  SetWriteFaultHook([=](const std::string& path) {
    if (path.size() < suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return 0;
    }
    return ++*seen == nth ? ENOSPC : 0;
  });
}

struct FailureCase {
  const char* what;
  const char* suffix;
  int nth;       // the write that fails
  int records;   // in the batch
  int failedAt;  // the step of appendBatch that reports it
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

class BatchFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BatchFailure, AddsNoneAndLeavesASoundTable) {
  const FailureCase& c = GetParam();
  TempDir dir;
  Table::create(dir.file("f"), fields(), tags());
  int cb = OpenData();
  int t = mOpen(cb, dir.file("f"), "");
  ASSERT_NE(t, 0);
  ASSERT_EQ(appendBatch(t, 1, 20), 0);
  struct stat before {};
  ASSERT_EQ(::stat(dir.file("f.dbf").c_str(), &before), 0);

  failWrite(c.suffix, c.nth);
  EXPECT_EQ(appendBatch(t, 2, c.records), c.failedAt) << c.what;
  SetWriteFaultHook({});
  EXPECT_NE(code4errorText(cb).find(std::strerror(ENOSPC)), std::string::npos)
      << code4errorText(cb);

  // Neither this handle nor another program sees any record of the batch.
  EXPECT_EQ(d4recCount(t), 20);
  auto other = Table::open(dir.file("f"));
  EXPECT_EQ(other->recordCount(), 20u);
  EXPECT_EQ(other->checkIndex(), "");
  other->selectTag(other->findTag("SHIPMENTID"));
  EXPECT_NE(other->seekDouble(2), kOk);
  struct stat after {};
  ASSERT_EQ(::stat(dir.file("f.dbf").c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size) << "the batch's records are cut off again";

  // The table takes the next batch where the failed one would have gone.
  ASSERT_EQ(appendBatch(t, 3, 4), 0);
  EXPECT_EQ(other->recordCount(), 24u);
  EXPECT_EQ(other->checkIndex(), "");
  EXPECT_EQ(other->seekDouble(3), kOk);
  EXPECT_EQ(other->recno(), 21u);
  CloseData(cb);
}

// The held records reach the file at the end of the batch, or once 64 KB are held (a record of
// this table takes 34 bytes, so some 1900 records); the index at the end; the header last.
INSTANTIATE_TEST_SUITE_P(EveryStep, BatchFailure,
                         ::testing::Values(FailureCase{"the records", ".dbf", 1, 6, 3},
                                           FailureCase{"the index pages", ".cdx", 1, 6, 3},
                                           FailureCase{"the header", ".dbf", 2, 6, 3},
                                           FailureCase{"records held past 64 KB", ".dbf", 1, 2500,
                                                       2}));

TEST(TableBatch, AChangeToAnOlderRecordOutlivesTheFailedBatch) {
  TempDir dir;
  Table::create(dir.file("o"), fields(), tags());
  auto t = Table::open(dir.file("o"));
  for (int i = 1; i <= 10; ++i) {
    t->appendBlank();
    t->setField(0, Value::num(i));
    t->setField(2, Value::chars("old " + std::to_string(i)));
  }
  t->flush();
  t->beginBulk();
  ASSERT_EQ(t->go(4), kOk);
  t->setField(2, Value::chars("renamed"));
  for (int i = 0; i < 3; ++i) {
    t->appendBlank();
    t->setField(0, Value::num(99));
  }
  // The change is in the file already, its keys only in memory; the batch's records fail.
  failWrite(".dbf", 1);
  EXPECT_THROW(t->endBulk(), XbaseError);
  SetWriteFaultHook({});
  auto other = Table::open(dir.file("o"));
  EXPECT_EQ(other->recordCount(), 10u);
  EXPECT_EQ(other->checkIndex(), "");
  other->selectTag(other->findTag("NAME"));
  ASSERT_EQ(other->seek("RENAMED"), kOk);
  EXPECT_EQ(other->recno(), 4u);
  EXPECT_EQ(other->seek("OLD 4"), kAfter);
}

TEST(TableBatch, ClosingEndsAnOpenBatch) {
  TempDir dir;
  Table::create(dir.file("c"), fields(), tags());
  int cb = OpenData();
  int t = mOpen(cb, dir.file("c"), "");
  ASSERT_EQ(d4batchBegin(t), 0);
  ASSERT_EQ(d4appendBlank(t), 0);
  ireplace(t, "SHIPMENTID", 7);
  // The batch's record can be read and found before the end.
  ASSERT_EQ(d4appendBlank(t), 0);
  ireplace(t, "SHIPMENTID", 8);
  ASSERT_EQ(d4tagSelectP(t, "SHIPMENTID"), 0);
  EXPECT_EQ(d4seekDouble(t, 7), 0);
  EXPECT_EQ(lfetch(t, "SHIPMENTID"), 7);
  auto other = Table::open(dir.file("c"));
  EXPECT_EQ(other->recordCount(), 0u);
  EXPECT_EQ(d4close(t), 0);
  EXPECT_EQ(other->recordCount(), 2u);
  EXPECT_EQ(other->checkIndex(), "");
  CloseData(cb);
}

TEST(TableBatch, AnotherLibraryReadsWhatABatchWrote) {
  if (!testing::pythonDbfAvailable()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  Table::create(dir.file("py"), fields(), tags());
  int cb = OpenData();
  int t = mOpen(cb, dir.file("py"), "");
  ASSERT_EQ(appendBatch(t, 41, 3), 0);
  ASSERT_EQ(appendBatch(t, 42, 2), 0);
  CloseData(cb);
  std::string script = dir.file("read.py");
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                           "t.open()\n"
                           "print(len(t))\n"
                           "for r in t:\n"
                           "    print(r.shipmentid, r.pkg_no, r.name.rstrip())\n";
  EXPECT_EQ(
      testing::runCommand(std::string(testing::kPython) + " " + script + " " + dir.file("py.dbf")),
      "5\n41 1 pkg 1\n41 2 pkg 2\n41 3 pkg 3\n42 1 pkg 1\n42 2 pkg 2\n");
}

}  // namespace
}  // namespace kv::xbase
