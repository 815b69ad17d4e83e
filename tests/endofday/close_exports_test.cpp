// The close's export steps: both files written after the archive and appended by a second
// close; a file that cannot be written is reported without undoing the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "end_of_day_test_station.h"
#include "endofday/recovery.h"

namespace kv::endofday::test {
namespace {

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(platform::resolvePath(path), std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

Ship Shipment(long id, int packages) {
  Ship s;
  s.id = id;
  s.pkgCount = packages;
  return s;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(CloseExports, TwoClosesAppendTheirLinesToBothFiles) {
  Station st;
  std::filesystem::create_directories(std::filesystem::path(st.Dir()) / "SEND");
  auto& settings = st.Settings({{"DLSEnable", "1"}, {"Export File Options/CreateFile", "1"}});
  st.AddShipment(Shipment(1, 2));
  TStatusLines lines;
  TEndOfDayResult result;
  ASSERT_EQ(RunEndOfDay(settings, lines, testOptions(), &result), kCloseDone)
      << ::testing::PrintToString(lines.lines);
  EXPECT_TRUE(result.dialUpExported);
  EXPECT_TRUE(result.csvExported);
  EXPECT_TRUE(Has(lines.lines, "Creating Export Files to Upload..."));
  EXPECT_TRUE(Has(lines.lines, "Creating EOD Export File"));

  st.AddShipment(Shipment(2, 1));
  ASSERT_EQ(RunEndOfDay(settings, lines, testOptions(), &result), kCloseDone)
      << ::testing::PrintToString(lines.lines);
  const auto dialUp = FileLines(st.Path("SEND/SHP364.NXV"));
  ASSERT_EQ(dialUp.size(), 5u);
  EXPECT_EQ(dialUp[0].rfind("H,9,\"" + Station::TrackOf(1) + "\",1,", 0), 0u) << dialUp[0];
  EXPECT_EQ(Count(dialUp, "P,9,"), 3);
  EXPECT_EQ(dialUp[3].rfind("H,9,\"" + Station::TrackOf(2) + "\",2,", 0), 0u) << dialUp[3];
  const auto csv = FileLines(st.Path("EXPORT.CSV"));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[2].rfind("      2,", 0), 0u) << csv[2];
}

TEST(CloseExports, AnExportFileThatCannotBeOpenedIsReportedAndTheDayStaysClosed) {
  Station st;  // no SEND directory
  auto& settings = st.Settings({{"DLSEnable", "1"}});
  st.AddShipment(Shipment(1, 1));
  TStatusLines lines;
  TEndOfDayResult result;
  EXPECT_EQ(RunEndOfDay(settings, lines, testOptions(), &result), kCloseExportFailed);
  EXPECT_FALSE(result.dialUpExported);
  EXPECT_TRUE(result.statusRowsAdded);
  EXPECT_TRUE(result.wirepostStarted);
  ASSERT_EQ(lines.errors.size(), 1u);
  EXPECT_EQ(lines.errors[0].rfind("Error: Error trying to Open file\"", 0), 0u);
  EXPECT_TRUE(st.Ids("SHIPMENT").empty());  // closed, not undone
  EXPECT_EQ(st.Rows("pldstat").size(), 1u);
  EXPECT_FALSE(CloseIsUnfinished(st.Dir()));
}

TEST(CloseExports, AConsolidationThatCannotRunUndoesTheClose) {
  // These working tables lack the consignee fields the consolidation groups by.
  Station st;
  auto& settings = st.Settings({{"Consolidation", "1"}});
  st.AddShipment(Shipment(1, 1));
  TStatusLines lines;
  EXPECT_EQ(RunEndOfDay(settings, lines, testOptions()), kCloseUndone);
  EXPECT_TRUE(Has(lines.lines, "Consolidating Shipments..."));
  EXPECT_TRUE(Has(lines.lines, "The day's shipments could not be consolidated"));
  EXPECT_EQ(st.Ids("SHIPMENT"), (std::multiset<long>{1}));
  EXPECT_TRUE(st.Rows("pldstat").empty());
}

}  // namespace
}  // namespace kv::endofday::test
