// Ratecalc through the real loader: the project's library over its tables, and a library that
// is not there (the neutral answers and a status line).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "ratecalc/ratecalc_tables.h"
#include "shipment/ratecalc.h"
#include "shipment/shipment.h"
#include "shipment/zone_determination.h"
#include "station/services.h"
#include "station/shipper_info.h"
#include "tests/shipment/shipment_test_station.h"
#include "tests/station/services_test_tables.h"

namespace kv::shipment {
namespace {

using station::test::MakeRefTable;
using station::test::RefC;
using station::test::RefL;
using station::test::RefN;

void MakeRatecalcTables(const std::string& dir) {
  MakeRefTable(
      dir, ratecalc::kZoneTable,
      {RefC("ORIGIN", 3), RefC("DEST", 3), RefN("ZONE0", 3), RefN("ZONE1", 3), RefN("ZONE2", 3),
       RefN("ZONE3", 3), RefN("ZONE4", 3), RefN("ZONE5", 3), RefN("ZONE6", 3)},
      {{ratecalc::kZoneTag, "ORIGIN+DEST", "", false, false}},
      {{{"ORIGIN", "981"},
        {"DEST", "100"},
        {"ZONE0", "-1"},
        {"ZONE1", "108"},
        {"ZONE2", "208"},
        {"ZONE3", "308"},
        {"ZONE4", "-1"},
        {"ZONE5", "8"},
        {"ZONE6", "0"}}});
  MakeRefTable(dir, ratecalc::kZipTable, {RefC("ZIP", 5), RefL("EAM"), RefL("SATURDAY")},
               {{ratecalc::kZipTag, "ZIP", "", false, false}},
               {{{"ZIP", "10001"}, {"EAM", "T"}, {"SATURDAY", "F"}},
                {{"ZIP", "10002"}, {"EAM", "F"}, {"SATURDAY", "T"}}});
  MakeRefTable(dir, ratecalc::kDimTable, {RefN("DIVISOR", 8, 2)}, {}, {{{"DIVISOR", "139"}}});
}

class RatecalcLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { ProgramRatecalc().Unload(); }
  test::ShipmentStation st_;
};

TEST_F(RatecalcLibraryTest, TheProjectLibraryAnswersFromItsTables) {
  MakeRatecalcTables(st_.rating);
  TRatecalc rc;
  ASSERT_TRUE(rc.Load(KV_RATECALC_DIR, st_.rating)) << rc.StatusLine();
  EXPECT_TRUE(rc.StatusLine().empty());

  int zone = 99;
  EXPECT_FALSE(rc.GetShipmentZone(RatecalcContext, zone, 1));  // no shipment yet
  EXPECT_EQ(zone, -1);

  rc.NewSource(RatecalcContext, "98101-1234");
  rc.NewShipment(RatecalcContext, "10001", "NEW YORK", "NY", "US", "UNITED STATES");
  EXPECT_FALSE(rc.GetShipmentZone(RatecalcContext, zone, 1));  // not calculated yet
  rc.ClearPackages(RatecalcContext);
  rc.SetShipPkgDetails(RatecalcContext, {});
  rc.AddPackage(RatecalcContext, {});
  rc.Calculate(RatecalcContext, "usprates");
  const std::array<int, 7> expected{-1, 108, 208, 308, -1, 8, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(rc.GetShipmentZone(RatecalcContext, zone, i), expected[static_cast<size_t>(i)] >= 0)
        << i;
    EXPECT_EQ(zone, expected[static_cast<size_t>(i)]) << i;
  }
  EXPECT_FALSE(rc.GetShipmentZone(RatecalcContext, zone, 7));

  rc.NewShipment(RatecalcContext, "60601", "CHICAGO", "IL", "US", "UNITED STATES");
  rc.Calculate(RatecalcContext, "usprates");
  EXPECT_FALSE(rc.GetShipmentZone(RatecalcContext, zone, 1));  // no row for the pair

  bool early = false, saturday = true;
  rc.CheckUSAdditionals("10001", early, saturday);
  EXPECT_TRUE(early);
  EXPECT_FALSE(saturday);
  rc.CheckUSAdditionals("10002-0001", early, saturday);
  EXPECT_FALSE(early);
  EXPECT_TRUE(saturday);
  rc.CheckUSAdditionals("10003", early, saturday);
  EXPECT_FALSE(early || saturday);

  EXPECT_FALSE(rc.CheckForAddHand(60, 30, 10));
  EXPECT_TRUE(rc.CheckForAddHand(10, 61, 10));
  EXPECT_TRUE(rc.CheckForAddHand(10, 31, 31));
  EXPECT_DOUBLE_EQ(rc.CalcUSDimWeight(13900), 100);
}

TEST_F(RatecalcLibraryTest, WithoutItsTablesTheLibraryHasNoAnswer) {
  TRatecalc rc;
  ASSERT_TRUE(rc.Load(KV_RATECALC_DIR, st_.rating)) << rc.StatusLine();
  rc.NewSource(RatecalcContext, "98101");
  rc.NewShipment(RatecalcContext, "10001", "", "", "US", "UNITED STATES");
  rc.Calculate(RatecalcContext, "usprates");
  int zone = 5;
  EXPECT_FALSE(rc.GetShipmentZone(RatecalcContext, zone, 1));
  bool early = true, saturday = true;
  rc.CheckUSAdditionals("10001", early, saturday);
  EXPECT_FALSE(early || saturday);
  EXPECT_DOUBLE_EQ(rc.CalcUSDimWeight(13900), 0);
}

TEST_F(RatecalcLibraryTest, AMissingLibraryGivesTheNeutralAnswers) {
  const std::string empty = st_.data;  // holds no library
  TRatecalc rc;
  EXPECT_FALSE(rc.Load(empty, st_.rating));
  EXPECT_NE(rc.StatusLine().find("RATECALC.DLL"), std::string::npos) << rc.StatusLine();
  EXPECT_NE(rc.StatusLine().find("not found"), std::string::npos) << rc.StatusLine();
  rc.NewSource(RatecalcContext, "98101");
  rc.Calculate(RatecalcContext, "usprates");
  int zone = 5;
  EXPECT_FALSE(rc.GetShipmentZone(RatecalcContext, zone, 1));
  EXPECT_EQ(zone, -1);
  bool early = true, saturday = true;
  rc.CheckUSAdditionals("10001", early, saturday);
  EXPECT_FALSE(early || saturday);
  EXPECT_FALSE(rc.CheckForAddHand(100, 100, 100));
  EXPECT_DOUBLE_EQ(rc.CalcUSDimWeight(13900), 0);

  station::TServices services(station::TServicesConfig::FromSettings(st_.Settings()));
  RatecalcZones(rc, services, 0, "10001");
  EXPECT_EQ(services.Available(), 0);
  EXPECT_FALSE(services.SaturdayAvailable());
}

TEST_F(RatecalcLibraryTest, TheProgramsRatecalcLoadsFromTheProgramDirectory) {
  // The tests' directory holds no Ratecalc: a US shipment is zoned as not offered, with the
  // status line set, and weighed without a US dimensional weight.
  ProgramRatecalc().Unload();
  station::TSystemSettings& settings = st_.Settings();
  TShipment s(settings);
  s.CARRIER = 1;
  s.PKG_COUNT = 1;
  s.Shipper.SetAddressText(station::TShipperInfo::kCountry, "US");
  s.ShipTo.SetAddressText(station::TShipperInfo::kCountry, "US");
  auto p = std::make_unique<TPackage>(settings);
  p->LENGTH = p->WIDTH = p->HEIGHT = 30;
  p->WGT = 10;
  p->DIM_WGT = 4;
  s.AppendPackage(std::move(p));
  station::TServices services(station::TServicesConfig::FromSettings(settings));
  EXPECT_FALSE(s.DetermineZones(services));
  EXPECT_EQ(services.Available(), 0);
  EXPECT_TRUE(ProgramRatecalc().Attempted());
  EXPECT_FALSE(ProgramRatecalc().StatusLine().empty());
  s.ComputeBillableWeight();
  EXPECT_DOUBLE_EQ(s.Packages[0]->DIM_WGT, 4);
  EXPECT_EQ(s.BILL_WGT, 10);
}

}  // namespace
}  // namespace kv::shipment
