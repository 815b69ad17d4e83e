// The counters and the numbering of a shipment and its packages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shipment/shipment.h"
#include "shipment/shipment_numbering.h"
#include "shipment/tracking_numbers.h"
#include "tests/shipment/numbering_test_station.h"
#include "xbase/tabutil.h"

namespace kv::shipment::test {
namespace {

TEST(ShipmentIdCounter, AdvancesAndStartsAgainAfterTheLastId) {
  struct Case {
    long stored;
    long given;
  } const cases[] = {{0, 1}, {41, 42}, {9999998, 9999999}, {9999999, 1}};
  for (const Case& c : cases) {
    NumberingStation n;
    n.ShipNo(c.stored);
    TNumberCounters counters(n.st.data);
    EXPECT_EQ(counters.NextShipmentId(), c.given) << c.stored;
    EXPECT_EQ(n.Field("SHIPNO", "SHIPMENTID"), std::to_string(c.given)) << c.stored;
  }
}

TEST(ShipmentIdCounter, AnEmptyTableGetsItsRecord) {
  NumberingStation n;
  TNumberCounters counters(n.st.data);
  EXPECT_EQ(counters.NextShipmentId(), 1);
  EXPECT_EQ(counters.NextShipmentId(), 2);
  ASSERT_EQ(n.st.Records("SHIPNO").size(), 1u);
  EXPECT_EQ(n.Field("SHIPNO", "SHIPMENTID"), "2");
}

TEST(ShipmentIdCounter, AMissingTableIsAnErrorNotANumber) {
  NumberingStation n;
  TNumberCounters counters(n.st.data + "/nowhere");
  EXPECT_EQ(counters.NextShipmentId(), 0);
  EXPECT_NE(counters.ErrorText().find("SHIPNO"), std::string::npos) << counters.ErrorText();
}

TEST(PackageSequence, ComesFromTheMainShipperRecordOnly) {
  NumberingStation n;
  n.MainShipper({{"TRACK_NUM", "9999998"}});
  TNumberCounters counters(n.st.data);
  EXPECT_EQ(counters.NextPackageSequence(), "9999999");
  EXPECT_EQ(counters.NextPackageSequence(), "0000001");
  EXPECT_EQ(n.Field("SHIPPER", "TRACK_NUM", 1), "1");
  EXPECT_EQ(n.Field("SHIPPER", "TRACK_NUM", 0), "500");  // the other shipper's is left alone
}

TEST(PackageSequence, WithoutAMainShipperRecordIsNoShipperAndChangesNothing) {
  NumberingStation n;
  n.st.Append("SHIPPER", {{{"SHIPPER_ID", "OTHER"}, {"MAIN", "F"}, {"TRACK_NUM", "500"}}});
  TNumberCounters counters(n.st.data);
  std::vector<std::string> warnings;
  EXPECT_EQ(counters.NextPackageSequence(), "No Shipper");
  EXPECT_EQ(counters.NextCseLead(warnings), "No Shipper");
  EXPECT_EQ(counters.ErrorText(), "");
  EXPECT_EQ(n.Field("SHIPPER", "TRACK_NUM"), "500");
}

TEST(CseLead, WarnsNearAndAtTheEndOfTheRangeAndGivesTheNumberAllTheSame) {
  struct Case {
    const char* stored;
    long long given;
    size_t warnings;
    const char* after;
  } const cases[] = {
      {"1500", 1500, 0, "1501"}, {"1899", 1899, 0, "1900"}, {"1900", 1900, 1, "1901"},  // 90 % used
      {"2000", 2000, 2, "2001"},  // the last number
      {"XYZ", 0, 0, "1"},         // not a number counts 0
  };
  for (const Case& c : cases) {
    NumberingStation n;
    n.MainShipper({{"CSE_TRACK", c.stored}, {"CSE_TRK_ST", "1000"}, {"CSE_TRK_EN", "2000"}});
    TNumberCounters counters(n.st.data);
    std::vector<std::string> warnings;
    EXPECT_EQ(counters.NextCseLead(warnings), CseLeadNumber("CE", c.given)) << c.stored;
    EXPECT_EQ(warnings.size(), c.warnings) << c.stored;
    const std::vector<std::string> expected = {std::string(kCseRangeLowText),
                                               std::string(kCseRangeEndText)};
    for (size_t i = 0; i < warnings.size() && i < expected.size(); ++i) {
      EXPECT_EQ(warnings[i], expected[i]) << c.stored;
    }
    EXPECT_EQ(n.Field("SHIPPER", "CSE_TRACK", 1), c.after) << c.stored;
  }
}

TEST(CseLead, TheShipmentShowsEachWarningWithItsCaption) {
  NumberingStation n;
  n.MainShipper({{"CSE_TRACK", "2000"}, {"CSE_TRK_ST", "1000"}, {"CSE_TRK_EN", "2000"}});
  n.Settings();
  auto s = n.Shipment(1);
  std::vector<std::string> shown;
  s->OnWarning = [&](const std::string& caption, const std::string& text) {
    shown.push_back(caption + "|" + text);
  };
  EXPECT_EQ(s->NextCseLead(), "CE000002000" + std::string(1, CheckDigit("CE000002000")));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "Error ...|" + std::string(kCseRangeEndText));
}

class AssignNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    n_.ShipNo(100);
    n_.MainShipper({{"TRACK_NUM", "41"}});
  }
  NumberingStation n_;
};

TEST_F(AssignNumbers, NumbersTheShipmentAndEveryPackage) {
  n_.Settings({"[Shipper Information]", "UNITS=Metric"});
  auto s = n_.Shipment(2);
  s->Packages[1]->COD_AMT = 25;
  s->Packages[1]->SetDangerLineCount(1);
  s->VOID = true;
  s->PALLETID = std::string(1, '\0');
  ASSERT_TRUE(s->AssignNumbers(false, *s, -1)) << s->ErrorText();
  EXPECT_EQ(s->SHIPMENTID, 101);
  EXPECT_EQ(s->Packages[0]->TRACK_NO, Tracking("01", 42));
  EXPECT_EQ(s->Packages[1]->TRACK_NO, Tracking("C1", 43));  // the COD row's code
  EXPECT_EQ(s->Packages[1]->PKG_NO, 2);
  EXPECT_EQ(s->Packages[1]->SHIPMENTID, 101);
  EXPECT_EQ(s->Packages[1]->DangerLine(0).SHIPMENTID, 101);
  EXPECT_EQ(s->Packages[1]->DangerLine(0).PKG_NO, 2);
  EXPECT_TRUE(s->Packages[0]->METRIC);
  EXPECT_FALSE(s->VOID);
  EXPECT_EQ(s->PALLETID, "");
  ASSERT_TRUE(s->RELE_DATE.has_value());
  EXPECT_EQ(*s->RELE_DATE, platform::today());
  EXPECT_EQ(n_.Field("SHIPNO", "SHIPMENTID"), "101");
  EXPECT_EQ(n_.Field("SHIPPER", "TRACK_NUM", 1), "43");
}

TEST_F(AssignNumbers, RenumberingOnePackageLeavesTheRestAlone) {
  n_.Settings();
  auto s = n_.Shipment(2);
  ASSERT_TRUE(s->AssignNumbers(false, *s, -1)) << s->ErrorText();
  const std::string first = s->Packages[0]->TRACK_NO;
  ASSERT_TRUE(s->AssignNumbers(true, *s, 2)) << s->ErrorText();
  EXPECT_EQ(s->SHIPMENTID, 101);
  EXPECT_EQ(s->Packages[0]->TRACK_NO, first);
  EXPECT_EQ(s->Packages[1]->TRACK_NO, Tracking("01", 44));
}

TEST_F(AssignNumbers, TrucksAndExpressCodTakeTheirOwnFormats) {
  n_.Settings();
  auto truck = n_.Shipment(1);
  truck->CARRIER = 2;
  truck->Packages[0]->OVER_SIZE = true;
  ASSERT_TRUE(truck->AssignNumbers(false, *truck, -1)) << truck->ErrorText();
  EXPECT_EQ(truck->Packages[0]->TRACK_NO, std::string(kAccount) + "0000042");
  EXPECT_FALSE(truck->Packages[0]->OVER_SIZE);

  auto cod = n_.Shipment(1);
  cod->TRANS_TYPE = 2;
  cod->Packages[0]->DECL_VAL = 500;
  cod->Packages[0]->ADD_HAND = true;
  ASSERT_TRUE(cod->AssignNumbers(false, *cod, -1)) << cod->ErrorText();
  EXPECT_EQ(cod->SRV_LVL, "H5");
  EXPECT_EQ(cod->Packages[0]->DECL_VAL, 0);
  EXPECT_FALSE(cod->Packages[0]->ADD_HAND);
  EXPECT_EQ(cod->Packages[0]->TRACK_NO, Tracking("H5", 43));  // no row for H5: the level itself
}

TEST(AssignNumbersWithoutShipper, FailsInsteadOfWritingNoShipperIntoATrackingNumber) {
  NumberingStation n;
  n.ShipNo(100);
  n.Settings();
  auto s = n.Shipment(1);
  s->Packages[0]->TRACK_NO = "KEPT";
  EXPECT_FALSE(s->AssignNumbers(false, *s, -1));
  EXPECT_NE(s->ErrorText().find("main shipper"), std::string::npos) << s->ErrorText();
  EXPECT_EQ(s->Packages[0]->TRACK_NO, "KEPT");
}

TEST_F(AssignNumbers, MultiShipperHvShipmentsWithoutAnEntryCarryLeadZero) {
  n_.Settings({"Mode=1", "MultiShipper=1"});
  auto s = n_.Shipment(1);
  s->Shipper.AccountNumber = "zz9999";
  ASSERT_TRUE(s->AssignNumbers(false, *s, -1)) << s->ErrorText();
  EXPECT_EQ(s->TRACK_NO, "0");
  // Under "MultiShipper" the owner's own account numbers the package.
  EXPECT_EQ(s->Packages[0]->TRACK_NO,
            PackageTrackingNumber(0, "ZZ9999", "01", FormatPackageSequence(42)));
}

}  // namespace
}  // namespace kv::shipment::test
