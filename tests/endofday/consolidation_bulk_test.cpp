// The consolidation's one-pass grouping against the walk of the real "condate" tag, the
// indexes the merge leaves, and a write failure in the middle of it; the decimals of the export
// files against "%.2f".
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "end_of_day_test_station.h"
#include "endofday/consolidation.h"
#include "endofday/consolidation_groups.h"
#include "endofday/string_file.h"
#include "endofday/update_tables.h"
#include "station/services.h"
#include "tools/schema/schema.h"
#include "xbase/write_fault.h"

namespace kv::endofday {

void PrintTo(const TConsolidationMember& m, std::ostream* os) {
  *os << "#" << m.recno << " id " << m.shipmentId;
}

namespace test {
namespace {

class ConsolidationBulkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [table, file] : {std::pair{"SHIPMENT", "SHIPNDAY"}, std::pair{"PACKAGE", "PACKNDAY"},
                               std::pair{"DANGER", "DNGRNDAY"}}) {
      std::string error;
      ASSERT_TRUE(schema::createTable(st.Dir(), *schema::findTable(table), schema::Layout::Current,
                                      error, file))
          << error;
    }
  }

  // `count` shipments whose key fields, filter fields and eligibility vary with a fixed
  // pseudo-random sequence, each with one or two packages; some records are deleted.
  void AddVaried(int count) {
    uint32_t seed = 12345;
    auto pick = [&](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    const int t = st.Open("SHIPNDAY"), p = st.Open("PACKNDAY");
    for (long id = 1; id <= count; ++id) {
      x::d4appendBlank(t);
      x::ireplace(t, "SHIPMENTID", id);
      x::replace(t, "ST_POSTAL", pick(2) ? "K1A0B1" : "K1A 0B1");
      x::replace(t, "SH_ACCTNO", pick(4) ? "123456" : "654321");
      x::replace(t, "ST_CUSTID", pick(3) ? "C100" : "C200");
      x::replace(t, "ST_NAME", pick(4) ? "NORTHWIND" : "northwind");
      x::replace(t, "SRV_LVL", pick(5) ? "01" : "05");
      x::replace(t, "BILL_OPT", pick(5) ? "PRE" : "COL");
      x::treplace(t, "SAT_DELV", pick(6) == 0);
      x::treplace(t, "VOID", pick(10) == 0);
      x::replace(t, "ST_COUNTRY", pick(8) ? "CA" : (pick(2) ? "US" : "C"));
      x::ireplace(t, "PKG_TYPE", pick(10) ? 0 : 1);
      x::dreplace(t, "X_COD_AMT", pick(12) ? 0 : 25);
      x::ireplace(t, "RS", pick(10) ? 0 : 2);
      x::ireplace(t, "GCC", pick(12) ? 0 : 1);
      x::treplace(t, "IDG", pick(12) == 0);
      x::treplace(t, "NTFENABLE", pick(8) == 0);
      const long packages = 1 + static_cast<long>(pick(2));
      x::ireplace(t, "PKG_COUNT", packages);
      x::dreplace(t, "TOT_WGT", 3.5 * static_cast<double>(packages));
      if (pick(15) == 0) x::d4delete(t);
      for (long n = 1; n <= packages; ++n) {
        x::d4appendBlank(p);
        x::ireplace(p, "SHIPMENTID", id);
        x::ireplace(p, "PKG_NO", n);
        x::dreplace(p, "WGT", 3.5);
      }
    }
    x::d4close(t);
    x::d4close(p);
  }

  // The groups as the walk of the "condate" tag finds them: runs of eligible records with one
  // key, in tag order.
  std::vector<TConsolidationGroup> WalkTheTag(bool consNoCustId) {
    const int t = st.Open("SHIPNDAY");
    EXPECT_EQ(AddConsolidationTag(t, consNoCustId), 0);
    EXPECT_EQ(x::d4tagSelectP(t, "condate"), 0);
    std::vector<TConsolidationGroup> groups;
    TConsolidationGroup run;
    std::string runKey, key;
    auto endRun = [&] {
      if (run.size() > 1) groups.push_back(run);
      run.clear();
    };
    for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
      if (x::d4deleted(t)) continue;
      if (station::ReturnKindFromRs(static_cast<int>(x::OptIFetch(t, "RS", 0))) != 0) continue;
      if (x::OptIFetch(t, "GCC", 0) != 0 || x::OptTFetch(t, "IDG", false)) continue;
      BuildConsolidationKey(t, key, consNoCustId);
      if (run.empty() || key != runKey) {
        endRun();
        runKey = key;
      }
      run.push_back({static_cast<uint32_t>(x::d4recNo(t)), x::lfetch(t, "SHIPMENTID")});
    }
    endRun();
    x::d4close(t);
    return groups;
  }

  bool Consolidate(TConsolidation* done = nullptr) {
    auto& settings = st.Settings({{"Cons No CustId", "0"}});
    TCloseConfig config = TCloseConfig::FromSettings(settings, lines);
    return ConsolidateShipments(config, st.Path("SHIPNDAY"), st.Path("PACKNDAY"),
                                st.Path("DNGRNDAY"), done);
  }

  // A day shipment table that has the "condate" tag among the others, built, as the close
  // creates it (`behindTheEngine`: added by another table object, so that a table the engine
  // keeps open for the next open does not know it). After the consolidation every tag,
  // "condate" too, holds the table's keys.
  void CheckTagsOfATableCreatedWithTheConsolidationTag(int shipments, bool behindTheEngine) {
    AddVaried(shipments);
    if (behindTheEngine) {
      auto ship = x::Table::open(st.Path("SHIPNDAY"));
      ship->addTag(ConsolidationTag(false, ship->fieldIndex("NTFENABLE") >= 0));
    } else {
      const int t = st.Open("SHIPNDAY");
      ASSERT_EQ(AddConsolidationTag(t, false), 0);
      x::d4close(t);
    }
    ASSERT_TRUE(Consolidate()) << ::testing::PrintToString(lines.lines);
    auto ship = x::Table::open(st.Path("SHIPNDAY"));
    EXPECT_EQ(ship->checkIndex(), "");
    const int tag = ship->findTag("condate");
    ASSERT_GE(tag, 0);
    EXPECT_EQ(ship->tagDef(tag).keyExpr, ConsolidationKeyExpression(false));
  }

  Station st;
  TStatusLines lines;
};

TEST_F(ConsolidationBulkTest, GroupsAreThoseOfTheWalkOfTheConsolidationTag) {
  AddVaried(400);
  for (bool consNoCustId : {false, true}) {
    const auto expected = WalkTheTag(consNoCustId);
    ASSERT_GT(expected.size(), 5u) << "the table has groups to find";
    EXPECT_EQ(FindConsolidationGroups(st.Path("SHIPNDAY"), consNoCustId), expected)
        << "Cons No CustId " << consNoCustId;
  }
}

TEST_F(ConsolidationBulkTest, TheMergedTablesHaveSoundIndexesAndTheConsolidationTag) {
  AddVaried(120);
  const auto groups = FindConsolidationGroups(st.Path("SHIPNDAY"), false);
  ASSERT_FALSE(groups.empty());
  TConsolidation done;
  ASSERT_TRUE(Consolidate(&done)) << ::testing::PrintToString(lines.lines);
  EXPECT_EQ(done.survivors, static_cast<long>(groups.size()));

  for (const char* table : {"SHIPNDAY", "PACKNDAY"}) {
    EXPECT_EQ(x::Table::open(st.Path(table))->checkIndex(), "") << table;
  }
  auto ship = x::Table::open(st.Path("SHIPNDAY"));
  EXPECT_GE(ship->findTag("condate"), 0);
  for (uint32_t r = 1; r <= ship->recordCount(); ++r) {
    ASSERT_EQ(ship->go(r), 0);
    EXPECT_FALSE(ship->isDeleted()) << "the pack leaves no deleted record";
  }
  // Every survivor holds the packages of its group, numbered from 1.
  for (const auto& g : groups) {
    const int p = st.Open("PACKNDAY");
    ASSERT_EQ(x::d4tagSelectP(p, "SHIPMENTID"), 0);
    std::set<long> numbers;
    for (int rc = x::d4seekDouble(p, static_cast<double>(g.front().shipmentId)); rc == 0;
         rc = x::d4seekNextDouble(p, static_cast<double>(g.front().shipmentId))) {
      numbers.insert(x::lfetch(p, "PKG_NO"));
    }
    x::d4close(p);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), static_cast<long>(numbers.size())) << g.front().shipmentId;
  }
}

TEST_F(ConsolidationBulkTest, ATableCreatedWithTheConsolidationTagHasSoundTagsAfterAMerge) {
  CheckTagsOfATableCreatedWithTheConsolidationTag(120, false);
}

TEST_F(ConsolidationBulkTest, ATableCreatedWithTheConsolidationTagKeepsItWithoutAMerge) {
  CheckTagsOfATableCreatedWithTheConsolidationTag(1, false);
}

TEST_F(ConsolidationBulkTest, AConsolidationTagAddedBehindTheEngineIsBuiltAgain) {
  CheckTagsOfATableCreatedWithTheConsolidationTag(120, true);
}

TEST_F(ConsolidationBulkTest, AWriteFailureInTheMergeFailsTheStepWithAStatusLine) {
  AddVaried(60);
  ASSERT_FALSE(FindConsolidationGroups(st.Path("SHIPNDAY"), false).empty());
  // The day shipment table's records, the package rows, and the package table's index (built
  // on a second thread).
  for (const char* table : {"SHIPNDAY.dbf", "PACKNDAY", "PACKNDAY.cdx"}) {
    x::SetWriteFaultHook([table](const std::string& path) {
      return path.find(table) != std::string::npos ? ENOSPC : 0;
    });
    lines.lines.clear();
    EXPECT_FALSE(Consolidate()) << table;
    x::SetWriteFaultHook({});
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_NE(lines.lines.back().find("Cannot merge the consolidated shipments"), std::string::npos)
        << lines.lines.back();
    if (std::string_view(table) == "PACKNDAY.cdx") {
      EXPECT_NE(lines.lines.back().find("cannot index the day package table"), std::string::npos)
          << lines.lines.back();
    }
  }
}

TEST(StringFile, DecimalsAreWrittenAsPrintfWritesThem) {
  Station st;
  const std::string path = st.Path("DEC.CSV");
  const double values[] = {0.125, 0.375,         2.675, 1.005,      -0.005, -12.345, 0.004999,
                           1e-9,  123456789.125, 9.995, 1e15 + 0.5, -7.0,   3.14159, 1e22};
  std::string expected;
  {
    TStringFile f(path);
    for (double v : values) {
      f.AddFloat(v);
      char text[400];
      std::snprintf(text, sizeof text, ",%.2f", v);
      expected += text;
    }
    f.EndLine();
  }
  std::ifstream in(platform::resolvePath(path), std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), expected + "\r\n");
}

}  // namespace
}  // namespace test
}  // namespace kv::endofday
