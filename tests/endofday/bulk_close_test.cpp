// The tables the close writes in bulk (the day tables, the working tables it takes records from,
// the archive, new or appended to) read the same in another xBase library (python3-dbf) as in
// our engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "end_of_day_test_station.h"
#include "endofday/end_of_day.h"
#include "tests/xbase/xbase_test_util.h"

namespace kv::endofday::test {
namespace {

using xbase::testing::kPython;
using xbase::testing::pythonDbfAvailable;
using xbase::testing::runCommand;

// The SHIPMENTID of every live record as python3-dbf reads the table of the station.
std::multiset<long> idsReadByPython(Station& st, const std::string& table) {
  const std::string script = st.Path("ids.py");
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "for r in t:\n"
                           "    if not dbf.is_deleted(r):\n"
                           "        print(int(r.shipmentid))\n";
  const std::string dbf = st.Path(table + ".dbf");
  std::istringstream out(runCommand(std::string(kPython) + " " + script + " '" + dbf + "'"));
  std::multiset<long> ids;
  for (long id = 0; out >> id;) ids.insert(id);
  return ids;
}

TEST(BulkClose, AnotherLibraryReadsEveryTableTheCloseWrites) {
  if (!pythonDbfAvailable()) GTEST_SKIP() << "python3-dbf is not installed";
  Station st;
  for (long id = 1; id <= 40; ++id) {
    Ship s;
    s.id = id;
    s.pkgCount = static_cast<int>(id % 4) + 1;
    if (id % 10 == 0) s.errStat = "E";  // stays open
    st.AddShipment(s);
    st.AddRow("INVOICE", id, 1, "Line");
    if (id % 3 == 0) st.AddRow("DANGER", id, 1, "UN1845");
  }
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), kCloseDone)
      << ::testing::PrintToString(lines.lines);

  const char* tables[] = {"SHIPMENT",
                          "PACKAGE",
                          "DANGER",
                          "INVOICE",
                          "SHIPNDAY",
                          "PACKNDAY",
                          "DNGRNDAY",
                          "INVNDAY",
                          "ARCHIVE/202612/S261215",
                          "ARCHIVE/202612/P261215",
                          "ARCHIVE/202612/D261215",
                          "ARCHIVE/202612/I261215"};
  for (const char* table : tables) {
    if (!st.Exists(std::string(table) + ".dbf")) continue;
    const std::multiset<long> ours = st.Ids(table);
    EXPECT_EQ(idsReadByPython(st, table), ours) << table;
  }
  // The close took what it should: the shipments in error stay, with all their rows.
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{10, 20, 30, 40}));
  EXPECT_EQ(st.Ids("INVOICE"), (std::multiset<long>{10, 20, 30, 40}));
  EXPECT_EQ(st.Ids("DANGER"), (std::multiset<long>{30}));
  EXPECT_EQ(st.Ids("ARCHIVE/202612/S261215").size(), 36u);
}

TEST(BulkClose, AnotherLibraryReadsAnArchiveAppendedToInBulk) {
  if (!pythonDbfAvailable()) GTEST_SKIP() << "python3-dbf is not installed";
  Station st;
  auto add = [&](long from, long to) {
    for (long id = from; id <= to; ++id) {
      Ship s;
      s.id = id;
      s.pkgCount = static_cast<int>(id % 3) + 1;
      st.AddShipment(s);
      st.AddRow("INVOICE", id, 1, "Line");
      if (id % 4 == 0) st.AddRow("DANGER", id, 1, "UN1845");
    }
  };
  add(1, 25);
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), kCloseDone)
      << ::testing::PrintToString(lines.lines);
  add(26, 40);  // the second close of the same date appends to the archive
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), kCloseDone)
      << ::testing::PrintToString(lines.lines);

  for (const char* table : {"ARCHIVE/202612/S261215", "ARCHIVE/202612/P261215",
                            "ARCHIVE/202612/D261215", "ARCHIVE/202612/I261215"}) {
    const std::multiset<long> ours = st.Ids(table);
    EXPECT_EQ(idsReadByPython(st, table), ours) << table;
  }
  EXPECT_EQ(st.Ids("ARCHIVE/202612/S261215").size(), 40u);
  EXPECT_EQ(st.Ids("ARCHIVE/202612/I261215").size(), 40u);
}

}  // namespace
}  // namespace kv::endofday::test
