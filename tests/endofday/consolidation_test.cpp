// Consolidation of the day tables: groups, totals, package rows, notification slots, and the
// records that never take part.
#include "endofday/consolidation.h"

#include <gtest/gtest.h>

#include <functional>

#include "end_of_day_test_station.h"
#include "endofday/update_tables.h"
#include "tools/schema/schema.h"

namespace kv::endofday::test {
namespace {

// A day shipment to the common consignee; tests change what they need.
struct DayShip {
  long id = 1;
  int packages = 1;
  std::string postal = "K1A0B1";
  std::string account = "123456";
  std::string custId = "C100";
  std::string name = "NORTHWIND TRADING";
  std::string level = "01";
  std::string billOpt = "PRE";
  bool saturday = false;
  bool isVoid = false;
  std::string country = "CA";
  int pkgType = 0;
  double xcod = 0;
  int rs = 0;
  int gcc = 0;
  bool idg = false;
  double weight = 10;  // per package
  double declared = 0;
  double addCharge = 0;
  std::function<void(int t)> more = {};
};

class ConsolidationTest : public ::testing::Test {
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

  void Add(const DayShip& s) {
    int t = st.Open("SHIPNDAY");
    x::d4appendBlank(t);
    x::ireplace(t, "SHIPMENTID", s.id);
    x::replace(t, "TRACK_NO", Station::TrackOf(s.id));
    x::replace(t, "ST_POSTAL", s.postal);
    x::replace(t, "SH_ACCTNO", s.account);
    x::replace(t, "ST_CUSTID", s.custId);
    x::replace(t, "ST_NAME", s.name);
    x::replace(t, "SRV_LVL", s.level);
    x::replace(t, "BILL_OPT", s.billOpt);
    x::treplace(t, "SAT_DELV", s.saturday);
    x::treplace(t, "VOID", s.isVoid);
    x::replace(t, "ST_COUNTRY", s.country);
    x::replace(t, "SH_COUNTRY", "CA");
    x::ireplace(t, "PKG_TYPE", s.pkgType);
    x::dreplace(t, "X_COD_AMT", s.xcod);
    x::ireplace(t, "RS", s.rs);
    x::ireplace(t, "GCC", s.gcc);
    x::treplace(t, "IDG", s.idg);
    x::ireplace(t, "PKG_COUNT", s.packages);
    x::dreplace(t, "TOT_WGT", s.weight * s.packages);
    x::dreplace(t, "TOT_DIM", s.weight * s.packages / 2);
    x::dreplace(t, "BILL_WGT", s.weight * s.packages);
    x::dreplace(t, "DECL_VALUE", s.declared);
    x::dreplace(t, "ADD_CHARGE", s.addCharge);
    if (s.more) s.more(t);
    x::d4close(t);
    int p = st.Open("PACKNDAY");
    for (int i = 1; i <= s.packages; ++i) {
      x::d4appendBlank(p);
      x::ireplace(p, "SHIPMENTID", s.id);
      x::ireplace(p, "PKG_NO", i);
      x::replace(p, "TRACK_NO", Station::TrackOf(s.id) + std::to_string(i));
      x::dreplace(p, "WGT", s.weight);
      x::dreplace(p, "DECL_VAL", s.declared / s.packages);
    }
    x::d4close(p);
  }

  bool Consolidate(bool consNoCustId = false, TConsolidation* done = nullptr) {
    auto& settings = st.Settings({{"Cons No CustId", consNoCustId ? "1" : "0"}});
    TCloseConfig config = TCloseConfig::FromSettings(settings, lines);
    return ConsolidateShipments(config, st.Path("SHIPNDAY"), st.Path("PACKNDAY"),
                                st.Path("DNGRNDAY"), done);
  }

  std::multiset<long> Ids() const { return st.Ids("SHIPNDAY"); }
  std::map<std::string, std::string> Shipment(long id) const {
    for (auto& r : st.Rows("SHIPNDAY")) {
      if (std::stol(r["SHIPMENTID"]) == id) return r;
    }
    return {};
  }

  Station st;
  TStatusLines lines;
};

TEST_F(ConsolidationTest, ThreeShipmentsBecomeOneWithSummedTotalsAndAllPackages) {
  Add({.id = 11, .packages = 1, .weight = 2.5, .declared = 100, .addCharge = 1.25});
  Add({.id = 12, .packages = 2, .weight = 4, .declared = 50, .addCharge = 2});
  Add({.id = 13, .packages = 1, .weight = 1, .declared = 0, .addCharge = 0.5});
  TConsolidation done;
  ASSERT_TRUE(Consolidate(false, &done)) << ::testing::PrintToString(lines.lines);

  EXPECT_EQ(Ids(), (std::multiset<long>{11}));
  EXPECT_EQ(done.survivors, 1);
  EXPECT_EQ(done.merged, 2);
  auto s = Shipment(11);
  EXPECT_EQ(s["PKG_COUNT"], "4");
  // The rating weighs the survivor again from its four packages, each rounded up to a whole
  // unit; the packages have no dimensions.
  EXPECT_DOUBLE_EQ(std::stod(s["TOT_WGT"]), 3 + 4 + 4 + 1);
  EXPECT_DOUBLE_EQ(std::stod(s["TOT_DIM"]), 0);
  EXPECT_DOUBLE_EQ(std::stod(s["BILL_WGT"]), 3 + 4 + 4 + 1);
  EXPECT_DOUBLE_EQ(std::stod(s["DECL_VALUE"]), 150);
  EXPECT_DOUBLE_EQ(std::stod(s["ADD_CHARGE"]), 3.75);

  // Every package now belongs to the survivor, numbered after its own.
  std::multiset<long> packageIds, numbers;
  for (auto& p : st.Rows("PACKNDAY")) {
    packageIds.insert(std::stol(p["SHIPMENTID"]));
    numbers.insert(std::stol(p["PKG_NO"]));
  }
  EXPECT_EQ(packageIds, (std::multiset<long>{11, 11, 11, 11}));
  EXPECT_EQ(numbers, (std::multiset<long>{1, 2, 3, 4}));
}

TEST_F(ConsolidationTest, TheSurvivorIsRatedAgainFromTheDayTables) {
  // The survivor's record is rewritten by the rating: its zone code is derived again from the
  // rating directory, which has no service table here.
  Add({.id = 21, .more = [](int t) { x::replace(t, "SERV_ZONE", "X99"); }});
  Add({.id = 22});
  Add({.id = 23, .postal = "H2X1Y4", .more = [](int t) { x::replace(t, "SERV_ZONE", "X99"); }});
  ASSERT_TRUE(Consolidate()) << ::testing::PrintToString(lines.lines);
  EXPECT_NE(Shipment(21)["SERV_ZONE"], "X99");
  EXPECT_EQ(Shipment(23)["SERV_ZONE"], "X99");  // alone: not rated again
}

struct SplitCase {
  const char* name;
  std::function<void(DayShip&)> third;  // the change to the third of three shipments
  bool consNoCustId;
  std::multiset<long> remaining;
};

class ConsolidationSplitTest : public ConsolidationTest,
                               public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ConsolidationSplitTest, OnlyLikeEligibleShipmentsMerge) {
  const SplitCase& c = GetParam();
  Add({.id = 1});
  Add({.id = 2});
  DayShip third{.id = 3};
  c.third(third);
  Add(third);
  ASSERT_TRUE(Consolidate(c.consNoCustId)) << ::testing::PrintToString(lines.lines);
  EXPECT_EQ(Ids(), c.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsolidationSplitTest,
    ::testing::Values(
        SplitCase{"AllAlike", [](DayShip&) {}, false, {1}},
        SplitCase{"Saturday", [](DayShip& s) { s.saturday = true; }, false, {1, 3}},
        SplitCase{"ServiceLevel", [](DayShip& s) { s.level = "05"; }, false, {1, 3}},
        SplitCase{"BillOption", [](DayShip& s) { s.billOpt = "COL"; }, false, {1, 3}},
        SplitCase{"Account", [](DayShip& s) { s.account = "654321"; }, false, {1, 3}},
        SplitCase{"CustomerIdCounts", [](DayShip& s) { s.custId = "C200"; }, false, {1, 3}},
        SplitCase{"CustomerIdIgnored", [](DayShip& s) { s.custId = "C200"; }, true, {1}},
        SplitCase{"Void", [](DayShip& s) { s.isVoid = true; }, false, {1, 3}},
        SplitCase{"UnitedStates", [](DayShip& s) { s.country = "US"; }, false, {1, 3}},
        SplitCase{"Envelope", [](DayShip& s) { s.pkgType = 1; }, false, {1, 3}},
        SplitCase{"ExpressCod", [](DayShip& s) { s.xcod = 125; }, false, {1, 3}},
        SplitCase{"Return", [](DayShip& s) { s.rs = 2; }, false, {1, 3}},
        SplitCase{"ConsolidatedEntry", [](DayShip& s) { s.gcc = 1; }, false, {1, 3}},
        SplitCase{"DangerousGoods", [](DayShip& s) { s.idg = true; }, false, {1, 3}},
        SplitCase{"NotificationWithCustomerId",
                  [](DayShip& s) { s.more = [](int rec) { x::treplace(rec, "NTFENABLE", true); }; },
                  false,
                  {1, 3}}),
    [](const ::testing::TestParamInfo<SplitCase>& c) { return std::string(c.param.name); });

TEST_F(ConsolidationTest, DangerousGoodsFirstInTheTagIsNeverTheSurvivor) {
  // Record order decides the order within one key: the dangerous-goods shipment comes first.
  Add({.id = 5, .idg = true});
  Add({.id = 6});
  Add({.id = 7});
  ASSERT_TRUE(Consolidate());
  EXPECT_EQ(Ids(), (std::multiset<long>{5, 6}));
  EXPECT_EQ(Shipment(5)["PKG_COUNT"], "1");
  EXPECT_EQ(Shipment(6)["PKG_COUNT"], "2");
}

TEST_F(ConsolidationTest, NotificationSlotsOfTheMergedShipmentOverwriteTheSurvivors) {
  Add({.id = 31, .more = [](int t) {
         x::replace(t, "NTFEMAIL1", "old1@example.com");
         x::replace(t, "NTFEMAIL2", "keep2@example.com");
         x::treplace(t, "NTFDEL2", true);
       }});
  Add({.id = 32, .more = [](int t) {
         x::replace(t, "NTFEMAIL1", "new1@example.com");
         x::treplace(t, "NTFSHIP1", true);
         x::replace(t, "NTFEMAIL3", "new3@example.com");
         x::treplace(t, "NTFEXC3", true);
         x::ireplace(t, "NTFSUB3", 2);
         x::replace(t, "EMAILTEXT", "Your parcels are on their way");
         x::treplace(t, "NTFENABLE", true);
       }});
  ASSERT_TRUE(Consolidate(/*consNoCustId=*/true)) << ::testing::PrintToString(lines.lines);
  ASSERT_EQ(Ids(), (std::multiset<long>{31}));
  auto s = Shipment(31);
  EXPECT_EQ(s["NTFEMAIL1"], "new1@example.com");
  EXPECT_EQ(s["NTFSHIP1"], "T");
  EXPECT_EQ(s["NTFEMAIL2"], "keep2@example.com");
  EXPECT_EQ(s["NTFDEL2"], "T");
  EXPECT_EQ(s["NTFEMAIL3"], "new3@example.com");
  EXPECT_EQ(s["NTFEXC3"], "T");
  EXPECT_EQ(s["NTFSUB3"], "2");
  EXPECT_EQ(s["EMAILTEXT"], "Your parcels are on their way");
  EXPECT_EQ(s["NTFENABLE"], "T");
}

TEST_F(ConsolidationTest, TheTagCarriesTheStationsKeyAndFilterTexts) {
  Add({.id = 1});
  ASSERT_TRUE(Consolidate(false));
  auto table = x::Table::open(st.Path("SHIPNDAY"));
  const int tag = table->findTag("condate");
  ASSERT_GE(tag, 0);
  const x::TagDef def = table->tagDef(tag);
  EXPECT_EQ(def.keyExpr,
            "st_postal+sh_acctno+st_custid+st_name+srv_lvl+bill_opt+IIF(sat_delv,\"T\",\"F\")");
  EXPECT_EQ(def.forExpr,
            "void <> .T. .AND. st_country = \"CA\" .AND. pkg_type = 0  .AND. x_cod_amt = 0 "
            ".AND. ntfenable <> .T.");
  EXPECT_FALSE(def.unique);
  EXPECT_FALSE(def.descending);
}

TEST_F(ConsolidationTest, AGroupKeyHasEveryKeyFieldAtItsFullWidth) {
  Add({.id = 1});
  int t = st.Open("SHIPNDAY");
  x::d4top(t);
  std::string with, without;
  BuildConsolidationKey(t, with, false);
  BuildConsolidationKey(t, without, true);
  x::d4close(t);
  // 9 + 10 + 15 + 35 + 2 + 3 + 1 and the same without the 15 of ST_CUSTID.
  EXPECT_EQ(with.size(), 75u);
  EXPECT_EQ(without.size(), 60u);
  EXPECT_EQ(with.substr(0, 9), "K1A0B1   ");
  EXPECT_EQ(with.back(), 'F');
}

TEST_F(ConsolidationTest, ADayTableThatCannotBeOpenedFailsTheStep) {
  std::filesystem::remove(platform::resolvePath(st.Path("PACKNDAY.dbf")));
  EXPECT_FALSE(Consolidate());
  ASSERT_FALSE(lines.lines.empty());
  EXPECT_NE(lines.lines.back().find("Cannot open the day tables"), std::string::npos);
}

}  // namespace
}  // namespace kv::endofday::test
