// The record rules one case at a time, and bad input: a day of one or two shipments is built
// (build only) and its file searched for the records the case fixes; every file must also read
// cleanly the way the data centre reads it (tags, record lengths, counts).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/upload/upload_test_station.h"
#include "tools/dcserver/pld_check.h"
#include "transmit/upload/upload_driver.h"
#include "transmit/upload/upload_options.h"
#include "xbase/engine.h"

namespace kv::upload::test {
namespace {

using namespace schema::tables;

struct Built {
  int result = 0;
  std::string message;
  std::string file;
};

// Builds the day (build only) with the station's settings.
Built Build(TestStation& st) {
  auto settings = st.Settings();
  TUploadEnvironment env;
  env.settings = settings.get();
  TUpload upload(env);
  Built b;
  b.message = "Unknown error";
  b.result = upload.BuildAndSendDay(kManifest, "7", st.day, false, true, b.message);
  b.file = ReadFile(platform::resolvePath(upload.UploadFilePath("7")));
  return b;
}

// The day's file of the shipments and packages given (I empty, no D or M table).
Built BuildDay(TestStation& st, const std::vector<Row>& shipments, const std::vector<Row>& packages,
               std::function<void(TestStation&)> more = {}) {
  MakeStation(st);
  st.Archive('S', shipments);
  st.Archive('P', packages);
  st.Archive('I', {});
  if (more) more(st);
  return Build(st);
}

void ExpectReadable(const std::string& file, size_t shipments) {
  dcserver::PldResult check = dcserver::CheckPldFile(file, {});
  EXPECT_EQ(check.code, 0) << check.text;
  EXPECT_EQ(check.shipments, shipments);
}

struct Case {
  const char* what;
  Row shipment;  // changes to the base shipment
  Row package;   // changes to the base package
  std::vector<std::string> present;
  std::vector<std::string> absent;
  std::vector<std::pair<std::string, std::string>> ini = {};
};

TEST(UploadRecords, OneShipmentCases) {
  const std::string dryIce = "*QA001" + Pad("IATA", 5) + Blanks(2) + Pad("9", 7) + Blanks(7) +
                             Pad("UN1845", 6) + Blanks(10) + Pad("III", 5) + " " + Pad("4.5", 5) +
                             Pad("KG", 10) + "904 " + Pad("PASSENGER AIRCRAFT", 30);
  const Case cases[] = {
      {"an envelope writes zero weights and contents marker 1",
       {{"PKG_TYPE", "1"}},
       {},
       {"+0000000000000000 +0000000000000000LBS07PRE10" + Pad("ANNE ROY", 35) + "1IN",
        "01+0000000"},
       {}},
      {"F/C with both billing fields 0 writes COL", {{"BILL_OPT", "F/C"}}, {}, {"07COL10"}, {}},
      {"F/C with BILL_FRT 1 is written as it stands",
       {{"BILL_OPT", "F/C"}, {"BILL_FRT", "1"}},
       {},
       {"07F/C10"},
       {}},
      {"a service level without a service entry writes 00",
       {{"SRV_LVL", "7"}},
       {},
       {"LBS00PRE10"},
       {}},
      {"the Livingston marker", {}, {}, {"+00000000000001001+"}, {}, {{"Livingston", "1"}}},
      {"a domestic TPB shipment gets a bill-to record and no duty payer",
       {{"BILL_OPT", "TPB"}, {"BT_NAME", "THIRD PARTY"}, {"BT_COUNTRY", "CA"}},
       {},
       {"*CA07" + Blanks(35) + Pad("THIRD PARTY", 35)},
       {"*CA08"}},
      {"an international shipment with F 2 and D 2 gets neither 07 nor 08",
       {{"ST_COUNTRY", "US"}, {"BILL_FRT", "2"}, {"BILL_DT", "2"}, {"DOCUMENTS", "T"}},
       {},
       {"*CA06", "*CA18", "*IA"},
       {"*CA07", "*CA08", "*KA", "*LA"}},
      {"reference 1 with the customer id",
       {{"REFERENCE0", "PO 123"}, {"ST_CUSTID", "C42"}},
       {},
       {"*FA001  " + Pad("C42- PO 123", 35)},
       {},
       {{"AddCustIdtoRef", "1"}}},
      {"a voided shipment without an error code: void mark, no event notices, its return notice",
       {{"VOID", "T"},
        {"RS", "4"},
        {"EMAILASN3", "r@x.example"},
        {"NTFENABLE", "T"},
        {"NTFSHIP1", "T"},
        {"NTFEMAIL1", "n@x.example"}},
       {},
       {"*GA00403" + Pad("r@x.example", 50), "*EAALP", Pad("RETURNS", 35) + "1"},
       {"*GA006"}},
      {"seven return addresses give five notices",
       {{"RS", "4"}, {"EMAILASN3", "1@x;2@x;3@x;4@x;5@x;6@x;7@x"}},
       {},
       {"*GA00403" + Pad("5@x", 50)},
       {"*GA00403" + Pad("6@x", 50)}},
      {"return type 0 writes the option tag alone", {{"RS", "1"}}, {}, {"*EA*PA"}, {}},
      {"a package with dry ice in pounds writes 4.5 kilograms and no summary",
       {},
       {{"DRY_ICE", "T"}, {"DRYICE_WGT", "10"}, {"DRYICE_UNT", "0"}},
       {"*EAICE1", dryIce},
       {"*QA002"}},
      {"a tagless COD within Canada",
       {},
       {{"COD_AMT", "12.5"}, {"CASH_ONLY", "T"}},
       {"*EACDI01+000000000000001250CAD*"},
       {"12345678901"},
       {{"Use Tagless COD", "1"}}},
      {"a cross-border COD",
       {{"ST_COUNTRY", "US"}, {"DOCUMENTS", "T"}},
       {{"COD_AMT", "12.5"}},
       {"*EACDI09+000000000000001250USD*"},
       {}},
      {"a COD reference mapped to reference 2",
       {},
       {{"COD_AMT", "5"}, {"REFERENCE2", "INV 9"}},
       {"*FA0079V" + Pad("INV 9", 35)},
       {},
       {{"COD Reference Mapping", "4"}}},
      {"a return label's multi-package compact tracking number",
       {{"RS", "6"}, {"PKG_COUNT", "2"}, {"SH_COUNTRY", "GB"}, {"ST_COUNTRY", "CA"}},
       {},
       {"*EALSN123456AAAAB*", "*QAWPW1010"},
       {}},
      {"a message text with line breaks is one line",
       {{"NTFENABLE", "T"},
        {"NTFDEL2", "T"},
        {"NTFEMAIL2", "d@x.example"},
        {"NTFSUB2", "1"},
        {"EMAILTEXT", "line one\r\nline two"}},
       {},
       {"*GA00803" + Pad("d@x.example", 50), "01" + Blanks(75) + "*NA001line oneline two "},
       {}},
      {"a French station's return label notice",
       {{"RS", "6"}, {"EMAILASN", "l@x.example"}},
       {},
       {"*GA00103" + Pad("l@x.example", 50) + "FRACA"},
       {},
       {{"Language", "FR"}}},
      {"a combined-clearance shipment goes to the configured consignee",
       {{"CC", "T"}},
       {},
       {"*CA18" + Blanks(35) + Pad("BROKER CLEARANCE", 35) + Pad("1 BRIDGE ST", 35) + Blanks(70) +
        Pad("BUFFALO", 30) + Pad("NY", 5) + Pad("14201", 9) + "US"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStation st;
    for (const auto& [key, value] : c.ini) {
      const char* section = key == "Use Tagless COD" || key == "COD Reference Mapping"
                                ? "COD Options"
                                : "System Settings";
      st.Ini(section, key, value);
    }
    st.Ini(kCcConsigneeSection, kCcConsigneeNameKey, "BROKER CLEARANCE");
    st.Ini(kCcConsigneeSection, kCcConsigneeAddressKey, "1 BRIDGE ST");
    st.Ini(kCcConsigneeSection, kCcConsigneeCityKey, "BUFFALO");
    st.Ini(kCcConsigneeSection, kCcConsigneeStateKey, "NY");
    st.Ini(kCcConsigneeSection, kCcConsigneeZipKey, "14 201");
    Built b = BuildDay(st, {With(BaseShipment("1", kTrack), c.shipment)},
                       {With(BasePackage("1", "1", kTrack), c.package)});
    EXPECT_EQ(b.result, 1);
    for (const std::string& p : c.present) {
      EXPECT_NE(b.file.find(p), std::string::npos) << "missing: " << p;
    }
    for (const std::string& a : c.absent) {
      EXPECT_EQ(b.file.find(a), std::string::npos) << "present: " << a;
    }
    ExpectReadable(b.file, 1);
  }
}

TEST(UploadRecords, ConsolidatedClearanceSummary) {
  TestStation st;
  const std::string track = "7Q1234569900000041";
  Row lead = With(BaseShipment("1", track), {{"PKG_TYPE", "9"},
                                             {"GCC", "1"},
                                             {"PORT_CODE", "440"},
                                             {"ST_COUNTRY", "US"},
                                             {"SO_NAME", "BOREAL"},
                                             {"PKG_COUNT", "2"},
                                             {"TOT_WGT", "5"}});
  Built b = BuildDay(st,
                     {lead, With(lead, {{"SHIPMENTID", "2"}, {"PKG_COUNT", "3"}}),
                      With(lead, {{"SHIPMENTID", "3"}, {"VOID", "T"}})},
                     {BasePackage("1", "1", track)});
  EXPECT_EQ(b.result, 1);
  // Records of one tracking number that are not consolidated are groups of their own; the
  // summary counts the two records that are not voided.
  EXPECT_NE(b.file.find("*JA" + Pad(track, 11) + "US00440000200005LBS+0000000000000100" +
                        Pad("BOREAL", 35)),
            std::string::npos);
  ExpectReadable(b.file, 3);
}

TEST(UploadRecords, ConsolidatedPackagesAreNumberedAcrossRecords) {
  TestStation st;
  const std::string track = "7Q1234569900000041";
  Row a = With(BaseShipment("1", track), {{"CSE", "T"}, {"PKG_COUNT", "2"}});
  Row b = With(BaseShipment("2", track), {{"CSE", "T"}, {"PKG_COUNT", "2"}});
  Built built = BuildDay(
      st, {a, b},
      {BasePackage("1", "1", "7Q1234569900000101"), BasePackage("1", "2", "7Q1234569900000102"),
       BasePackage("2", "1", "7Q1234569900000103"), BasePackage("2", "2", "7Q1234569900000104")},
      [](TestStation& s) {
        // A dangerous-goods line of the second record's first package, PKG_NO 3 in the
        // numbering across the consolidated shipment.
        s.Archive('D', {{{"SHIPMENTID", "2"}, {"PKG_NO", "3"}, {"HAZMAT_ID", "UN3480"}}});
      });
  size_t packages = 0;
  for (size_t at = built.file.find("*PA"); at != std::string::npos;
       at = built.file.find("*PA", at + 1)) {
    ++packages;
  }
  EXPECT_EQ(packages, 4u);
  EXPECT_NE(built.file.find("UN3480"), std::string::npos);
  EXPECT_NE(built.file.find("*BA" + Pad("7Q1234569900000101", 35) + "00004"), std::string::npos);
  ExpectReadable(built.file, 1);
}

TEST(UploadRecords, SelectionRulesOfTheStationKind) {
  struct KindCase {
    const char* what;
    const char* key;
    size_t shipments;
  };
  // Shipments: carrier 0 to Canada, carrier 1 to the United States, carrier 1 return to Canada.
  const KindCase cases[] = {
      {"plain station: carrier 0, and carrier 1 only for returns", "", 2},
      {"Borderway: every carrier below 2", "Borderway", 3},
      {"Quorvane: no Canadian consignee without a return service", "Quorvane", 1},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestStation st;
    if (*c.key) st.Ini("System Settings", c.key, "1");
    Built b = BuildDay(st,
                       {BaseShipment("1", "7Q1"),
                        With(BaseShipment("2", "7Q2"),
                             {{"CARRIER", "1"}, {"ST_COUNTRY", "US"}, {"DOCUMENTS", "T"}}),
                        With(BaseShipment("3", "7Q3"), {{"CARRIER", "1"}, {"RS", "4"}})},
                       {});
    ExpectReadable(b.file, c.shipments);
  }
}

TEST(UploadBadInput, MissingArchiveTables) {
  struct TableCase {
    const char* what;
    std::vector<char> tables;
    int result;
  };
  const TableCase cases[] = {
      {"no S table", {'P', 'I'}, -1},
      {"no P table", {'S', 'I'}, -2},
      {"no I table", {'S', 'P'}, -99},
      {"nothing at all", {}, -1},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestStation st;
    MakeStation(st);
    for (char t : c.tables) {
      st.Archive(t, t == 'S' ? std::vector<Row>{BaseShipment("1", kTrack)} : std::vector<Row>{});
    }
    Built b = Build(st);
    EXPECT_EQ(b.result, c.result);
    EXPECT_TRUE(b.file.empty());
  }
}

TEST(UploadBadInput, DayWhoseShipmentsAreAllFilteredOut) {
  TestStation st;
  Built b = BuildDay(st,
                     {With(BaseShipment("1", "7Q1"), {{"VOID", "T"}, {"ERR_CODE", "Voided"}}),
                      With(BaseShipment("2", "7Q2"), {{"CARRIER", "2"}}),
                      With(BaseShipment("3", "7Q3"), {{"MANI_NUM", "0000000017"}}),
                      With(BaseShipment("4", "7Q4"), {{"US_DIRECT", "T"}}),
                      With(BaseShipment("5", "7Q5"), {{"CARRIER", "1"}})},
                     {});
  EXPECT_EQ(b.result, 0);
  EXPECT_TRUE(b.file.empty());
}

TEST(UploadBadInput, ShipmentWithoutPackagesAndOverlongValues) {
  TestStation st;
  const std::string longText(200, 'X');
  Built b =
      BuildDay(st,
               {With(BaseShipment("1", kTrack), {{"ST_NAME", longText},
                                                 {"COMM_ENTS", longText},
                                                 {"PKG_COUNT", "9999"},
                                                 {"TOT_WGT", "9999999.9"},
                                                 {"ST_PHONE", "1-800-555-0100-0101-0102"},
                                                 {"SRV_LVL", "123"}}),
                BaseShipment("2", "7Q1234560100000025")},
               {With(BasePackage("2", "1", "7Q1234560100000025"),
                     {{"WGT", "99999.99"}, {"DG_QVALUE", "99.9"}, {"DECL_VAL", "999999999.99"}})});
  EXPECT_EQ(b.result, 1);
  // The shipment without packages: a *BA with a blank tracking number and no *PA.
  EXPECT_NE(b.file.find("*BA" + Blanks(35) + "09999"), std::string::npos);
  ExpectReadable(b.file, 2);
}

TEST(UploadBadInput, TablesOfTheOlderLayout) {
  TestStation st(schema::Layout::Older);
  Built b = BuildDay(
      st, {With(BaseShipment("1", kTrack), {{"ST_COUNTRY", "US"}, {"RS", "6"}, {"BILL_DT", "3"}})},
      {BasePackage("1", "1", kTrack)}, [](TestStation& s) {
        s.Archive('D', {});
        s.Archive('M', {});
      });
  EXPECT_EQ(b.result, 1);
  ExpectReadable(b.file, 1);
}

}  // namespace
}  // namespace kv::upload::test
