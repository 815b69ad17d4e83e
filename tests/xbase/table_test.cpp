// Tables written and changed through the engine: index upkeep, positioning, locks between
// processes, and damaged files.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "tests/xbase/xbase_test_util.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::xbase {
namespace {

using testing::TempDir;

std::vector<FieldInfo> shipFields() {
  return {{"SHIPMENTID", 'N', 10, 0, 0}, {"TRACK_NO", 'C', 18, 0, 0}, {"NAME", 'C', 20, 0, 0},
          {"WGT", 'N', 8, 2, 0},         {"SHIPDATE", 'D', 8, 0, 0},  {"VOID", 'L', 1, 0, 0}};
}

std::vector<TagDef> shipTags() {
  return {{"SHIPMENTID", "SHIPMENTID", "", false, false},
          {"TRACK", "TRACK_NO", "", false, false},
          {"NAME", "UPPER(NAME)", "", false, false},
          {"WGTDESC", "WGT", "", false, true},
          {"LIVE", "DTOS(SHIPDATE)+NAME", ".NOT. VOID", false, false},
          {"UNAME", "NAME", "", true, false}};
}

TEST(Tables, CreateAppendSeekAndReopen) {
  TempDir dir;
  Table::create(dir.file("ShipNDay"), shipFields(), shipTags());
  int cb = OpenData();
  int t = mOpen(cb, dir.file("shipnday"), "SHIPMENTID");  // found whatever the case
  ASSERT_NE(t, 0) << code4errorText(cb);
  for (int i = 1; i <= 50; ++i) {
    ASSERT_EQ(d4appendBlank(t), 0);
    ireplace(t, "SHIPMENTID", 1000 + (i * 7) % 50);
    char track[32];
    std::snprintf(track, sizeof track, "7QABC12301%07d9", i);
    replace(t, "TRACK_NO", track);
    replace(t, "NAME", i % 2 ? "Gagnon" : "Tremblay");
    dreplace(t, "WGT", i * 1.25);
    dtreplace(t, "SHIPDATE", platform::encodeDate(2026, 12, 1 + i % 5));
    treplace(t, "VOID", i % 10 == 0);
  }
  ASSERT_EQ(d4flush(t), 0);
  EXPECT_EQ(d4recCount(t), 50);
  ASSERT_EQ(d4seekDouble(t, 1021), 0);
  EXPECT_EQ(lfetch(t, "SHIPMENTID"), 1021);
  EXPECT_EQ(d4seekDouble(t, 999), 2);
  EXPECT_EQ(lfetch(t, "SHIPMENTID"), 1000);
  EXPECT_EQ(d4seekDouble(t, 5000), 3);
  ASSERT_EQ(d4tagSelectP(t, "track"), 0);
  ASSERT_EQ(d4seek(t, "7QABC12301"), 0);
  EXPECT_EQ(fetch(t, "TRACK_NO"), "7QABC1230100000019");
  EXPECT_EQ(d4close(t), 0);

  auto table = Table::open(dir.file("SHIPNDAY"));
  EXPECT_EQ(table->checkIndex(), "");
  EXPECT_EQ(table->recordCount(), 50u);
  CloseData(cb);
}

TEST(Tables, DescendingFilteredAndUniqueTags) {
  TempDir dir;
  auto t = Table::create(dir.file("t"), shipFields(), shipTags());
  const char* names[] = {"b", "a", "c", "a", "b"};
  for (int i = 0; i < 5; ++i) {
    t->appendBlank();
    t->setField(t->fieldIndex("NAME"), Value::chars(names[i]));
    t->setField(t->fieldIndex("WGT"), Value::num(i % 2 ? 5 : 3));
    t->setField(t->fieldIndex("VOID"), Value::boolean(i == 2));
  }
  t->flush();
  auto order = [&](const char* tag) {
    t->selectTag(t->findTag(tag));
    std::vector<uint32_t> r;
    for (int rc = t->top(); rc == kOk; rc = t->skip(1)) r.push_back(t->recno());
    return r;
  };
  // Equal keys of a descending tag come in descending record order.
  EXPECT_EQ(order("WGTDESC"), (std::vector<uint32_t>{4, 2, 5, 3, 1}));
  EXPECT_EQ(order("LIVE"), (std::vector<uint32_t>{2, 4, 1, 5}));  // record 3 is void
  EXPECT_EQ(order("UNAME"), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(t->checkIndex(), "");
  // Changing a key moves the record; voiding takes it out of the filtered tag.
  t->go(1);
  t->setField(t->fieldIndex("VOID"), Value::boolean(true));
  t->go(3);
  t->setField(t->fieldIndex("VOID"), Value::boolean(false));
  t->setField(t->fieldIndex("NAME"), Value::chars("0first"));
  t->flush();
  EXPECT_EQ(order("LIVE"), (std::vector<uint32_t>{3, 2, 4, 5}));
  EXPECT_EQ(t->checkIndex(), "");
}

TEST(Tables, PositionCodesOnEmptyAndEdges) {
  TempDir dir;
  auto t = Table::create(dir.file("e"), shipFields(), shipTags());
  EXPECT_EQ(t->top(), kEof);
  EXPECT_EQ(t->bottom(), kEof);
  EXPECT_EQ(t->seek("x"), kEof);
  t->selectTag(-1);
  EXPECT_EQ(t->top(), kEof);
  for (int i = 0; i < 3; ++i) t->appendBlank();
  EXPECT_EQ(t->top(), kOk);
  EXPECT_EQ(t->skip(-1), kBof);
  EXPECT_EQ(t->recno(), 1u);
  EXPECT_EQ(t->bottom(), kOk);
  EXPECT_EQ(t->skip(1), kEof);
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->go(4), kEof);
  EXPECT_EQ(t->go(2), kOk);
}

TEST(Tables, DeletePackZapKeepTagsInStep) {
  TempDir dir;
  auto t = Table::create(dir.file("p"), shipFields(), shipTags());
  for (int i = 1; i <= 300; ++i) {
    t->appendBlank();
    t->setField(0, Value::num(i));
    t->setField(2, Value::chars("n" + std::to_string(i % 17)));
  }
  for (uint32_t r = 3; r <= 300; r += 3) {
    t->go(r);
    t->markDeleted(true);
  }
  t->flush();
  EXPECT_EQ(t->checkIndex(), "");
  t->pack();
  EXPECT_EQ(t->recordCount(), 200u);
  EXPECT_EQ(t->checkIndex(), "");
  t->selectTag(t->findTag("SHIPMENTID"));
  EXPECT_EQ(t->seekDouble(3), kAfter);
  EXPECT_EQ(t->fieldValue(0).number, 4);
  t->zap();
  EXPECT_EQ(t->recordCount(), 0u);
  EXPECT_EQ(t->top(), kEof);
  EXPECT_EQ(t->checkIndex(), "");
}

// Random operation sequences keep every tag equal to a full evaluation of its key.
TEST(Tables, RandomOperationsKeepEveryTagConsistent) {
  TempDir dir;
  auto t = Table::create(dir.file("r"), shipFields(), shipTags());
  std::mt19937 rng(12345);
  uint32_t most = 0;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 12; ++round) {
    int ops = 400 + pick(400);
    for (int i = 0; i < ops; ++i) {
      int kind = pick(100);
      uint32_t count = t->recordCount();
      if (kind < 55 || count == 0) {
        t->appendBlank();
        t->setField(0, Value::num(pick(5000)));
        t->setField(1, Value::chars("7Q" + std::to_string(pick(1000000))));
        t->setField(2, Value::chars(std::string(1, static_cast<char>('a' + pick(26))) +
                                    std::to_string(pick(50))));
        t->setField(3, Value::num(pick(10000) / 100.0 - 20));
        t->setField(4, Value::date(pick(3) ? julianFromYmd(2026, 1 + pick(12), 1 + pick(28)) : 0));
        t->setField(5, Value::boolean(pick(4) == 0));
      } else if (kind < 80) {
        t->go(1 + static_cast<uint32_t>(pick(static_cast<int>(count))));
        t->setField(pick(6), Value::chars(std::to_string(pick(99))));
        t->setField(3, Value::num(pick(100)));
      } else if (kind < 92) {
        t->go(1 + static_cast<uint32_t>(pick(static_cast<int>(count))));
        t->markDeleted(!t->isDeleted());
      } else if (kind < 95) {
        t->pack();
      } else if (kind < 96) {
        t->reindex();
      } else if (kind < 97 && round == 5) {
        t->zap();
      } else {
        t->selectTag(pick(t->tagCount() + 1) - 1);
        t->top();
        t->skip(pick(20));
      }
    }
    t->flush();
    ASSERT_EQ(t->checkIndex(), "") << "round " << round;
    most = std::max(most, t->recordCount());
  }
  EXPECT_GT(most, 1500u);  // big enough for trees of several levels
}

TEST(Tables, BulkLoadKeepsTagsAndShowsRecordsAtTheEnd) {
  TempDir dir;
  auto t = Table::create(dir.file("bulk"), shipFields(), shipTags());
  auto other = Table::open(dir.file("bulk"));
  t->beginBulk();
  for (int i = 0; i < 5000; ++i) {
    t->appendBlank();
    t->setField(0, Value::num(5000 - i));
    t->setField(2, Value::chars("n" + std::to_string(i % 97)));
  }
  t->flush();
  EXPECT_EQ(other->recordCount(), 0u);  // the header counts them only at the end
  t->endBulk();
  EXPECT_EQ(other->recordCount(), 5000u);
  EXPECT_EQ(other->checkIndex(), "");
  other->selectTag(other->findTag("SHIPMENTID"));
  EXPECT_EQ(other->seekDouble(1), kOk);
  EXPECT_EQ(other->recno(), 5000u);
}

TEST(Tables, TagNamesLongerThanTenFindTheirFirstTen) {
  TempDir dir;
  auto t =
      Table::create(dir.file("n"), shipFields(), {{"LEADTRACKN", "TRACK_NO", "", false, false}});
  EXPECT_EQ(t->findTag("LEADTRACKNO"), 0);
  EXPECT_EQ(t->findTag("leadtrackn"), 0);
  EXPECT_EQ(t->findTag("LEADTRACK"), -1);
}

TEST(Tables, TwoProcessesAppendingLoseNothing) {
  TempDir dir;
  Table::create(dir.file("shared"), shipFields(), shipTags());
  const int perChild = 1500;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      int cb = OpenData();
      int t = mOpen(cb, dir.file("shared"), "");
      if (t == 0) {
        std::fprintf(stderr, "child %d: %s\n", k, code4errorText(cb).c_str());
        ::_exit(2);
      }
      for (int i = 0; i < perChild; ++i) {
        if (d4appendBlank(t) != 0) {
          std::fprintf(stderr, "child %d: %s\n", k, code4errorText(cb).c_str());
          ::_exit(3);
        }
        ireplace(t, "SHIPMENTID", k * 100000 + i);
        replace(t, "NAME", k ? "second" : "first");
        if (d4flush(t) != 0) ::_exit(4);
      }
      CloseData(cb);
      ::_exit(0);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ::waitpid(kid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  auto t = Table::open(dir.file("shared"));
  ASSERT_EQ(t->recordCount(), 2u * perChild);
  EXPECT_EQ(t->checkIndex(), "");
  std::set<long> ids;
  t->selectTag(-1);
  for (int rc = t->top(); rc == kOk; rc = t->skip(1)) {
    ids.insert(static_cast<long>(t->fieldValue(0).number));
  }
  EXPECT_EQ(ids.size(), 2u * perChild);
}

TEST(Tables, LocksAreHeldPerHandle) {
  TempDir dir;
  Table::create(dir.file("l"), shipFields(), {});
  int cb = OpenData();
  int a = mOpen(cb, dir.file("l"), "");
  int b = mOpen(cb, dir.file("l"), "");
  ASSERT_EQ(d4appendBlank(a), 0);
  ASSERT_EQ(d4flush(a), 0);
  auto other = Table::open(dir.file("l"));
  other->setLockTimeout(0);
  ASSERT_EQ(d4lock(a, 1), 0);
  EXPECT_FALSE(other->lockRecord(1));
  // Closing another handle on the same table leaves a's lock in place.
  d4close(b);
  EXPECT_FALSE(other->lockRecord(1));
  EXPECT_TRUE(other->lockRecord(2));
  d4unlock(a);
  EXPECT_TRUE(other->lockRecord(1));
  // A file lock waits for every record lock of other handles.
  ASSERT_EQ(d4lock(a, 5), 0);
  EXPECT_FALSE(other->lockFile());
  d4unlock(a);
  other->unlockAll();
  EXPECT_TRUE(other->lockFile());
  CloseData(cb);
}

TEST(Tables, ChangesOfAnotherHandleAreSeen) {
  TempDir dir;
  Table::create(dir.file("w"), shipFields(), shipTags());
  int cb = OpenData();
  int reader = mOpen(cb, dir.file("w"), "SHIPMENTID");
  EXPECT_EQ(d4seekDouble(reader, 7), 3);
  d4close(reader);  // pooled, warm for the next open
  auto writer = Table::open(dir.file("w"));
  writer->appendBlank();
  writer->setField(0, Value::num(7));
  writer->flush();
  reader = mOpen(cb, dir.file("w"), "SHIPMENTID");
  EXPECT_EQ(d4seekDouble(reader, 7), 0);
  EXPECT_EQ(d4recCount(reader), 1);
  CloseData(cb);
}

// A table put in place of another by renaming (as a restore does) is opened at once, except
// while the paths are held: then the file the path named at its first open in the hold is
// used until the hold ends.
TEST(Tables, AFilePutInPlaceIsOpenedUnlessThePathsAreHeld) {
  TempDir dir;
  for (const char* name : {"w", "next"}) Table::create(dir.file(name), shipFields(), shipTags());
  {
    auto next = Table::open(dir.file("next"));
    next->appendBlank();
    next->setField(0, Value::num(7));
    next->flush();
  }
  auto putInPlace = [&] {
    for (const char* ext : {".dbf", ".cdx"}) {
      std::filesystem::copy_file(dir.file(std::string("next") + ext),
                                 dir.file(std::string("copy") + ext),
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::rename(dir.file(std::string("copy") + ext),
                              dir.file(std::string("w") + ext));
    }
  };
  int cb = OpenData();
  auto countOfW = [&] {
    const int t = mOpen(cb, dir.file("w"), "SHIPMENTID");
    const long count = t ? d4recCount(t) : -1;
    if (t) d4close(t);
    return count;
  };
  {
    const TPathsHeld held;
    EXPECT_EQ(countOfW(), 0);
    putInPlace();
    EXPECT_EQ(countOfW(), 0) << "held: the first file";
    {
      const TPathsHeld inner;  // holds nest
    }
    EXPECT_EQ(countOfW(), 0) << "still held";
  }
  EXPECT_EQ(countOfW(), 1) << "the hold is over";
  std::filesystem::remove(dir.file("w.dbf"));
  std::filesystem::remove(dir.file("w.cdx"));
  Table::create(dir.file("w"), shipFields(), shipTags());
  EXPECT_EQ(countOfW(), 0) << "not held: a new file is seen at once";
  CloseData(cb);
}

// The files under `dir` this process holds open that were removed since.
std::vector<std::string> RemovedFilesHeldOpen(const std::string& dir) {
  std::vector<std::string> removed;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind(dir, 0) == 0 && target.find(" (deleted)") != std::string::npos) {
      removed.push_back(target);
    }
  }
  return removed;
}

// A table kept warm after its close is let go once its path names another file, so that a
// removed table's space is not held for as long as the program runs.
TEST(Tables, AReplacedTableIsNotKeptOpen) {
  TempDir dir;
  for (const char* name : {"w", "next"}) Table::create(dir.file(name), shipFields(), shipTags());
  int cb = OpenData();
  int t = mOpen(cb, dir.file("w"), "SHIPMENTID");
  ASSERT_NE(t, 0);
  d4close(t);  // pooled
  for (const char* ext : {".dbf", ".cdx"}) {
    std::filesystem::rename(dir.file(std::string("next") + ext), dir.file(std::string("w") + ext));
  }
  const std::string where = std::filesystem::canonical(dir.path()).string();
  EXPECT_FALSE(RemovedFilesHeldOpen(where).empty()) << "the pooled table holds the replaced files";
  t = mOpen(cb, dir.file("w"), "SHIPMENTID");
  ASSERT_NE(t, 0);
  d4close(t);
  EXPECT_EQ(RemovedFilesHeldOpen(where), std::vector<std::string>());
  CloseData(cb);
}

TEST(DamagedTables, GiveAnErrorNeverACrash) {
  TempDir dir;
  Table::create(dir.file("good"), shipFields(), shipTags());
  {
    auto t = Table::open(dir.file("good"));
    for (int i = 0; i < 20; ++i) t->appendBlank();
  }
  std::string dbf = testing::readFile(dir.file("good.dbf"));
  std::string cdx = testing::readFile(dir.file("good.cdx"));
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
  };
  struct Case {
    const char* name;
    std::string dbf;
    std::string cdx;
  };
  std::string badVersion = dbf;
  badVersion[0] = 0x42;
  std::string badHeaderLength = dbf;
  badHeaderLength[8] = '\xff';
  badHeaderLength[9] = '\x7f';
  std::string badRecordLength = dbf;
  badRecordLength[10] = 3;
  std::string zeroCdx(cdx.size(), '\0');
  std::vector<Case> cases = {
      {"empty", "", cdx},
      {"header only", dbf.substr(0, 20), cdx},
      {"foreign", "hello, this is not a table at all....................", cdx},
      {"version", badVersion, cdx},
      {"headerlen", badHeaderLength, cdx},
      {"reclen", badRecordLength, cdx},
      {"cutcdx", dbf, cdx.substr(0, 700)},
      {"zerocdx", dbf, zeroCdx},
      {"nocdx", dbf, ""},
  };
  int cb = OpenData();
  for (const auto& c : cases) {
    std::string base = std::string("bad") + std::to_string(&c - cases.data());
    write(base + ".dbf", c.dbf);
    if (!c.cdx.empty()) write(base + ".cdx", c.cdx);
    int t = mOpen(cb, dir.file(base), "");
    EXPECT_EQ(t, 0) << c.name;
    EXPECT_FALSE(code4errorText(cb).empty()) << c.name;
  }
  // A header that counts more records than the file holds (a write cut short elsewhere): only
  // the records on disk are read.
  write("cut.dbf", dbf.substr(0, dbf.size() - 100));
  std::filesystem::copy_file(dir.file("good.cdx"), dir.file("cut.cdx"));
  auto cut = Table::open(dir.file("cut"));
  EXPECT_LT(cut->recordCount(), 20u);
  EXPECT_EQ(cut->go(20), kEof);
  CloseData(cb);
}

TEST(FieldAccess, MissingFieldsAndOptionalAccessors) {
  TempDir dir;
  Table::create(dir.file("o"), {{"NAME", 'C', 10, 0, 0}, {"AMT", 'N', 9, 2, 0}}, {});
  int cb = OpenData();
  int t = mOpen(cb, dir.file("o"), "");
  ASSERT_EQ(d4appendBlank(t), 0);
  replace(t, "name", "L\xe9vesque");  // names match without regard to case
  dreplace(t, "AMT", 12.345);
  EXPECT_EQ(fetch(t, "NAME"), "L\xe9vesque  ");
  EXPECT_EQ(EngFetch(t, "NAME"), "Levesque  ");
  EXPECT_DOUBLE_EQ(dfetch(t, "AMT"), 12.35);
  EXPECT_EQ(fetch(t, "AMT"), "    12.35");
  code4errorClear(cb);
  EXPECT_EQ(d4field(t, "NOPE"), 0);
  EXPECT_FALSE(code4errorText(cb).empty());  // reported when the switch is on
  code4errorClear(cb);
  EXPECT_EQ(OptFetch(t, "NOPE", "dflt"), "dflt");
  EXPECT_DOUBLE_EQ(OptDFetch(t, "NOPE", 2.5), 2.5);
  EXPECT_EQ(OptIFetch(t, "NOPE", 7), 7);
  EXPECT_TRUE(OptTFetch(t, "NOPE", true));
  OptReplace(t, "NOPE", "x");
  EXPECT_TRUE(code4errorText(cb).empty());  // optional fields never report
  EXPECT_EQ(code4errFieldName(cb, 1), 1);   // the switch is back on
  EXPECT_DOUBLE_EQ(OptDFetch(t, "AMT", 0), 12.35);
  CloseData(cb);
}

TEST(Numbers, FieldFormatting) {
  struct Case {
    double v;
    int len, dec;
    const char* text;
  } cases[] = {{12.345, 9, 2, "    12.35"}, {-617.25, 10, 2, "   -617.25"}, {5, 3, 0, "  5"},
               {12345, 3, 0, "***"},        {99.999, 5, 2, "  100"},        {0, 4, 1, " 0.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.v, c.len, c.dec), c.text) << c.v;
  }
}

}  // namespace
}  // namespace kv::xbase
