// The daily archive: the tables of the close date, a second close of the same date (appended
// in bulk, its index in step), ARS shipments, and an archive table that cannot take the rows.
#include "endofday/daily_archive.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "end_of_day_test_station.h"
#include "endofday/update_tables.h"
#include "xbase/table.h"
#include "xbase/write_fault.h"

namespace kv::endofday::test {
namespace {

const DateTime kClose = platform::encodeDate(2026, 12, 15);

struct Fixture {
  Station st;
  TStatusLines lines;
  TCloseConfig config;
  std::string archiveDir;
  Fixture() {
    config.dataDir = st.Dir();
    config.today = kClose;
    config.sink = &lines;
    config.consolidation = false;  // its line is the run's concern
    archiveDir = x::GetTransDir(st.Dir(), kClose);
  }
  void Close(std::vector<long> ids) {
    for (long id : ids) {
      Ship s;
      s.id = id;
      st.AddShipment(s);
    }
    std::vector<std::string> m, a;
    ASSERT_EQ(UpdateTables(config, m, a, kClose), 0);
    ASSERT_TRUE(ArchiveDay(config, archiveDir, kClose, false))
        << ::testing::PrintToString(lines.lines);
  }
  std::string Archive(char prefix) const { return std::string(1, prefix) + "261215"; }
  std::multiset<long> ArchivedIds(char prefix) const {
    return st.Ids("ARCHIVE/202612/" + Archive(prefix));
  }
};

TEST(ArchiveDay, NamesTheTablesAfterTheCloseDate) {
  Fixture f;
  TCloseConfig c = f.config;
  auto names = [&] {
    std::string out;
    for (const auto& a : ArchiveTables(c, f.archiveDir, kClose, false)) out += a.prefix;
    return out;
  };
  EXPECT_EQ(names(), "SPDI");
  c.showGcc = true;
  EXPECT_EQ(names(), "MCSPDI");
  c.showGcc = false;
  c.showNacb = true;
  EXPECT_EQ(names(), "MSPDI");  // no TrkNDay in the data directory
  x::Table::create(f.st.Path("TrkNDay"), {{"TRUCK_NO", 'C', 15, 0, 0}});
  EXPECT_EQ(names(), "MTSPDI");
  c.zalRetail = true;
  EXPECT_EQ(names(), "MSPDI");
  EXPECT_EQ(ArchiveTables(c, f.archiveDir, kClose, false).back().archive,
            f.archiveDir + "I261215.dbf");
}

TEST(ArchiveDay, SecondCloseOfTheDayAppends) {
  Fixture f;
  f.Close({1, 2});
  EXPECT_EQ(f.ArchivedIds('S'), (std::multiset<long>{1, 2}));
  EXPECT_TRUE(f.st.Exists("ARCHIVE/202612/S261215.cdx"));
  f.Close({3});
  EXPECT_EQ(f.ArchivedIds('S'), (std::multiset<long>{1, 2, 3}));
  EXPECT_EQ(f.ArchivedIds('P'), (std::multiset<long>{1, 2, 3}));
  EXPECT_TRUE(f.lines.lines.empty());
}

TEST(ArchiveDay, SecondCloseInBulkKeepsEveryTagInStep) {
  Fixture f;
  std::vector<long> first, second;
  for (long id = 1; id <= 60; ++id) (id <= 40 ? first : second).push_back(id);
  f.Close(first);
  f.Close(second);
  for (char prefix : {'S', 'P'}) {
    EXPECT_EQ(f.ArchivedIds(prefix).size(), 60u) << prefix;
    auto t = x::Table::open(f.st.Path("ARCHIVE/202612/" + f.Archive(prefix)));
    ASSERT_GT(t->tagCount(), 0) << prefix;
    EXPECT_EQ(t->checkIndex(), "") << prefix;
    // A row of the second close is found through the index.
    t->selectTag(t->findTag("SHIPMENTID"));
    ASSERT_EQ(t->seekDouble(55), x::kOk) << prefix;
    EXPECT_EQ(t->fieldValue(t->fieldIndex("SHIPMENTID")).number, 55) << prefix;
  }
}

TEST(ArchiveDay, SecondCloseThatCannotWriteTheArchiveSaysSo) {
  Fixture f;
  f.Close({1, 2});
  Ship s;
  s.id = 3;
  f.st.AddShipment(s);
  std::vector<std::string> m, a;
  ASSERT_EQ(UpdateTables(f.config, m, a, kClose), 0);
  x::SetWriteFaultHook([](const std::string& path) {
    return path.find("P261215.dbf") == std::string::npos ? 0 : ENOSPC;
  });
  const bool archived = ArchiveDay(f.config, f.archiveDir, kClose, false);
  x::SetWriteFaultHook({});
  EXPECT_FALSE(archived);
  ASSERT_FALSE(f.lines.lines.empty());
  EXPECT_NE(f.lines.lines.back().find("Cannot add to the archive table"), std::string::npos)
      << ::testing::PrintToString(f.lines.lines);
  // The archive still counts only the first close's rows.
  EXPECT_EQ(f.ArchivedIds('P'), (std::multiset<long>{1, 2}));
}

TEST(ArchiveDay, ArsShipmentsGoStraightToTheArchive) {
  Fixture f;
  Ship ars;
  ars.id = 7;
  ars.ars = true;
  ars.pkgCount = 2;
  f.st.AddShipment(ars);
  f.Close({1});
  EXPECT_EQ(f.ArchivedIds('S'), (std::multiset<long>{1, 7}));
  EXPECT_EQ(f.ArchivedIds('P'), (std::multiset<long>{1, 7}));  // only the first package
  EXPECT_TRUE(f.st.Ids("SHIPMENT").empty());
  EXPECT_EQ(f.st.Ids("PACKAGE"), (std::multiset<long>{7}));
}

TEST(ArchiveDay, DamagedArchiveTableIsSetAsideAndReplaced) {
  Fixture f;
  f.Close({1});
  // Cut the archive's records off behind its header's back.
  const auto path = platform::resolvePath(f.st.Path("ARCHIVE/202612/S261215.dbf"));
  std::filesystem::resize_file(path, 40);
  f.Close({2});
  EXPECT_EQ(f.ArchivedIds('S'), (std::multiset<long>{2}));
  EXPECT_TRUE(f.st.Exists("ARCHIVE/202612/S261215.bad1.dbf"));
  ASSERT_EQ(f.lines.lines.size(), 1u);
  EXPECT_NE(f.lines.lines[0].find("S261215.bad1.dbf"), std::string::npos);
}

}  // namespace
}  // namespace kv::endofday::test
