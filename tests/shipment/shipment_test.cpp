// TShipment over tables made with the station schema: loading, the rules of the address blocks,
// the billing option and the return kind, saving under settings, and the load-then-save round
// trip that changes only what a load normalises.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "shipment/shipment.h"
#include "tests/shipment/shipment_test_station.h"
#include "xbase/value.h"
#include "xbase/write_fault.h"

namespace kv::shipment::test {
namespace {

using schema::Layout;
using S = station::TShipperInfo;

// A shipment with a value in nearly every field.
Row FullShipment(long id) {
  return {{"SHIPMENTID", std::to_string(id)},
          {"ERR_STAT", "E"},
          {"ERR_CODE", "E12 bad postal code"},
          {"TRACK_NO", "7Q123456010000017X"},
          {"SHIPDATE", "20261214"},
          {"SHIPTIME", "0935"},
          {"WS_ID", "WS1"},
          {"SHIPPER_ID", "MAIN"},
          {"SH_ACCTNO", "1234566"},
          {"SH_NAME", "Maple Freight"},
          {"SH_ADDR1", "12 Main St"},
          {"SH_POSTAL", "H2X 1Y4"},
          {"SH_CITY", "Montreal"},
          {"SH_COUNTRY", "CA"},
          {"SH_PROV", "QC"},
          {"SH_CONTACT", "Ann"},
          {"SH_PHONE", "5145550100"},
          {"ST_CUSTID", "C-77"},
          {"ST_NAME", "Lakeside Books"},
          {"ST_ADDR1", "1 Front St"},
          {"ST_POSTAL", "K1A 0B1"},
          {"ST_CITY", "Ottawa"},
          {"ST_COUNTRY", "CA"},
          {"ST_PROV", "ON"},
          {"ST_PHONE", "6135550100"},
          {"SO_NAME", "Sold To Inc"},
          {"SO_COUNTRY", "CA"},
          {"SO_POSTAL", "T2P 1J9"},
          {"SO_PROV", "AB"},
          {"BT_NAME", "Bill To Ltd"},
          {"BT_COUNTRY", "GB"},
          {"BT_PROV", "LDN"},
          {"DT_NAME", "Duty Payer"},
          {"DT_COUNTRY", "FR"},
          {"LID", "L9"},
          {"NTFENABLE", "T"},
          {"NTFEMAIL1", "a@example.com"},
          {"NTFSHIP1", "T"},
          {"NTFDEL1", "T"},
          {"NTFSUB1", "2"},
          {"NTFEMAIL3", "c@example.com"},
          {"NTFEXC3", "T"},
          {"NTFFAIL", "fail@example.com"},
          {"EMAILASN", "notice@example.com"},
          {"EMAILTEXT", "Your parcel"},
          {"RES_IND", "T"},
          {"PKG_TYPE", "0"},
          {"PKG_COUNT", "2"},
          {"TOT_WGT", "12.5"},
          {"TOT_DIM", "14.0"},
          {"BILL_WGT", "15.0"},
          {"SRV_LVL", "01"},
          {"ZONE", "5"},
          {"SERV_ZONE", "105"},
          {"BILL_OPT", "PRE"},
          {"BILL_FRT", "1"},
          {"BILL_DT", "0"},
          {"COMM_ENTS", "fragile"},
          {"REFERENCE0", "R0"},
          {"REFERENCE4", "R4"},
          {"CHARGE", "23.45"},
          {"GST", "1.17"},
          {"HST", "3.05"},
          {"PUB_CHARGE", "30.10"},
          {"MU_QST", "0.99"},
          {"ADD_CHARGE", "4.25"},
          {"CONS_CHRG", "6.50"},
          {"CONS_GST", "0.33"},
          {"CONS_ADDC", "10.00"},
          {"CONS_ID", "7"},
          {"DUTIABLE", "T"},
          {"INVOICE_NO", "INV-9"},
          {"INV_TOTAL", "250.00"},
          {"INV_COMM", "samples"},
          {"TERMS_SALE", "FOB"},
          {"CURR_TYPE", "CAD"},
          {"CST_BROKER", "BRK"},
          {"DECL_STMT", "I declare"},
          {"CUSTOMS_D", "books"},
          {"RELE_DATE", "20261216"},
          {"SAT_DELV", "T"},
          {"ADULT_SIG", "T"},
          {"ARS_MASTER", "0"},
          {"Q_SHIP", "T"},
          {"PALLETID", "PAL1"},
          {"X_COD_AMT", "12.30"},
          {"X_COD_TRNO", "7Q999"},
          {"TRANS_TYPE", "1"},
          {"DECL_VALUE", "100.00"},
          {"EXT_A_SCHG", "T"},
          {"RS", "4"},
          {"EMAILASN3", "r3@example.com"},
          {"EMAILTEXT2", "return text"},
          {"EMAILASN2", "r2@example.com"},
          {"GCC", "0"},
          {"PORT_CODE", "0395"},
          {"IDG", "T"},
          {"CWT", "T"},
          {"ISC_TYPES", "AB"},
          {"AES", "X20261216123456"},
          {"E_INV", "T"},
          {"DVS", "T"},
          {"PRO_RESP", "T"},
          {"MANI_NUM", "0000000042"},
          {"CLOSEDATE", "20261215"},
          {"CLOSETIME", "1730"}};
}

Row PackageRow(long id, int number, const std::string& track) {
  return {{"SHIPMENTID", std::to_string(id)},
          {"PKG_NO", std::to_string(number)},
          {"TRACK_NO", track},
          {"WGT", "6.25"},
          {"DEL_CONF", "1"}};
}

Row With(Row row, const Row& changes) {
  for (const auto& [field, value] : changes) {
    bool found = false;
    for (auto& [f, v] : row) {
      if (f == field) v = value, found = true;
    }
    if (!found) row.push_back({field, value});
  }
  return row;
}

class ShipmentTest : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override { SetLastNonArsShipmentId(0); }
  bool Current() const { return GetParam() == Layout::Current; }
  bool Load(TShipment& s, long id, bool withInvoiceLines = false) {
    return s.Load(st_.data, "SHIPMENT", withInvoiceLines, id, "INVOICE", "DANGER", "PACKAGE");
  }
  ShipmentStation st_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Layouts, ShipmentTest, ::testing::Values(Layout::Current, Layout::Older),
                         [](const auto& tp) {
                           return tp.param == Layout::Current ? "Current" : "Older";
                         });

// Fields that only the current layout has.
class CurrentLayoutTest : public ShipmentTest {};

INSTANTIATE_TEST_SUITE_P(Layouts, CurrentLayoutTest, ::testing::Values(Layout::Current),
                         [](const auto&) { return std::string("Current"); });

// ---- Load ------------------------------------------------------------------------------------

TEST_P(ShipmentTest, LoadsTheRecordItsPackagesAndTheirLines) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {FullShipment(41)});
  st_.Append("PACKAGE",
             {PackageRow(41, 1, "P1"), PackageRow(40, 1, "other"), PackageRow(41, 2, "P2")});
  st_.Append("DANGER", {{{"SHIPMENTID", "41"}, {"PKG_NO", "2"}, {"IDG_REF_NO", "UN1845"}}});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  EXPECT_EQ(s.SHIPMENTID, 41);
  EXPECT_EQ(s.TRACK_NO, "7Q123456010000017X");
  EXPECT_EQ(s.SHIPDATE, platform::encodeDate(2026, 12, 14));
  ASSERT_TRUE(s.SHIPTIME.has_value());
  EXPECT_EQ(platform::formatDateTime("hhnn", *s.SHIPTIME), "0935");
  EXPECT_EQ(s.Shipper.ShipperId, "MAIN");
  EXPECT_EQ(s.Shipper.AddressText(S::kName), "Maple Freight");
  EXPECT_EQ(s.ShipTo.AddressText(S::kCustomerId), "C-77");
  EXPECT_EQ(s.ShipTo.AddressText(S::kServiceLevel), "01");
  EXPECT_EQ(s.BillTo.AddressText(S::kProvince), "LDN");
  EXPECT_EQ(s.DutyTo.AddressText(S::kName), Current() ? "Duty Payer" : "");
  EXPECT_EQ(s.Reference(0), "R0");
  EXPECT_EQ(s.Reference(4), "R4");
  EXPECT_FLOAT_EQ(s.CHARGE, 23.45f);
  EXPECT_EQ(s.INVOICE_NO, "INV-9");
  EXPECT_EQ(s.ReturnKind, Current() ? 1 : 0);
  EXPECT_EQ(s.EMAILASN2, Current() ? "r2@example.com" : "");
  EXPECT_EQ(s.ERR_STAT, Current() ? "E" : "");
  EXPECT_EQ(s.DUTIABLE, Current());
  EXPECT_EQ(s.CONS_ID, 7);
  ASSERT_EQ(s.Packages.size(), 2u);
  EXPECT_EQ(s.Packages[0]->TRACK_NO, "P1");
  EXPECT_EQ(s.Packages[1]->TRACK_NO, "P2");
  ASSERT_EQ(s.Packages[1]->DangerLineCount(), 1);
  EXPECT_EQ(s.Packages[1]->DangerLine(0).IDG_REF_NO, "UN1845");
  EXPECT_TRUE(s.InvoiceLines.empty());
}

TEST_P(ShipmentTest, AnIdNotInTheTableLeavesTheShipmentUnchanged) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {FullShipment(41)});
  TShipment s(settings);
  s.WS_ID = "before";
  s.AppendPackage(std::make_unique<TPackage>(settings));
  EXPECT_FALSE(Load(s, 42));
  EXPECT_NE(s.ErrorText().find("42"), std::string::npos);
  EXPECT_EQ(s.WS_ID, "before");
  EXPECT_EQ(s.SHIPMENTID, 0);
  EXPECT_EQ(s.Packages.size(), 1u);
}

TEST_P(ShipmentTest, AMissingPackageTableIsReportedWithNothingChanged) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {FullShipment(41)});
  TShipment s(settings);
  EXPECT_FALSE(s.Load(st_.data, "SHIPMENT", false, 41, "INVOICE", "DANGER", "NOPACK"));
  EXPECT_NE(s.ErrorText().find("NOPACK"), std::string::npos) << s.ErrorText();
  EXPECT_EQ(s.SHIPMENTID, 0);
  EXPECT_EQ(s.WS_ID, "");
}

TEST_P(ShipmentTest, InvoiceLinesReplaceTheLeadTrackingNumber) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {FullShipment(41)});
  st_.Append("INVOICE", {{{"SHIPMENTID", "41"}, {"PART_NUM", "A"}},
                         {{"SHIPMENTID", "41"}, {"PART_NUM", "B"}},
                         {{"SHIPMENTID", "43"}, {"PART_NUM", "C"}}});
  TShipment with(settings), without(settings);
  ASSERT_TRUE(Load(with, 41, true)) << with.ErrorText();
  ASSERT_TRUE(Load(without, 41, false)) << without.ErrorText();
  EXPECT_EQ(with.TRACK_NO, "");
  ASSERT_EQ(with.InvoiceLines.size(), 2u);
  EXPECT_EQ(with.InvoiceLines[1]->PART_NUM, "B");
  EXPECT_EQ(without.TRACK_NO, "7Q123456010000017X");
  EXPECT_TRUE(without.InvoiceLines.empty());
}

TEST_P(ShipmentTest, PackagesUpToTheCountArePreparedWithTheDefaults) {
  station::TSystemSettings& settings =
      st_.Settings({"Force SR=1", "Dry Ice=1", "Default to Dry Ice=1"});
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"PKG_COUNT", "3"}})});
  st_.Append("PACKAGE", {PackageRow(41, 1, "P1"), PackageRow(41, 2, "P2")});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  ASSERT_EQ(s.Packages.size(), 3u);
  EXPECT_EQ(s.Packages[0]->DEL_CONF, 2);  // carrier 0: the signature is forced
  EXPECT_EQ(s.Packages[2]->TRACK_NO, "");
  EXPECT_TRUE(s.Packages[2]->DeliveryConfirm);
  EXPECT_EQ(s.Packages[2]->DEL_CONF, 2);
  EXPECT_TRUE(s.Packages[2]->DRY_ICE);
}

TEST_P(ShipmentTest, ABoxNumberFillsAllThreeDimensionsWhenOneIsZero) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("BOX", {{{"BOX_NO", "B12"}, {"LENGTH", "30"}, {"WIDTH", "20"}, {"HEIGHT", "10"}}});
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"PKG_COUNT", "3"}})});
  st_.Append("PACKAGE",
             {With(PackageRow(41, 1, "P1"),
                   {{"BOX_NO", "B12"}, {"LENGTH", "5"}, {"WIDTH", "0"}, {"HEIGHT", "7"}}),
              With(PackageRow(41, 2, "P2"),
                   {{"BOX_NO", "B12"}, {"LENGTH", "5"}, {"WIDTH", "6"}, {"HEIGHT", "7"}}),
              With(PackageRow(41, 3, "P3"), {{"BOX_NO", "B99"}, {"LENGTH", "5"}})});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  ASSERT_EQ(s.Packages.size(), 3u);
  EXPECT_EQ(s.Packages[0]->LENGTH, 30);
  EXPECT_EQ(s.Packages[0]->WIDTH, 20);
  EXPECT_EQ(s.Packages[0]->HEIGHT, 10);
  EXPECT_EQ(s.Packages[1]->LENGTH, 5);  // all three given: the box is not asked
  EXPECT_EQ(s.Packages[2]->LENGTH, 5);  // unknown box: its own dimensions stay
}

struct ServiceLevelCase {
  const char* stored;
  const char* loaded;
};

TEST_P(ShipmentTest, TheServiceLevelIsPaddedToTwoCharacters) {
  station::TSystemSettings& settings = st_.Settings();
  for (const ServiceLevelCase c :
       {ServiceLevelCase{"1", "01"}, ServiceLevelCase{"", "00"}, ServiceLevelCase{"23", "23"}}) {
    st_.Create(st_.data, schema::tables::kShipment);
    st_.Append("SHIPMENT", {With(FullShipment(41), {{"SRV_LVL", c.stored}})});
    TShipment s(settings);
    ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
    EXPECT_EQ(s.SRV_LVL, c.loaded) << c.stored;
    EXPECT_EQ(s.SoldTo.AddressText(S::kServiceLevel), c.loaded);
  }
}

TEST_P(ShipmentTest, CanadianProvincesComeFromThePostalCodeAndUsCodesAreDigits) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"ST_PROV", "QC"},
                                                  {"SO_COUNTRY", "US"},
                                                  {"SO_POSTAL", "1234-5678"},
                                                  {"SO_PROV", "NY"},
                                                  {"BT_COUNTRY", "US"},
                                                  {"BT_POSTAL", "98765 432"}})});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  EXPECT_EQ(s.ShipTo.AddressText(S::kProvince), "ON");  // K1A 0B1
  EXPECT_EQ(s.SoldTo.PostalCode(), "12345678");
  EXPECT_EQ(s.SoldTo.AddressText(S::kProvince), "NY");
  EXPECT_EQ(s.BillTo.PostalCode(), "98765432");
  // Saving takes the province from the postal code again.
  s.ShipTo.SetPostalCode("V6B 1A1");
  s.ShipTo.SetAddressText(S::kProvince, "ON");
  ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
  const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "41");
  EXPECT_EQ(Field(r, "ST_PROV"), "BC");
  EXPECT_EQ(Field(r, "SO_POSTAL"), "12345678");
}

// ---- Billing option and return kind ----------------------------------------------------------

struct BillCase {
  const char* in;
  const char* country;
  int carrier;
  const char* out;
  int freight;
  int duties;
};

class NormalizeBill : public ::testing::TestWithParam<BillCase> {};

TEST_P(NormalizeBill, RewritesTheOptionAndItsClasses) {
  const BillCase& c = GetParam();
  ShipmentStation st;
  TShipment s(st.Settings());
  s.BILL_OPT = c.in;
  s.BILL_FRT = 9;
  s.BILL_DT = 9;
  s.CARRIER = c.carrier;
  s.ShipTo.SetAddressText(S::kCountry, c.country);
  s.NormalizeBillOption();
  EXPECT_EQ(s.BILL_OPT, c.out);
  EXPECT_EQ(s.BILL_FRT, c.freight);
  EXPECT_EQ(s.BILL_DT, c.duties);
}

INSTANTIATE_TEST_SUITE_P(
    Options, NormalizeBill,
    ::testing::Values(BillCase{"P/P", "CA", 0, "PRE", 1, 0}, BillCase{"PRE", "US", 0, "PRE", 1, 2},
                      BillCase{"PRE", "US", 1, "PRE", 1, 0}, BillCase{"F/C", "US", 0, "COL", 2, 2},
                      BillCase{"F/C", "CA", 0, "COL", 2, 0}, BillCase{"COL", "GB", 0, "COL", 2, 2},
                      BillCase{"CBS", "US", 0, "CBS", 2, 0}, BillCase{"F/D", "CA", 0, "SDT", 1, 1},
                      BillCase{"SDT", "US", 0, "SDT", 1, 1}, BillCase{"SDV", "CA", 0, "DDP", 1, 2},
                      BillCase{"DDP", "US", 0, "DDP", 1, 2}, BillCase{"TPB", "CA", 0, "TPB", 3, 0},
                      BillCase{"TPB", "US", 0, "PRE", 3, 2}, BillCase{"TPB", "US", 2, "TPB", 3, 0},
                      BillCase{"C&F", "US", 0, "C&F", 0, 0}, BillCase{"FOB", "CA", 0, "FOB", 0, 0},
                      BillCase{"XYZ", "CA", 0, "", 9, 9}, BillCase{"", "CA", 0, "", 9, 9}));

struct LoadBillCase {
  const char* opt;
  const char* frt;
  const char* dt;
  const char* country;
  const char* out;
  int freight;
  int duties;
};

TEST_P(CurrentLayoutTest, LoadNormalisesTheBillingOptionOnlyWhenItsClassesAreUnset) {
  station::TSystemSettings& settings = st_.Settings();
  for (const LoadBillCase c : {LoadBillCase{"F/C", "0", "0", "US", "COL", 2, 2},
                               LoadBillCase{"F/C", "0", "0", "CA", "COL", 2, 0},
                               LoadBillCase{"DDP", "1", "0", "CA", "DDP", 1, 2},
                               LoadBillCase{"DDP", "1", "2", "US", "DDP", 1, 2},
                               LoadBillCase{"F/C", "2", "0", "US", "F/C", 2, 0}}) {
    st_.Create(st_.data, schema::tables::kShipment);
    st_.Append("SHIPMENT", {With(FullShipment(41), {{"BILL_OPT", c.opt},
                                                    {"BILL_FRT", c.frt},
                                                    {"BILL_DT", c.dt},
                                                    {"ST_COUNTRY", c.country}})});
    TShipment s(settings);
    ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
    EXPECT_EQ(s.BILL_OPT, c.out) << c.opt << " " << c.frt << c.dt << " " << c.country;
    EXPECT_EQ(s.BILL_FRT, c.freight) << c.opt;
    EXPECT_EQ(s.BILL_DT, c.duties) << c.opt;
  }
}

TEST_P(ShipmentTest, OlderTablesAlwaysNormaliseTheBillingOption) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"BILL_OPT", "F/C"}, {"ST_COUNTRY", "US"}})});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  // The current row stores BILL_FRT 1 and BILL_DT 0: left as it is.
  EXPECT_EQ(s.BILL_OPT, Current() ? "F/C" : "COL");
  EXPECT_EQ(s.BILL_FRT, Current() ? 1 : 2);
  EXPECT_EQ(s.BILL_DT, Current() ? 0 : 2);
}

TEST(ReturnKind, CodesMapBothWays) {
  const int kinds[] = {0, 0, 3, 4, 1, 5, 2, 0};
  for (int rs = 0; rs <= 7; ++rs) EXPECT_EQ(ReturnKindFromRs(rs), kinds[rs]) << rs;
  const int codes[] = {0, 4, 6, 2, 3, 5};
  for (int kind = 0; kind <= 5; ++kind) {
    EXPECT_EQ(RsFromReturnKind(kind), codes[kind]);
    EXPECT_EQ(ReturnKindFromRs(RsFromReturnKind(kind)), kind);
  }
  EXPECT_EQ(RsFromReturnKind(6), 0);
  EXPECT_EQ(RsFromReturnKind(-1), 0);
}

TEST_P(CurrentLayoutTest, AStoredRsIsWrittenBackAsItsKindsCode) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"RS", "4"}}),
                          With(FullShipment(42), {{"RS", "1"}, {"EMAILASN2", "kept"}})});
  for (long id : {41L, 42L}) {
    TShipment s(settings);
    ASSERT_TRUE(Load(s, id)) << s.ErrorText();
    s.EMAILASN2 = "changed";
    ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
  }
  const Stored a = st_.Record("SHIPMENT", "SHIPMENTID", "41");
  const Stored b = st_.Record("SHIPMENT", "SHIPMENTID", "42");
  EXPECT_EQ(Field(a, "RS"), "4");
  EXPECT_EQ(Field(a, "EMAILASN2"), "changed");
  EXPECT_EQ(Field(b, "RS"), "0");
  EXPECT_EQ(Field(b, "EMAILASN2"), "kept");  // kind 0 neither reads nor writes it
}

// ---- SaveShipment ----------------------------------------------------------------------------

struct TrackCase {
  const char* name;
  bool endOfDay;
  bool multiShipperHV;
  const char* lead;
  bool cse;
  int gcc;
  int transType;
  const char* expected;
};

class LeadTrackingNumber : public ::testing::TestWithParam<TrackCase> {};

TEST_P(LeadTrackingNumber, IsWrittenUnderItsRules) {
  const TrackCase& c = GetParam();
  ShipmentStation st;
  station::TSystemSettings& settings =
      c.multiShipperHV ? st.Settings({"Mode=1", "MultiShipper=1"}) : st.Settings();
  TShipment s(settings);
  s.SHIPMENTID = 3;
  s.TRACK_NO = c.lead;
  s.CSE = c.cse;
  s.GCC = c.gcc;
  s.TRANS_TYPE = c.transType;
  auto package = std::make_unique<TPackage>(settings);
  package->TRACK_NO = "FIRSTPKG";
  s.AppendPackage(std::move(package));
  ASSERT_TRUE(s.SaveShipment(st.data, "SHIPMENT", c.endOfDay)) << s.ErrorText();
  EXPECT_EQ(Field(st.Record("SHIPMENT", "SHIPMENTID", "3"), "TRACK_NO"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LeadTrackingNumber,
    ::testing::Values(TrackCase{"EndOfDay", true, false, "LEAD", false, 0, 0, "LEAD"},
                      TrackCase{"NotEndOfDay", false, false, "LEAD", false, 0, 0, "FIRSTPKG"},
                      TrackCase{"EndOfDayMultiShipper", true, true, "LEAD", false, 0, 0,
                                "FIRSTPKG"},
                      TrackCase{"CseMultiShipperHV", false, true, "LEAD", true, 0, 0, "LEAD"},
                      TrackCase{"CseSingleShipper", false, false, "LEAD", true, 0, 0, "FIRSTPKG"},
                      TrackCase{"Gcc2", false, false, "LEAD", false, 2, 0, "LEAD"},
                      TrackCase{"EmptyLead", true, false, "", false, 1, 0, "FIRSTPKG"},
                      TrackCase{"TransType2EmptyLead", true, false, "", false, 0, 2, ""},
                      TrackCase{"TransType2", false, false, "LEAD", false, 0, 2, "LEAD"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_P(ShipmentTest, AnEnvelopeIsOnePackageAndLeavesTheInvoiceAsStored) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"PKG_TYPE", "1"}, {"PKG_COUNT", "2"}})});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  s.INVOICE_NO = "NEW";
  s.INV_TOTAL = 1;
  s.CUSTOMS_D = "letters";
  ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
  const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "41");
  EXPECT_EQ(Field(r, "PKG_COUNT"), "1");
  EXPECT_EQ(Field(r, "INVOICE_NO"), "INV-9");
  EXPECT_EQ(Field(r, "INV_TOTAL"), "250.00");
  EXPECT_EQ(Field(r, "CUSTOMS_D"), "letters");
}

TEST_P(ShipmentTest, NotificationsOffClearTheFlagsButKeepTheAddresses) {
  station::TSystemSettings& settings = st_.Settings({"EnableEmail=1"});
  st_.Append("SHIPMENT", {FullShipment(41)});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  s.ShipTo.NotifyEnabled = false;
  s.ShipTo.SetNotifyEmail(1, "new@example.com");
  s.ShipTo.NotifyFailAddress = "newfail@example.com";
  ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
  const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "41");
  if (!Current()) {
    EXPECT_EQ(r.count("NTFSHIP1"), 0u);
    return;
  }
  EXPECT_EQ(Field(r, "NTFENABLE"), "F");
  for (int n = 1; n <= 5; ++n) {
    const std::string d = std::to_string(n);
    EXPECT_EQ(Field(r, "NTFSHIP" + d), "F") << n;
    EXPECT_EQ(Field(r, "NTFEXC" + d), "F") << n;
    EXPECT_EQ(Field(r, "NTFDEL" + d), "F") << n;
    EXPECT_EQ(Field(r, "NTFSUB" + d), "0") << n;
  }
  EXPECT_EQ(Field(r, "NTFEMAIL1"), "a@example.com");
  EXPECT_EQ(Field(r, "NTFEMAIL3"), "c@example.com");
  EXPECT_EQ(Field(r, "NTFFAIL"), "fail@example.com");
  EXPECT_EQ(Field(r, "EMAILASN"), "notice@example.com");
}

TEST_P(CurrentLayoutTest, ExchangeCollectNeedsTheShippersPermission) {
  st_.Append("SHIPPER", {{{"SHIPPER_ID", "MAIN"}, {"EXCH_COLL", "T"}},
                         {{"SHIPPER_ID", "OTHER"}, {"EXCH_COLL", "F"}}});
  const Row exchange = {{"EXCH_COLL", "T"}, {"EXC_AMOUNT", "75.5"}, {"EXC_CURR", "USD"}};
  st_.Append("SHIPMENT", {With(FullShipment(41), exchange),
                          With(With(FullShipment(42), exchange), {{"SHIPPER_ID", "OTHER"}})});
  station::TSystemSettings& settings = st_.Settings({"ExchangeCollect=1", "MultiShipper=1"});
  TShipment allowed(settings), refused(settings);
  ASSERT_TRUE(Load(allowed, 41)) << allowed.ErrorText();
  ASSERT_TRUE(Load(refused, 42)) << refused.ErrorText();
  EXPECT_TRUE(allowed.ShipTo.ExchangeCollect.Selected);
  EXPECT_EQ(allowed.ShipTo.ExchangeCollect.Amount, 75.5);
  EXPECT_EQ(allowed.ShipTo.ExchangeCollect.Currency, "USD");
  EXPECT_FALSE(refused.ShipTo.ExchangeCollect.Selected);
  EXPECT_EQ(refused.ShipTo.ExchangeCollect.Currency, "");
  ASSERT_TRUE(refused.Save(st_.data, "SHIPMENT")) << refused.ErrorText();
  EXPECT_EQ(Field(st_.Record("SHIPMENT", "SHIPMENTID", "42"), "EXCH_COLL"), "F");
}

TEST_P(ShipmentTest, FieldsUnderSettingsAreReadAndWrittenOnlyUnderThem) {
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"CSE", "T"},
                                                  {"CC", "T"},
                                                  {"US_DIRECT", "T"},
                                                  {"CARRIER", "2"},
                                                  {"LTL_NO", "LTL7"},
                                                  {"VRBL_CONF", "T"}})});
  {
    station::TSystemSettings& settings = st_.Settings();
    TShipment s(settings);
    ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
    EXPECT_EQ(s.CONS_CHRG, 0);
    EXPECT_FALSE(s.CSE);
    EXPECT_FALSE(s.VRBL_CONF);  // carrier 2
    s.CONS_CHRG = 99;
    s.CSE = false;
    s.Shipper.ShipperId = "CHANGED";
    ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
    const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "41");
    EXPECT_EQ(Field(r, "CONS_CHRG"), "6.50");
    EXPECT_EQ(Field(r, "CSE"), "T");
    EXPECT_EQ(Field(r, "SHIPPER_ID"), "MAIN");
    EXPECT_EQ(Field(r, "LTL_NO"), Current() ? "LTL7" : "");
  }
  {
    // The retail edition: the extended-area fields; it also makes the station a reseller.
    station::TSystemSettings& settings = st_.Settings({"ZALRetail=1", "Allow EAS Discounts=1"});
    TShipment s(settings);
    ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
    EXPECT_FLOAT_EQ(s.CONS_CHRG, 6.5f);
    EXPECT_FLOAT_EQ(s.CONS_ADDC, 10.0f);
    EXPECT_FALSE(s.CSE);
    s.CONS_ADDC = 12.5f;
    s.Shipper.ShipperId = "CHANGED";
    ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
    const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "41");
    EXPECT_EQ(Field(r, "CONS_ADDC"), "12.50");
    EXPECT_EQ(Field(r, "SHIPPER_ID"), "CHANGED");
  }
  {
    station::TSystemSettings& settings = st_.Settings({"Mode=1", "MultiShipper=1"});
    TShipment s(settings);
    ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
    EXPECT_TRUE(s.CSE);
    EXPECT_TRUE(s.CC);
    EXPECT_EQ(s.US_DIRECT, Current());
    s.CSE = false;
    ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
    EXPECT_EQ(Field(st_.Record("SHIPMENT", "SHIPMENTID", "41"), "CSE"), "F");
  }
}

TEST_P(ShipmentTest, AnArsShipmentWithoutMasterTakesTheLastSavedShipment) {
  station::TSystemSettings& settings = st_.Settings();
  TShipment outbound(settings), ars(settings), own(settings);
  outbound.SHIPMENTID = 20;
  ASSERT_TRUE(outbound.Save(st_.data, "SHIPMENT")) << outbound.ErrorText();
  EXPECT_EQ(LastNonArsShipmentId(), 20);
  ars.SHIPMENTID = 21;
  ars.ARS = true;
  ASSERT_TRUE(ars.Save(st_.data, "SHIPMENT")) << ars.ErrorText();
  EXPECT_EQ(ars.ARS_MASTER, 20);
  EXPECT_EQ(LastNonArsShipmentId(), 20);  // an ARS shipment does not become the last one
  own.SHIPMENTID = 22;
  own.ARS = true;
  own.ARS_MASTER = 5;
  ASSERT_TRUE(own.Save(st_.data, "SHIPMENT")) << own.ErrorText();
  EXPECT_EQ(Field(st_.Record("SHIPMENT", "SHIPMENTID", "21"), "ARS_MASTER"), "20");
  EXPECT_EQ(Field(st_.Record("SHIPMENT", "SHIPMENTID", "22"), "ARS_MASTER"), "5");
  EXPECT_EQ(Field(st_.Record("SHIPMENT", "SHIPMENTID", "20"), "ARS_MASTER"), "");  // not written
}

TEST_P(ShipmentTest, ClearSetsTheStationDefaults) {
  station::TSystemSettings& settings = st_.Settings({"Default Package Type=2"});
  st_.Append("SHIPMENT", {FullShipment(41)});
  st_.Append("PACKAGE", {PackageRow(41, 1, "P1")});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41, true)) << s.ErrorText();
  s.ConsolMarker = true;
  s.Clear();
  EXPECT_EQ(s.PKG_TYPE, 2);
  EXPECT_EQ(s.SRV_LVL, "00");
  EXPECT_EQ(s.PALLETID, std::string(1, '\0'));
  EXPECT_EQ(s.ParentShipmentId, -1);
  EXPECT_EQ(s.SHIPMENTID, 0);
  EXPECT_FALSE(s.ConsolMarker);
  EXPECT_FALSE(s.SHIPDATE.has_value());
  EXPECT_TRUE(s.Packages.empty());
  EXPECT_EQ(s.ShipTo.AddressText(S::kName), "");
  EXPECT_EQ(s.Reference(0), "");
  // The NUL pallet id is stored as an empty field.
  s.SHIPMENTID = 50;
  ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
  const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "50");
  EXPECT_EQ(r.at("PALLETID"), std::string(10, ' '));
  EXPECT_EQ(Field(r, "SHIPDATE"), "");
}

// A save writes what differs from the record, however small, and fills blank numbers.
TEST_P(ShipmentTest, SmallChangesAreWritten) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("SHIPMENT", {With(FullShipment(41), {{"X_COD_AMT", ""}})});
  TShipment s(settings);
  ASSERT_TRUE(Load(s, 41)) << s.ErrorText();
  s.CHARGE = 23.46f;
  s.TOT_WGT = 12.5;  // as stored
  s.Q_SHIP = false;
  s.COMM_ENTS = "fragile ";
  ASSERT_TRUE(s.Save(st_.data, "SHIPMENT")) << s.ErrorText();
  const Stored r = st_.Record("SHIPMENT", "SHIPMENTID", "41");
  EXPECT_EQ(Field(r, "CHARGE"), "23.46");
  EXPECT_EQ(Field(r, "TOT_WGT"), "12.5");
  EXPECT_EQ(Field(r, "Q_SHIP"), "F");
  EXPECT_EQ(Field(r, "X_COD_AMT"), "0.00");
  EXPECT_EQ(Field(r, "COMM_ENTS"), "fragile");
}

// ---- SaveAll ---------------------------------------------------------------------------------

TEST_P(ShipmentTest, SaveAllWritesTheRecordPackagesLinesAndInvoiceOnce) {
  station::TSystemSettings& settings = st_.Settings();
  TShipment s(settings);
  s.SHIPMENTID = 60;
  s.PKG_COUNT = 2;
  s.INVOICE_NO = "INV-60";
  for (int i = 0; i < 3; ++i) {  // a third package beyond the count is not saved
    auto p = std::make_unique<TPackage>(settings);
    p->TRACK_NO = "T" + std::to_string(i + 1);
    s.AppendPackage(std::move(p));
  }
  s.Packages[1]->SetDangerLineCount(1);
  s.Packages[1]->DangerLine(0).IDG_REF_NO = "UN3373";
  for (const char* part : {"A", "B"}) {
    s.InvoiceLines.push_back(std::make_unique<TInvoiceLine>(settings));
    s.InvoiceLines.back()->PART_NUM = part;
  }
  s.InvoiceLines.insert(s.InvoiceLines.begin() + 1, nullptr);
  ASSERT_TRUE(s.SaveAll(st_.data, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) << s.ErrorText();
  s.InvoiceLines[0]->PART_NUM = "changed";
  ASSERT_TRUE(s.SaveAll(st_.data, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) << s.ErrorText();

  EXPECT_EQ(st_.Records("SHIPMENT").size(), 1u);
  const auto packages = st_.Records("PACKAGE");
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(Field(packages[0], "SHIPMENTID"), "60");
  EXPECT_EQ(Field(packages[1], "PKG_NO"), "2");
  EXPECT_EQ(Field(packages[1], "TRACK_NO"), "T2");
  const auto danger = st_.Records("DANGER");
  ASSERT_EQ(danger.size(), 1u);
  EXPECT_EQ(Field(danger[0], "SHIPMENTID"), "60");
  EXPECT_EQ(Field(danger[0], "PKG_NO"), "2");
  const auto lines = st_.Records("INVOICE");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Field(lines[0], "PART_NUM"), "A");
  EXPECT_EQ(Field(lines[0], "INVOICE_NO"), "INV-60");
  EXPECT_EQ(Field(lines[1], "SHIPMENTID"), "60");

  TShipment back(settings);
  ASSERT_TRUE(Load(back, 60, true)) << back.ErrorText();
  EXPECT_EQ(back.Packages.size(), 2u);
  EXPECT_EQ(back.InvoiceLines.size(), 2u);
  EXPECT_EQ(back.TRACK_NO, "");
}

TEST_P(ShipmentTest, SaveAllWritesNoInvoiceForDocuments) {
  station::TSystemSettings& settings = st_.Settings();
  TShipment s(settings);
  s.SHIPMENTID = 61;
  s.DOCUMENTS = true;
  s.InvoiceLines.push_back(std::make_unique<TInvoiceLine>(settings));
  ASSERT_TRUE(s.SaveAll(st_.data, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) << s.ErrorText();
  EXPECT_TRUE(st_.Records("INVOICE").empty());
}

TEST_P(ShipmentTest, SaveAllReportsAMissingTable) {
  station::TSystemSettings& settings = st_.Settings();
  TShipment s(settings);
  s.SHIPMENTID = 62;
  s.PKG_COUNT = 1;
  s.AppendPackage(std::make_unique<TPackage>(settings));
  EXPECT_FALSE(s.SaveAll(st_.data, "SHIPMENT", "INVOICE", "DANGER", "NOPACK"));
  EXPECT_NE(s.ErrorText().find("NOPACK"), std::string::npos) << s.ErrorText();
  EXPECT_FALSE(s.Save(st_.data, "NOSHIP"));
  EXPECT_NE(s.ErrorText().find("NOSHIP"), std::string::npos) << s.ErrorText();
}

// A batch of dangerous-goods lines that cannot reach the index adds none of them and says why;
// saved again, the shipment gets each line once.
TEST_P(ShipmentTest, SaveAllAddsAllOfAPackagesLinesOrNone) {
  station::TSystemSettings& settings = st_.Settings();
  TShipment s(settings);
  s.SHIPMENTID = 63;
  s.PKG_COUNT = 2;
  for (int i = 0; i < 2; ++i) {
    s.AppendPackage(std::make_unique<TPackage>(settings));
    s.Packages.back()->SetDangerLineCount(2);
    s.Packages.back()->DangerLine(0).IDG_REF_NO = "UN1845";
    s.Packages.back()->DangerLine(1).IDG_REF_NO = "UN3373";
  }
  xbase::SetWriteFaultHook([](const std::string& path) {
    const std::string name = xbase::asciiUpper(path.substr(path.find_last_of('/') + 1));
    return name == "DANGER.CDX" ? EIO : 0;
  });
  const bool saved = s.SaveAll(st_.data, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE");
  xbase::SetWriteFaultHook({});
  EXPECT_FALSE(saved);
  EXPECT_NE(s.ErrorText().find(std::strerror(EIO)), std::string::npos) << s.ErrorText();
  EXPECT_TRUE(st_.Records("DANGER").empty());
  EXPECT_EQ(st_.Records("PACKAGE").size(), 2u);

  ASSERT_TRUE(s.SaveAll(st_.data, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) << s.ErrorText();
  EXPECT_EQ(st_.Records("DANGER").size(), 4u);
  TShipment back(settings);
  ASSERT_TRUE(Load(back, 63, false)) << back.ErrorText();
  ASSERT_EQ(back.Packages.size(), 2u);
  EXPECT_EQ(back.Packages[1]->DangerLineCount(), 2);
  EXPECT_EQ(back.Packages[1]->DangerLine(1).IDG_REF_NO, "UN3373");
}

// ---- The round trip --------------------------------------------------------------------------

// Load, then SaveShipment with the end-of-day flag and without "MultiShipper": only the fields
// a load normalises may change.
TEST_P(ShipmentTest, LoadThenSaveChangesOnlyWhatTheLoadNormalises) {
  st_.Append("SHIPPER", {{{"SHIPPER_ID", "MAIN"}, {"EXCH_COLL", "F"}}});
  const Row unusual = {{"BILL_OPT", "F/C"},        {"BILL_FRT", "0"},  {"BILL_DT", "0"},
                       {"ST_POSTAL", "K1A0B1"},    {"ST_PROV", "QC"},  {"SO_COUNTRY", "US"},
                       {"SO_POSTAL", "1234-5678"}, {"SRV_LVL", "1"},   {"PKG_TYPE", "2"},
                       {"PKG_COUNT", "3"},         {"EXCH_COLL", "T"}, {"NTFENABLE", "F"},
                       {"NTFSHIP2", "T"}};
  st_.Append("SHIPMENT", {FullShipment(41), With(FullShipment(42), unusual)});
  st_.Append("PACKAGE", {PackageRow(41, 1, "P1"), PackageRow(41, 2, "P2")});
  station::TSystemSettings& settings =
      st_.Settings({"ExchangeCollect=1", "EnableEmail=1", "ZALRetail=1", "Allow EAS Discounts=1"});
  const std::vector<Stored> before = st_.Records("SHIPMENT");
  for (long id : {41L, 42L}) {
    TShipment s(settings);
    ASSERT_TRUE(Load(s, id)) << s.ErrorText();
    ASSERT_TRUE(s.SaveShipment(st_.data, "SHIPMENT", true)) << s.ErrorText();
  }
  const std::vector<Stored> after = st_.Records("SHIPMENT");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]);  // nothing to normalise

  std::set<std::string> allowed = {"BILL_OPT",  "BILL_FRT", "BILL_DT",   "ST_PROV",
                                   "SO_POSTAL", "SRV_LVL",  "PKG_COUNT", "EXCH_COLL"};
  for (const char* flag : {"NTFSHIP", "NTFEXC", "NTFDEL", "NTFSUB"}) {
    for (int n = 1; n <= 5; ++n) allowed.insert(flag + std::to_string(n));
  }
  std::set<std::string> changed;
  for (const auto& [field, value] : before[1]) {
    if (after[1].at(field) != value) changed.insert(field);
  }
  for (const std::string& field : changed) {
    EXPECT_TRUE(allowed.count(field))
        << field << ": " << before[1].at(field) << " -> " << after[1].at(field);
  }
  const Stored& r = after[1];
  EXPECT_EQ(Field(r, "BILL_OPT"), "COL");
  EXPECT_EQ(Field(r, "ST_PROV"), "ON");
  EXPECT_EQ(Field(r, "SO_POSTAL"), "12345678");
  EXPECT_EQ(Field(r, "SRV_LVL"), "01");
  EXPECT_EQ(Field(r, "PKG_COUNT"), "1");
  if (Current()) {
    EXPECT_EQ(Field(r, "BILL_FRT"), "2");
    EXPECT_EQ(Field(r, "NTFSHIP2"), "F");
  }
}

}  // namespace
}  // namespace kv::shipment::test
