// The close's printing (steps 6 and 15 to 17) against recording stand-ins of the printing
// libraries and a stand-in printer list: which documents, in which order, and the status lines
// when there is no printer or a document does not print.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "end_of_day_test_station.h"
#include "endofday/end_of_day.h"
#include "tests/platform/temp_dir.h"

namespace kv::endofday::test {
namespace {

using platform::test::ScopedEnv;

struct Recorded {
  int ordinal;
  std::vector<std::string> args;
};

class ClosePrinting : public ::testing::Test {
 protected:
  ClosePrinting()
      : record_(st_.Path("print-calls.txt")),
        recordEnv_("KV_PRINT_RECORD", record_),
        lpstat_(st_.Path("lpstat")),
        lpstatEnv_("KV_LPSTAT", lpstat_) {
    platform::test::writeScript(lpstat_, "[ \"$1\" = -e ] && echo Office_Laser\n");
    options_.clock = [] {
      return platform::encodeDate(2026, 12, 15) + platform::encodeTime(17, 0, 0);
    };
    options_.runProgram = [](const std::string&, const std::string&, bool) { return true; };
    options_.nextBusinessDay = [](DateTime d, const std::string&, const std::string&) {
      return d + 1;
    };
    options_.printLibraryDir = KV_PRINT_STANDIN_DIR;
  }

  void AddShipments(const std::vector<const char*>& shippers) {
    long id = 0;
    for (const char* who : shippers) {
      Ship s;
      s.id = ++id;
      s.shipperId = who;
      s.account = std::string(who) == "MAIN" ? "123456" : "BBBBBB";
      st_.AddShipment(s);
    }
  }

  int Go(const std::map<std::string, std::string>& keys = {}) {
    return RunEndOfDay(st_.Settings(keys), lines_, options_, &result_);
  }

  std::vector<Recorded> Calls() const {
    std::vector<Recorded> out;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string library;
      Recorded r{};
      words >> library >> r.ordinal;
      for (std::string w; words >> w;) r.args.push_back(w);
      out.push_back(r);
    }
    return out;
  }

  bool HasLine(const std::string& part) const {
    return std::any_of(lines_.lines.begin(), lines_.lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  Station st_;
  std::string record_;
  ScopedEnv recordEnv_;
  std::string lpstat_;
  ScopedEnv lpstatEnv_;
  TEndOfDayOptions options_;
  TEndOfDayResult result_;
  TStatusLines lines_;
};

TEST_F(ClosePrinting, MultiShipperPrintsMasterInvoicesDayShipmentsThenEachManifest) {
  st_.AddShipper("B", false, "BBBBBB", 200, 201, 0);
  AddShipments({"B", "MAIN"});
  ASSERT_EQ(Go({{"MultiShipper", "1"}}), kCloseDone);
  const auto calls = Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].ordinal, 11);
  EXPECT_NE(calls[0].args[3].find("minvoice"), std::string::npos);
  EXPECT_EQ(calls[1].ordinal, 12);
  // Per manifest in list order: the summaries, then two shipper's copies of the day manifest.
  std::vector<std::string> manifests;
  for (const auto& c : calls) {
    if (c.ordinal == 1) manifests.push_back(c.args[8]);
  }
  EXPECT_EQ(manifests,
            (std::vector<std::string>{"0000200001", "0000200001", "0012345071", "0012345071"}));
  EXPECT_TRUE(HasLine("The day's documents were printed"));
  EXPECT_TRUE(result_.printed);
}

TEST_F(ClosePrinting, SingleShipperPrintsTheManifestOnly) {
  AddShipments({"MAIN", "MAIN"});
  ASSERT_EQ(Go(), kCloseDone);
  for (const auto& c : Calls()) {
    EXPECT_NE(c.ordinal, 11);
    EXPECT_NE(c.ordinal, 12);
    if (c.ordinal == 1) {
      EXPECT_EQ(c.args[8], "0012345071");
    }
  }
  EXPECT_FALSE(Calls().empty());
}

TEST_F(ClosePrinting, NoPrinterOnTheMachineSaysSoOnceAndTheCloseIsDone) {
  ScopedEnv none("KV_LPSTAT", "/no/such/lpstat");
  AddShipments({"MAIN"});
  ASSERT_EQ(Go({{"Language", "FR"}}), kCloseDone);
  EXPECT_TRUE(Calls().empty());
  const auto n = std::count_if(lines_.lines.begin(), lines_.lines.end(), [](const std::string& l) {
    return l.find("imprim") != std::string::npos;
  });
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(HasLine("Aucune imprimante n'est installée sur cet ordinateur"));
  EXPECT_FALSE(result_.printed);
  EXPECT_TRUE(result_.wirepostStarted);
}

TEST_F(ClosePrinting, ADocumentThatDoesNotPrintIsReportedAndTheDayIsStillClosed) {
  ScopedEnv fail("KV_PRINT_FAIL", "1");
  AddShipments({"MAIN"});
  ASSERT_EQ(Go(), kCloseDone);
  EXPECT_TRUE(HasLine("Not printed: day manifest 0012345071: paper jam in entry 1"));
  EXPECT_TRUE(HasLine("Some of the day's documents were not printed"));
  EXPECT_FALSE(result_.printed);
  EXPECT_EQ(st_.Rows("pldstat").size(), 1u);
  EXPECT_TRUE(result_.wirepostStarted);
}

}  // namespace
}  // namespace kv::endofday::test
