// The accessorial charges of a shipment's options, the declared-value charge with and without a
// declared-value table, the first dangerous-goods regulation, the extended-area surcharge and
// the fuel surcharge, over small tables of the rating directory.
#include "shipment/accessorials.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shipment/billable_weight.h"
#include "shipment/shipment.h"
#include "shipment/table_io.h"
#include "station/table_context.h"
#include "tests/shipment/rating_test_station.h"

namespace kv::shipment {
namespace {

using platform::encodeDate;
using station::TShipperInfo;
using test::SetAddress;

const std::vector<std::pair<std::string, std::string>> kCharges = {
    {"DV_UNIT", "100"},   {"DECL_VAL", "2.50"},  {"NTF1", "1"},        {"NTF2", "1.50"},
    {"DC", "3.25"},       {"DC-SR", "4.50"},     {"DC-ASR", "5.75"},   {"COD", "12"},
    {"US_COD", "14"},     {"EXP_COD", "18"},     {"SAT_DELV", "15"},   {"ADD_HAND", "12.50"},
    {"VCD", "5"},         {"DRY_ICE", "6"},      {"PRO_RESP", "8"},    {"F/C", "3"},
    {"TPB", "3.10"},      {"SDV", "15"},         {"F/D", "10"},        {"PRL", "2.50"},
    {"ERL", "2"},         {"P&M", "4"},          {"RS1", "5.50"},      {"OCT", "8.25"},
    {"IDG-IATA", "95"},   {"CB-TDG", "55"},      {"DDG-IATA", "75"},   {"DOM-TDG", "40"},
    {"IDG-IATA-9", "65"}, {"CB-TDG-9", "40.50"}, {"DDG-IATA-9", "50"}, {"DOM-TDG-9", "30"},
    {"RES_CA", "3.25"},   {"RES_US", "4.25"},
};

class AccessorialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station_.MakeCharges(test::tables::kAddChrg, kCharges);
    settings_ = &station_.Settings();
  }

  std::unique_ptr<TShipment> Shipment(const char* country = "CA", const char* postal = "K1A 0B1",
                                      int count = 1) {
    return station_.Shipment(*settings_, country, postal, country[0] == 'C' ? "ON" : "", count);
  }

  // v and dv of the shipment with Add_chrg.
  bool Compute(TShipment& s, Cents& v, Cents& dv, int serviceIndex = 1, TOSRate rates = {}) {
    station::TEngineUse engine;
    std::string error;
    io::TOpenTable charges(engine.Context(), station_.st.rating + "/Add_chrg", "code", error);
    EXPECT_TRUE(charges) << error;
    return s.ComputeAccessorials(charges.Handle(), v, rates, serviceIndex,
                                 s.ShipTo.AddressText(TShipperInfo::kCountry), dv);
  }
  Cents Options(TShipment& s, int serviceIndex = 1, TOSRate rates = {}) {
    Cents v = -1, dv = -1;
    EXPECT_TRUE(Compute(s, v, dv, serviceIndex, rates));
    return v;
  }
  Cents DeclaredValue(TShipment& s, int serviceIndex = 1) {
    Cents v = -1, dv = -1;
    EXPECT_TRUE(Compute(s, v, dv, serviceIndex)) << s.ErrorText();
    return dv;
  }

  void AddDangerLine(TPackage& p, const char* regulation, const char* hazardClass) {
    const int n = p.DangerLineCount();
    p.SetDangerLineCount(n + 1);
    p.DangerLine(n).REG_SET = regulation;
    p.DangerLine(n).HAZ_CL_NO = hazardClass;
  }

  test::RatingStation station_;
  station::TSystemSettings* settings_ = nullptr;
};

TEST_F(AccessorialsTest, AddChargeAmountTakesOnlyTheCodeItself) {
  station_.MakeCharges(test::tables::kAddChrg, {{"DC-SR", "4.50"}, {"COD", "12"}});
  station::TEngineUse engine;
  std::string error;
  io::TOpenTable charges(engine.Context(), station_.st.rating + "/ADD_CHRG", "code", error);
  ASSERT_TRUE(charges) << error;
  EXPECT_DOUBLE_EQ(AddChargeAmount(charges.Handle(), "COD"), 12);
  EXPECT_EQ(AddChargeAmount(charges.Handle(), "DC"), 0);  // not the "DC-SR" that follows it
  EXPECT_EQ(AddChargeAmount(charges.Handle(), "VCD"), 0);
  EXPECT_EQ(AddChargeAmount(0, "COD"), 0);
}

struct OptionCase {
  const char* name;
  std::function<void(TShipment&)> set;
  Cents expected;
  int serviceIndex = 1;
};

TEST_F(AccessorialsTest, ChargesOfTheOptions) {
  auto pkg = [](TShipment& s, size_t i) -> TPackage& { return *s.Packages.at(i); };
  auto toUs = [](TShipment& s) { SetAddress(s.ShipTo, "US", "10001", "NY"); };
  auto toGb = [](TShipment& s) { SetAddress(s.ShipTo, "GB", "SW1A 1AA"); };
  auto fromUs = [](TShipment& s) { SetAddress(s.Shipper, "US", "98101", "WA"); };
  const OptionCase cases[] = {
      {"nothing", [](TShipment&) {}, 0},
      {"notifications",
       [](TShipment& s) {
         s.ShipTo.NotifyEnabled = true;
         s.ShipTo.SetNotifyShip(1, true);
         s.ShipTo.SetNotifyShip(4, true);
         s.ShipTo.SetNotifyDelivery(2, true);
         s.ShipTo.SetNotifyException(3, true);
       },
       250},
      {"notifications switched off", [](TShipment& s) { s.ShipTo.SetNotifyShip(1, true); }, 0},
      {"COD packages", [&](TShipment& s) { pkg(s, 0).COD_AMT = pkg(s, 1).COD_AMT = 5; }, 2400},
      {"COD to the US",
       [&](TShipment& s) {
         toUs(s);
         pkg(s, 1).COD_AMT = 5;
       },
       1400},
      {"express COD", [](TShipment& s) { s.X_COD_AMT = 50; }, 1800},
      {"Saturday delivery per package", [](TShipment& s) { s.SAT_DELV = true; }, 3000},
      {"additional handling, and a large package that needs it too",
       [&](TShipment& s) {
         pkg(s, 0).ADD_HAND = true;
         pkg(s, 1).ADD_HAND = pkg(s, 1).OVER_SIZE = true;
       },
       1250 + 6000},
      {"verbal confirmation, dry ice, proactive response",
       [&](TShipment& s) {
         s.VRBL_CONF = s.PRO_RESP = true;
         pkg(s, 0).DRY_ICE = pkg(s, 1).DRY_ICE = true;
       },
       500 + 1200 + 800},
      {"delivery confirmation inside Canada, per package",
       [&](TShipment& s) {
         pkg(s, 0).DeliveryConfirm = pkg(s, 1).DeliveryConfirm = true;
         pkg(s, 0).DEL_CONF = 1;
         pkg(s, 1).DEL_CONF = 2;
       },
       325 + 450},
      {"delivery confirmation to the US, the highest once",
       [&](TShipment& s) {
         toUs(s);
         pkg(s, 0).DeliveryConfirm = pkg(s, 1).DeliveryConfirm = true;
         pkg(s, 0).DEL_CONF = 2;
         pkg(s, 1).DEL_CONF = 1;
       },
       450},
      {"delivery confirmation of an unknown type or switched off",
       [&](TShipment& s) {
         pkg(s, 0).DeliveryConfirm = true;
         pkg(s, 0).DEL_CONF = 4;
         pkg(s, 1).DEL_CONF = 3;
       },
       0},
      {"freight collect inside Canada", [](TShipment& s) { s.BILL_OPT = "COL"; }, 300},
      {"third party inside Canada", [](TShipment& s) { s.BILL_OPT = "TPB"; }, 310},
      {"duties paid to the UK",
       [&](TShipment& s) {
         toGb(s);
         s.BILL_OPT = "DDP";
       },
       1500},
      {"duties paid to Mexico",
       [](TShipment& s) {
         SetAddress(s.ShipTo, "MX", "64000");
         s.BILL_OPT = "DDP";
       },
       0},
      {"duties billed to a payer in another country",
       [&](TShipment& s) {
         toGb(s);
         s.BILL_DT = 3;
         SetAddress(s.DutyTo, "CA", "K2P 1A1");
       },
       1000},
      {"duties billed to a payer in the consignee's country",
       [&](TShipment& s) {
         toGb(s);
         s.BILL_DT = 1;
         SetAddress(s.DutyTo, "GB", "W1A 1AA");
       },
       0},
      {"return kind 5", [](TShipment& s) { s.ReturnKind = 5; }, 825},
      {"return kind 3", [](TShipment& s) { s.ReturnKind = 3; }, 400},
      {"residential from Canada", [](TShipment& s) { s.RES_IND = true; }, 325},
      {"residential from the US on standard",
       [&](TShipment& s) {
         fromUs(s);
         s.RES_IND = true;
       },
       425, 5},
      {"residential from the US on express",
       [&](TShipment& s) {
         fromUs(s);
         s.RES_IND = true;
       },
       0},
      {"only the first PKG_COUNT packages",
       [&](TShipment& s) {
         s.PKG_COUNT = 1;
         pkg(s, 1).COD_AMT = 5;
       },
       0},
  };
  for (const OptionCase& c : cases) {
    auto s = Shipment("CA", "K1A 0B1", 2);
    c.set(*s);
    TOSRate rates;
    rates.LargePackageCharge = 60;
    EXPECT_EQ(Options(*s, c.serviceIndex, rates), c.expected) << c.name;
  }
}

struct DangerCase {
  const char* name;
  const char* from;
  const char* to;
  std::vector<std::vector<std::pair<const char*, const char*>>> packages;  // regulation, class
  Cents expected;
};

TEST_F(AccessorialsTest, DangerousGoodsByRegulationClassAndBorder) {
  const DangerCase cases[] = {
      {"TDG class 9 to France needs a US consignee", "CA", "FR", {{{"TDG", "9"}}}, 0},
      {"TDG class 9 to the US", "CA", "US", {{{"TDG", "9"}}}, 4050},
      {"TDG class 3 to the US", "CA", "US", {{{"TDG", "3"}}}, 5500},
      {"TDG class 3 within Canada", "CA", "CA", {{{"TDG", "3"}}}, 4000},
      {"TDG class 9 within Canada", "CA", "CA", {{{"TDG", "9"}}}, 3000},
      {"IATA within Canada", "CA", "CA", {{{"IATA", "9"}}}, 5000},
      {"IATA across the border, the costliest line",
       "CA",
       "FR",
       {{{"IATA", "9"}, {"IATA", "3"}}},
       9500},
      {"per package", "CA", "FR", {{{"IATA", "9"}}, {{"IATA", "3"}}}, 6500 + 9500},
      {"the first package's regulation rules",
       "CA",
       "CA",
       {{}, {{"TDG", "3"}}, {{"IATA", "3"}}},
       4000 + 4000},
      {"another regulation", "CA", "CA", {{{"ADR", "3"}}}, 0},
      {"not from Canada", "US", "US", {{{"IATA", "3"}}}, 0},
  };
  for (const DangerCase& c : cases) {
    auto s = Shipment("CA", "K1A 0B1", static_cast<int>(c.packages.size()));
    SetAddress(s->Shipper, c.from, c.from[0] == 'C' ? "K2P 1A1" : "98101");
    SetAddress(s->ShipTo, c.to, c.to[0] == 'C' ? "K1A 0B1" : "10001");
    s->IDG = true;
    for (size_t i = 0; i < c.packages.size(); ++i) {
      for (const auto& [regulation, hazard] : c.packages[i]) {
        AddDangerLine(*s->Packages[i], regulation, hazard);
      }
    }
    EXPECT_EQ(Options(*s), c.expected) << c.name;
    s->IDG = false;
    EXPECT_EQ(Options(*s), 0) << c.name << " without IDG";
  }
}

TEST_F(AccessorialsTest, FirstDangerRegulation) {
  auto s = Shipment("CA", "K1A 0B1", 3);
  AddDangerLine(*s->Packages[1], "TDG", "3");
  AddDangerLine(*s->Packages[1], "IATA", "3");
  AddDangerLine(*s->Packages[2], "IATA", "9");
  EXPECT_EQ(s->FirstDangerRegulation(), "");  // IDG not set
  s->IDG = true;
  EXPECT_EQ(s->FirstDangerRegulation(), "TDG");
  s->PKG_COUNT = 1;
  EXPECT_EQ(s->FirstDangerRegulation(), "");
}

// ---- Declared value -----------------------------------------------------------------------

TEST_F(AccessorialsTest, DeclaredValueWithoutATableIsChargedPerStep) {
  auto s = Shipment("US", "10001");
  s->DECL_VALUE = 1250;
  EXPECT_EQ(DeclaredValue(*s), 12 * 250);  // 11.5 steps rounded up
  s->DECL_VALUE = 100;
  EXPECT_EQ(DeclaredValue(*s), 0);
  s->DECL_VALUE = 0;
  s->Packages[0]->DECL_VAL = 5000;
  EXPECT_EQ(DeclaredValue(*s), 0);  // only a shipment with a declared value

  station_.MakeCharges(test::tables::kAddChrg, {{"DECL_VAL", "2.50"}, {"DV_UNIT", "0"}});
  s->DECL_VALUE = 1250;
  EXPECT_EQ(DeclaredValue(*s), 12 * 250);  // a step of 0 is a step of 100
  station_.MakeCharges(test::tables::kAddChrg, {{"DECL_VAL", "2.50"}, {"DV_UNIT", "500"}});
  EXPECT_EQ(DeclaredValue(*s), 3 * 250);
}

class DeclaredValueTableTest : public AccessorialsTest {
 protected:
  void SetUp() override {
    AccessorialsTest::SetUp();
    // Service 1 (XPRS_): free 100, minimum 5, 0.90 per step up to 5000, 150 flat up to 10000.
    // Service 2 (SAV_): the same with a minimum of 12.
    station_.Make(test::tables::kDvNRates,
                  {{{"THRESHOLD", "0"}, {"T_TYPE", "1"}, {"XPRS_", "100"}, {"SAV_", "100"}},
                   {{"THRESHOLD", "0"}, {"T_TYPE", "2"}, {"XPRS_", "5"}, {"SAV_", "12"}},
                   {{"THRESHOLD", "5000"}, {"T_TYPE", "3"}, {"XPRS_", "0.90"}, {"SAV_", "0.90"}},
                   {{"THRESHOLD", "10000"}, {"T_TYPE", "4"}, {"XPRS_", "150"}, {"SAV_", "150"}}});
  }
};

TEST_F(DeclaredValueTableTest, StepsFlatChargesAndTheMinimum) {
  auto s = Shipment("US", "10001");
  struct Case {
    double value;
    int serviceIndex;
    Cents expected;
  } cases[] = {
      {1250, 1, 1080},    // 12 steps of 0.90
      {1250, 2, 1200},    // raised to the minimum
      {100, 2, 0},        // nothing above the free amount, not even the minimum
      {7500, 1, 15000},   // flat
      {20000, 1, 15000},  // above every threshold: the last record
      {1250, 7, 3000},    // no service column: per step of "DECL_VAL"
  };
  for (const Case& c : cases) {
    s->DECL_VALUE = static_cast<float>(c.value);
    EXPECT_EQ(DeclaredValue(*s, c.serviceIndex), c.expected)
        << c.value << " on service " << c.serviceIndex;
  }
}

TEST_F(DeclaredValueTableTest, InsideCanadaEachPackageIsCharged) {
  auto s = Shipment("CA", "K1A 0B1", 3);
  s->DECL_VALUE = 21500;
  s->Packages[0]->DECL_VAL = 1500;   // 14 steps: 12.60
  s->Packages[1]->DECL_VAL = 0;      // nothing
  s->Packages[2]->DECL_VAL = 20000;  // above every threshold: the minimum
  EXPECT_EQ(DeclaredValue(*s), 1260 + 500);
}

TEST_F(DeclaredValueTableTest, TheNegotiatedTableIsPreferredAndAFaultyOneFails) {
  station_.Make(test::tables::kDvPRates,
                {{{"THRESHOLD", "5000"}, {"T_TYPE", "3"}, {"XPRS_", "2"}}});
  auto s = Shipment("US", "10001");
  s->DECL_VALUE = 1250;
  EXPECT_EQ(DeclaredValue(*s), 1080);

  station_.Damage("DV_NRATES");
  Cents v = 0, dv = 0;
  EXPECT_FALSE(Compute(*s, v, dv));
  EXPECT_NE(s->ErrorText().find("DV_NRATES"), std::string::npos) << s->ErrorText();
}

TEST_F(AccessorialsTest, ThePublishedTableServesWithoutTheNegotiatedOne) {
  station_.Make(test::tables::kDvPRates,
                {{{"THRESHOLD", "5000"}, {"T_TYPE", "3"}, {"XPRS_", "2"}}});
  auto s = Shipment("US", "10001");
  s->DECL_VALUE = 1250;
  EXPECT_EQ(DeclaredValue(*s), 12 * 200);
}

// ---- Extended area ------------------------------------------------------------------------

class ExtendedAreaTest : public AccessorialsTest {
 protected:
  void SetUp() override {
    AccessorialsTest::SetUp();
    auto row = [](const char* code, const char* city, const char* province, const char* from,
                  const char* to, const char* lb, const char* kg, const char* base) {
      return test::Row{{"C_CODE", code},    {"CITY", city},    {"PROV_STATE", province},
                       {"POST_FROM", from}, {"POST_TO", to},   {"EAS_LB", lb},
                       {"EAS_KG", kg},      {"EAS_BASE", base}};
    };
    station_.Make(test::tables::kZnInt,
                  {row("GB", "LONDON", "", "", "", "0.30", "0.66", "12"),
                   row("FR", "LYON", "", "", "", "0.50", "1.10", "20"),
                   row("FR", "", "CORSE", "", "", "1.00", "2.20", "5"),
                   row("FR", "", "", "97000", "97999", "0.10", "0.22", "30"),
                   row("FR", "", "ALL OTHER POINTS", "", "", "0.20", "0.44", "0")});
  }
  Cents Surcharge(const char* postal, const char* country, const char* province, const char* city,
                  long weight, bool metric = false) {
    Cents amount = -1;
    std::string error;
    EXPECT_TRUE(ExtendedAreaSurcharge(*settings_, postal, country, province, metric, weight, city,
                                      amount, &error))
        << error;
    return amount;
  }
};

TEST_F(ExtendedAreaTest, CanadaByPostalRangeAndNothingInTheUs) {
  EXPECT_EQ(Surcharge("A0A 1A0", "CA", "NF", "", 10), 1000);
  EXPECT_EQ(Surcharge("K1A 0B1", "CA", "ON", "", 10), 0);
  EXPECT_EQ(Surcharge("B0B 0B0", "CA", "NS", "", 10), 0);
  EXPECT_EQ(Surcharge("", "CA", "NS", "", 10), 0);
  EXPECT_EQ(Surcharge("10001", "US", "NY", "NEW YORK", 10), 0);
}

TEST_F(ExtendedAreaTest, OtherCountriesByCityProvinceOrPostalRange) {
  struct Case {
    const char* name;
    const char* postal;
    const char* country;
    const char* province;
    const char* city;
    long weight;
    bool metric;
    Cents expected;
  } cases[] = {
      {"city, by weight", "", "FR", "", "LYON", 50, false, 2500},
      {"city, metric", "", "FR", "", "LYON", 50, true, 5500},
      {"city, the base", "", "FR", "", "LYON", 10, false, 2000},
      {"province", "", "FR", "CORSE", "AJACCIO", 10, false, 1000},
      {"postal range", " 97100 ", "FR", "", "", 10, false, 3000},
      {"all other points", "75001", "FR", "", "PARIS", 10, false, 200},
      {"nothing given", "", "FR", "", "", 10, false, 200},
      {"the country's code in the country table", "", "GP", "", "LYON", 50, false, 2500},
      {"the country's first row", "", "GB", "", "LEEDS", 10, false, 1200},
      {"a country without rows", "", "DE", "", "BERLIN", 10, false, 0},
      {"a city that looks like an expression", "", "FR", "", "LYON\" .OR. \"X", 10, false, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Surcharge(c.postal, c.country, c.province, c.city, c.weight, c.metric), c.expected)
        << c.name;
  }
}

TEST_F(ExtendedAreaTest, AFaultyTableFails) {
  station_.Damage("ZN_INT");
  Cents amount = -1;
  std::string error;
  EXPECT_FALSE(ExtendedAreaSurcharge(*settings_, "", "FR", "", false, 10, "LYON", amount, &error));
  EXPECT_EQ(amount, 0);
  EXPECT_NE(error.find("ZN_INT"), std::string::npos) << error;
}

// ---- Fuel ---------------------------------------------------------------------------------

class FuelSurchargeTest : public AccessorialsTest {
 protected:
  void SetUp() override {
    AccessorialsTest::SetUp();
    station_.Make(test::tables::kFuelSurcharge,
                  {{{"FS_TYPE", "0"}, {"EFF_DATE", "20260301"}, {"SURCHARGE", "7.5"}},
                   {{"FS_TYPE", "0"}, {"EFF_DATE", "20260401"}, {"SURCHARGE", "9"}},
                   {{"FS_TYPE", "1"}, {"EFF_DATE", "20260101"}, {"SURCHARGE", "4.25"}},
                   {{"FS_TYPE", "1"}, {"EFF_DATE", "20260201"}, {"SURCHARGE", "0"}}});
    settings_ = &station_.Settings({"[Rating Options]", "Add Fuel Surcharge=1"});
  }
  Cents Fuel(int type, DateTime day, Cents amount = 10000) {
    Cents surcharge = -1;
    std::string error;
    EXPECT_TRUE(FuelSurcharge(*settings_, day, type, amount, surcharge, &error)) << error;
    return surcharge;
  }
};

TEST_F(FuelSurchargeTest, TheLatestRecordOfTheTypeOnOrBeforeToday) {
  EXPECT_EQ(Fuel(0, encodeDate(2026, 3, 15)), 750);
  EXPECT_EQ(Fuel(0, encodeDate(2026, 3, 1)), 750);
  EXPECT_EQ(Fuel(0, encodeDate(2026, 4, 1)), 900);
  EXPECT_EQ(Fuel(0, encodeDate(2027, 1, 1)), 900);
  EXPECT_EQ(Fuel(0, encodeDate(2026, 2, 28)), 0);         // before the first record of the type
  EXPECT_EQ(Fuel(1, encodeDate(2026, 1, 20), 1001), 43);  // 42.5425 cents, rounded up
  EXPECT_EQ(Fuel(1, encodeDate(2026, 3, 15)), 0);         // the latest one is 0 percent
  EXPECT_EQ(Fuel(2, encodeDate(2026, 3, 15)), 0);         // no record of the type
  EXPECT_EQ(Fuel(0, encodeDate(2026, 3, 15), 0), 0);
}

TEST_F(FuelSurchargeTest, NothingWithTheSettingOff) {
  settings_ = &station_.Settings();
  EXPECT_EQ(Fuel(0, encodeDate(2026, 3, 15)), 0);
}

}  // namespace
}  // namespace kv::shipment
