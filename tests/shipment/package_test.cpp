// Packages, dangerous-goods lines, invoice lines and the box look-up over tables made with the
// station schema, in the current layout and the older one without the optional fields.
#include <gtest/gtest.h>

#include <string>

#include "shipment/box_info.h"
#include "shipment/invoice_line.h"
#include "shipment/package.h"
#include "tests/shipment/shipment_test_station.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment::test {
namespace {

using schema::Layout;

// An open table positioned on its first record with SHIPMENTID `id` (seek in tag SHIPMENTID).
class OnRecord {
 public:
  OnRecord(const std::string& path, long id) : cb_(xbase::OpenData()) {
    t_ = xbase::mOpen(cb_, path, "SHIPMENTID");
    EXPECT_NE(t_, 0) << path;
    EXPECT_EQ(xbase::d4seekDouble(t_, static_cast<double>(id)), 0) << path << " " << id;
  }
  ~OnRecord() {
    if (t_ != 0) xbase::d4close(t_);
    xbase::CloseData(cb_);
  }
  OnRecord(const OnRecord&) = delete;
  OnRecord& operator=(const OnRecord&) = delete;
  int t() const { return t_; }
  void Skip() const { xbase::d4skip(t_, 1); }

 private:
  int cb_;
  int t_ = 0;
};

Row PackageRow(long id, int number, const std::string& track = "") {
  return {{"SHIPMENTID", std::to_string(id)},
          {"PKG_NO", std::to_string(number)},
          {"TRACK_NO", track},
          {"WGT", "4.5"},
          {"LENGTH", "10"},
          {"WIDTH", "8"},
          {"HEIGHT", "6"}};
}

Row With(Row row, const Row& more) {
  row.insert(row.end(), more.begin(), more.end());
  return row;
}

Row DangerRow(long id, int number, const std::string& ref) {
  return {{"SHIPMENTID", std::to_string(id)},
          {"PKG_NO", std::to_string(number)},
          {"IDG_REF_NO", ref},
          {"REG_SET", "IATA"},
          {"HAZ_CL_NO", "9"}};
}

class PackageTest : public ::testing::TestWithParam<Layout> {
 protected:
  ShipmentStation st_{GetParam()};
  bool Current() const { return GetParam() == Layout::Current; }
};

INSTANTIATE_TEST_SUITE_P(Layouts, PackageTest, ::testing::Values(Layout::Current, Layout::Older),
                         [](const auto& tp) {
                           return tp.param == Layout::Current ? "Current" : "Older";
                         });

// ---- Delivery confirmation -------------------------------------------------------------------

struct DeliveryCase {
  const char* name;
  bool forceSignature;
  bool forceSR;
  const char* stored;  // DEL_CONF as stored ("" blank)
  int type;            // expected (current layout)
  bool on;
};

class DeliveryConfirmation : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(DeliveryConfirmation, LoadsTheTypeAndTheSwitch) {
  const DeliveryCase& c = GetParam();
  ShipmentStation st;
  station::TSystemSettings& settings =
      st.Settings({std::string("Force SR=") + (c.forceSR ? "1" : "0"), "Default Delivery Conf=1"});
  Row row = PackageRow(5, 1);
  row.push_back({"DEL_CONF", c.stored});
  st.Append("PACKAGE", {row});
  OnRecord r(st.Path("PACKAGE"), 5);
  TPackage p(settings);
  std::string error;
  ASSERT_TRUE(p.Load(r.t(), st.Path("DANGER"), c.forceSignature, error)) << error;
  EXPECT_EQ(p.DEL_CONF, c.type);
  EXPECT_EQ(p.DeliveryConfirm, c.on);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryConfirmation,
    ::testing::Values(DeliveryCase{"ForcedSignature", true, true, "1", 2, true},
                      DeliveryCase{"ForcedOverAdult", true, true, "3", 2, true},
                      DeliveryCase{"ForceSROffKeepsStored", true, false, "3", 3, true},
                      DeliveryCase{"NotForcedWithoutFlag", false, true, "1", 1, true},
                      DeliveryCase{"StoredZero", false, false, "0", 0, false},
                      DeliveryCase{"BlankTakesDefaultSwitchOff", false, false, "", 2, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_P(PackageTest, WithoutDelConfTheDefaultTypeLoadsAndZeroIsWrittenOnlyWhereTheFieldIs) {
  station::TSystemSettings& settings = st_.Settings({"Default Delivery Conf=1"});
  st_.Append("PACKAGE", {With(PackageRow(5, 1), {{"DEL_CONF", ""}})});  // blank or missing
  TPackage p(settings);
  std::string error;
  {
    OnRecord r(st_.Path("PACKAGE"), 5);
    ASSERT_TRUE(p.Load(r.t(), st_.Path("DANGER"), false, error)) << error;
  }
  EXPECT_EQ(p.DEL_CONF, 2);
  EXPECT_FALSE(p.DeliveryConfirm);
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  const auto records = st_.Records("PACKAGE");
  ASSERT_EQ(records.size(), 1u);
  if (Current()) {
    EXPECT_EQ(Field(records[0], "DEL_CONF"), "0");
  } else {
    EXPECT_EQ(records[0].count("DEL_CONF"), 0u);
  }
}

// ---- InitDefaults ----------------------------------------------------------------------------

TEST(PackageDefaults, ClearTheMeasuresAndKeepTheIdentity) {
  ShipmentStation st;
  station::TSystemSettings& settings =
      st.Settings({"Delivery Conf Always On=1", "Default Delivery Conf=2", "Dry Ice=1",
                   "Default to Dry Ice=1", "Default Dry Ice Weight=3", "Default Dry Ice Unit=2"});
  TPackage p(settings);
  p.SHIPMENTID = 7, p.PKG_NO = 2, p.TRACK_NO = "Z1", p.METRIC = true, p.SHIP_REF1 = "R1";
  p.LENGTH = 4, p.WGT = 9, p.COD_AMT = 5, p.VOID = true, p.CARTONS = 2, p.CartonSequence = 3;
  p.BOX_NO = "B1", p.REFERENCE[3] = "x";
  p.SetDangerLineCount(2);
  p.InitDefaults(false);
  EXPECT_EQ(p.SHIPMENTID, 7);
  EXPECT_EQ(p.PKG_NO, 2);
  EXPECT_EQ(p.TRACK_NO, "Z1");
  EXPECT_TRUE(p.METRIC);
  EXPECT_EQ(p.SHIP_REF1, "R1");
  EXPECT_EQ(p.LENGTH, 0);
  EXPECT_EQ(p.WGT, 0);
  EXPECT_EQ(p.COD_AMT, 0);
  EXPECT_FALSE(p.VOID);
  EXPECT_EQ(p.CARTONS, 0);
  EXPECT_EQ(p.CartonSequence, 0);
  EXPECT_EQ(p.BOX_NO, "");
  EXPECT_EQ(p.REFERENCE[3], "");
  EXPECT_EQ(p.DangerLineCount(), 0);
  EXPECT_TRUE(p.DeliveryConfirm);
  EXPECT_EQ(p.DEL_CONF, 3);
  EXPECT_TRUE(p.DRY_ICE);
  EXPECT_EQ(p.DRYICE_WGT, 3);
  EXPECT_EQ(p.DRYICE_UNT, 2);
}

TEST(PackageDefaults, WithoutTheStationDefaultsNoConfirmationAndNoDryIce) {
  ShipmentStation st;
  station::TSystemSettings& settings = st.Settings({"Dry Ice=1", "Default to Dry Ice=0"});
  TPackage p(settings);
  p.DRY_ICE = true, p.DRYICE_WGT = 4, p.DRYICE_UNT = 2, p.DeliveryConfirm = true;
  p.InitDefaults(false);
  EXPECT_FALSE(p.DeliveryConfirm);
  EXPECT_EQ(p.DEL_CONF, 0);
  EXPECT_FALSE(p.DRY_ICE);
  EXPECT_EQ(p.DRYICE_WGT, 0);
  EXPECT_EQ(p.DRYICE_UNT, 1);
}

TEST(PackageDefaults, ForcedSignature) {
  ShipmentStation st;
  station::TSystemSettings& settings = st.Settings({"Force SR=1"});
  TPackage p(settings);
  p.InitDefaults(true);
  EXPECT_TRUE(p.DeliveryConfirm);
  EXPECT_EQ(p.DEL_CONF, 2);
  p.InitDefaults(false);
  EXPECT_FALSE(p.DeliveryConfirm);
}

TEST(PackageDangerLines, CountIsClampedToThree) {
  ShipmentStation st;
  TPackage p(st.Settings());
  p.SetDangerLineCount(5);
  EXPECT_EQ(p.DangerLineCount(), 3);
  p.DangerLine(0).IDG_REF_NO = "keep";
  p.SetDangerLineCount(1);
  EXPECT_EQ(p.DangerLineCount(), 1);
  EXPECT_EQ(p.DangerLine(0).IDG_REF_NO, "keep");
  p.SetDangerLineCount(2);
  EXPECT_EQ(p.DangerLine(1).IDG_REF_NO, "");
  p.SetDangerLineCount(-1);
  EXPECT_EQ(p.DangerLineCount(), 0);
}

// ---- Load and Save ---------------------------------------------------------------------------

TEST_P(PackageTest, LoadsAtMostThreeLinesTheLastRecordWinningTheThird) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("PACKAGE", {PackageRow(5, 1), PackageRow(5, 2)});
  st_.Append("DANGER",
             {DangerRow(5, 2, "A"), DangerRow(5, 1, "other package"), DangerRow(5, 2, "B"),
              DangerRow(5, 2, "C"), DangerRow(5, 2, "D"), DangerRow(6, 2, "other shipment")});
  OnRecord r(st_.Path("PACKAGE"), 5);
  r.Skip();
  TPackage p(settings);
  std::string error;
  ASSERT_TRUE(p.Load(r.t(), st_.Path("DANGER"), false, error)) << error;
  ASSERT_EQ(p.PKG_NO, 2);
  ASSERT_EQ(p.DangerLineCount(), 3);
  EXPECT_EQ(p.DangerLine(0).IDG_REF_NO, "A");
  EXPECT_EQ(p.DangerLine(1).IDG_REF_NO, "B");
  EXPECT_EQ(p.DangerLine(2).IDG_REF_NO, "D");
  EXPECT_EQ(p.DangerLine(2).REG_SET, "IATA");
  EXPECT_EQ(p.DangerLine(2).HAZ_CL_NO, "9");
}

// The third line of a package with four records holds the fourth: saving it goes back there,
// and the third record, which no line holds, stays as it was.
TEST_P(PackageTest, ALoadAndASaveKeepEveryRecordOfAPackageWithMoreThanThree) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("PACKAGE", {PackageRow(5, 1)});
  st_.Append("DANGER", {DangerRow(5, 1, "A"), DangerRow(5, 1, "B"), DangerRow(5, 1, "C"),
                        DangerRow(5, 1, "D")});
  TPackage p(settings);
  std::string error;
  {
    OnRecord r(st_.Path("PACKAGE"), 5);
    ASSERT_TRUE(p.Load(r.t(), st_.Path("DANGER"), false, error)) << error;
  }
  ASSERT_EQ(p.DangerLineCount(), 3);
  p.DangerLine(2).HAZMAT_QTY = "7";
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  const auto d = st_.Records("DANGER");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(Field(d[0], "IDG_REF_NO"), "A");
  EXPECT_EQ(Field(d[1], "IDG_REF_NO"), "B");
  EXPECT_EQ(Field(d[2], "IDG_REF_NO"), "C");
  EXPECT_EQ(Field(d[2], "HAZMAT_QTY"), "");
  EXPECT_EQ(Field(d[3], "IDG_REF_NO"), "D");
  EXPECT_EQ(Field(d[3], "HAZMAT_QTY"), "7");
  // With fewer lines than records the lines go to the first records, the rest stay.
  p.SetDangerLineCount(1);
  p.DangerLine(0).IDG_REF_NO = "A2";
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  const auto e = st_.Records("DANGER");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(Field(e[0], "IDG_REF_NO"), "A2");
  EXPECT_EQ(Field(e[3], "IDG_REF_NO"), "D");
}

TEST_P(PackageTest, AMissingDangerTableLeavesNoLines) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("PACKAGE", {PackageRow(5, 1)});
  std::filesystem::remove(st_.Path("DANGER") + ".dbf");
  std::filesystem::remove(st_.Path("DANGER") + ".cdx");
  OnRecord r(st_.Path("PACKAGE"), 5);
  TPackage p(settings);
  p.SetDangerLineCount(2);
  std::string error;
  EXPECT_TRUE(p.Load(r.t(), st_.Path("DANGER"), false, error)) << error;
  EXPECT_EQ(p.DangerLineCount(), 0);
  EXPECT_EQ(p.WGT, 4.5);
}

TEST_P(PackageTest, SavingTwoLinesRewritesThePackagesRecordsInOrder) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("DANGER", {DangerRow(5, 1, "old 1"), DangerRow(5, 2, "other package"),
                        DangerRow(5, 1, "old 2")});
  TPackage p(settings);
  p.SHIPMENTID = 5, p.PKG_NO = 1;
  p.SetDangerLineCount(2);
  p.DangerLine(0).IDG_REF_NO = "new 1";
  p.DangerLine(1).IDG_REF_NO = "new 2";
  p.DangerLine(1).ERPCONTACT = "Desk";
  std::string error;
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  const auto d = st_.Records("DANGER");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(Field(d[0], "IDG_REF_NO"), "new 1");
  EXPECT_EQ(Field(d[1], "IDG_REF_NO"), "other package");
  EXPECT_EQ(Field(d[2], "IDG_REF_NO"), "new 2");
  EXPECT_EQ(Field(d[2], "PKG_NO"), "1");
  EXPECT_EQ(Field(d[2], "ERPCONTACT"), Current() ? "Desk" : "");
}

TEST_P(PackageTest, SavingLinesWithNoneStoredAppendsThemUnderThePackage) {
  station::TSystemSettings& settings = st_.Settings();
  TPackage p(settings);
  p.SHIPMENTID = 9, p.PKG_NO = 3;
  p.SetDangerLineCount(2);  // lines created empty carry no ids of their own
  p.DangerLine(0).IDG_REF_NO = "UN1845";
  p.DangerLine(1).IDG_REF_NO = "UN3481";
  std::string error;
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  const auto d = st_.Records("DANGER");
  ASSERT_EQ(d.size(), 2u);
  for (const Stored& s : d) {
    EXPECT_EQ(Field(s, "SHIPMENTID"), "9");
    EXPECT_EQ(Field(s, "PKG_NO"), "3");
  }
  EXPECT_EQ(Field(d[1], "IDG_REF_NO"), "UN3481");
}

TEST_P(PackageTest, SaveWritesOverItsOwnRecordAndAppendsANewOne) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("PACKAGE", {PackageRow(5, 1, "T1"), PackageRow(5, 2, "T2"), PackageRow(6, 2, "X")});
  TPackage p(settings);
  std::string error;
  {
    OnRecord r(st_.Path("PACKAGE"), 5);
    r.Skip();
    ASSERT_TRUE(p.Load(r.t(), st_.Path("DANGER"), false, error)) << error;
  }
  p.WGT = 12.25;
  p.CARTONS = 2;
  p.CartonSequence = 7;
  p.REFERENCE[3] = "ref four";
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  p.PKG_NO = 3;
  p.CartonSequence = 0;
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  const auto records = st_.Records("PACKAGE");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(Field(records[1], "TRACK_NO"), "T2");
  EXPECT_EQ(Field(records[1], "WGT"), "12.25");
  EXPECT_EQ(Field(records[2], "WGT"), "4.50");  // the other shipment's package 2
  EXPECT_EQ(Field(records[3], "PKG_NO"), "3");
  if (Current()) {
    EXPECT_EQ(Field(records[1], "REFERENCE4"), "7");  // the carton sequence
    EXPECT_EQ(Field(records[3], "REFERENCE4"), "ref four");
  }
  EXPECT_TRUE(st_.Records("DANGER").empty());
}

TEST_P(PackageTest, OptionalFieldsRoundTripWhereTheTableHasThem) {
  station::TSystemSettings& settings = st_.Settings();
  Row row = PackageRow(5, 1);
  for (const auto& f : Row{{"DEL_CONF", "3"},
                           {"COS", "T"},
                           {"REFERENCE1", "PO 17"},
                           {"SHIP_REF2", "S2"},
                           {"SKIDS", "2"},
                           {"NUMCARTONS", "4"},
                           {"DG_EXEMPT", "T"},
                           {"DG_P_TYPE", "2"},
                           {"DG_QVALUE", "1.5"},
                           {"DRY_ICE", "T"},
                           {"DRYICE_WGT", "2.5"},
                           {"DRYICE_UNT", "2"}}) {
    row.push_back(f);
  }
  st_.Append("PACKAGE", {row});
  const Stored before = st_.Records("PACKAGE")[0];
  TPackage p(settings);
  std::string error;
  {
    OnRecord r(st_.Path("PACKAGE"), 5);
    ASSERT_TRUE(p.Load(r.t(), st_.Path("DANGER"), false, error)) << error;
  }
  EXPECT_EQ(p.DRYICE_UNT, Current() ? 2 : 1);
  EXPECT_EQ(p.REFERENCE[0], Current() ? "PO 17" : "");
  ASSERT_TRUE(p.Save(st_.Path("PACKAGE"), st_.Path("DANGER"), error)) << error;
  EXPECT_EQ(st_.Records("PACKAGE")[0], before);
}

// ---- Invoice lines ---------------------------------------------------------------------------

class InvoiceLineTest : public PackageTest {
 protected:
  void SetUp() override {
    st_.Append(st_.rating + "/COUNTRY",
               {{{"CODE", "US"}, {"NAME", "United States"}}, {{"CODE", "CA"}, {"NAME", "Canada"}}});
    st_.Append(st_.rating + "/U_OF_M",
               {{{"CODE", "KGS"}, {"DESC", "Kilograms"}}, {{"CODE", "EA"}, {"DESC", "Each"}}});
  }
};

INSTANTIATE_TEST_SUITE_P(Layouts, InvoiceLineTest,
                         ::testing::Values(Layout::Current, Layout::Older), [](const auto& tp) {
                           return tp.param == Layout::Current ? "Current" : "Older";
                         });

TEST_P(InvoiceLineTest, LoadLooksUpTheUnitAndTheCountry) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("INVOICE", {{{"SHIPMENTID", "4"},
                          {"UNIT_MEAS", "EA"},
                          {"CTRY_ORG", "US"},
                          {"PART_DESC2", "blue"},
                          {"NUM_UNITS", "3"}},
                         {{"SHIPMENTID", "4"}, {"UNIT_MEAS", "K"}, {"CTRY_ORG", "ZZ"}}});
  OnRecord r(st_.Path("INVOICE"), 4);
  TInvoiceLine a(settings), b(settings);
  a.Load(r.t(), false);
  r.Skip();
  b.Load(r.t(), false);
  EXPECT_EQ(a.UnitDescription, "Each");
  EXPECT_EQ(a.CountryName, "United States");
  EXPECT_EQ(a.PartDesc(2), "blue");
  EXPECT_EQ(a.NUM_UNITS, 3);
  EXPECT_EQ(b.UnitDescription, "");  // "K" is only the start of "KGS"
  EXPECT_EQ(b.CountryName, "");
}

TEST_P(InvoiceLineTest, UsFieldsTakeTheLineWeightAndTheStationsUnit) {
  for (const bool metric : {true, false}) {
    station::TSystemSettings& settings = st_.Settings();
    settings.SetUnits(metric ? 1 : 0);
    TInvoiceLine line(settings);
    line.SHIPMENTID = 8;
    line.NUM_UNITS = 4;
    line.NET_WGT = 2.5;
    line.NET_UNIT = "xyz";
    line.NAFTA = 1;
    std::string error;
    ASSERT_TRUE(line.Save(st_.Path("INVOICE"), true, error)) << error;
    EXPECT_EQ(line.TOTAL_WGT, 10);
    const Stored s = st_.Records("INVOICE").back();
    if (Current()) {
      EXPECT_EQ(Field(s, "TOTAL_WGT"), "10.000");
      EXPECT_EQ(Field(s, "NET_UNIT"), metric ? "kgs" : "lbs");
      EXPECT_EQ(Field(s, "NAFTA"), "1");
    }
  }
}

TEST_P(InvoiceLineTest, NaftaReadsAsTextAndABlankOneIsWrittenBackAsTwo) {
  station::TSystemSettings& settings = st_.Settings();
  st_.Append("INVOICE",
             {{{"SHIPMENTID", "4"}, {"NAFTA", "1"}}, {{"SHIPMENTID", "4"}, {"NAFTA", ""}}});
  TInvoiceLine one(settings), blank(settings);
  {
    OnRecord r(st_.Path("INVOICE"), 4);
    one.Load(r.t(), true);
    r.Skip();
    blank.Load(r.t(), true);
  }
  EXPECT_EQ(one.NAFTA, Current() ? 1 : 2);
  EXPECT_EQ(blank.NAFTA, 2);
  std::string error;
  ASSERT_TRUE(blank.Save(st_.Path("INVOICE"), true, error)) << error;
  if (Current()) {
    EXPECT_EQ(Field(st_.Records("INVOICE").back(), "NAFTA"), "2");
  }
}

TEST_P(InvoiceLineTest, LinesAreAppendedNeverUpdated) {
  station::TSystemSettings& settings = st_.Settings();
  TInvoiceLine line(settings);
  line.SHIPMENTID = 3;
  line.PART_NUM = "P-1";
  std::string error;
  ASSERT_TRUE(line.Save(st_.Path("INVOICE"), false, error)) << error;
  ASSERT_TRUE(line.Save(st_.Path("INVOICE"), false, error)) << error;
  const auto records = st_.Records("INVOICE");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Field(records[1], "PART_NUM"), "P-1");
}

TEST_P(InvoiceLineTest, TheTrackingNumberBelongsToTheMultiShipperHvStation) {
  for (const bool hvMulti : {false, true}) {
    station::TSystemSettings& settings = st_.Settings(
        {hvMulti ? "Mode=1" : "Mode=0", hvMulti ? "MultiShipper=1" : "MultiShipper=0"});
    TInvoiceLine line(settings);
    line.SHIPMENTID = hvMulti ? 2 : 1;
    line.TRACK_NO = "1Z";
    std::string error;
    ASSERT_TRUE(line.Save(st_.Path("INVOICE"), false, error)) << error;
    EXPECT_EQ(Field(st_.Records("INVOICE").back(), "TRACK_NO"), hvMulti ? "1Z" : "");
  }
}

TEST_P(InvoiceLineTest, AMissingInvoiceTableIsReported) {
  station::TSystemSettings& settings = st_.Settings();
  TInvoiceLine line(settings);
  std::string error;
  EXPECT_FALSE(line.Save(st_.Path("NOINVOICE"), false, error));
  EXPECT_NE(error.find("NOINVOICE"), std::string::npos) << error;
}

// ---- Boxes -----------------------------------------------------------------------------------

TEST(BoxLookup, FindsTheBoxAndLeavesTheMembersAloneOtherwise) {
  ShipmentStation st;
  st.Append("BOX", {{{"BOX_NO", "B12"}, {"LENGTH", "30"}, {"WIDTH", "20"}, {"HEIGHT", "10"}},
                    {{"BOX_NO", "B1"}, {"LENGTH", "5"}, {"WIDTH", "5"}, {"HEIGHT", "5"}}});
  TBoxInfo box(st.data);
  ASSERT_TRUE(box.LookupBox("B12"));
  EXPECT_EQ(box.BOX_NO, "B12");
  EXPECT_EQ(box.LENGTH, 30);
  EXPECT_EQ(box.HEIGHT, 10);
  EXPECT_FALSE(box.LookupBox("B99"));
  EXPECT_FALSE(box.LookupBox("B"));  // the start of "B12" is not a box number
  EXPECT_EQ(box.BOX_NO, "B12");
  ASSERT_TRUE(box.LookupBox("B1"));
  EXPECT_EQ(box.WIDTH, 5);
  TBoxInfo nowhere(st.data + "/missing");
  EXPECT_FALSE(nowhere.LookupBox("B12"));
  EXPECT_FALSE(nowhere.ErrorText().empty());
}

}  // namespace
}  // namespace kv::shipment::test
