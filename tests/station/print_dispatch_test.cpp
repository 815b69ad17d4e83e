// TPrintDispatch against recording stand-ins of the four printing libraries and a stand-in
// printer list: which entries it calls, how often and with which arguments.
#include "station/print_dispatch.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/profile.h"
#include "station/system_settings.h"
#include "tests/platform/temp_dir.h"
#include "tests/station/station_test_util.h"

namespace kv::station {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::vector<std::string> kThreePrinters = {"Office_Laser", "Labels", "Dock_Printer"};

// One recorded call: library, ordinal, arguments.
struct TCall {
  std::string library;
  int ordinal = 0;
  std::vector<std::string> args;
};

class PrintDispatchTest : public ::testing::Test {
 protected:
  PrintDispatchTest() : record_(dir_ / "calls.txt"), env_("KV_PRINT_RECORD", record_.string()) {}

  void Set(const char* key, const std::string& value, const char* section = "Printer Setup") {
    platform::ProfileFile(dir_ / "KORVALIN.INI").writeString(section, key, value);
  }

  std::unique_ptr<TPrintDispatch> Make(std::vector<std::string> printers,
                                       fs::path libraryDir = KV_PRINT_STANDIN_DIR) {
    settings_ = std::make_unique<TSystemSettings>((dir_ / "KORVALIN.INI").string(), false);
    TPrintDispatchOptions options;
    options.libraryDir = libraryDir;
    options.printers = [printers] { return printers; };
    return std::make_unique<TPrintDispatch>(*settings_, 7, options);
  }

  std::vector<TCall> Calls() const {
    std::vector<TCall> calls;
    std::istringstream in(test::readFile(record_));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      TCall c;
      words >> c.library >> c.ordinal;
      for (std::string w; words >> w;) c.args.push_back(w);
      calls.push_back(c);
    }
    return calls;
  }
  std::vector<int> Ordinals() const {
    std::vector<int> out;
    for (const auto& c : Calls()) out.push_back(c.ordinal);
    return out;
  }

  bool PrintManifest(TPrintDispatch& p, bool mixed = true) {
    return p.PrintManifest("D\\shipNday", "D\\packNday", "D\\DngrNDay", "D\\invNday", "0000123456",
                           mixed);
  }

  TempDir dir_;
  fs::path record_;
  platform::test::ScopedEnv env_;
  std::unique_ptr<TSystemSettings> settings_;
};

TEST_F(PrintDispatchTest, PrinterIndexes) {
  auto p = Make(kThreePrinters);
  ASSERT_TRUE(p->Loaded());
  EXPECT_EQ(p->PrinterIndex("Windows Default"), -1);
  EXPECT_EQ(p->PrinterIndex("Direct To Eltron"), -3);
  EXPECT_EQ(p->PrinterIndex("Office_Laser"), 0);
  EXPECT_EQ(p->PrinterIndex("Dock_Printer"), 2);
  EXPECT_EQ(p->PrinterIndex("dock_printer"), -2);  // names compare exactly
  EXPECT_EQ(p->PrinterIndex("Gone"), -2);
  auto none = Make({});
  EXPECT_EQ(none->PrinterIndex("Windows Default"), -2);
  EXPECT_EQ(none->PrinterIndex("Direct To Eltron"), -3);
}

TEST_F(PrintDispatchTest, NoPrinterOnTheMachinePrintsNothingAndIsNoError) {
  auto p = Make({});
  EXPECT_EQ(p->EodPrinter(), -2);
  EXPECT_EQ(p->ReportPrinter(), -2);
  EXPECT_EQ(p->PickupSummaryPrinter(), -2);
  EXPECT_TRUE(PrintManifest(*p));
  EXPECT_TRUE(p->PrintMasterInvoices("D\\shipNday", "D\\minvoice"));
  EXPECT_TRUE(p->PrintDayShipments("D\\shipNday", "D\\packNday"));
  EXPECT_TRUE(p->PrintProofOfDelivery("P", "1Z", 5, "A\\S261216"));
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(p->Errors().empty());
}

TEST_F(PrintDispatchTest, PickupSummaryPrinterInThirdPositionGetsIndexTwo) {
  Set("PickupSummaryPrinter", "Dock_Printer");
  Set("EodPrinter", "Nowhere");  // not listed: no day manifest, no message
  Set("COS Summary Copies", "1");
  Set("Units", "Metric", "Shipper Information");
  auto p = Make(kThreePrinters);
  EXPECT_TRUE(PrintManifest(*p));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) {
    EXPECT_EQ(c.library, "tessick");
    ASSERT_EQ(c.args.size(), 10u);
    EXPECT_EQ(c.args[0], "7");           // engine
    EXPECT_EQ(c.args[4], "D\\invNday");  // invoice table
    EXPECT_NE(c.args[5].find("COUNTRY"), std::string::npos);
    EXPECT_EQ(c.args[6], "1");  // metric
    EXPECT_EQ(c.args[7], "2");  // printer index
    EXPECT_EQ(c.args[8], "0000123456");
  }
  EXPECT_TRUE(p->Errors().empty());
}

TEST_F(PrintDispatchTest, ManifestCopies) {
  struct Case {
    const char* copies;
    const char* zal;
    std::vector<std::string> kinds;
  };
  const Case cases[] = {
      {"0", "1", {"0", "1"}},  // 0 copies read as 1, after the carrier's copy
      {"2", "0", {"1", "1"}},
      {"3", "1", {"0", "1", "1", "1"}},
      {"1", "0", {"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("copies ") + c.copies + " zal " + c.zal);
    fs::remove(record_);
    Set("Daily Manifest Copies", c.copies);
    Set("PrintZALManifest", c.zal, "System Settings");
    Set("PickupSummaryPrinter", "Nowhere");
    Set("EodPrinter", "Labels");
    auto p = Make(kThreePrinters);
    EXPECT_TRUE(PrintManifest(*p));
    std::vector<std::string> kinds;
    for (const auto& call : Calls()) {
      EXPECT_EQ(call.library, "velmora");
      EXPECT_EQ(call.ordinal, 1);
      ASSERT_EQ(call.args.size(), 10u);
      EXPECT_EQ(call.args[4], "D\\DngrNDay");
      EXPECT_EQ(call.args[9], "1");  // "Labels" is the second listed printer
      kinds.push_back(call.args[7]);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST_F(PrintDispatchTest, PrintTypesMixedFlagAndSummaryCopies) {
  struct Case {
    const char* printType;
    bool mixed;
    const char* cosCopies;
    std::vector<int> ordinals;
    const char* type3;
  };
  const Case cases[] = {
      {"2", true, "2", {4, 5, 16, 16}, "0"},
      {"2", false, "1", {5, 16}, "0"},
      {"1", true, "1", {9, 10, 17}, "0"},
      {"3", true, "0", {9, 10}, "1"},  // no copies document when the copies are 0
      {"3", false, "-1", {10}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("PSBPrintType ") + c.printType + (c.mixed ? " mixed" : " returns"));
    fs::remove(record_);
    Set("PSBPrintType", c.printType);
    Set("COS Summary Copies", c.cosCopies);
    Set("EodPrinter", "Nowhere");
    auto p = Make(kThreePrinters);
    EXPECT_EQ(p->PickupSummaryPrinter(), -1);  // "Windows Default"
    EXPECT_TRUE(PrintManifest(*p, c.mixed));
    EXPECT_EQ(Ordinals(), c.ordinals);
    for (const auto& call : Calls()) EXPECT_EQ(call.args.back(), c.type3);
  }
}

TEST_F(PrintDispatchTest, ReportEntriesGetTheirArgumentsInOrder) {
  Set("ReportPrinter", "Office_Laser");
  auto p = Make(kThreePrinters);
  EXPECT_TRUE(p->PrintMasterInvoices("D\\shipNday", "D\\minvoice"));
  EXPECT_TRUE(p->PrintDayShipments("D\\shipNday", "D\\packNday"));
  EXPECT_TRUE(p->PrintProofOfDelivery("P", "1Z0001", 42, "A\\S261216"));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  const std::string ini = settings_->ProgramDir();
  EXPECT_EQ(calls[0].ordinal, 11);
  EXPECT_EQ(calls[0].args[0].substr(calls[0].args[0].size() - 12), "KORVALIN.INI");
  EXPECT_EQ(std::vector<std::string>(calls[0].args.begin() + 1, calls[0].args.end()),
            (std::vector<std::string>{"7", "D\\shipNday", "D\\minvoice", "''", "0", "2"}));
  EXPECT_EQ(calls[1].ordinal, 12);
  EXPECT_EQ(std::vector<std::string>(calls[1].args.begin() + 2, calls[1].args.end()),
            (std::vector<std::string>{"D\\shipNday", "D\\packNday", "''", "0"}));
  EXPECT_EQ(calls[2].ordinal, 6);
  EXPECT_EQ(calls[2].args, (std::vector<std::string>{"7", "P", "1Z0001", "0", "A\\S261216", "42"}));
}

TEST_F(PrintDispatchTest, AMissingLibraryTurnsPrintingOff) {
  TempDir libs;
  for (const char* name : {"libvelmora.so", "libtessick.so", "libbraddon.so"}) {
    fs::copy_file(fs::path(KV_PRINT_STANDIN_DIR) / name, libs.path() / name);
  }
  auto p = Make(kThreePrinters, libs.path());
  EXPECT_FALSE(p->Loaded());
  EXPECT_EQ(p->Messages(), std::vector<std::string>{"Cannot Find ORRISK.DLL"});
  EXPECT_TRUE(PrintManifest(*p));
  EXPECT_TRUE(p->PrintDayShipments("D\\shipNday", "D\\packNday"));
  EXPECT_TRUE(Calls().empty());

  // A file that is there but is no library: the platform's error code.
  p.reset();
  test::writeFile(libs.path() / "liborrisk.so", "not a library");
  fs::remove(libs.path() / "libtessick.so");
  auto q = Make(kThreePrinters, libs.path());
  EXPECT_EQ(q->Messages(), (std::vector<std::string>{"Cannot Find TESSICK.DLL",
                                                     "Unknown Error -1 Loading ORRISK.DLL"}));
}

TEST_F(PrintDispatchTest, AFailedDocumentIsReportedWithTheLibrarysReason) {
  platform::test::ScopedEnv fail("KV_PRINT_FAIL", "1");
  Set("Daily Manifest Copies", "2");
  auto p = Make(kThreePrinters);
  EXPECT_FALSE(PrintManifest(*p));
  // Every copy was still tried, and the summaries printed.
  EXPECT_EQ(Ordinals(), (std::vector<int>{9, 10, 17, 17, 1, 1}));
  ASSERT_EQ(p->Errors().size(), 2u);
  EXPECT_EQ(p->Errors()[0], "day manifest 0000123456: paper jam in entry 1");
  EXPECT_TRUE(p->PrintDayShipments("D\\shipNday", "D\\packNday"));
}

}  // namespace
}  // namespace kv::station
