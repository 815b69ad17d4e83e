// Recovery of a close that stopped half-way: a child process runs the close and is killed at a
// named point; the recovery and the next close must then leave every shipment exactly once.
// Also: a station program appending a shipment while the close holds its locks loses nothing.
#include "endofday/recovery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <fstream>

#include "end_of_day_test_station.h"
#include "endofday/end_of_day.h"
#include "xbase/table.h"

extern char** environ;

namespace kv::endofday::test {
namespace {

// Runs this test program again with one test selected and the given environment additions;
// returns the wait status.
int runChild(const std::string& filter, const std::vector<std::string>& env) {
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs(env);
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int rc = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The child's side: the close of the station in KV_EOD_DIR, killed at the KV_EOD_HIT-th pass
// of the point KV_EOD_POINT.
TEST(RecoveryChild, CloseKilledAtAPoint) {
  const char* dir = std::getenv("KV_EOD_DIR");
  const char* point = std::getenv("KV_EOD_POINT");
  const char* hit = std::getenv("KV_EOD_HIT");
  if (!dir || !point || !hit) GTEST_SKIP() << "runs only as the recovery test's child";
  station::TSystemSettings settings(platform::joinPath(dir, "KORVALIN.INI"), false);
  TNoStatus sink;
  TEndOfDayOptions options = testOptions();
  int left = std::atoi(hit);
  options.checkpoint = [&](const std::string& p) {
    if (p == point && --left == 0) ::kill(::getpid(), SIGKILL);
  };
  RunEndOfDay(settings, sink, options);
  std::_Exit(3);  // the point was never reached
}

// A station program: appends a shipment and its package while the close runs.
TEST(RecoveryChild, StationAppendsAShipment) {
  const char* dir = std::getenv("KV_EOD_APPEND_DIR");
  if (!dir) GTEST_SKIP() << "runs only as the lock test's child";
  int cb = x::code4initP();
  int s = x::mOpen(cb, platform::joinPath(dir, "SHIPMENT"), "");
  int p = x::mOpen(cb, platform::joinPath(dir, "PACKAGE"), "");
  ASSERT_TRUE(s && p);
  ASSERT_EQ(x::d4appendBlank(s), 0);
  x::ireplace(s, "SHIPMENTID", 500);
  x::replace(s, "TRACK_NO", "7Q123456AA0000500");
  x::ireplace(s, "PKG_COUNT", 1);
  ASSERT_EQ(x::d4flush(s), 0);
  ASSERT_EQ(x::d4appendBlank(p), 0);
  x::ireplace(p, "SHIPMENTID", 500);
  x::replace(p, "TRACK_NO", "7Q123456AA00005001");
  ASSERT_EQ(x::d4flush(p), 0);
  x::code4close(cb);
}

// A station with an earlier close of the same day in the archive, six shipments that close,
// an ARS shipment and an error shipment that stays.
void prepare(Station& st) {
  TStatusLines lines;
  for (long id : {100, 101}) {
    Ship s;
    s.id = id;
    st.AddShipment(s);
  }
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), 0);
  for (long id = 1; id <= 6; ++id) {
    Ship s;
    s.id = id;
    s.pkgCount = id % 3 + 1;
    st.AddShipment(s);
    st.AddRow("INVOICE", id, 1, "Line");
  }
  Ship ars;
  ars.id = 7;
  ars.ars = true;
  st.AddShipment(ars);
  Ship error;
  error.id = 8;
  error.errStat = "E";
  st.AddShipment(error);
}

// Every manifest of the archive has exactly one upload status row, and no row is without one.
void expectOneRowPerManifest(const Station& st, const std::string& archive) {
  std::set<std::string> archived;
  for (auto& r : st.Rows(archive)) {
    if (!r["MANI_NUM"].empty()) archived.insert(r["MANI_NUM"]);
  }
  std::multiset<std::string> rows;
  for (auto& r : st.Rows("pldstat")) rows.insert(r["MANINUM"]);
  EXPECT_EQ(rows, std::multiset<std::string>(archived.begin(), archived.end()));
}

struct KillCase {
  const char* point;
  int hit;
};

class KilledClose : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledClose, RecoveryBringsBackEveryShipmentOnce) {
  const KillCase& c = GetParam();
  Station st;
  prepare(st);
  const int status = runChild("RecoveryChild.CloseKilledAtAPoint",
                              {"KV_EOD_DIR=" + st.Dir(), std::string("KV_EOD_POINT=") + c.point,
                               "KV_EOD_HIT=" + std::to_string(c.hit)});
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed at " << c.point;
  ASSERT_TRUE(CloseIsUnfinished(st.Dir()));

  TStatusLines lines;
  std::string error;
  ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0) << error;
  EXPECT_EQ(lines.lines.back(), "Recovery complete");
  EXPECT_FALSE(CloseIsUnfinished(st.Dir()));
  // A second recovery has nothing to do.
  ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0);

  // The next close finishes the day.
  TStatusLines next;
  ASSERT_EQ(RunEndOfDay(st.Settings(), next, testOptions()), 0);

  const std::string archive = "ARCHIVE/202612/";
  EXPECT_EQ(st.Ids(archive + "S261215"), (std::multiset<long>{1, 2, 3, 4, 5, 6, 7, 100, 101}));
  EXPECT_EQ(st.Ids(archive + "P261215"),
            (std::multiset<long>{1, 1, 2, 2, 2, 3, 4, 4, 5, 5, 5, 6, 7, 100, 101}));
  EXPECT_EQ(st.Ids(archive + "I261215"), (std::multiset<long>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{8}));
  EXPECT_EQ(st.Ids("PACKAGE"), (std::multiset<long>{8}));
  expectOneRowPerManifest(st, archive + "S261215");
}

INSTANTIATE_TEST_SUITE_P(Recovery, KilledClose,
                         ::testing::Values(KillCase{"backup:start", 1}, KillCase{"backup:done", 1},
                                           KillCase{"update:locked", 1}, KillCase{"update:move", 3},
                                           KillCase{"update:walked", 1},
                                           KillCase{"update:packed", 1}, KillCase{"archive:S", 1},
                                           KillCase{"archive:I", 1}, KillCase{"archive:ars", 1},
                                           KillCase{"archive:done", 1}, KillCase{"status:start", 1},
                                           KillCase{"status:row", 1}),
                         [](const auto& tc) {
                           std::string n = tc.param.point;
                           for (char& ch : n) {
                             if (ch == ':') ch = '_';
                           }
                           return n + "_" + std::to_string(tc.param.hit);
                         });

// A close of the same day killed while an archive table counts the appended rows but its tags do
// not hold them yet (the first time: SHIPMENT's archive, the second: PACKAGE's).
INSTANTIATE_TEST_SUITE_P(RecoveryOfAnArchiveAppendedInBulk, KilledClose,
                         ::testing::Values(KillCase{"archive:appended", 1},
                                           KillCase{"archive:appended", 2}),
                         [](const auto& tc) {
                           return "archive_appended_" + std::to_string(tc.param.hit);
                         });

TEST(Recovery, AnArchiveCutBackAfterABulkAppendHasItsTagsInStep) {
  Station st;
  prepare(st);
  const int status =
      runChild("RecoveryChild.CloseKilledAtAPoint",
               {"KV_EOD_DIR=" + st.Dir(), "KV_EOD_POINT=archive:appended", "KV_EOD_HIT=1"});
  ASSERT_TRUE(WIFSIGNALED(status));
  TStatusLines lines;
  std::string error;
  ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0) << error;
  const std::string archive = "ARCHIVE/202612/S261215";
  EXPECT_EQ(st.Ids(archive), (std::multiset<long>{100, 101}));
  EXPECT_EQ(x::Table::open(st.Path(archive))->checkIndex(), "");
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), 0);
  EXPECT_EQ(st.Ids(archive), (std::multiset<long>{1, 2, 3, 4, 5, 6, 7, 100, 101}));
  EXPECT_EQ(x::Table::open(st.Path(archive))->checkIndex(), "");
}

TEST(Recovery, NothingToRecover) {
  Station st;
  TStatusLines lines;
  std::string error;
  EXPECT_FALSE(CloseIsUnfinished(st.Dir()));
  EXPECT_EQ(RecoverClose(st.Dir(), lines, error), 0);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"No unfinished close to recover"}));
}

TEST(Recovery, AShipmentRecordedDuringTheCloseIsKept) {
  // Recorded after the walk, the shipment waits for the next close; recorded before, it closes
  // now. Either way it is there once.
  for (const char* point : {"update:walked", "update:locked"}) {
    Station st;
    for (long id = 1; id <= 3; ++id) {
      Ship s;
      s.id = id;
      st.AddShipment(s);
    }
    TStatusLines lines;
    TEndOfDayOptions options = testOptions();
    int childStatus = -1;
    options.checkpoint = [&](const std::string& p) {
      // The close holds the working tables' locks here.
      if (p == point) {
        childStatus =
            runChild("RecoveryChild.StationAppendsAShipment", {"KV_EOD_APPEND_DIR=" + st.Dir()});
      }
    };
    ASSERT_EQ(RunEndOfDay(st.Settings(), lines, options), 0);
    ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);
    const bool closed = std::string(point) == "update:locked";
    std::multiset<long> archived{1, 2, 3}, open;
    (closed ? archived : open).insert(500);
    EXPECT_EQ(st.Ids("ARCHIVE/202612/S261215"), archived) << point;
    EXPECT_EQ(st.Ids("ARCHIVE/202612/P261215"), archived) << point;
    EXPECT_EQ(st.Ids("SHIPMENT"), open) << point;
    EXPECT_EQ(st.Ids("PACKAGE"), open) << point;
  }
}

TEST(Recovery, ShipmentsRecordedDuringAStoppedCloseAreCarriedOver) {
  Station st;
  prepare(st);
  // Killed after the walk; then the station records shipment 500 before the recovery.
  const int status =
      runChild("RecoveryChild.CloseKilledAtAPoint",
               {"KV_EOD_DIR=" + st.Dir(), "KV_EOD_POINT=update:packed", "KV_EOD_HIT=1"});
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WEXITSTATUS(runChild("RecoveryChild.StationAppendsAShipment",
                                 {"KV_EOD_APPEND_DIR=" + st.Dir()})),
            0);
  TStatusLines lines;
  std::string error;
  ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0) << error;
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{1, 2, 3, 4, 5, 6, 7, 8, 500}));
  EXPECT_EQ(st.Ids("PACKAGE").count(500), 1u);
}

TEST(Recovery, AStopAfterADamagedArchiveWasSetAside) {
  Station st;
  prepare(st);
  // The day's shipment archive does not open any more.
  const std::string archive = "ARCHIVE/202612/";
  {
    std::ofstream out(st.Path(archive + "S261215.dbf"), std::ios::binary | std::ios::trunc);
    out << "damaged";
  }
  const int status = runChild("RecoveryChild.CloseKilledAtAPoint",
                              {"KV_EOD_DIR=" + st.Dir(), "KV_EOD_POINT=archive:S", "KV_EOD_HIT=1"});
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(st.Exists(archive + "S261215.bad1.dbf"));
  TStatusLines lines;
  std::string error;
  ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0) << error;
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), 0);
  // The new table holds this close's shipments once; the set-aside one is kept as it was.
  EXPECT_EQ(st.Ids(archive + "S261215"), (std::multiset<long>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(st.Ids(archive + "P261215"),
            (std::multiset<long>{1, 1, 2, 2, 2, 3, 4, 4, 5, 5, 5, 6, 7, 100, 101}));
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{8}));
  EXPECT_TRUE(st.Exists(archive + "S261215.bad1.dbf"));
  // The manifest of this close has one upload status row (the earlier close's row stays).
  std::multiset<std::string> rows;
  for (auto& r : st.Rows("pldstat")) rows.insert(r["MANINUM"]);
  const std::string manifest = st.Rows(archive + "S261215").at(0)["MANI_NUM"];
  EXPECT_EQ(rows.count(manifest), 1u);
  EXPECT_EQ(rows.size(), 2u);
}

TEST(Recovery, AStopWhileRemovingArchivedMasterInvoiceLines) {
  using F = x::FieldInfo;
  for (const char* point : {"minvoice:marked", "status:start"}) {
    Station st;
    x::Table::create(st.Path("MInvoice"),
                     {F{"SHIPMENTID", 'N', 7, 0, 0}, F{"DESCRIPT", 'C', 20, 0, 0}}, {});
    st.AddShipment(Ship{});
    int t = st.Open("MInvoice");
    for (const char* text : {"first", "second"}) {
      x::d4appendBlank(t);
      x::ireplace(t, "SHIPMENTID", 1);
      x::replace(t, "DESCRIPT", text);
    }
    x::d4close(t);
    st.Settings({{"GCC/Show GCC", "1"}});
    const int status =
        runChild("RecoveryChild.CloseKilledAtAPoint",
                 {"KV_EOD_DIR=" + st.Dir(), std::string("KV_EOD_POINT=") + point, "KV_EOD_HIT=1"});
    ASSERT_TRUE(WIFSIGNALED(status)) << point;
    // The station adds a line before the recovery: it stays.
    t = st.Open("MInvoice");
    x::d4appendBlank(t);
    x::ireplace(t, "SHIPMENTID", 2);
    x::replace(t, "DESCRIPT", "later");
    x::d4close(t);
    TStatusLines lines;
    std::string error;
    ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0) << error;
    auto rows = st.Rows("MInvoice");
    ASSERT_EQ(rows.size(), 1u) << point;
    EXPECT_EQ(rows[0]["DESCRIPT"], "later") << point;
    EXPECT_EQ(st.Rows("ARCHIVE/202612/M261215").size(), 2u) << point;
  }
}

}  // namespace
}  // namespace kv::endofday::test
