// Rating: the rate keys and weight keys, the service rates of a rate table, and the passes of
// RateShipment over small rate tables: their skips, what each pass stores, what the caller
// receives, the early-morning rule abroad, the extended-area and fuel surcharges, the retail
// discount, the taxes' origin and a table that cannot be read.
#include "shipment/rating.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shipment/billable_weight.h"
#include "shipment/rating_report.h"
#include "shipment/rating_session.h"
#include "shipment/shipment.h"
#include "shipment/table_io.h"
#include "station/services.h"
#include "station/table_context.h"
#include "tests/shipment/rating_test_station.h"

namespace kv::shipment {
namespace {

using station::TServices;
using test::Row;
using test::SetAddress;
namespace tables = test::tables;

// ---- Keys ---------------------------------------------------------------------------------

TEST(RateKeyTest, WeightKeysAndKeys) {
  struct Case {
    long weight;
    bool imperial;
    long key;
    bool perUnit;
  } cases[] = {
      {13, true, 13, false},  {150, true, 150, false}, {151, true, 151, true},
      {200, true, 151, true}, {500, true, 151, true},  {501, true, 501, true},
      {900, true, 501, true}, {68, false, 68, false},  {69, false, 69, true},
      {227, false, 69, true}, {240, false, 228, true}, {0, true, 0, false},
  };
  for (const Case& c : cases) {
    bool perUnit = !c.perUnit;
    EXPECT_EQ(RateWeightKey(c.weight, c.imperial, perUnit), c.key) << c.weight;
    EXPECT_EQ(perUnit, c.perUnit) << c.weight;
  }
  EXPECT_EQ(RateKey("CAN", 96, true, 5, 13), "CAN96T05013");
  EXPECT_EQ(RateKey("INT", 96, false, 12, 228), "INT96F12228");
  EXPECT_EQ(RateRegion(" CA "), "CAN");
  EXPECT_EQ(RateRegion("PR"), "USA");
  EXPECT_EQ(RateRegion("US"), "USA");
  EXPECT_EQ(RateRegion("MX"), "MEX");
  EXPECT_EQ(RateRegion("GB"), "INT");
}

// ---- FindServiceRates ---------------------------------------------------------------------

class FindServiceRatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station_.Make(
        tables::kPRates,
        {{{"KEY", "CAN96T05013"},
          {"XPRS_PKG", "20"},
          {"XPRS_MIN", "25"},
          {"SAV_PKG", "18"},
          {"SAV_MIN", "10"},
          {"SELE_PKG", "30"}},
         {{"KEY", "CAN96T06013"},
          {"STD_SGL", "11"},
          {"STD_MTL", "9"},
          {"ECN_SGL", "8"},
          {"ECN_MTL", "7"}},
         {{"KEY", "CAN96F05228"}, {"XPRS_PKG", "1.10"}, {"XPRS_MIN", "100"}},
         {{"KEY", "CAN96T05150"}, {"XPRS_PKG", "40"}},
         {{"KEY", "CAN96T05151"}, {"XPRS_PKG", "0.50"}},
         {{"KEY", "CAN96T05501"}, {"XPRS_PKG", "0.45"}},
         {{"KEY", "CAN96T05001"}, {"XPRS_ENV", "9"}, {"XPRS_PAK", "12"}, {"XPRS_PKG", "15"}},
         {{"KEY", "CAN96T05002"}, {"XPRS_PAK", "13"}, {"XPRS_PKG", "16"}}});
    station_.Settings();
  }

  TServiceRates Rates(const std::array<int, 7>& zones, long weight, bool imperial = true,
                      int packageType = 0, bool multi = false) {
    TServices services;
    for (int i = 0; i < 7; ++i) services.SetZone(i, zones[static_cast<size_t>(i)]);
    station::TEngineUse engine;
    std::string error;
    io::TOpenTable t(engine.Context(), station_.st.rating + "/PRATES", "KEY", error);
    EXPECT_TRUE(t) << error;
    TServiceRates rates;
    rates.fill(-1);
    FindServiceRates(t.Handle(), rates, services, multi, packageType, weight, imperial, 96, "CAN");
    return rates;
  }

  test::RatingStation station_;
};

TEST_F(FindServiceRatesTest, ColumnsMinimumsAndZones) {
  const std::array<int, 7> zones = {-1, 5, 5, -1, 5, 6, 6};
  EXPECT_EQ(Rates(zones, 13), (TServiceRates{0, 2500, 1800, 0, 3000, 1100, 800}));
  EXPECT_EQ(Rates(zones, 13, true, 0, true), (TServiceRates{0, 2500, 1800, 0, 3000, 900, 700}));
  // A service not offered between two of the same zone: the next one seeks again.
  EXPECT_EQ(Rates({5, -1, 5, 7, 5, -1, -1}, 13), (TServiceRates{0, 0, 1800, 0, 3000, 0, 0}));
  // Keys that are not in the table, and a weight key of 0.
  EXPECT_EQ(Rates({5, 5, 5, 5, 5, 5, 5}, 14), (TServiceRates{}));
  EXPECT_EQ(Rates({5, 5, 5, 5, 5, 5, 5}, 0), (TServiceRates{}));
}

TEST_F(FindServiceRatesTest, PerUnitKeys) {
  const std::array<int, 7> zones = {-1, 5, -1, -1, -1, -1, -1};
  EXPECT_EQ(Rates(zones, 240, false)[1], 26400);  // 1.10 x 240
  EXPECT_EQ(Rates(zones, 80, false)[1], 0);       // key 69 is not in the table
  EXPECT_EQ(Rates(zones, 150)[1], 4000);          // not per unit
  EXPECT_EQ(Rates(zones, 151)[1], 7550);          // 0.50 x 151
  EXPECT_EQ(Rates(zones, 200)[1], 10000);
  EXPECT_EQ(Rates(zones, 600)[1], 27000);  // 0.45 x 600
}

TEST_F(FindServiceRatesTest, EnvelopesAndPaks) {
  const std::array<int, 7> zones = {-1, 5, -1, -1, -1, -1, -1};
  EXPECT_EQ(Rates(zones, 1, true, 1)[1], 900);
  EXPECT_EQ(Rates(zones, 1, true, 2)[1], 1200);
  EXPECT_EQ(Rates(zones, 2, true, 2)[1], 1600);  // a pak above the first key reads PKG
  EXPECT_EQ(Rates(zones, 1, true, 0)[1], 1500);
}

// ---- RateShipment -------------------------------------------------------------------------

// Rate tables for every zone 1..12 and the weights 1 and 5 of the regions "CAN", "MEX" and
// "INT": per package, express 20.00, saver 18.00, expedited 15.00, early morning 40.00,
// standard 11.00 (10.00 multi), economy 8.00, all times the family's factor.
std::vector<Row> RateRows(double factor) {
  std::vector<Row> rows;
  auto amount = [&](double value) { return std::to_string(value * factor); };
  for (const char* region : {"CAN", "MEX", "INT"}) {
    for (int zone = 1; zone <= 12; ++zone) {
      for (int weight : {1, 5}) {
        char key[16];
        std::snprintf(key, sizeof key, "%s96T%02d%03d", region, zone, weight);
        rows.push_back({{"KEY", key},
                        {"EAM_PKG", amount(40)},
                        {"XPRS_PKG", amount(20)},
                        {"SAV_PKG", amount(18)},
                        {"EXPD_PKG", amount(15)},
                        {"STD_SGL", amount(11)},
                        {"STD_MTL", amount(10)},
                        {"ECN_SGL", amount(8)},
                        {"ECN_MTL", amount(7)}});
      }
    }
  }
  return rows;
}

constexpr float kUntouched = 99;  // what a charge field holds before rating

class RateShipmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station_.Make(tables::kServices, {Service("07", 0), Service("01", 1), Service("02", 2),
                                      Service("05", 5), Service("06", 6)});
    station_.Append("ZN_CAN", {{{"TABLE_NO", "5"},
                                {"FSA_FROM", "A0A"},
                                {"FSA_TO", "A9Z"},
                                {"ZNEAM", "1"},
                                {"ZNXPRS", "2"},
                                {"ZNXPRSVR", "3"},
                                {"ZNEXP", "4"},
                                {"ZNSTD", "5"},
                                {"ZNECO", "6"}}});
    station_.Make(tables::kPRates, RateRows(1.0));
    station_.Make(tables::kNRates, RateRows(0.8));
    station_.Make(tables::kMRates, RateRows(1.1));
    station_.MakeCharges(tables::kAddChrg, {{"COD", "12"},
                                            {"PRL", "2.50"},
                                            {"GST_TAX", "5"},
                                            {"OHST_TAX", "13"},
                                            {"QST_TAX", "10"},
                                            {"TAX_THRES", "0"}});
    station_.MakeCharges(tables::kAddChrgN, {{"COD", "10"}});
    station_.MakeCharges(tables::kAddChrgM, {{"COD", "11"}});
  }

  static Row Service(const char* code, int level) {
    return {{"SVC_TYPE", "D"}, {"OPTION", std::to_string(level)}, {"TRACK_CODE", code}};
  }

  // An express shipment of one 5 lb COD package to Ottawa, every charge field at kUntouched.
  std::unique_ptr<TShipment> Shipment(station::TSystemSettings& s, const char* country = "CA",
                                      const char* postal = "K1A 0B1", const char* province = "ON",
                                      const char* city = "") {
    auto shipment = station_.Shipment(s, country, postal, province);
    shipment->ShipTo.SetAddressText(station::TShipperInfo::kCity, city);
    shipment->Packages[0]->COD_AMT = 40;
    for (float* f : Charges(*shipment)) *f = kUntouched;
    return shipment;
  }
  static std::vector<float*> Charges(TShipment& s) {
    return {&s.CHARGE,  &s.GST,     &s.PST,     &s.QST,       &s.HST,       &s.PUB_CHARGE,
            &s.PUB_GST, &s.PUB_PST, &s.PUB_QST, &s.PUB_HST,   &s.MU_CHARGE, &s.MU_GST,
            &s.MU_PST,  &s.MU_QST,  &s.MU_HST,  &s.ADD_CHARGE};
  }

  bool Rate(TShipment& s, TRateOutputs& out) {
    TOSRate rates;
    return s.RateShipment(out, rates, platform::encodeDate(2026, 1, 5));
  }

  test::RatingStation station_;
};

TEST_F(RateShipmentTest, EachPassStoresItsFamily) {
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  // Published: 20.00 + COD 12.00, HST 13 % of 32.00.
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, 20);
  EXPECT_FLOAT_EQ(s->PUB_HST, 4.16f);
  EXPECT_FLOAT_EQ(s->PUB_GST, 0);
  EXPECT_FLOAT_EQ(s->PUB_QST, 0);
  EXPECT_FLOAT_EQ(s->PUB_PST, 0);
  // Account, with Add_chrgn: 16.00 + 10.00, HST of 26.00; ADD_CHARGE is the account's.
  EXPECT_FLOAT_EQ(s->CHARGE, 16);
  EXPECT_FLOAT_EQ(s->HST, 3.38f);
  EXPECT_FLOAT_EQ(s->ADD_CHARGE, 10);
  // MRATES, with Add_chrgm: 22.00 + 11.00; ADD_CHARGE is not its to store.
  EXPECT_FLOAT_EQ(s->MU_CHARGE, 22);
  EXPECT_FLOAT_EQ(s->MU_HST, 4.29f);
  EXPECT_FALSE(s->EXT_A_SCHG);
  // The caller receives the published family ("Visual Rate Source" 0).
  EXPECT_EQ(out.ServiceIndex, 1);
  EXPECT_EQ(out.Weight, 5);
  EXPECT_EQ(out.Rates, (TServiceRates{4000, 2000, 1800, 1500, 0, 1100, 800}));
  EXPECT_EQ(out.Accessorials, 1200);
  EXPECT_EQ(out.TotalTax, 416);
  EXPECT_EQ(out.GrandTotal, 3616);
  ASSERT_EQ(out.Passes.size(), 3u);
  EXPECT_EQ(out.Passes[1].ChargesTable, "Add_chrgn");
  EXPECT_EQ(out.Passes[2].ChargesTable, "Add_chrgm");
  for (const TPassReport& p : out.Passes) EXPECT_TRUE(p.Ran) << p.Pass;
}

TEST_F(RateShipmentTest, TheCallerReceivesTheVisualRateSource) {
  station::TSystemSettings& settings = station_.Settings({"Visual Rate Source=2"});
  auto s = Shipment(settings);
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_EQ(out.Rates[1], 2200);
  EXPECT_EQ(out.Accessorials, 1100);
  EXPECT_EQ(out.TotalTax, 429);
  EXPECT_EQ(out.GrandTotal, 2200 + 1100 + 429);
}

TEST_F(RateShipmentTest, WithoutAccountRatesThePublishedOnesAreCopied) {
  std::filesystem::remove(station_.st.rating + "/NRATES.dbf");
  std::filesystem::remove(station_.st.rating + "/NRATES.cdx");
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_FALSE(out.Passes[1].Ran);
  EXPECT_FLOAT_EQ(s->CHARGE, s->PUB_CHARGE);
  EXPECT_FLOAT_EQ(s->HST, s->PUB_HST);
  EXPECT_FLOAT_EQ(s->GST, s->PUB_GST);
  EXPECT_FLOAT_EQ(s->CHARGE, 20);
  EXPECT_FLOAT_EQ(s->ADD_CHARGE, 12);  // the published pass's
  EXPECT_FLOAT_EQ(s->MU_CHARGE, 22);   // the MRATES pass still runs
}

TEST_F(RateShipmentTest, PassesWithoutTheirTablesLeaveTheirFieldsAlone) {
  for (const char* table : {"PRATES", "MRATES"}) {
    std::filesystem::remove(station_.st.rating + "/" + table + ".dbf");
  }
  std::filesystem::remove(station_.st.rating + "/ADD_CHRGN.dbf");
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, kUntouched);
  EXPECT_FLOAT_EQ(s->PUB_HST, kUntouched);
  EXPECT_FLOAT_EQ(s->MU_CHARGE, kUntouched);
  EXPECT_FLOAT_EQ(s->MU_HST, kUntouched);
  EXPECT_FLOAT_EQ(s->CHARGE, 16);
  EXPECT_FLOAT_EQ(s->ADD_CHARGE, 12);  // Add_chrg without Add_chrgn
  EXPECT_EQ(out.Passes[1].ChargesTable, "Add_chrg");
  EXPECT_FALSE(out.Passes[0].Ran);
  EXPECT_FALSE(out.Passes[2].Ran);
}

TEST_F(RateShipmentTest, AReturnIsRatedAtTheReturnServiceRates) {
  station_.Make(tables::kRsRates, RateRows(0.9));
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings, "CA", "K1A 0B1", "QC");
  s->ReturnKind = 1;
  SetAddress(s->Shipper, "CA", "K2P 1A1", "QC");
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_FALSE(out.Passes[0].Ran);
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, kUntouched);
  // 18.00 + COD 12.00 + PRL 2.50 from Add_chrg; the origin is the shipper's "QC": GST and QST.
  EXPECT_FLOAT_EQ(s->CHARGE, 18);
  EXPECT_FLOAT_EQ(s->ADD_CHARGE, 32.5f - 18);
  EXPECT_FLOAT_EQ(s->GST, 1.63f);  // 5 % of 32.50, rounded up
  EXPECT_FLOAT_EQ(s->QST, 3.42f);  // 10 % of 34.13, rounded up
  EXPECT_FLOAT_EQ(s->HST, 0);
  EXPECT_EQ(out.Passes[2].ChargesTable, "Add_chrg");  // not Add_chrgm for a return
  EXPECT_FLOAT_EQ(s->MU_CHARGE, 22);
  // Rates and H of the return-service pass, totals of the last pass.
  EXPECT_EQ(out.Rates[1], 1800);
  EXPECT_EQ(out.Accessorials, 1450);
  EXPECT_EQ(out.TotalTax, out.Passes[2].Taxes.TotalTax);
  EXPECT_EQ(out.GrandTotal, out.Passes[2].Taxes.GrandTotal);
}

TEST_F(RateShipmentTest, AReturnWithoutReturnServiceRatesEndsAfterTheCopy) {
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  s->ReturnKind = 2;
  s->PUB_CHARGE = 31;
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_FLOAT_EQ(s->CHARGE, 31);
  EXPECT_FLOAT_EQ(s->HST, kUntouched);  // PUB_HST as it was
  EXPECT_FLOAT_EQ(s->MU_CHARGE, kUntouched);
  for (const TPassReport& p : out.Passes) EXPECT_FALSE(p.Ran) << p.Pass;
}

TEST_F(RateShipmentTest, FreightBilledElsewhereStoresNoCharges) {
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  s->BILL_FRT = 3;
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  for (float f : {s->CHARGE, s->GST, s->QST, s->HST, s->PST, s->ADD_CHARGE, s->PUB_CHARGE,
                  s->PUB_HST, s->MU_CHARGE, s->MU_HST}) {
    EXPECT_FLOAT_EQ(f, 0);
  }
  EXPECT_EQ(out.Rates[1], 2000);
  EXPECT_EQ(out.TotalTax, 0);
  EXPECT_EQ(out.GrandTotal, 0);
}

TEST_F(RateShipmentTest, EarlyMorningAbroadIsItsChargePlusExpress) {
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings, "FR", "06000", "", "NICE");
  s->SRV_LVL = "07";
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_EQ(out.Region, "INT");
  EXPECT_EQ(out.Rates[0], 2550 + 2000);  // not the early-morning column of zone 9
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, 45.5f);

  auto mx = Shipment(settings, "MX", "64000", "NL", "MONTERREY");
  mx->SRV_LVL = "07";
  ASSERT_TRUE(Rate(*mx, out)) << mx->ErrorText();
  EXPECT_EQ(out.Region, "MEX");
  EXPECT_EQ(out.Rates[0], 2000);  // no early-morning charge, and no zone of its own
}

TEST_F(RateShipmentTest, ExtendedAreaRaisesTheFreightAndEveryRate) {
  station::TSystemSettings& settings = station_.Settings({"ZALRetail=1"});
  auto s = Shipment(settings, "CA", "A0A 1A0", "NF");
  s->CONS_ADDC = 25;
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_TRUE(s->EXT_A_SCHG);
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, 30);
  EXPECT_EQ(out.Rates, (TServiceRates{5000, 3000, 2800, 2500, 0, 2100, 1800}));
  EXPECT_FLOAT_EQ(s->CONS_CHRG, 10);
  EXPECT_FLOAT_EQ(s->CONS_ADDC, 25);  // a surcharge was found
  for (const TPassReport& p : out.Passes) EXPECT_EQ(p.ExtendedArea, 1000) << p.Pass;
}

TEST_F(RateShipmentTest, RetailDiscountOfTheExtendedAreaGoesToTheAccessorials) {
  station_.Make(tables::kZnInt,
                {{{"C_CODE", "FR"}, {"PROV_STATE", "ALL OTHER POINTS"}, {"EAS_BASE", "20"}}});
  station::TSystemSettings& settings = station_.Settings({"ZALRetail=1", "Allow EAS Discounts=1"});
  auto s = Shipment(settings, "FR", "06000", "", "NICE");
  s->CONS_ADDC = 25;
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, 20);  // as looked up
  EXPECT_EQ(out.Accessorials, 1200 + 1500);
  EXPECT_EQ(out.Rates[1], 2000);
  EXPECT_FLOAT_EQ(s->CONS_CHRG, 20);
  EXPECT_TRUE(s->EXT_A_SCHG);

  auto plain = Shipment(settings);
  plain->CONS_ADDC = 25;
  ASSERT_TRUE(Rate(*plain, out)) << plain->ErrorText();
  EXPECT_FLOAT_EQ(plain->CONS_ADDC, 0);  // no surcharge, no discount
  EXPECT_FLOAT_EQ(plain->CONS_CHRG, 0);
  EXPECT_FALSE(plain->EXT_A_SCHG);
}

TEST_F(RateShipmentTest, FuelSurchargeByServiceAndDestination) {
  station_.Make(tables::kFuelSurcharge,
                {{{"FS_TYPE", "0"}, {"EFF_DATE", "20250101"}, {"SURCHARGE", "10"}},
                 {{"FS_TYPE", "1"}, {"EFF_DATE", "20250101"}, {"SURCHARGE", "20"}},
                 {{"FS_TYPE", "2"}, {"EFF_DATE", "20250101"}, {"SURCHARGE", "30"}}});
  struct Case {
    const char* service;
    bool retail;
    float weight;
    Cents fuel;
  } cases[] = {
      {"01", false, 5, 200},  // 10 % of 20.00
      {"05", false, 5, 330},  // standard within Canada: 30 % of 11.00
      {"05", true, 5, 220},   // at a retail station: 20 %
      {"06", false, 5, 0},    // economy: none
      {"01", false, 0, 0},    // no actual weight: none
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"[Rating Options]", "Add Fuel Surcharge=1"};
    if (c.retail) lines.insert(lines.begin(), "ZALRetail=1");
    station::TSystemSettings& settings = station_.Settings(lines);
    auto s = Shipment(settings);
    s->SRV_LVL = c.service;
    s->Packages[0]->WGT = c.weight;
    s->Packages[0]->COD_AMT = 0;
    TRateOutputs out;
    ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
    EXPECT_EQ(out.Passes[0].Fuel, c.fuel) << c.service << " " << c.retail << " " << c.weight;
    EXPECT_EQ(out.Accessorials, c.fuel) << c.service;
  }
}

TEST_F(RateShipmentTest, AServiceWithoutAFreightGetsNoSurcharge) {
  station::TSystemSettings& settings =
      station_.Settings({"ZALRetail=1", "[Rating Options]", "Add Fuel Surcharge=1"});
  station_.Make(tables::kFuelSurcharge,
                {{{"FS_TYPE", "0"}, {"EFF_DATE", "20250101"}, {"SURCHARGE", "10"}}});
  for (const char* service : {"99", "02"}) {
    auto s = Shipment(settings, "CA", "A0A 1A0", "NF");
    s->SRV_LVL = service;
    s->Packages[0]->COD_AMT = 0;
    s->CONS_ADDC = 25;
    s->CONS_CHRG = 5;
    if (std::string(service) == "02") {
      station_.Make(tables::kPRates, {});  // no key for the shipment
      station_.Make(tables::kNRates, {});
      station_.Make(tables::kMRates, {});
    }
    TRateOutputs out;
    ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
    EXPECT_FLOAT_EQ(s->PUB_CHARGE, 0) << service;
    EXPECT_EQ(out.Accessorials, 0) << service;
    EXPECT_TRUE(s->EXT_A_SCHG) << service;  // found, but not charged
    EXPECT_FLOAT_EQ(s->CONS_CHRG, 5) << service;
    EXPECT_FLOAT_EQ(s->CONS_ADDC, 25) << service;
  }
}

TEST_F(RateShipmentTest, ATableThatCannotBeReadLeavesTheChargesAsTheyWere) {
  station_.Damage("NRATES");
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  TRateOutputs out;
  EXPECT_FALSE(Rate(*s, out));
  EXPECT_NE(s->ErrorText().find("nrates"), std::string::npos) << s->ErrorText();
  for (float* f : Charges(*s)) EXPECT_FLOAT_EQ(*f, kUntouched);

  EXPECT_FALSE(s->Rerate());
  for (float* f : Charges(*s)) EXPECT_FLOAT_EQ(*f, kUntouched);
}

TEST_F(RateShipmentTest, TheReportShowsEachPassAndWhyOneDidNotRun) {
  std::filesystem::remove(station_.st.rating + "/MRATES.dbf");
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  s->SHIPMENTID = 4711;
  TRateOutputs out;
  ASSERT_TRUE(Rate(*s, out)) << s->ErrorText();
  const std::string report = RatingReport(*s, out);
  EXPECT_NE(report.find("Shipment 4711, service 01 (index 1), region CAN, billable weight 5"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Pass 1 (account): nrates, Add_chrgn"), std::string::npos) << report;
  EXPECT_NE(report.find("Pass 2 (MRATES family): not run, no MRATES table"), std::string::npos)
      << report;
  EXPECT_NE(report.find("    express *                           16.00\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("    HST                                  3.38\n"), std::string::npos)
      << report;
}

TEST_F(RateShipmentTest, RerateStoresTheCharges) {
  station::TSystemSettings& settings = station_.Settings();
  auto s = Shipment(settings);
  ASSERT_TRUE(s->Rerate(platform::encodeDate(2026, 1, 5))) << s->ErrorText();
  EXPECT_FLOAT_EQ(s->CHARGE, 16);
  EXPECT_FLOAT_EQ(s->HST, 3.38f);
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, 20);
  EXPECT_FLOAT_EQ(s->MU_CHARGE, 22);
}

TEST_F(RateShipmentTest, ASessionRatesEachShipmentAsARatingOfItsOwnDoes) {
  // One session for shipments of other services, billing and packages in a row: the tables it
  // keeps open are positioned anew for each.
  struct Case {
    const char* service;
    int billFrt;
    double cod;
    int packages;
  };
  const Case cases[] = {{"01", 0, 40, 1}, {"05", 0, 0, 1}, {"02", 2, 40, 1},
                        {"06", 0, 0, 2},  {"01", 0, 0, 1}, {"07", 0, 40, 1}};
  station_.Make(tables::kFuelSurcharge,
                {{{"FS_TYPE", "0"}, {"EFF_DATE", "20250101"}, {"SURCHARGE", "10"}},
                 {{"FS_TYPE", "2"}, {"EFF_DATE", "20250101"}, {"SURCHARGE", "30"}}});
  station::TSystemSettings& settings =
      station_.Settings({"[Rating Options]", "Add Fuel Surcharge=1"});
  const DateTime today = platform::encodeDate(2026, 1, 5);
  TRatingSession session(settings);
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  for (const Case& c : cases) {
    auto alone = Shipment(settings);
    auto together = Shipment(settings);
    for (TShipment* s : {alone.get(), together.get()}) {
      s->SRV_LVL = c.service;
      s->BILL_FRT = c.billFrt;
      s->Packages[0]->COD_AMT = c.cod;
      s->PKG_COUNT = c.packages;
    }
    ASSERT_TRUE(alone->Rerate(today)) << alone->ErrorText();
    ASSERT_TRUE(together->Rerate(session, today)) << together->ErrorText();
    const std::vector<float*> expected = Charges(*alone), got = Charges(*together);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_FLOAT_EQ(*got[i], *expected[i]) << c.service << " field " << i;
    }
    EXPECT_FLOAT_EQ(together->BILL_WGT, alone->BILL_WGT) << c.service;
  }
  auto s = Shipment(settings);
  ASSERT_TRUE(s->Rerate(session, today)) << s->ErrorText();
  EXPECT_FLOAT_EQ(s->CHARGE, 16);  // the express shipment of RerateStoresTheCharges
  EXPECT_FLOAT_EQ(s->PUB_CHARGE, 20);
}

TEST_F(RateShipmentTest, ASessionReportsATableThatCannotBeRead) {
  station_.Damage("NRATES");
  station::TSystemSettings& settings = station_.Settings();
  TRatingSession session(settings);
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  for (int twice = 0; twice < 2; ++twice) {  // asked again at the next rating
    auto s = Shipment(settings);
    EXPECT_FALSE(s->Rerate(session, platform::encodeDate(2026, 1, 5)));
    EXPECT_NE(s->ErrorText().find("nrates cannot be opened"), std::string::npos) << s->ErrorText();
    for (float* f : Charges(*s)) EXPECT_FLOAT_EQ(*f, kUntouched);
  }
}

}  // namespace
}  // namespace kv::shipment
