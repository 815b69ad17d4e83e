// Combined-shipment entries (the lead a shipment joins or takes) and consolidated entries (the
// CONSOL record and the child shipment that SaveShipment completes).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shipment/shipment.h"
#include "shipment/tracking_numbers.h"
#include "tests/shipment/numbering_test_station.h"
#include "xbase/tabutil.h"

namespace kv::shipment::test {
namespace {

using S = station::TShipperInfo;

// An open CSE shipment of the main shipper that a new one may join.
Row OpenEntry(const std::string& lead, const Row& changes = {}) {
  Row row = {{"SHIPMENTID", "7"},       {"ERR_STAT", ""},  {"TRACK_NO", lead},
             {"SHIPPER_ID", "MAIN1"},   {"SRV_LVL", "01"}, {"SO_CUSTID", "CUST1"},
             {"CST_BROKER", "BRK01XX"}, {"CSE", "T"},      {"VOID", "F"}};
  for (const auto& [field, value] : changes) {
    for (auto& [f, v] : row) {
      if (f == field) v = value;
    }
    bool present = false;
    for (const auto& entry : row) present = present || entry.first == field;
    if (!present) row.emplace_back(field, value);
  }
  return row;
}

class CseEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    n_.ShipNo(100);
    n_.MainShipper({{"TRACK_NUM", "41"},
                    {"CSE_TRACK", "1500"},
                    {"CSE_TRK_ST", "1000"},
                    {"CSE_TRK_EN", "2000"}});
    n_.Settings({"Mode=1", "MultiShipper=1"});
  }
  std::unique_ptr<TShipment> Joining() {
    auto s = n_.Shipment(2);
    s->CSE = true;
    s->CST_BROKER = "BRK01";
    s->SoldTo.SetAddressText(S::kCustomerId, "CUST1");
    return s;
  }
  NumberingStation n_;
};

TEST(CseEntryMatch, FindsOnlyAnEntryThatMatchesInEveryField) {
  struct Case {
    const char* what;
    Row changes;  // of the open shipment's record
    bool found;
    bool cc = false;            // the new shipment is a CC one instead of a CSE one
    bool released = false;      // the new shipment's ERR_STAT is "S", released 2026-12-15
    const char* groupBy = "0";  // the main shipper's CSE_GRP_BY
  } const cases[] = {
      {"same shipper, service, broker and customer", {}, true},
      {"void", {{"VOID", "T"}}, false},
      {"other service", {{"SRV_LVL", "02"}}, false},
      {"other shipper", {{"SHIPPER_ID", "OTHER"}}, false},
      {"other customer", {{"SO_CUSTID", "CUST2"}}, false},
      {"other customer, entries grouped otherwise",
       {{"SO_CUSTID", "CUST2"}},
       true,
       false,
       false,
       "1"},
      {"other broker", {{"CST_BROKER", "BRK02"}}, false},
      {"not a CSE shipment", {{"CSE", "F"}}, false},
      {"a shipment in error", {{"ERR_STAT", "E"}}, false},
      {"CC, same customer", {{"CSE", "F"}, {"CC", "T"}}, true, true},
      {"CC, other customer", {{"CC", "T"}, {"SO_CUSTID", "CUST2"}}, false, true},
      {"released the same day", {{"ERR_STAT", "S"}, {"RELE_DATE", "20261215"}}, true, false, true},
      {"released another day", {{"ERR_STAT", "S"}, {"RELE_DATE", "20261214"}}, false, false, true},
  };
  for (const Case& c : cases) {
    NumberingStation n;
    n.MainShipper({{"CSE_GRP_BY", c.groupBy}});
    n.Settings({"Mode=1", "MultiShipper=1"});
    n.st.Append("SHIPMENT", {OpenEntry("CE0000010007", c.changes)});
    auto s = n.Shipment(1);
    s->CSE = !c.cc;
    s->CC = c.cc;
    s->CST_BROKER = "BRK01";
    s->SoldTo.SetAddressText(S::kCustomerId, "CUST1");
    if (c.released) {
      s->ERR_STAT = "S";
      s->RELE_DATE = platform::encodeDate(2026, 12, 15);
    }
    EXPECT_EQ(s->FindCseLead(), c.found ? "CE0000010007" : "") << c.what;
  }
}

TEST_F(CseEntry, ValuesThatLookLikeExpressionsAreComparedAsText) {
  n_.st.Append("SHIPMENT", {OpenEntry("CE0000010007")});
  auto s = Joining();
  s->SoldTo.SetAddressText(S::kCustomerId, "X\" .OR. .T. .OR. \"");
  EXPECT_EQ(s->FindCseLead(), "");
  s->Shipper.ShipperId = "MAIN1' .OR. '1'='1";
  s->SoldTo.SetAddressText(S::kCustomerId, "CUST1");
  EXPECT_EQ(s->FindCseLead(), "");
}

TEST_F(CseEntry, AShipmentJoinsAnOpenEntryOrTakesANewLead) {
  n_.st.Append("SHIPMENT", {OpenEntry("CE0000010007")});
  auto joining = Joining();
  ASSERT_TRUE(joining->AssignNumbers(false, *joining, -1)) << joining->ErrorText();
  EXPECT_EQ(joining->TRACK_NO, "CE0000010007");
  // Joining an entry: every package has a tracking number of its own.
  EXPECT_EQ(joining->Packages[0]->TRACK_NO,
            PackageTrackingNumber(0, kAccount, "01", FormatPackageSequence(42)));

  auto first = Joining();
  first->CST_BROKER = "OTHER";
  ASSERT_TRUE(first->AssignNumbers(false, *first, -1)) << first->ErrorText();
  EXPECT_EQ(first->TRACK_NO, CseLeadNumber("CE", 1500));
  // The first shipment of a new entry: its first package carries the lead.
  EXPECT_EQ(first->Packages[0]->TRACK_NO, first->TRACK_NO);
  EXPECT_EQ(first->Packages[1]->TRACK_NO,
            PackageTrackingNumber(0, kAccount, "01", FormatPackageSequence(44)));
  EXPECT_EQ(n_.Field("SHIPPER", "CSE_TRACK", 1), "1501");
}

class ConsolidatedEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    n_.ShipNo(100);
    n_.MainShipper({{"TRACK_NUM", "41"}});
  }
  std::unique_ptr<TShipment> NewEntry() {
    auto s = n_.Shipment(1);
    s->GCC = 1;
    s->TRACK_NO = "*";
    s->WS_ID = "IOR1";
    s->BILL_OPT = "PRE";
    s->CST_BROKER = "BRK01";
    s->SoldTo.SetAddressText(S::kName, "PARENT SOLD TO");
    s->ConsolInvoiceNo = "MCI-1";
    return s;
  }
  NumberingStation n_;
};

TEST_F(ConsolidatedEntry, NumberingBeginsTheEntryAndSavingCompletesIt) {
  n_.Settings();
  auto s = NewEntry();
  ASSERT_TRUE(s->AssignNumbers(false, *s, -1)) << s->ErrorText();
  EXPECT_TRUE(s->ConsolMarker);
  EXPECT_EQ(s->ParentShipmentId, 101);
  EXPECT_EQ(s->SHIPMENTID, 102);
  const std::string consolTrack = Tracking("01", 42);
  EXPECT_EQ(s->ConsolTrackNo, consolTrack);
  EXPECT_EQ(s->TRACK_NO, xbase::Base26(consolTrack));
  EXPECT_EQ(n_.Field("CONSOL", "VOID"), "T");
  EXPECT_EQ(n_.Field("CONSOL", "SHIPMENTID"), "102");

  ASSERT_TRUE(s->SaveAll(n_.st.data, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) << s->ErrorText();
  ASSERT_EQ(n_.st.Records("CONSOL").size(), 1u);
  EXPECT_EQ(n_.Field("CONSOL", "VOID"), "F");
  EXPECT_EQ(n_.Field("CONSOL", "TRACK_NO"), consolTrack);
  EXPECT_FALSE(s->ConsolMarker);
  EXPECT_EQ(s->ParentShipmentId, -1);
  EXPECT_EQ(s->ConsolTrackNo, "");

  const Stored child = n_.st.Record("SHIPMENT", "SHIPMENTID", "101");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("ERR_STAT")), "I");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("PKG_TYPE")), "9");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("TRACK_NO")), s->TRACK_NO);
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("SO_NAME")), "PARENT SOLD TO");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("INVOICE_NO")), "MCI-1");
  const Stored childPackage = n_.st.Record("PACKAGE", "SHIPMENTID", "101");
  EXPECT_EQ(ShipmentStation::Trimmed(childPackage.at("TRACK_NO")), consolTrack);
  n_.st.Record("SHIPMENT", "SHIPMENTID", "102");  // the parent itself
}

TEST_F(ConsolidatedEntry, TheChildTakesTheImporterOfRecordWhenTheStationLooksItUp) {
  n_.st.Append("gccior", {{{"IOR_ID", "IOR1"},
                           {"DB_NAME", "IMPORTER INC"},
                           {"SO_NAME", "IMPORTER SOLD TO"},
                           {"SO_ACCTNO", "ACC9"},
                           {"DB_TYPE", "3"},
                           {"MCI_INVNO", "GCC-77"}}});
  n_.Settings({}, {"Lookup Sold To=1"});
  auto s = NewEntry();
  ASSERT_TRUE(s->AssignNumbers(false, *s, -1)) << s->ErrorText();
  ASSERT_TRUE(s->Save(n_.st.data, "SHIPMENT")) << s->ErrorText();
  const Stored child = n_.st.Record("SHIPMENT", "SHIPMENTID", "101");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("ST_NAME")), "IMPORTER INC");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("SO_NAME")), "IMPORTER SOLD TO");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("SO_ACCTNO")), "ACC9");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("INVOICE_NO")), "GCC-77");
  EXPECT_EQ(ShipmentStation::Trimmed(child.at("CONS_ID")), "3");

  // An importer the table does not know: the child takes the parent's sold-to party.
  auto unknown = NewEntry();
  unknown->WS_ID = "NOSUCH";
  ASSERT_TRUE(unknown->AssignNumbers(false, *unknown, -1)) << unknown->ErrorText();
  ASSERT_TRUE(unknown->Save(n_.st.data, "SHIPMENT")) << unknown->ErrorText();
  const Stored second = n_.st.Record("SHIPMENT", "SHIPMENTID", "103");
  EXPECT_EQ(ShipmentStation::Trimmed(second.at("SO_NAME")), "PARENT SOLD TO");
}

TEST_F(ConsolidatedEntry, TheChildsPackageFindsTheEntrysTrackingNumber) {
  n_.Settings();
  n_.st.Append("CONSOL", {{{"LEAD_TRACK", "ABC123BCDEF"}, {"TRACK_NO", "7QABC1230100000424"}}});
  auto child = n_.Shipment(1);
  child->GCC = 2;
  child->PKG_TYPE = 9;
  child->SHIPMENTID = 55;
  child->TRACK_NO = "ABC123BCDEF";
  ASSERT_TRUE(child->AssignNumbers(false, *child, -1)) << child->ErrorText();
  EXPECT_EQ(child->SHIPMENTID, 55);  // a child keeps its id
  EXPECT_EQ(child->Packages[0]->TRACK_NO, "7QABC1230100000424");
  EXPECT_EQ(n_.Field("SHIPNO", "SHIPMENTID"), "100");
}

TEST_F(ConsolidatedEntry, AFailedCompletionWritesNothingAndKeepsTheEntryToComplete) {
  n_.Settings();
  auto s = NewEntry();
  ASSERT_TRUE(s->AssignNumbers(false, *s, -1)) << s->ErrorText();
  std::filesystem::remove(n_.st.data + "/PACKAGE.dbf");
  std::filesystem::remove(n_.st.data + "/PACKAGE.cdx");
  EXPECT_FALSE(s->Save(n_.st.data, "SHIPMENT"));
  EXPECT_NE(s->ErrorText().find("PACKAGE"), std::string::npos) << s->ErrorText();
  EXPECT_TRUE(s->ConsolMarker);
  EXPECT_EQ(s->ParentShipmentId, 101);
  for (const Stored& r : n_.st.Records("SHIPMENT")) {
    EXPECT_NE(ShipmentStation::Trimmed(r.at("SHIPMENTID")), "102");
  }
}

}  // namespace
}  // namespace kv::shipment::test
