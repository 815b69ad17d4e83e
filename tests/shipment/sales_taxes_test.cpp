// Amounts in exact cents, and the Canadian sales taxes by destination, date and origin, over a
// small ADD_CHRG.
#include "shipment/sales_taxes.h"

#include <gtest/gtest.h>

#include <string>

#include "shipment/money.h"
#include "tests/shipment/rating_test_station.h"

namespace kv::shipment {
namespace {

using platform::encodeDate;

struct PercentCase {
  Cents amount;
  double percent;
  Cents expected;
};

TEST(MoneyTest, PercentIsRoundedUpToTheWholeCent) {
  const PercentCase cases[] = {
      {1000, 5, 50},                         // 50 cents exactly
      {1001, 5, 51},                         // 50.05 cents
      {10500, 7.5, 788},                     // 787.5
      {10000, 9.975, 998}, {7, 100, 7},      // 0.07 x 100 is 7.000000000000001 in binary
      {0, 5, 0},           {-1001, 5, -50},  // a credit: towards zero
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(PercentUp(c.amount, c.percent), c.expected) << c.amount << " at " << c.percent;
  }
  EXPECT_EQ(PercentNearest(2000, 75), 1500);
  EXPECT_EQ(PercentNearest(333, 50), 167);
  EXPECT_EQ(ToCents(10.01), 1001);
  EXPECT_EQ(ToCents(0.285), 29);
  EXPECT_EQ(FormatCents(-5), "-0.05");
  EXPECT_EQ(FormatCents(123456), "1234.56");
}

class SalesTaxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station_.MakeCharges(test::tables::kAddChrg, {{"GST_TAX", "5"},
                                                  {"HST_TAX", "13"},
                                                  {"SHST_TAX", "15"},
                                                  {"OHST_TAX", "12"},
                                                  {"BHST_TAX", "11"},
                                                  {"QST_TAX", "7.5"},
                                                  {"TAX_THRES", "100"}});
  }
  test::RatingStation station_;
};

struct TaxCase {
  const char* origin;
  const char* destination;
  const char* country;
  DateTime date;
  Cents amount;
  Cents gst, hst, qst;
};

TEST_F(SalesTaxesTest, TaxByDestinationDateAndOrigin) {
  const DateTime before = encodeDate(2010, 6, 30), from = encodeDate(2010, 7, 1);
  const TaxCase cases[] = {
      {"ON", "ON", "CA", before, 10000, 500, 0, 0},
      {"ON", "ON", "CA", from, 10000, 0, 1200, 0},
      {"ON", "NS", "CA", before, 10000, 0, 1300, 0},
      {"ON", "NS", "CA", from, 10000, 0, 1500, 0},
      {"ON", "NF", "CA", from, 10000, 0, 1300, 0},
      {"ON", "NB", "CA", before, 10000, 0, 1300, 0},
      {"ON", "NL", "CA", from, 10000, 500, 0, 0},
      {"ON", "BC", "CA", before, 10000, 500, 0, 0},
      {"ON", "BC", "CA", from, 10000, 0, 1100, 0},
      {"ON", "AB", "CA", from, 1000, 50, 0, 0},
      {"ON", "AB", "CA", from, 1001, 51, 0, 0},
      {"QC", "QC", "CA", from, 10000, 500, 0, 788},  // QST on 105.00
      {"QC", "", "US", from, 6000, 300, 0, 473},     // below the threshold: 7.5 % of 63.00
      {"QC", "", "US", from, 10000, 0, 0, 0},        // at the threshold: no tax
      {"ON", "", "US", from, 6000, 300, 0, 0},
      {"ON", "QC", "CA", from, 10000, 500, 0, 0},   // QST only from Quebec
      {"QC", "ON", "CA", from, 10000, 0, 1200, 0},  // nor to another province
  };
  station::TSystemSettings& s = station_.Settings();
  for (const TaxCase& c : cases) {
    TTaxes t;
    ASSERT_TRUE(ComputeTaxes(s, c.date, c.origin, c.destination, c.country, c.amount, t));
    EXPECT_EQ(t.GST, c.gst) << c.origin << " -> " << c.destination << " " << c.amount;
    EXPECT_EQ(t.HST, c.hst) << c.origin << " -> " << c.destination << " " << c.amount;
    EXPECT_EQ(t.QST, c.qst) << c.origin << " -> " << c.destination << " " << c.amount;
    EXPECT_EQ(t.PST, 0);
  }
}

TEST_F(SalesTaxesTest, StationOutsideCanadaChargesNoTax) {
  station::TSystemSettings& s = station_.Settings({}, "US");
  TTaxes t;
  ASSERT_TRUE(ComputeTaxes(s, encodeDate(2026, 1, 5), "QC", "QC", "CA", 10000, t));
  EXPECT_EQ(t.Sum(), 0);
}

TEST_F(SalesTaxesTest, FreightBilledElsewhereHasTaxesButNoTotals) {
  station::TSystemSettings& s = station_.Settings();
  TAppliedTaxes applied;
  ASSERT_TRUE(ApplyTaxes(s, encodeDate(2026, 1, 5), "ON", "AB", "CA", 250, 9750, 0, applied));
  EXPECT_EQ(applied.Taxes.GST, 500);
  EXPECT_EQ(applied.TotalTax, 500);
  EXPECT_EQ(applied.GrandTotal, 10500);
  for (int billFrt : {2, 3}) {
    ASSERT_TRUE(
        ApplyTaxes(s, encodeDate(2026, 1, 5), "ON", "AB", "CA", 250, 9750, billFrt, applied));
    EXPECT_EQ(applied.Taxes.GST, 500);
    EXPECT_EQ(applied.TotalTax, 0);
    EXPECT_EQ(applied.GrandTotal, 0);
  }
}

TEST_F(SalesTaxesTest, MissingRatesCostNothingAndAnUnreadableTableFails) {
  station_.MakeCharges(test::tables::kAddChrg, {{"GST_TAX", "5"}});
  station::TSystemSettings& s = station_.Settings();
  TTaxes t;
  ASSERT_TRUE(ComputeTaxes(s, encodeDate(2026, 1, 5), "ON", "ON", "CA", 10000, t));
  EXPECT_EQ(t.Sum(), 0);  // OHST_TAX missing

  station_.Damage("ADD_CHRG");
  std::string error;
  EXPECT_FALSE(ComputeTaxes(s, encodeDate(2026, 1, 5), "ON", "AB", "CA", 10000, t, &error));
  EXPECT_EQ(t.Sum(), 0);
  EXPECT_NE(error.find("ADD_CHRG"), std::string::npos) << error;
}

}  // namespace
}  // namespace kv::shipment
