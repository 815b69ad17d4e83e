// A close that meets a fault never reports success and never loses a row: each fault below is
// put in, the close's result and status line are checked, the fault is taken away, and the next
// close (or the recovery) must leave every shipment, package, dangerous-goods and invoice row
// exactly once in the working tables or the archive, with one upload status row per manifest.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>

#include "end_of_day_test_station.h"
#include "endofday/end_of_day.h"
#include "endofday/recovery.h"
#include "platform/profile.h"
#include "xbase/table_repair.h"
#include "xbase/write_fault.h"

namespace kv::endofday::test {
namespace {

namespace fs = std::filesystem;

const std::string kArchive = "ARCHIVE/202612/";

bool contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Six shipments that close (packages, dangerous-goods and invoice lines), an ARS shipment and
// an error shipment that stays.
void fill(Station& st) {
  for (long id = 1; id <= 6; ++id) {
    Ship s;
    s.id = id;
    s.pkgCount = id % 3 + 1;
    st.AddShipment(s);
    st.AddRow("INVOICE", id, 1, "Line");
    if (id % 2 == 0) st.AddRow("DANGER", id, 1, "UN1845");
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

const std::multiset<long> kShipments{1, 2, 3, 4, 5, 6, 7, 8};
const std::multiset<long> kPackages{1, 1, 2, 2, 2, 3, 4, 4, 5, 5, 5, 6, 7, 8};
const std::multiset<long> kInvoiceLines{1, 2, 3, 4, 5, 6};
const std::multiset<long> kDangerLines{2, 4, 6};

std::multiset<long> both(const Station& st, const std::string& work, const std::string& archive) {
  std::multiset<long> ids = st.Ids(work);
  for (long id : st.Ids(kArchive + archive)) ids.insert(id);
  return ids;
}

// Every row once in the working tables or the archive, and one status row per manifest.
void expectEveryRowOnce(const Station& st) {
  EXPECT_EQ(both(st, "SHIPMENT", "S261215"), kShipments);
  EXPECT_EQ(both(st, "PACKAGE", "P261215"), kPackages);
  EXPECT_EQ(both(st, "INVOICE", "I261215"), kInvoiceLines);
  EXPECT_EQ(both(st, "DANGER", "D261215"), kDangerLines);
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{8}));
  std::multiset<std::string> archived, rows;
  for (auto& r : st.Rows(kArchive + "S261215")) {
    if (!r["MANI_NUM"].empty()) archived.insert(r["MANI_NUM"]);
  }
  for (auto& r : st.Rows("pldstat")) rows.insert(r["MANINUM"]);
  const std::set<std::string> manifests(archived.begin(), archived.end());
  EXPECT_EQ(std::multiset<std::string>(manifests.begin(), manifests.end()), rows);
  EXPECT_FALSE(CloseIsUnfinished(st.Dir()));
}

// The working tables as the station left them: nothing was taken.
void expectNothingTaken(const Station& st) {
  EXPECT_EQ(st.Ids("SHIPMENT"), kShipments);
  EXPECT_EQ(st.Ids("PACKAGE"), kPackages);
  EXPECT_EQ(st.Ids("INVOICE"), kInvoiceLines);
  EXPECT_EQ(st.Ids("DANGER"), kDangerLines);
  EXPECT_TRUE(st.Ids(kArchive + "S261215").empty());
  EXPECT_TRUE(st.Rows("pldstat").empty());
}

struct FaultCase {
  const char* name;
  const char* armAt;  // the close's point from which injected write faults count (null: start)
  int result;
  const char* line;   // part of a status line the close must write
  bool nothingTaken;  // the working tables are as before the close
  // Puts the fault in; returns what takes it away.
  std::function<std::function<void()>(Station&)> inject;
};

// Replaces a file with other bytes; the returned function puts the original back.
std::function<void()> replaceFile(Station& st, const std::string& name,
                                  const std::function<std::string(const std::string&)>& change) {
  const fs::path p = st.Path(name);
  const std::string original = bytesOf(p);
  writeBytes(p, change(original));
  return [p, original] { writeBytes(p, original); };
}

// A directory where a file belongs.
std::function<void()> blockPath(Station& st, const std::string& name) {
  const fs::path p = st.Path(name);
  fs::path saved = p;
  saved += ".saved";
  if (fs::exists(p)) fs::rename(p, saved);
  fs::create_directories(p);
  return [p, saved] {
    fs::remove_all(p);
    if (fs::exists(saved)) fs::rename(saved, p);
  };
}

// Set by the close's checkpoint named in a case: from then on the write faults count.
bool gArmed = false;

// Once armed, writes to a file whose name contains `part` fail with ENOSPC after `allowed` of
// them.
std::function<void()> failWrites(const std::string& part, int allowed) {
  auto left = std::make_shared<int>(allowed);
  xbase::SetWriteFaultHook([part, left](const std::string& path) {
    if (!gArmed || path.find(part) == std::string::npos) return 0;
    return (*left)-- > 0 ? 0 : ENOSPC;
  });
  return [] { xbase::SetWriteFaultHook({}); };
}

const FaultCase kFaults[] = {
    {"DamagedIndex", nullptr, kCloseDamagedTable, "The working table PACKAGE is damaged: its index",
     true,
     [](Station& st) {
       return replaceFile(st, "PACKAGE.cdx",
                          [](const std::string& b) { return std::string(b.size(), '\x5A'); });
     }},
    {"IndexOutOfStep", nullptr, kCloseDamagedTable, "kvtable reindex", true,
     [](Station& st) {
       // The index of an empty table of the same kind: sound, but it finds none of the rows.
       using F = x::FieldInfo;
       x::Table::create(st.Path("EMPTYINV"),
                        {F{"SHIPMENTID", 'N', 7, 0, 0}, F{"LINE_NO", 'N', 3, 0, 0},
                         F{"DESCRIPT", 'C', 30, 0, 0}},
                        {{"SHIPMENTID", "SHIPMENTID", ""}});
       const std::string empty = bytesOf(st.Path("EMPTYINV.cdx"));
       return replaceFile(st, "INVOICE.cdx", [empty](const std::string&) { return empty; });
     }},
    {"CutShortLastRecord", nullptr, kCloseDamagedTable, "is cut short", true,
     [](Station& st) {
       return replaceFile(st, "SHIPMENT.dbf",
                          [](const std::string& b) { return b.substr(0, b.size() - 40); });
     }},
    {"HeaderCountsTooFew", nullptr, kCloseDamagedTable, "but its header counts", true,
     [](Station& st) {
       return replaceFile(st, "PACKAGE.dbf", [](const std::string& b) {
         std::string c = b;
         c[4] = static_cast<char>(c[4] - 1);
         return c;
       });
     }},
    {"DangerMissing", nullptr, kCloseDamagedTable, "The working table DANGER is damaged", true,
     [](Station& st) {
       const fs::path dbf = st.Path("DANGER.dbf"), cdx = st.Path("DANGER.cdx");
       const std::string a = bytesOf(dbf), b = bytesOf(cdx);
       fs::remove(dbf);
       fs::remove(cdx);
       return std::function<void()>([=] {
         writeBytes(dbf, a);
         writeBytes(cdx, b);
       });
     }},
    {"InvoiceUnreadable", nullptr, kCloseDamagedTable, "The working table INVOICE is damaged", true,
     [](Station& st) {
       return replaceFile(st, "INVOICE.dbf",
                          [](const std::string& b) { return "garbage" + b.substr(7); });
     }},
    {"DayTableCannotBeCreated", nullptr, kCloseUpdateNotRun, "Cannot create the day table DNGRNDAY",
     true, [](Station& st) { return blockPath(st, "DNGRNDAY.dbf"); }},
    {"ArchiveDirectoryUnusable", nullptr, kCloseUndone, "Cannot create the archive directory", true,
     [](Station& st) {
       fs::create_directories(st.Path("ARCHIVE"));
       writeBytes(st.Path("ARCHIVE/202612"), "a file where the month's directory belongs");
       const fs::path p = st.Path("ARCHIVE/202612");
       return std::function<void()>([p] { fs::remove(p); });
     }},
    {"AppendToDayTableFails", "update:locked", kCloseUndone, "Cannot move shipment ID #", true,
     [](Station&) { return failWrites("PACKNDAY.dbf", 5); }},
    {"ArchiveAppendFails", nullptr, kCloseUndone, "Cannot archive", true,
     [](Station&) { return failWrites("D261215", 0); }},
    {"StatusRowUnwritable", nullptr, kCloseStatusRowsMissing, "Cannot add the upload status row",
     false, [](Station& st) { return blockPath(st, "pldstat.dbf"); }},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class CloseFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CloseFault, ReportedAndNothingLost) {
  const FaultCase& c = GetParam();
  Station st;
  fill(st);
  std::function<void()> remove = c.inject(st);
  TStatusLines lines;
  TEndOfDayOptions options = testOptions();
  gArmed = c.armAt == nullptr;
  options.checkpoint = [&](const std::string& point) {
    if (c.armAt && point == c.armAt) gArmed = true;
  };
  const int rc = RunEndOfDay(st.Settings(), lines, options);
  remove();
  EXPECT_EQ(rc, c.result);
  EXPECT_TRUE(contains(lines.lines, c.line)) << ::testing::PrintToString(lines.lines);
  EXPECT_FALSE(contains(lines.lines, "EOD complete"));
  EXPECT_TRUE(contains(lines.lines, "The close did not finish"));
  platform::ProfileFile ini(st.Path("Dayclose.ini"));
  EXPECT_TRUE(ini.readBool("Settings", "UploadError", false));
  if (c.nothingTaken) {
    expectNothingTaken(st);
    EXPECT_FALSE(CloseIsUnfinished(st.Dir()));
  }

  // The fault is gone: the next close finishes the day.
  TStatusLines next;
  ASSERT_EQ(RunEndOfDay(st.Settings(), next, testOptions()), kCloseDone)
      << ::testing::PrintToString(next.lines);
  expectEveryRowOnce(st);
}

INSTANTIATE_TEST_SUITE_P(EndOfDay, CloseFault, ::testing::ValuesIn(kFaults),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CloseFault, StatusRowAddedByTheRecovery) {
  Station st;
  fill(st);
  auto remove = blockPath(st, "pldstat.dbf");
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), kCloseStatusRowsMissing);
  EXPECT_TRUE(CloseIsUnfinished(st.Dir()));
  // The day is archived and was handed to the upload for its other rows.
  EXPECT_EQ(st.Ids(kArchive + "S261215").size(), 7u);
  remove();
  std::string error;
  ASSERT_EQ(RecoverClose(st.Dir(), lines, error), 0) << error;
  expectEveryRowOnce(st);
}

TEST(CloseFault, TheRepairedTableCloses) {
  // A cut-short record is repaired with the operator's tool: the whole records close, the cut
  // one is kept beside the table and said so.
  Station st;
  fill(st);
  const std::string dbf = bytesOf(st.Path("SHIPMENT.dbf"));
  writeBytes(st.Path("SHIPMENT.dbf"), dbf.substr(0, dbf.size() - 40));
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), kCloseDamagedTable);
  EXPECT_TRUE(contains(lines.lines, "kvtable repair"));

  const xbase::RepairReport report = xbase::RepairTable(st.Path("SHIPMENT"));
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_TRUE(contains(report.actions, "record 8 was cut short"));
  EXPECT_TRUE(fs::exists(st.Path("SHIPMENT.before-repair.dbf")));
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{1, 2, 3, 4, 5, 6, 7}));
  TStatusLines next;
  ASSERT_EQ(RunEndOfDay(st.Settings(), next, testOptions()), kCloseDone);
  EXPECT_EQ(st.Ids(kArchive + "S261215"), (std::multiset<long>{1, 2, 3, 4, 5, 6, 7}));
}

// ---- Master-invoice lines -------------------------------------------------------------------

void addMasterLine(Station& st, long id, const std::string& text) {
  int t = st.Open("MInvoice");
  x::d4appendBlank(t);
  x::ireplace(t, "SHIPMENTID", id);
  x::replace(t, "DESCRIPT", text);
  x::d4close(t);
}

TEST(CloseMasterInvoices, TwoClosesArchiveEachLineOnce) {
  using F = x::FieldInfo;
  // Show GCC empties the table in the single-shipper run; Show NACB archives it, and the close
  // empties it too so that the next close does not archive the same lines again.
  for (const char* key : {"GCC/Show GCC", "Show NACB"}) {
    Station st;
    x::Table::create(st.Path("MInvoice"),
                     {F{"SHIPMENTID", 'N', 7, 0, 0}, F{"DESCRIPT", 'C', 20, 0, 0}},
                     {{"SHIPMENTID", "SHIPMENTID", ""}});
    Ship first;
    first.id = 1;
    st.AddShipment(first);
    addMasterLine(st, 1, "first");
    addMasterLine(st, 1, "second");
    TStatusLines lines;
    ASSERT_EQ(RunEndOfDay(st.Settings({{key, "1"}}), lines, testOptions()), kCloseDone) << key;
    EXPECT_TRUE(st.Rows("MInvoice").empty()) << key;

    Ship later;
    later.id = 2;
    st.AddShipment(later);
    addMasterLine(st, 2, "third");
    ASSERT_EQ(RunEndOfDay(st.Settings({{key, "1"}}), lines, testOptions()), kCloseDone) << key;
    std::multiset<std::string> archived;
    for (auto& r : st.Rows(kArchive + "M261215")) archived.insert(r["DESCRIPT"]);
    EXPECT_EQ(archived, (std::multiset<std::string>{"first", "second", "third"})) << key;
    EXPECT_TRUE(st.Rows("MInvoice").empty()) << key;
  }
}

TEST(CloseMasterInvoices, LeftWhereTheCloseNeitherArchivesNorPrintsThem) {
  using F = x::FieldInfo;
  Station st;
  x::Table::create(st.Path("MInvoice"),
                   {F{"SHIPMENTID", 'N', 7, 0, 0}, F{"DESCRIPT", 'C', 20, 0, 0}}, {});
  st.AddShipment(Ship{});
  addMasterLine(st, 1, "kept");
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(st.Settings(), lines, testOptions()), kCloseDone);
  EXPECT_EQ(st.Rows("MInvoice").size(), 1u);
  EXPECT_FALSE(st.Exists(kArchive + "M261215.dbf"));
}

// ---- Steps not built yet, and the dial-up sender -----------------------------------------

TEST(CloseSteps, ExportStepsRunAndTheDialUpSenderStarts) {
  Station st;
  st.AddShipment(Ship{});
  std::filesystem::create_directories(std::filesystem::path(st.Dir()) / "SEND");
  TStatusLines lines;
  std::vector<std::tuple<std::string, std::string, bool>> calls;
  TEndOfDayOptions o = testOptions();
  o.runProgram = [&](const std::string& p, const std::string& a, bool w) {
    calls.emplace_back(p, a, w);
    return true;
  };
  auto& settings = st.Settings({{"DLSEnable", "1"}});
  settings.CreateFile().SetValue(true);
  ASSERT_EQ(RunEndOfDay(settings, lines, o), kCloseDone);
  for (const char* part : {"The day's documents are not printed: Cannot Find VELMORA.DLL",
                           "Creating EOD Export File", "Creating Export Files to Upload..."}) {
    EXPECT_TRUE(contains(lines.lines, part)) << part;
  }
  EXPECT_TRUE(st.Exists("SEND/SHP364.NXV"));
  EXPECT_TRUE(st.Exists("EXPORT.CSV"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(std::get<1>(calls[0]), "/U");
  EXPECT_EQ(std::get<0>(calls[1]), platform::joinPath(settings.ProgramDir(), "DIALSND.EXE"));
  EXPECT_EQ(std::get<1>(calls[1]), "/D");
  EXPECT_FALSE(std::get<2>(calls[1]));
}

TEST(CloseSteps, WirepostThatCannotStartIsAFailure) {
  Station st;
  st.AddShipment(Ship{});
  TStatusLines lines;
  TEndOfDayOptions o = testOptions();
  o.runProgram = [](const std::string&, const std::string&, bool) { return false; };
  EXPECT_EQ(RunEndOfDay(st.Settings(), lines, o), kCloseUploadNotStarted);
  EXPECT_TRUE(contains(lines.lines, "for the upload"));
  EXPECT_EQ(st.Rows("pldstat").size(), 1u);
  EXPECT_FALSE(CloseIsUnfinished(st.Dir()));
}

}  // namespace
}  // namespace kv::endofday::test
