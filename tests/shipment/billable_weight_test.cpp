// The billable weight of a shipment: dimensional weights by the station's divisors and by
// Ratecalc, the large-package classes, additional handling, the per-package and simple paths,
// the cut-over date, and the large-package tables.
#include "shipment/billable_weight.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "shipment/shipment.h"
#include "station/shipper_info.h"
#include "tests/shipment/ratecalc_recorder.h"
#include "tests/shipment/shipment_test_station.h"
#include "xbase/table.h"

namespace kv::shipment {
namespace {

using station::TShipperInfo;
using test::RatecalcRecorder;
using test::Row;
using test::ShipmentStation;
namespace tables = schema::tables;

const DateTime kToday = platform::encodeDate(2026, 3, 2);
const DateTime kBeforeCutOver = platform::encodeDate(2010, 12, 31);

struct Pkg {
  double l = 0, w = 0, h = 0, wgt = 0;
  double dim = 0;
  double decl = 0;
  bool overSize = false;
  bool addHand = false;
};

class BillableWeightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st_.Create(st_.rating, tables::kDimFact);
    st_.Append(st_.rating + "/dimfact", {{{"CA_LB", "166"}, {"CA_KG", "6000"}}});
    st_.Create(st_.rating, tables::kServices);
    // Ground (6) and express (1) for a shipment that is not a US return.
    st_.Append(st_.rating + "/SERVICES",
               {{{"SVC_TYPE", "N"}, {"OPTION", "6"}, {"TRACK_CODE", "11"}, {"DEST", "D"}},
                {{"SVC_TYPE", "N"}, {"OPTION", "1"}, {"TRACK_CODE", "01"}, {"DEST", "D"}}});
    RatecalcRecorder::Install();
  }
  void TearDown() override { RatecalcRecorder::Remove(); }

  void CanadianLargePackageTable(const std::string& minimumImperial) {
    st_.Create(st_.rating, tables::kOsPRates);
    st_.Append(st_.rating + "/OSPRATES", {{{"LP_MIN_WGT", minimumImperial}, {"LPS", "45"}}});
  }
  void UsOversizeTable() {
    st_.Create(st_.rating, tables::kUsOsPRates);
    st_.Append(st_.rating + "/USOSPRATES", {{{"OS1_WGT", "30"},
                                             {"OS2_WGT", "70"},
                                             {"OS3_WGT", "90"},
                                             {"OS3_LP_CH", "55"},
                                             {"LAP_MIN_CH", "12"}}});
  }

  std::unique_ptr<TShipment> Make(int carrier, int packageType, const std::vector<Pkg>& pkgs,
                                  const char* from = "CA", const char* to = "CA") {
    if (settings_ == nullptr) settings_ = &st_.Settings();
    station::TSystemSettings& settings = *settings_;
    auto s = std::make_unique<TShipment>(settings);
    s->CARRIER = carrier;
    s->PKG_TYPE = packageType;
    s->PKG_COUNT = static_cast<long>(pkgs.size());
    s->SRV_LVL = "01";
    s->Shipper.SetAddressText(TShipperInfo::kCountry, from);
    s->ShipTo.SetAddressText(TShipperInfo::kCountry, to);
    for (const Pkg& p : pkgs) {
      auto package = std::make_unique<TPackage>(settings);
      package->LENGTH = static_cast<float>(p.l);
      package->WIDTH = static_cast<float>(p.w);
      package->HEIGHT = static_cast<float>(p.h);
      package->WGT = p.wgt;
      package->DIM_WGT = p.dim;
      package->DECL_VAL = p.decl;
      package->OVER_SIZE = p.overSize;
      package->ADD_HAND = p.addHand;
      s->AppendPackage(std::move(package));
    }
    return s;
  }
  station::TSystemSettings& Settings(const std::vector<std::string>& lines = {}) {
    settings_ = &st_.Settings(lines);
    return *settings_;
  }

  ShipmentStation st_;
  station::TSystemSettings* settings_ = nullptr;
};

// ---- The pieces ---------------------------------------------------------------------------

TEST_F(BillableWeightTest, DomesticDimWeightRoundsUpToTheNextTenth) {
  station::TSystemSettings& settings = Settings();
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, false, 24 * 24 * 24), 83.3);  // 83.277...
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, false, 1660), 10.0);          // exact: kept
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, true, 1660), 10.0);  // no air divisor: ground's
  settings.SetUnits(1);
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, false, 50 * 30 * 20), 5.0);
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, false, 6001), 1.1);
}

TEST_F(BillableWeightTest, DomesticDimWeightTakesTheAirDivisorForAir) {
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, st_.rating + "/dimfact", "");
  xbase::d4top(t);
  xbase::dreplace(t, "CA_AIR_LB", 100);
  xbase::d4close(t);
  xbase::CloseData(cb);
  station::TSystemSettings& settings = Settings();
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, true, 1001), 10.1);
  EXPECT_DOUBLE_EQ(DomesticDimWeight(settings, false, 1660), 10.0);
}

TEST_F(BillableWeightTest, DomesticDimWeightWithoutADivisorIsZero) {
  st_.Create(st_.rating, tables::kDimFact);  // no record
  EXPECT_DOUBLE_EQ(DomesticDimWeight(Settings(), false, 13824), 0.0);
}

TEST(NeedsAdditionalHandling, Limits) {
  struct Case {
    bool imperial;
    double weight, l, w, h;
    bool expected;
  } cases[] = {
      {true, 70, 60, 30, 30, false}, {true, 70.1, 10, 10, 10, true},
      {true, 1, 10, 61, 5, true},    {true, 1, 31, 31, 5, true},
      {true, 1, 60, 5, 30.5, true},  {false, 32, 10, 10, 10, false},
      {false, 33, 10, 10, 10, true}, {false, 1, 153, 1, 1, true},
      {false, 1, 77, 10, 77, true},  {false, 1, 152, 76, 76, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeedsAdditionalHandling(c.imperial, c.weight, c.l, c.w, c.h), c.expected)
        << c.imperial << " " << c.weight << " " << c.l << "x" << c.w << "x" << c.h;
  }
}

TEST_F(BillableWeightTest, OversizeClasses) {
  UsOversizeTable();
  station::TSystemSettings& settings = Settings();
  struct Case {
    bool ground;
    int kind;
    double weight, l, w, h;
    int expected;
  } cases[] = {
      {true, kOversizeUs, 10, 44, 10, 10, 0},    // size 84
      {true, kOversizeUs, 10, 45, 10, 10, 1},    // 85
      {true, kOversizeUs, 10, 20, 60, 12, 2},    // 60 + 40 + 24 = 124
      {true, kOversizeUs, 90, 60, 30, 20, 3},    // 160, at the minimum weight
      {true, kOversizeUs, 90.5, 60, 30, 20, 4},  // above it
      {true, kOversizeUs, 10, 66, 30, 20, 0},    // 166
      {false, kOversizeUs, 10, 60, 30, 20, 5},   // another service
      {false, kOversizeUs, 10, 20, 60, 12, 0},   // 124 on another service
      {true, kOversizeUs, 10, 0, 30, 20, 0},     // a side of 0
      {true, kOversizeCanadian, 10, 50, 30, 20, 6},
      {true, kOversizeCanadian, 10, 30, 30, 20, 0},  // 130
      {true, 2, 10, 50, 30, 20, 0},
  };
  for (const Case& c : cases) {
    TOSRate rates;
    EXPECT_EQ(OversizeClass(settings, c.ground, rates, c.kind, c.weight, c.l, c.w, c.h), c.expected)
        << c.l << "x" << c.w << "x" << c.h << " " << c.weight;
  }
  settings.SetUnits(1);
  TOSRate rates;
  EXPECT_EQ(OversizeClass(settings, true, rates, kOversizeCanadian, 10, 50, 30, 20), 0);
  EXPECT_EQ(OversizeClass(settings, true, rates, kOversizeCanadian, 10, 150, 70, 30), 6);  // 350
  EXPECT_EQ(OversizeClass(settings, true, rates, kOversizeCanadian, 10, 150, 70, 65), 0);  // 420
}

TEST_F(BillableWeightTest, LargePackageTables) {
  station::TSystemSettings& settings = Settings();
  TOSRate r;
  r.MinimumWeight = 5;
  EXPECT_TRUE(r.LoadCanadianRates(settings));  // no OSPRATES: all 0
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 0);
  EXPECT_FALSE(r.Negotiated);

  CanadianLargePackageTable("70");
  st_.Create(st_.rating, tables::kOsNRates);  // without a record: the published table
  EXPECT_TRUE(r.LoadCanadianRates(settings));
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 70);
  EXPECT_DOUBLE_EQ(r.LargePackageCharge, 45);
  EXPECT_FALSE(r.Negotiated);

  st_.Append(st_.rating + "/OSNRATES", {{{"LP_MIN_WGT", "60"}, {"LP_MIN_KG", "27"}}});
  EXPECT_TRUE(r.LoadCanadianRates(settings));
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 60);
  EXPECT_TRUE(r.Negotiated);
  settings.SetUnits(1);
  EXPECT_TRUE(r.LoadCanadianRates(settings));
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 27);

  std::string error;
  EXPECT_FALSE(r.LoadUsRates(settings, &error));  // no US table at all
  EXPECT_FALSE(error.empty());
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 0);
  UsOversizeTable();
  EXPECT_TRUE(r.LoadUsRates(settings));
  EXPECT_DOUBLE_EQ(r.FirstWeight, 30);
  EXPECT_DOUBLE_EQ(r.SecondWeight, 70);
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 90);
  EXPECT_DOUBLE_EQ(r.LargePackageCharge, 55);
  EXPECT_DOUBLE_EQ(r.MinimumCharge, 12);
  EXPECT_FALSE(r.Negotiated);
}

TEST_F(BillableWeightTest, CanadianMetricMinimumDefaultsWhenTheTableLacksIt) {
  {
    // A table of the older kind: without the optional fields.
    const std::string path = platform::joinPath(st_.rating, "OSPRATES");
    xbase::Table::create(path, {{"DESC", 'C', 30, 0, 0}}, {});
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, path, "");
    xbase::d4appendBlank(t);
    xbase::d4close(t);
    xbase::CloseData(cb);
  }
  station::TSystemSettings& settings = Settings();
  settings.SetUnits(1);
  TOSRate r;
  EXPECT_TRUE(r.LoadCanadianRates(settings));
  EXPECT_DOUBLE_EQ(r.MinimumWeight, 41);
}

// ---- ComputeBillableWeight ------------------------------------------------------------------

TEST_F(BillableWeightTest, TransTypeTwoLeavesEverythingAtZero) {
  auto s = Make(0, 0, {{24, 24, 24, 10, 7, 100}});
  s->TRANS_TYPE = 2;
  s->TOT_WGT = s->TOT_DIM = s->BILL_WGT = 9;
  s->DECL_VALUE = 9;
  s->ComputeBillableWeight(kToday);
  EXPECT_EQ(s->TOT_WGT, 0);
  EXPECT_EQ(s->TOT_DIM, 0);
  EXPECT_EQ(s->BILL_WGT, 0);
  EXPECT_EQ(s->DECL_VALUE, 0);
  EXPECT_EQ(s->Packages[0]->DIM_WGT, 7);
}

TEST_F(BillableWeightTest, CanadianPackageByTheStationDivisor) {
  auto s = Make(0, 0, {{24, 24, 24, 10, 0, 100}, {10, 10, 10, 2.5, 4, 50.25}});
  s->ComputeBillableWeight(kToday);
  EXPECT_DOUBLE_EQ(s->Packages[0]->DIM_WGT, 83.3);
  EXPECT_DOUBLE_EQ(s->Packages[1]->DIM_WGT, 6.1);  // 1000 / 166 = 6.02...
  EXPECT_EQ(s->TOT_WGT, 10 + 3);
  EXPECT_EQ(s->TOT_DIM, 84 + 7);
  EXPECT_EQ(s->BILL_WGT, 90);  // 83.3 + 6.1 = 89.4, rounded up
  EXPECT_FLOAT_EQ(s->DECL_VALUE, 150.25f);
}

TEST_F(BillableWeightTest, CanadianLargePackage) {
  CanadianLargePackageTable("200");
  auto s = Make(0, 0, {{50, 30, 20, 30}});
  s->ComputeBillableWeight(kToday);
  EXPECT_TRUE(s->Packages[0]->OVER_SIZE);
  EXPECT_DOUBLE_EQ(s->Packages[0]->DIM_WGT, 200);  // 180.8 raised to the minimum
  EXPECT_FALSE(s->Packages[0]->ADD_HAND);
  EXPECT_EQ(s->BILL_WGT, 200);

  // The same numbers at a metric station are centimetres: no large package.
  s.reset();
  Settings().SetUnits(1);
  auto m = Make(0, 0, {{50, 30, 20, 30, 0, 0, true}});
  m->ComputeBillableWeight(kToday);
  EXPECT_TRUE(m->Packages[0]->OVER_SIZE);  // not cleared on this path
  EXPECT_DOUBLE_EQ(m->Packages[0]->DIM_WGT, 5.0);
  EXPECT_FALSE(m->Packages[0]->ADD_HAND);
}

TEST_F(BillableWeightTest, CanadianAdditionalHandlingByWeight) {
  Settings().SetUnits(1);
  auto s = Make(0, 0, {{10, 10, 10, 33}, {10, 10, 10, 32}});
  s->ComputeBillableWeight(kToday);
  EXPECT_TRUE(s->Packages[0]->ADD_HAND);
  EXPECT_FALSE(s->Packages[1]->ADD_HAND);
}

TEST_F(BillableWeightTest, UsGroundPackageBelowTheLargeSizes) {
  UsOversizeTable();
  RatecalcRecorder::usDimWeight = 86.33;
  auto s = Make(1, 0, {{60, 20, 10, 40, 0, 0, true}}, "US", "US");
  s->SRV_LVL = "11";  // ground
  s->ComputeBillableWeight(kToday);
  const TPackage& p = *s->Packages[0];
  EXPECT_FALSE(p.OVER_SIZE);  // class 2 is no large package
  EXPECT_FALSE(p.ADD_HAND);
  EXPECT_DOUBLE_EQ(p.DIM_WGT, 87);
  EXPECT_EQ(s->TOT_DIM, 87);
  EXPECT_EQ(s->BILL_WGT, 87);
  EXPECT_EQ(RatecalcRecorder::calls.back(), "CalcUSDimWeight 12000");
}

TEST_F(BillableWeightTest, UsGroundSmallVolumeHasNoDimensionalWeight) {
  UsOversizeTable();
  RatecalcRecorder::usDimWeight = 36;
  auto s = Make(1, 0, {{25, 20, 10, 4, 12}}, "US", "US");
  s->SRV_LVL = "11";
  s->ComputeBillableWeight(kToday);
  EXPECT_DOUBLE_EQ(s->Packages[0]->DIM_WGT, 12);  // volume 5000: the stored value stays
  EXPECT_EQ(s->BILL_WGT, 12);

  s->SRV_LVL = "01";  // not ground: the same volume takes Ratecalc's answer
  s->ComputeBillableWeight(kToday);
  EXPECT_DOUBLE_EQ(s->Packages[0]->DIM_WGT, 36);
}

TEST_F(BillableWeightTest, UsLargePackage) {
  UsOversizeTable();
  RatecalcRecorder::usDimWeight = 20;
  RatecalcRecorder::addHand = 1;
  auto s = Make(1, 0, {{60, 30, 20, 50}}, "US", "US");
  s->SRV_LVL = "11";
  s->ComputeBillableWeight(kToday);
  const TPackage& p = *s->Packages[0];
  EXPECT_TRUE(p.OVER_SIZE);
  EXPECT_FALSE(p.ADD_HAND);  // a large package is not also charged additional handling
  EXPECT_DOUBLE_EQ(p.DIM_WGT, 90);
  EXPECT_EQ(s->BILL_WGT, 90);
}

// The large-package table is read once per weighing: every package that needs its values gets
// them, also when the first package did not need them.
TEST_F(BillableWeightTest, EveryPackageOfAWeighingTakesTheLargePackageValues) {
  CanadianLargePackageTable("250");
  UsOversizeTable();
  RatecalcRecorder::usDimWeight = 20;
  struct Case {
    int carrier;
    const char* country;
    Pkg first;  // not a large package
    double firstDim;
  } cases[] = {{0, "CA", {10, 10, 10, 5}, 6.1}, {1, "US", {0, 30, 20, 5, 3}, 3}};
  for (const Case& c : cases) {
    auto s =
        Make(c.carrier, 0, {c.first, {60, 30, 20, 50}, {60, 30, 20, 50}}, c.country, c.country);
    s->SRV_LVL = c.carrier == 1 ? "11" : "01";
    s->ComputeBillableWeight(kToday);
    EXPECT_FALSE(s->Packages[0]->OVER_SIZE) << c.country;
    EXPECT_DOUBLE_EQ(s->Packages[0]->DIM_WGT, c.firstDim) << c.country;
    for (size_t i : {1u, 2u}) {
      EXPECT_TRUE(s->Packages[i]->OVER_SIZE) << c.country << " " << i;
      // Canada: 36000 / 166 = 216.9 raised to 250; US: Ratecalc's 20 raised to 90.
      EXPECT_DOUBLE_EQ(s->Packages[i]->DIM_WGT, c.carrier == 1 ? 90 : 250) << c.country << i;
    }
  }
}

TEST_F(BillableWeightTest, UsAdditionalHandling) {
  UsOversizeTable();
  struct Case {
    int answer;
    double weight;
    bool expected;
  } cases[] = {{1, 10, true}, {0x100, 10, false}, {0, 71, true}, {0, 70, false}};
  for (const Case& c : cases) {
    RatecalcRecorder::addHand = c.answer;
    auto s = Make(1, 0, {{10, 10, 10, c.weight}}, "US", "US");
    s->ComputeBillableWeight(kToday);
    EXPECT_EQ(s->Packages[0]->ADD_HAND, c.expected) << c.answer << " " << c.weight;
  }
}

TEST_F(BillableWeightTest, BorderwayTakesTheStationDivisorForUsPackages) {
  Settings({"Borderway=1"});
  RatecalcRecorder::usDimWeight = 99;
  RatecalcRecorder::addHand = 0;
  auto s = Make(1, 0, {{24, 24, 24, 80}}, "US", "US");
  s->ComputeBillableWeight(kToday);
  EXPECT_DOUBLE_EQ(s->Packages[0]->DIM_WGT, 83.3);
  EXPECT_FALSE(s->Packages[0]->ADD_HAND);  // the weight rule is not applied with Borderway
}

struct SimpleCase {
  const char* what;
  int carrier;
  int packageType;
  std::vector<Pkg> packages;
  const char* to;
  bool metric;
  double totWgt, billWgt;
  float declValue;
};

TEST_F(BillableWeightTest, SimplePathAndTotals) {
  const SimpleCase cases[] = {
      {"envelope", 0, 1, {{0, 0, 0, 0.5, 0, 20}}, "CA", false, 1, 1, 0},
      {"envelopes of two", 0, 1, {{}, {}}, "CA", false, 1, 2, 0},
      {"pak of 3.0 lb", 0, 2, {{0, 0, 0, 3.0, 0, 5}}, "CA", false, 1, 1, 5},
      {"pak of 3.1 lb", 0, 2, {{0, 0, 0, 3.1}}, "CA", false, 4, 4, 0},
      {"pak of 1.5 kg", 0, 2, {{0, 0, 0, 1.5}}, "CA", true, 1, 1, 0},
      {"pak of 1.6 kg", 0, 2, {{0, 0, 0, 1.6}}, "CA", true, 2, 2, 0},
      {"box, domestic: first package only",
       0,
       3,
       {{0, 0, 0, 2.3, 0, 10}, {0, 0, 0, 2.3, 0, 11}},
       "CA",
       false,
       3,
       3,
       21},
      {"box, international: package by package",
       0,
       3,
       {{0, 0, 0, 2.3, 0, 10}, {0, 0, 0, 2.3, 0, 11}},
       "FR",
       false,
       6,
       5,
       21},
      {"three light packages",
       0,
       0,
       {{0, 0, 0, 0.2}, {0, 0, 0, 0.2}, {0, 0, 0, 0.2}},
       "CA",
       false,
       3,
       3,
       0},
      {"no package at all: a pak of weight 0", 0, 2, {}, "CA", false, 1, 1, 0},
  };
  for (const SimpleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Settings().SetUnits(c.metric ? 1 : 0);
    auto s = Make(c.carrier, c.packageType, c.packages, "CA", c.to);
    s->ComputeBillableWeight(kToday);
    EXPECT_DOUBLE_EQ(s->TOT_WGT, c.totWgt);
    EXPECT_DOUBLE_EQ(s->BILL_WGT, c.billWgt);
    EXPECT_FLOAT_EQ(s->DECL_VALUE, c.declValue);
  }
}

TEST_F(BillableWeightTest, EnvelopeDeclaredValueWithZalRetail) {
  Settings({"ZALRetail=1"});
  auto s = Make(0, 1, {{0, 0, 0, 0.5, 0, 20}, {0, 0, 0, 0, 0, 30}});
  s->ComputeBillableWeight(kToday);
  EXPECT_FLOAT_EQ(s->DECL_VALUE, 20);
}

TEST_F(BillableWeightTest, FreightTakesTheFirstPackage) {
  auto s = Make(2, 0, {{0, 0, 0, 500}, {0, 0, 0, 700}}, "US", "US");
  s->ComputeBillableWeight(kToday);
  EXPECT_EQ(s->TOT_WGT, 500);
  EXPECT_EQ(s->BILL_WGT, 500);
  EXPECT_EQ(s->TOT_DIM, 0);
}

TEST_F(BillableWeightTest, BeforeTheCutOverDate) {
  const std::vector<Pkg> two{{0, 0, 0, 2.3}, {0, 0, 0, 2.3, 3.2}};
  auto domestic = Make(0, 0, two);
  domestic->ComputeBillableWeight(kBeforeCutOver);
  EXPECT_EQ(domestic->TOT_WGT, 6);
  EXPECT_EQ(domestic->TOT_DIM, 4);
  EXPECT_EQ(domestic->BILL_WGT, 3 + 4);  // whole units per package

  auto international = Make(0, 0, two, "CA", "FR");
  international->ComputeBillableWeight(kBeforeCutOver);
  EXPECT_EQ(international->BILL_WGT, 6);  // the larger total

  auto after = Make(0, 0, two);
  after->ComputeBillableWeight(kToday);
  EXPECT_EQ(after->BILL_WGT, 6);  // 2.3 + 3.2 = 5.5, rounded up
}

}  // namespace
}  // namespace kv::shipment
