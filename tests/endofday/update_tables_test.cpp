// The update step: which shipments close, where their rows go, the manifest numbering, the
// return-date rule, linked shipments, voided consolidations, orphan trucks and the repair step.
#include "endofday/update_tables.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "end_of_day_test_station.h"
#include "xbase/write_fault.h"

namespace kv::endofday::test {
namespace {

struct Fixture {
  Station st;
  TStatusLines lines;
  TCloseConfig config;
  std::vector<std::string> manifests, accounts;
  Fixture() {
    config.dataDir = st.Dir();
    config.today = platform::today();
    config.sink = &lines;
    config.consolidation = false;  // its line is the run's concern
  }
  int Run(DateTime closeDate = platform::today()) {
    return UpdateTables(config, manifests, accounts, closeDate);
  }
  std::map<std::string, std::string> DayRow(long id) {
    for (auto& r : st.Rows("SHIPNDAY")) {
      if (std::stol(r["SHIPMENTID"]) == id) return r;
    }
    return {};
  }
};

TEST(ManifestNumber, FromBookAndPage) {
  EXPECT_EQ(ManifestNumberOf(12345, 7), "0012345071");
  EXPECT_EQ(ManifestNumberOf(12345, 99), "0012345992");
  EXPECT_EQ(ManifestNumberOf(0, 0), "0000000000");
  EXPECT_EQ(ManifestNumberOf(123456789, 1), "3456789013");  // the rightmost ten characters
}

TEST(ManifestNumber, AdvancesThePageAndSwapsBooksAtTheEnd) {
  Station st;
  st.AddShipper("S2", false, "222222", 500, 600, 99);
  std::string m, error;
  ASSERT_TRUE(NextManifestNumber(st.Dir(), nullptr, m, error)) << error;
  EXPECT_EQ(m, "0012345071");
  ASSERT_TRUE(NextManifestNumber(st.Dir(), nullptr, m, error));
  EXPECT_EQ(m, "0012345082");
  const std::string s2 = "S2";
  ASSERT_TRUE(NextManifestNumber(st.Dir(), &s2, m, error));
  EXPECT_EQ(m, ManifestNumberOf(500, 99));
  auto rows = st.Rows("SHIPPER");
  EXPECT_EQ(rows[0]["PAGE"], "9");
  EXPECT_EQ(rows[1]["BOOK1"], "600");
  EXPECT_EQ(rows[1]["BOOK2"], "500");
  EXPECT_EQ(rows[1]["PAGE"], "0");
}

TEST(ManifestNumber, NoNumberFromAnotherShippersBook) {
  Station st;
  st.AddShipper("10", false, "101010", 500, 600, 3);
  std::string m, error;
  const std::string one = "1";  // a prefix of "10"
  EXPECT_FALSE(NextManifestNumber(st.Dir(), &one, m, error));
  EXPECT_NE(error.find("\"1\""), std::string::npos);
  EXPECT_EQ(st.Rows("SHIPPER")[1]["PAGE"], "3");

  // Without a main record (MAIN false everywhere) no number either.
  Station none;
  int t = none.Open("SHIPPER");
  x::d4top(t);
  x::treplace(t, "MAIN", false);
  x::d4close(t);
  EXPECT_FALSE(NextManifestNumber(none.Dir(), nullptr, m, error));
  EXPECT_EQ(none.Rows("SHIPPER")[0]["PAGE"], "7");
}

// ---- Which shipments close ------------------------------------------------------------------

enum class Outcome { Copied, DeletedOnly, Stays };

struct DecisionCase {
  const char* name;
  Ship ship;
  bool autoDelete = false;
  bool noEodGrid = false;
  int mode = 0;
  Outcome expected;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, MovesCopiesOrKeeps) {
  const DecisionCase& c = GetParam();
  Fixture f;
  f.config.autoDelete = c.autoDelete;
  f.config.autoDeleteDays = 7;
  f.config.noEodGrid = c.noEodGrid;
  f.config.mode = c.mode;
  Ship s = c.ship;
  s.id = 5;
  f.st.AddShipment(s);
  f.st.AddRow("DANGER", 5, 1, "UN1845");
  f.st.AddRow("INVOICE", 5, 1, "Widgets");
  ASSERT_EQ(f.Run(), 0);
  const bool inDay = f.st.Ids("SHIPNDAY").count(5) == 1;
  const bool inWork = f.st.Ids("SHIPMENT").count(5) == 1;
  switch (c.expected) {
    case Outcome::Copied:
      EXPECT_TRUE(inDay && !inWork);
      EXPECT_EQ(f.DayRow(5)["MANI_NUM"], "0012345071");
      EXPECT_EQ(f.st.Ids("PACKNDAY").count(5), 1u);
      EXPECT_EQ(f.st.Ids("DNGRNDAY").count(5), 1u);
      EXPECT_EQ(f.st.Ids("INVNDAY").count(5), 1u);
      EXPECT_TRUE(f.st.Ids("PACKAGE").empty());
      break;
    case Outcome::DeletedOnly:
      EXPECT_TRUE(!inDay && !inWork);
      EXPECT_TRUE(f.st.Ids("PACKNDAY").empty());
      EXPECT_TRUE(f.st.Ids("PACKAGE").empty());
      EXPECT_TRUE(f.st.Ids("INVOICE").empty());
      break;
    case Outcome::Stays:
      EXPECT_TRUE(!inDay && inWork);
      EXPECT_EQ(f.st.Ids("PACKAGE").count(5), 1u);
      EXPECT_EQ(f.st.Ids("DANGER").count(5), 1u);
      break;
  }
}

Ship errorShip(const char* stat, int daysOld, bool isVoid = false) {
  Ship s;
  s.errStat = stat;
  s.shipDate = platform::today() - daysOld;
  s.isVoid = isVoid;
  return s;
}
Ship with(void (*f)(Ship&)) {
  Ship s;
  f(s);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    UpdateTables, Decision,
    ::testing::Values(
        DecisionCase{"Ordinary", Ship{}, false, false, 0, Outcome::Copied},
        DecisionCase{"OldErrorAutoDelete", errorShip("E", 10), true, false, 0,
                     Outcome::DeletedOnly},
        DecisionCase{"OldErrorKept", errorShip("E", 10), false, false, 0, Outcome::Stays},
        DecisionCase{"YoungErrorKept", errorShip("I", 3), true, false, 0, Outcome::Stays},
        DecisionCase{"VoidOtherStatusCopied", errorShip("X", 0, true), false, false, 0,
                     Outcome::Copied},
        DecisionCase{"VoidErrorDeleted", errorShip("E", 0, true), false, false, 0,
                     Outcome::DeletedOnly},
        DecisionCase{"OtherStatusKept", errorShip("S", 0), false, false, 0, Outcome::Stays},
        DecisionCase{"ExpressCodKept", with([](Ship& s) { s.transType = 2; }), false, false, 0,
                     Outcome::Stays},
        DecisionCase{"ExpressCodNoGridHV", with([](Ship& s) { s.transType = 2; }), false, true, 1,
                     Outcome::Copied},
        DecisionCase{"ArsKept", with([](Ship& s) { s.ars = true; }), false, false, 0,
                     Outcome::Stays},
        DecisionCase{"ConsolidationMemberKept", with([](Ship& s) { s.gcc = 1; }), false, false, 0,
                     Outcome::Stays},
        DecisionCase{"OtherCarrierKept", with([](Ship& s) { s.carrier = 2; }), false, false, 0,
                     Outcome::Stays},
        DecisionCase{"OtherCarrierReturnDue", with([](Ship& s) {
                       s.carrier = 2;
                       s.rs = 4;  // label return
                     }),
                     false, false, 0, Outcome::Copied},
        DecisionCase{"LabelReturnTomorrowKept", with([](Ship& s) {
                       s.rs = 4;
                       s.releDate = platform::today() + 1;
                     }),
                     false, false, 0, Outcome::Stays}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Return dates ---------------------------------------------------------------------------

TEST(ReturnDate, LabelReturnOfYesterdayClosesWithTodaysDate) {
  Fixture f;
  Ship s;
  s.rs = 4;  // kind 1
  s.releDate = platform::today() - 1;
  s.stName = "Ada Consignee";
  f.st.AddShipment(s);
  ASSERT_EQ(f.Run(), 0);
  auto row = f.DayRow(1);
  EXPECT_EQ(row["RELE_DATE"], platform::formatDateTime("yyyymmdd", platform::today()));
  ASSERT_EQ(f.lines.lines.size(), 1u);
  EXPECT_EQ(f.lines.lines[0],
            "For Shipment to Consignee \"Ada Consignee\", the Return Services Upload date of " +
                platform::formatDateTime("dddd, mmmm d, yyyy", platform::today() - 1) +
                " will be changed to " +
                platform::formatDateTime("dddd, mmmm d, yyyy", platform::today()));
}

TEST(ReturnDate, PickupReturnAgainstTheNextBusinessDay) {
  // Friday 2026-12-11 before a holiday Monday: the next business day is Tuesday 12-15.
  const DateTime friday = platform::encodeDate(2026, 12, 11);
  const DateTime tuesday = platform::encodeDate(2026, 12, 15);
  Fixture f;
  f.config.today = friday;
  f.config.language = "FR";
  f.config.nextBusinessDay = [&](DateTime day, const std::string& prov, const std::string& ctry) {
    EXPECT_EQ(day, friday);
    EXPECT_EQ(prov, "ON");
    EXPECT_EQ(ctry, "CA");
    return tuesday;
  };
  Ship onTuesday;
  onTuesday.id = 1;
  onTuesday.rs = 3;  // kind 4
  onTuesday.releDate = tuesday;
  Ship onFriday = onTuesday;
  onFriday.id = 2;
  onFriday.releDate = friday;
  Ship later = onTuesday;
  later.id = 3;
  later.releDate = tuesday + 1;
  f.st.AddShipment(onTuesday);
  f.st.AddShipment(onFriday);
  f.st.AddShipment(later);
  ASSERT_EQ(f.Run(friday), 0);
  EXPECT_EQ(f.st.Ids("SHIPNDAY"), (std::multiset<long>{1, 2}));
  EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{3}));
  EXPECT_EQ(f.DayRow(2)["RELE_DATE"], "20261215");
  ASSERT_EQ(f.lines.lines.size(), 1u);
  EXPECT_EQ(f.lines.lines[0],
            "Le ramassage du colis 2 à retourner, prévu le vendredi, décembre 11, 2026, aura lieu "
            "le mardi, décembre 15, 2026");
}

// ---- Linked shipments, multi-shipper manifests ----------------------------------------------

TEST(UpdateTables, LinkedShipmentClosesWithItsPartner) {
  Fixture f;
  Ship partner;
  partner.id = 8;
  partner.transType = 2;  // would stay open by itself
  partner.track = "7QLINKED0000000008";
  Ship lead;
  lead.id = 9;
  lead.transType = 1;
  lead.xcod = partner.track;
  f.st.AddShipment(partner);
  f.st.AddShipment(lead);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.st.Ids("SHIPNDAY"), (std::multiset<long>{8, 9}));
  EXPECT_TRUE(f.st.Ids("SHIPMENT").empty());
  EXPECT_EQ(f.st.Ids("PACKNDAY"), (std::multiset<long>{8, 9}));
}

TEST(UpdateTables, OneManifestPerShipperAndUnknownShippersStayOpen) {
  Fixture f;
  f.config.multiShipper = true;
  f.st.AddShipper("S2", false, "222222", 700, 800, 0);
  Ship a;
  a.id = 1;
  Ship b;
  b.id = 2;
  b.shipperId = "S2";
  b.account = "222222";
  Ship c;
  c.id = 3;
  Ship ghost;
  ghost.id = 4;
  ghost.shipperId = "NOBODY";
  f.st.AddShipment(a);
  f.st.AddShipment(b);
  f.st.AddShipment(c);
  f.st.AddShipment(ghost);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.manifests, (std::vector<std::string>{"0012345071", ManifestNumberOf(700, 0)}));
  EXPECT_EQ(f.accounts, (std::vector<std::string>{"123456", "222222"}));
  EXPECT_EQ(f.DayRow(3)["MANI_NUM"], "0012345071");
  EXPECT_EQ(f.DayRow(2)["MANI_NUM"], ManifestNumberOf(700, 0));
  EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{4}));
  EXPECT_EQ(f.st.Ids("PACKAGE"), (std::multiset<long>{4}));
  ASSERT_EQ(f.lines.lines.size(), 2u);
  EXPECT_NE(f.lines.lines[0].find("NOBODY"), std::string::npos);
  EXPECT_EQ(f.lines.lines[1], "Shipments left open because their shipper has no manifest book: 1");
}

TEST(UpdateTables, WithoutAMainShipperNothingCloses) {
  Fixture f;
  int t = f.st.Open("SHIPPER");
  x::d4top(t);
  x::d4delete(t);
  x::d4pack(t);
  x::d4close(t);
  f.st.AddShipment(Ship{});
  ASSERT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.manifests.empty());
  EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{1}));
  EXPECT_EQ(f.st.Ids("PACKAGE"), (std::multiset<long>{1}));
  ASSERT_FALSE(f.lines.lines.empty());
  EXPECT_NE(f.lines.lines[0].find("No main shipper record"), std::string::npos);
}

// ---- Consolidations, trucks, repair ---------------------------------------------------------

TEST(UpdateTables, VoidedConsolidationsAndOrphanTrucks) {
  Fixture f;
  Ship member;
  member.id = 20;
  member.gcc = 1;  // stays by the decision rules
  member.track = "LEAD0000001";
  member.truckNo = "TRK1";
  f.st.AddShipment(member);
  f.st.AddRow("INVOICE", 20, 1, "Line");
  Ship kept;
  kept.id = 21;
  kept.gcc = 2;
  kept.track = "LEAD0000002";
  kept.truckNo = "TRK2";
  f.st.AddShipment(kept);
  f.st.AddSimple("CONSOL", "LEAD_TRACK", "LEAD0000001", true);
  f.st.AddSimple("CONSOL", "LEAD_TRACK", "LEAD0000002", false);
  f.st.AddSimple("TRUCK", "TRUCK_NO", "TRK1");
  f.st.AddSimple("TRUCK", "TRUCK_NO", "TRK2");
  f.st.AddSimple("TRUCK", "TRUCK_NO", "TRK9");
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.st.Ids("SHIPNDAY"), (std::multiset<long>{20}));
  EXPECT_EQ(f.DayRow(20)["MANI_NUM"], "");
  EXPECT_EQ(f.st.Ids("INVNDAY"), (std::multiset<long>{20}));
  EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{21}));
  auto consol = f.st.Rows("CONSOL");
  ASSERT_EQ(consol.size(), 1u);
  EXPECT_EQ(consol[0]["LEAD_TRACK"], "LEAD0000002");
  // TRK1's shipment closed in this run and is still in the tag; TRK9 has none.
  std::vector<std::string> trucks;
  for (auto& r : f.st.Rows("TRUCK")) trucks.push_back(r["TRUCK_NO"]);
  EXPECT_EQ(trucks, (std::vector<std::string>{"TRK1", "TRK2"}));
}

TEST(UpdateTables, RepairVoidsAndFixesCounts) {
  Fixture f;
  Ship fewer;
  fewer.id = 1;
  fewer.pkgCount = 3;
  fewer.packages = 2;
  Ship none;
  none.id = 2;
  none.packages = 0;
  Ship blank;
  blank.id = 3;
  blank.track = " ";
  Ship blankPackage;
  blankPackage.id = 4;
  f.st.AddShipment(fewer);
  f.st.AddShipment(none);
  f.st.AddShipment(blank);
  f.st.AddShipment(blankPackage);
  f.st.AddRow("PACKAGE", 4, 2, "");
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.DayRow(1)["PKG_COUNT"], "2");
  EXPECT_EQ(f.DayRow(1)["ERR_CODE"], "Fixed the package count");
  EXPECT_EQ(f.DayRow(2)["VOID"], "T");
  EXPECT_EQ(f.DayRow(2)["ERR_CODE"], "Blank or missing tracking number");
  EXPECT_EQ(f.DayRow(3)["VOID"], "T");
  EXPECT_EQ(f.DayRow(3)["ERR_CODE"], "Voided, Blank tracking number");
  EXPECT_EQ(f.DayRow(4)["ERR_CODE"], "Blank or missing tracking number");
}

TEST(UpdateTables, MissingWorkingTables) {
  {
    // Without PACKAGE no shipment closes.
    Fixture f;
    f.st.AddShipment(Ship{});
    std::filesystem::remove(f.st.Path("PACKAGE.dbf"));
    EXPECT_NE(f.Run(), 0);
    EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{1}));
    EXPECT_EQ(f.lines.lines.at(0), "The working table PACKAGE is missing");
  }
  for (const char* missing : {"DANGER", "INVOICE"}) {
    // Without DANGER or INVOICE nothing closes either: their lines would be left behind.
    Fixture f;
    f.st.AddShipment(Ship{});
    std::filesystem::remove(f.st.Path(std::string(missing) + ".dbf"));
    EXPECT_EQ(f.Run(), kUpdateNotRun) << missing;
    EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{1})) << missing;
    EXPECT_EQ(f.st.Ids("PACKAGE"), (std::multiset<long>{1})) << missing;
    EXPECT_EQ(f.lines.lines.at(0), std::string("The working table ") + missing + " is missing");
  }
}

TEST(UpdateTables, RowsStayWithTheirShipmentWhenADayTableFailsHalfWay) {
  // The third write to the day package table fails: the shipment being moved keeps its rows
  // in the working tables, and the step reports that it stopped half-way.
  Fixture f;
  for (long id = 1; id <= 3; ++id) {
    Ship s;
    s.id = id;
    s.pkgCount = 2;
    f.st.AddShipment(s);
    f.st.AddRow("INVOICE", id, 1, "Line");
  }
  bool armed = false;
  int left = 2;
  f.config.checkpoint = [&](const std::string& p) { armed = armed || p == "update:locked"; };
  xbase::SetWriteFaultHook([&](const std::string& path) {
    if (!armed || path.find("PACKNDAY.dbf") == std::string::npos) return 0;
    return left-- > 0 ? 0 : ENOSPC;
  });
  const int rc = f.Run();
  xbase::SetWriteFaultHook({});
  EXPECT_EQ(rc, kUpdateStoppedHalfWay);
  // The first move failed while its package rows were copied: the shipment and every row of it
  // are still in the working tables (the day tables' partial copy goes with the close's undo).
  EXPECT_EQ(f.st.Ids("SHIPMENT"), (std::multiset<long>{1, 2, 3}));
  EXPECT_EQ(f.st.Ids("PACKAGE"), (std::multiset<long>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(f.st.Ids("INVOICE"), (std::multiset<long>{1, 2, 3}));
  EXPECT_TRUE(f.st.Ids("INVNDAY").empty());  // the walk stopped at the failure
  EXPECT_NE(f.lines.lines.at(0).find("Cannot move shipment ID #1"), std::string::npos);
}

}  // namespace
}  // namespace kv::endofday::test
