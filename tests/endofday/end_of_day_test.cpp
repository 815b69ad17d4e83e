// The run as the Dayclose window calls it: the close date, the new-shipment test, the order of
// the status lines, the upload status rows, Wirepost's start and the summary.
#include "endofday/end_of_day.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "end_of_day_test_station.h"
#include "endofday/upload_status.h"
#include "platform/profile.h"
#include "platform/version.h"

namespace kv::endofday::test {
namespace {

struct Call {
  std::string program, arguments;
  bool wait;
};

struct CloseRun {
  Station st;
  TStatusLines lines;
  TEndOfDayOptions options;
  TEndOfDayResult result;
  std::vector<Call> calls;
  DateTime clock = platform::encodeDate(2026, 12, 15) + platform::encodeTime(17, 0, 0);
  CloseRun() {
    options.runProgram = [this](const std::string& p, const std::string& a, bool w) {
      calls.push_back({p, a, w});
      return true;
    };
    options.clock = [this] { return clock; };
    options.nextBusinessDay = [](DateTime d, const std::string&, const std::string&) {
      return d + 1;
    };
  }
  int Go(const std::map<std::string, std::string>& keys = {}) {
    return RunEndOfDay(st.Settings(keys), lines, options, &result);
  }
};

TEST(EndOfDay, CloseDateWithTheEarlyMorningRule) {
  const DateTime day = platform::encodeDate(2026, 12, 15);
  struct Case {
    int h, n;
    bool rule;
    DateTime expected;
  };
  const Case cases[] = {{2, 30, true, day - 1}, {2, 59, true, day - 1}, {3, 0, true, day - 1},
                        {3, 1, true, day},      {2, 30, false, day},    {23, 0, true, day}};
  for (const Case& c : cases) {
    EXPECT_EQ(CloseDateFor(day + platform::encodeTime(c.h, c.n, 0), c.rule, 300), c.expected)
        << c.h << ":" << c.n << " rule " << c.rule;
  }
}

TEST(EndOfDay, NothingNewSkipsTheClose) {
  CloseRun r;
  Ship error;
  error.id = 1;
  error.errStat = "E";
  Ship ars;
  ars.id = 2;
  ars.ars = true;
  Ship member;
  member.id = 3;
  member.gcc = 2;
  Ship truck;
  truck.id = 4;
  truck.carrier = 2;
  for (const Ship& s : {error, ars, member, truck}) r.st.AddShipment(s);
  ASSERT_EQ(r.Go(), 0);
  EXPECT_EQ(r.lines.lines,
            (std::vector<std::string>{"Check if any new shipments", "No new shipments to process",
                                      "EOD complete"}));
  EXPECT_FALSE(r.st.Exists("BACKUP"));
  EXPECT_FALSE(r.st.Exists("ARCHIVE"));
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(r.st.Ids("SHIPMENT").size(), 4u);
  // The summary is written all the same.
  platform::ProfileFile ini(r.st.Path("Dayclose.ini"));
  EXPECT_EQ(ini.readInteger("Settings", "EODCount", -1), 0);
}

TEST(EndOfDay, SingleShipperRun) {
  CloseRun r;
  r.st.SetSequence(99999);
  for (long id : {1, 2}) {
    Ship s;
    s.id = id;
    r.st.AddShipment(s);
  }
  r.options.next = platform::encodeTime(16, 30, 0);
  ASSERT_EQ(r.Go({{"Language", "FR"}}), 0);
  EXPECT_EQ(r.lines.lines,
            (std::vector<std::string>{
                "Check if any new shipments", "Backing Up Shipment Data", "Updating Tables",
                "Archivage des envois en cours...", "Printing PSB",
                "Les documents de la journée ne sont pas imprimés : Cannot Find VELMORA.DLL; "
                "Cannot Find TESSICK.DLL; Cannot Find BRADDON.DLL; Cannot Find ORRISK.DLL",
                "Next EOD will be at 16:30"}));
  EXPECT_EQ(r.st.Ids("ARCHIVE/202612/S261215"), (std::multiset<long>{1, 2}));
  EXPECT_TRUE(r.st.Exists("BACKUP/shipment.dbf"));
  EXPECT_EQ(r.st.Ids("BACKUP/shipment"), (std::multiset<long>{1, 2}));
  EXPECT_FALSE(r.st.Exists("BACKUP/EODRUN.TXT"));

  auto rows = r.st.Rows("pldstat");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["FILEDATE"], "20261215");
  EXPECT_EQ(rows[0]["FILETIME"], "17:00:00");
  EXPECT_EQ(rows[0]["MANINUM"], "0012345071");
  EXPECT_EQ(rows[0]["SEQNO"], "1");  // 99999 is followed by 1
  EXPECT_EQ(rows[0]["METRIC"], "F");
  EXPECT_EQ(rows[0]["SENT"], "F");
  EXPECT_EQ(rows[0]["SH_ACCTNO"], "123456");

  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].program, platform::joinPath(r.st.Settings().ProgramDir(), "Wirepost.exe"));
  EXPECT_EQ(r.calls[0].arguments, "/U");
  EXPECT_TRUE(r.calls[0].wait);

  platform::ProfileFile ini(r.st.Path("Dayclose.ini"));
  EXPECT_TRUE(ini.readBool("Settings", "UploadError", false));
  EXPECT_EQ(ini.readInteger("Settings", "EODCount", -1), 1);
  EXPECT_EQ(ini.readString("Settings", "UploadDate", ""), "2026-12-15");
}

TEST(EndOfDay, EarlyMorningRunClosesYesterday) {
  CloseRun r;
  r.clock = platform::encodeDate(2026, 12, 16) + platform::encodeTime(2, 30, 0);
  r.st.AddShipment(Ship{});
  ASSERT_EQ(r.Go({{"Validate Reseller Reference", "1"}}), 0);
  EXPECT_EQ(r.result.closeDate, platform::encodeDate(2026, 12, 15));
  auto archived = r.st.Rows("ARCHIVE/202612/S261215");
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived[0]["CLOSEDATE"], "20261215");
  EXPECT_EQ(archived[0]["CLOSETIME"], "0000");
  EXPECT_EQ(r.st.Rows("pldstat").at(0)["FILEDATE"], "20261215");
}

TEST(EndOfDay, OneRowEvenWhenNothingClosed) {
  CloseRun r;
  Ship waiting;
  waiting.rs = 4;
  waiting.releDate = platform::today() + 30;  // a label return not due yet
  r.st.AddShipment(waiting);
  ASSERT_EQ(r.Go(), 0);
  EXPECT_EQ(r.st.Rows("pldstat").size(), 1u);
  EXPECT_EQ(r.st.Ids("SHIPMENT"), (std::multiset<long>{1}));
}

TEST(EndOfDay, MultiShipperRowsInManifestOrder) {
  CloseRun r;
  r.st.SetSequence(41);
  r.st.AddShipper("B", false, "BBBBBB", 200, 201, 0);
  r.st.AddShipper("C", false, "CCCCCCCCCCCC", 300, 301, 0);
  const char* shippers[] = {"B", "MAIN", "C", "B"};
  long id = 0;
  for (const char* who : shippers) {
    Ship s;
    s.id = ++id;
    s.shipperId = who;
    s.account = std::string(who) == "B"   ? "BBBBBB"
                : std::string(who) == "C" ? "CCCCCCCCCC"
                                          : "123456";
    r.st.AddShipment(s);
  }
  ASSERT_EQ(r.Go({{"MultiShipper", "1"}}), 0);
  auto rows = r.st.Rows("pldstat");
  ASSERT_EQ(rows.size(), 3u);
  const char* manifests[] = {"0000200001", "0012345071", "0000300005"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i]["SEQNO"], std::to_string(42 + i));
    EXPECT_EQ(rows[i]["MANINUM"], manifests[i]);
  }
  EXPECT_EQ(rows[0]["SH_ACCTNO"], "BBBBBB");
  EXPECT_EQ(rows[2]["SH_ACCTNO"], "CCCCCCCCCC");
}

TEST(EndOfDay, MissingShipmentTableIsReported) {
  CloseRun r;
  std::filesystem::remove(r.st.Path("SHIPMENT.dbf"));
  ASSERT_EQ(r.Go(), kCloseDamagedTable);
  ASSERT_GE(r.lines.lines.size(), 3u);
  EXPECT_NE(r.lines.lines[1].find("The working table SHIPMENT is damaged: the table"),
            std::string::npos);
  EXPECT_NE(r.lines.lines[1].find("is missing"), std::string::npos);
  EXPECT_EQ(std::count(r.lines.lines.begin(), r.lines.lines.end(), "No new shipments to process"),
            0);
}

TEST(EndOfDay, WithoutPackagesNothingChanges) {
  CloseRun r;
  r.st.AddShipment(Ship{});
  std::filesystem::remove(r.st.Path("PACKAGE.dbf"));
  std::filesystem::remove(r.st.Path("PACKAGE.cdx"));
  EXPECT_EQ(r.Go(), kCloseDamagedTable);
  EXPECT_EQ(r.st.Ids("SHIPMENT"), (std::multiset<long>{1}));
  EXPECT_FALSE(r.st.Exists("ARCHIVE"));
  EXPECT_TRUE(r.calls.empty());
  EXPECT_FALSE(r.st.Exists("BACKUP/EODRUN.TXT"));
  EXPECT_NE(r.lines.lines.at(1).find("The working table PACKAGE is damaged"), std::string::npos);
}

TEST(EndOfDay, RemoteDatabasePlugIn) {
  const std::string dir = std::string(KV_BINARY_DIR) + "/tests/eodplugin";
  if (!std::filesystem::exists(dir + "/libremotedb.so")) {
    GTEST_SKIP() << "the plug-in stand-in (target kv_remotedb_stub) is not built";
  }
  CloseRun r;
  r.st.AddShipment(Ship{});
  const std::string log = r.st.Path("remotedb.log");
  ::setenv("KV_REMOTEDB_LOG", log.c_str(), 1);
  r.options.pluginDir = dir;
  r.options.engine = r.st.Context();
  ASSERT_EQ(r.Go(), 0);
  ::unsetenv("KV_REMOTEDB_LOG");
  const std::string ctx = std::to_string(r.st.Context());
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "RemoteDBOpenFiles " + ctx + " " + r.st.Settings().ProgramDir(),
                       "RemoteDBEOD " + ctx + " ", "RemoteDBCloseFiles " + ctx + " "}));
  EXPECT_NE(std::find(r.lines.lines.begin(), r.lines.lines.end(), "Running RemoteDBEOD"),
            r.lines.lines.end());
}

TEST(EndOfDay, VersionInfo) {
  Station st;
  std::filesystem::create_directories(st.Path("ZNRT"));
  x::Table::create(st.Path("ZNRT/PRATES"), {{"KEY", 'C', 12, 0, 0}, {"XPRS_ENV", 'C', 10, 0, 0}},
                   {{"KEY", "KEY", ""}});
  x::Table::create(st.Path("ZNRT/URC_INT"), {{"CODE", 'C', 3, 0, 0}, {"SORTSLIC", 'C', 10, 0, 0}},
                   {{"CODE", "CODE", ""}});
  int t = st.Open("ZNRT/PRATES");
  x::d4appendBlank(t);
  x::replace(t, "KEY", "INT96T99  1");
  x::replace(t, "XPRS_ENV", "R2026.4");
  x::d4close(t);
  t = st.Open("ZNRT/URC_INT");
  x::d4appendBlank(t);
  x::replace(t, "CODE", "111");
  x::replace(t, "SORTSLIC", "U77");
  x::d4close(t);

  auto& settings = st.Settings();
  UpdateVersionInfo(settings);
  platform::ProfileFile ini(st.Path("KORVALIN.INI"));
  EXPECT_EQ(ini.readString("Version Info", "Rate Version", ""), "R2026.4");
  EXPECT_EQ(ini.readString("Version Info", "URC Version", ""), "U77");
  EXPECT_EQ(ini.readString("Version Info", "OS Name", ""), platform::getOSName());
  EXPECT_TRUE(ini.readBool("Version Info", "Version Change", false));
  EXPECT_TRUE(ini.hasKey("Version Info", "wirepost"));
  EXPECT_TRUE(ini.hasKey("Version Info", "velmoda"));
  // Nothing changed: the flag is left as it is.
  settings.VersionChange().SetValue(false);
  UpdateVersionInfo(settings);
  EXPECT_FALSE(ini.readBool("Version Info", "Version Change", true));
}

TEST(UploadStatus, SequenceWrapsAndSummaryCounts) {
  Station st;
  st.SetSequence(99998);
  EXPECT_EQ(NextUploadSequence(st.Dir()), 99999);
  EXPECT_EQ(NextUploadSequence(st.Dir()), 1);
  std::string error;
  EXPECT_EQ(NextUploadSequence(st.Path("nowhere"), &error), 0);
  EXPECT_FALSE(error.empty());

  const DateTime today = platform::encodeDate(2026, 12, 15);
  ASSERT_TRUE(AddUploadStatus(st.Dir(), "0000000001", true, "ABCDEFGHIJKL", today, today));
  ASSERT_TRUE(AddUploadStatus(st.Dir(), "0000000002", false, "X", today, today - 1));
  auto rows = st.Rows("pldstat");
  EXPECT_EQ(rows[0]["SH_ACCTNO"], "ABCDEFGHIJ");
  EXPECT_EQ(rows[0]["METRIC"], "T");
  auto summary = ReadUploadSummary(st.Dir(), today);
  EXPECT_EQ(summary.eodCount, 1);
  EXPECT_TRUE(summary.uploadError);
}

}  // namespace
}  // namespace kv::endofday::test
