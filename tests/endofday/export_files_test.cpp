// The export files of the close: the line writer's encodings, the dial-up export's lines field
// by field, the customer export's lines, appends, and files that cannot be opened.
#include "endofday/export_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "end_of_day_test_station.h"
#include "endofday/string_file.h"
#include "tools/schema/schema.h"

namespace kv::endofday::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(platform::resolvePath(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of a file (CR LF ended), each split at its commas (the test values hold none).
std::vector<std::vector<std::string>> Lines(const std::string& path) {
  std::vector<std::vector<std::string>> out;
  const std::string text = ReadFile(path);
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::vector<std::string> fields;
    const std::string line = text.substr(at, end - at);
    size_t from = 0;
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
      fields.push_back(line.substr(from, comma - from));
    }
    fields.push_back(line.substr(from));
    out.push_back(std::move(fields));
  }
  EXPECT_EQ(at, text.size()) << "the file ends inside a line";
  return out;
}

TEST(StringFile, FieldEncodings) {
  Station st;
  const std::string path = st.Path("OUT.CSV");
  {
    TStringFile f(path);
    ASSERT_FALSE(f.Failed());
    f.Add("first");
    f.AddText("AB\"C");
    f.AddText("   ");
    f.AddText("  padded  ");
    f.AddText(std::string("X\x01Y\x80Z\xE9", 6));
    f.AddInteger(0);
    f.AddInteger(-42);
    f.AddFloat(0);
    f.AddFloat(12.5);
    f.AddFlag(true);
    f.AddFlag(false);
    f.AddDate(platform::encodeDate(2026, 3, 7));
    f.EndLine();
  }
  EXPECT_EQ(ReadFile(path),
            "first,\"ABC\",,\"padded\",\"XYZ\xE9\",,-42,,12.50,\"Y\",\"N\",\"03/07/2026\"\r\n");
}

TEST(StringFile, LongLinesReachTheFileWholeAndRunsAppend) {
  Station st;
  const std::string path = st.Path("LONG.TXT");
  std::string expected;
  for (int run = 0; run < 2; ++run) {
    TStringFile f(path);
    std::string line = "L" + std::to_string(run);
    f.Add(line);
    for (int i = 0; i < 100; ++i) {
      f.AddText("FIELD" + std::to_string(i));
      line += ",\"FIELD" + std::to_string(i) + "\"";
    }
    f.EndLine();
    expected += line + "\r\n";
  }
  ASSERT_GT(expected.size(), 2 * TStringFile::kBufferSize);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(StringFile, AFileThatCannotBeOpenedFails) {
  Station st;
  TStringFile f(st.Path("NO_SUCH_DIR/OUT.CSV"));
  EXPECT_TRUE(f.Failed());
}

// Day tables in the station's full layout, and the settings of the exports.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [table, file] : {std::pair{"SHIPMENT", "SHIPNDAY"}, std::pair{"PACKAGE", "PACKNDAY"},
                               std::pair{"INVOICE", "INVNDAY"}}) {
      std::string error;
      ASSERT_TRUE(schema::createTable(st.Dir(), *schema::findTable(table), schema::Layout::Current,
                                      error, file))
          << error;
    }
    std::filesystem::create_directories(std::filesystem::path(st.Dir()) / "SEND");
  }

  // A shipment with `packages` package rows and `invoiceLines` invoice rows.
  void Add(long id, const std::string& country, int packages, int invoiceLines,
           bool isVoid = false) {
    int t = st.Open("SHIPNDAY");
    x::d4appendBlank(t);
    x::ireplace(t, "SHIPMENTID", id);
    x::replace(t, "TRACK_NO", Station::TrackOf(id));  // 17 characters
    x::dtreplace(t, "SHIPDATE", platform::encodeDate(2026, 12, 15));
    x::replace(t, "SH_ACCTNO", "123456");
    x::replace(t, "SH_POSTAL", "M5V2T6");
    x::replace(t, "SH_COUNTRY", "CA");
    x::replace(t, "ST_NAME", "ACME \"WEST\"");
    x::replace(t, "ST_COUNTRY", country);
    x::ireplace(t, "PKG_TYPE", 0);
    x::ireplace(t, "PKG_COUNT", packages);
    x::dreplace(t, "TOT_WGT", 12.5);
    x::dreplace(t, "TOT_DIM", 9);
    x::replace(t, "SRV_LVL", "05");
    x::dreplace(t, "CHARGE", 31.4);
    x::replace(t, "BILL_OPT", "PRE");
    x::replace(t, "REFERENCE0", "PO-77");
    x::treplace(t, "VOID", isVoid);
    x::d4close(t);
    int p = st.Open("PACKNDAY");
    for (int i = 1; i <= packages; ++i) {
      x::d4appendBlank(p);
      x::ireplace(p, "SHIPMENTID", id);
      x::ireplace(p, "PKG_NO", i);
      x::replace(p, "TRACK_NO", Station::TrackOf(id) + std::to_string(i));
      x::dreplace(p, "WGT", 6.25);
      x::replace(p, "REFERENCE1", "BIN" + std::to_string(i));
    }
    x::d4close(p);
    int v = st.Open("INVNDAY");
    for (int i = 1; i <= invoiceLines; ++i) {
      x::d4appendBlank(v);
      x::ireplace(v, "SHIPMENTID", id);
      x::replace(v, "PART_NUM", "P" + std::to_string(i));
      x::dreplace(v, "NUM_UNITS", 3);
    }
    x::d4close(v);
  }

  bool DialUp(const std::map<std::string, std::string>& keys = {}, const char* dir = "SEND") {
    auto& settings = st.Settings(keys);
    return ExportDialUpFile(settings, lines, st.Path("SHIPNDAY"), st.Path("PACKNDAY"),
                            st.Path("INVNDAY"), false, st.Path(dir), st.Path("TRKNDAY.DBF"));
  }
  bool Csv(const std::map<std::string, std::string>& keys = {}) {
    auto& settings = st.Settings(keys);
    return ExportCsvFile(settings, lines, st.Path("SHIPNDAY"), st.Path("PACKNDAY"), st.Dir());
  }

  Station st;
  TStatusLines lines;
};

TEST_F(ExportTest, DialUpHeaderAndPackageLinesFieldByField) {
  Add(7, "US", 2, 0);
  ASSERT_TRUE(DialUp()) << ::testing::PrintToString(lines.lines);
  const auto file = Lines(st.Path("SEND/SHP364.NXV"));
  ASSERT_EQ(file.size(), 3u);
  const auto& h = file[0];
  // "H", "9" and the fields. Fields 11 to 24 are the consignee's twelve, so every field after
  // them sits two places before its number.
  ASSERT_EQ(h.size(), 146u);
  auto field = [&h](int n) { return h[static_cast<size_t>(1 + (n <= 24 ? n : n - 2))]; };
  EXPECT_EQ(h[0], "H");
  EXPECT_EQ(h[1], "9");
  EXPECT_EQ(field(1), "\"" + Station::TrackOf(7) + "\"");  // 16 or more: the shipment's own
  EXPECT_EQ(field(2), "7");
  EXPECT_EQ(field(3), "\"12/15/2026\"");
  EXPECT_EQ(field(5), "");  // no close date
  EXPECT_EQ(field(9), "\"123456\"");
  EXPECT_EQ(field(10), "\"M5V2T6\"");  // no SHIPPER row of its own: the shipment's
  EXPECT_EQ(field(12), "\"ACME WEST\"");
  EXPECT_EQ(field(19), "\"US\"");
  EXPECT_EQ(field(49), "\"PKG\"");
  EXPECT_EQ(field(50), "2");
  EXPECT_EQ(field(51), "\"Imperial\"");
  EXPECT_EQ(field(52), "12.50");
  EXPECT_EQ(field(53), "12.50");
  EXPECT_EQ(field(54), "5");
  EXPECT_EQ(field(56), "31.40");
  EXPECT_EQ(field(57), "");
  EXPECT_EQ(field(67), "\"PRE\"");
  EXPECT_EQ(field(68), "\"PO-77\"");
  EXPECT_EQ(field(70), "\"BIN1\"");  // the first package's references
  EXPECT_EQ(field(76), "\"PO-77\"");
  EXPECT_EQ(field(78), "\"N\"");
  EXPECT_EQ(field(84), "\"N\"");
  EXPECT_EQ(field(88), "\"N\"");
  EXPECT_EQ(field(146), "\"N\"");

  for (int i = 1; i <= 2; ++i) {
    const auto& p = file[i];
    ASSERT_EQ(p.size(), 33u);
    EXPECT_EQ(p[0], "P");
    EXPECT_EQ(p[1 + 1], "\"" + Station::TrackOf(7) + std::to_string(i) + "\"");
    EXPECT_EQ(p[1 + 2], "7");
    EXPECT_EQ(p[1 + 3], std::to_string(i));
    EXPECT_EQ(p[1 + 7], "6.25");
    EXPECT_EQ(p[1 + 15], "\"PO-77\"");
    EXPECT_EQ(p[1 + 20], "\"BIN" + std::to_string(i) + "\"");
  }
}

TEST_F(ExportTest, InvoiceLinesOnlyForShipmentsThatAreNotDomesticCanadian) {
  Add(1, "CA", 1, 2);
  Add(2, "GB", 1, 2);
  ASSERT_TRUE(DialUp());
  std::vector<std::string> kinds;
  const auto file = Lines(st.Path("SEND/SHP364.NXV"));
  for (const auto& l : file) kinds.push_back(l[0] + l[1 + 1]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"H\"" + Station::TrackOf(1) + "\"",
                                             "P\"" + Station::TrackOf(1) + "1\"",
                                             "H\"" + Station::TrackOf(2) + "\"",
                                             "P\"" + Station::TrackOf(2) + "1\"", "I2", "I2"}));
  const auto& i = file.back();
  ASSERT_EQ(i.size(), 21u);
  EXPECT_EQ(i[1 + 2], "\"" + Station::TrackOf(2) + "\"");
  EXPECT_EQ(i[1 + 4], "\"P2\"");
  EXPECT_EQ(i[1 + 8], "3.00");
}

TEST_F(ExportTest, DialUpWritesVoidedShipmentsAndAppendsAcrossRuns) {
  Add(1, "CA", 1, 0, /*isVoid=*/true);
  ASSERT_TRUE(DialUp());
  ASSERT_TRUE(DialUp());
  const auto file = Lines(st.Path("SEND/SHP364.NXV"));
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(file[0][0], "H");
  EXPECT_EQ(file[0][1 + 88 - 2], "\"Y\"");  // field 88, VOID
  EXPECT_EQ(file[2][0], "H");
}

TEST_F(ExportTest, QuorvaneLeavesOutConsigneesOutsideCanada) {
  Add(1, "US", 1, 0);
  Add(2, "CA", 1, 0);
  ASSERT_TRUE(DialUp({{"Quorvane", "1"}}));
  const auto file = Lines(st.Path("SEND/SHP364.NXV"));
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0][1 + 2], "2");
}

TEST_F(ExportTest, TruckFieldsComeFromTheFirstRowOfTheShipmentsTruckNumber) {
  using F = x::FieldInfo;
  x::Table::create(
      st.Path("TRKNDAY"),
      {F{"TRUCK_NO", 'C', 10, 0, 0}, F{"TERMS_SALE", 'C', 10, 0, 0}, F{"SCAC_CODE", 'C', 4, 0, 0},
       F{"DISCOUNT", 'N', 8, 2, 0}, F{"FREIGHT", 'N', 8, 2, 0}, F{"INSURANCE", 'N', 8, 2, 0}},
      {});
  const int trucks = st.Open("TRKNDAY");
  for (auto [number, terms, discount] :
       {std::tuple{"T2", "CIF", 1.0}, std::tuple{" T1", "DDP", 2.0}, std::tuple{"T1", "FOB", 5.0},
        std::tuple{"T1", "EXW", 7.0}}) {
    x::d4appendBlank(trucks);
    x::replace(trucks, "TRUCK_NO", number);
    x::replace(trucks, "TERMS_SALE", terms);
    x::replace(trucks, "SCAC_CODE", "ABCD");
    x::dreplace(trucks, "DISCOUNT", discount);
    x::dreplace(trucks, "FREIGHT", 12.5);
  }
  x::d4close(trucks);
  Add(1, "US", 1, 0);
  Add(2, "US", 1, 0);
  const int t = st.Open("SHIPNDAY");
  for (auto [rc, truckNo] = std::pair{x::d4top(t), " T1 "}; rc == 0;
       rc = x::d4skip(t, 1), truckNo = "T9") {
    x::ireplace(t, "CARRIER", 1);
    x::replace(t, "TRUCK_NO", truckNo);
  }
  x::d4close(t);
  ASSERT_TRUE(DialUp()) << ::testing::PrintToString(lines.lines);
  const auto file = Lines(st.Path("SEND/SHP364.NXV"));
  ASSERT_EQ(file.size(), 4u);
  // The truck's five fields are the 110th to the 114th of the line.
  const std::vector<std::string> found(file[0].begin() + 111, file[0].begin() + 116);
  EXPECT_EQ(found, (std::vector<std::string>{"\"FOB\"", "\"ABCD\"", "5.00", "12.50", ""}));
  const std::vector<std::string> none(file[2].begin() + 111, file[2].begin() + 116);
  EXPECT_EQ(none, std::vector<std::string>(5, ""));
}

TEST_F(ExportTest, AnUnreadableTruckTableLeavesTheTruckFieldsEmptyAndSaysSo) {
  Add(1, "US", 1, 0);
  int t = st.Open("SHIPNDAY");
  x::d4top(t);
  x::ireplace(t, "CARRIER", 1);
  x::replace(t, "TRUCK_NO", "T1");
  x::d4close(t);
  std::ofstream(platform::resolvePath(st.Path("TRKNDAY.DBF")), std::ios::binary) << "not a table";
  ASSERT_TRUE(DialUp()) << ::testing::PrintToString(lines.lines);
  ASSERT_FALSE(lines.lines.empty());
  EXPECT_NE(lines.lines.front().find("truck day table cannot be read"), std::string::npos)
      << lines.lines.front();
  const auto file = Lines(st.Path("SEND/SHP364.NXV"));
  ASSERT_EQ(file.size(), 2u);
  // CARRIER and TRUCK_NO are the 92nd and 94th fields of the line, the truck's five the 110th
  // to the 114th.
  ASSERT_GT(file[0].size(), 116u);
  EXPECT_EQ(file[0][1 + 92], "1");
  EXPECT_EQ(file[0][1 + 94], "\"T1\"");
  for (int field = 110; field <= 114; ++field) EXPECT_EQ(file[0][1 + field], "") << field;
}

TEST_F(ExportTest, AnExportFileThatCannotBeOpenedShowsTheErrorBox) {
  Add(1, "CA", 1, 0);
  EXPECT_FALSE(DialUp({{"Language", "FR"}}, "MISSING"));
  ASSERT_EQ(lines.errors.size(), 1u);
  const std::string expected = "Erreur survenue au moment d'essayer d'ouvrir le fichier\"" +
                               platform::resolvePath(st.Path("MISSING/SHP364.NXV")).string() +
                               "\"!";
  EXPECT_EQ(lines.errors[0], "Erreur: " + expected);
  ASSERT_FALSE(lines.lines.empty());
  EXPECT_EQ(lines.lines.back(), expected);
}

TEST_F(ExportTest, CsvLinesPerPackageWithChargesOnTheFirstOnly) {
  Add(4, "CA", 3, 0);
  ASSERT_TRUE(Csv());
  const auto file = Lines(st.Path("EXPORT.CSV"));
  ASSERT_EQ(file.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& l = file[i];
    // l[n - 1] is field n.
    ASSERT_EQ(l.size(), 63u);
    EXPECT_EQ(l[0], "      4");  // the SHIPMENTID text as stored
    EXPECT_EQ(l[1], "\"" + Station::TrackOf(4) + std::to_string(i + 1) + "\"");
    EXPECT_EQ(l[7], "3");
    EXPECT_EQ(l[8], "6.25");
    EXPECT_EQ(l[15], "\"BIN" + std::to_string(i + 1) + "\"");
    EXPECT_EQ(l[19], i == 0 ? "31.40" : "");
    EXPECT_EQ(l[46], "\"N\"");
  }
}

// The shipment's fields that every line of it repeats are its own on each line, also when the
// shipment before had more lines.
TEST_F(ExportTest, CsvLinesCarryTheFieldsOfTheirOwnShipment) {
  Add(4, "CA", 3, 0);
  Add(5, "CA", 2, 0);
  const int t = st.Open("SHIPNDAY");
  ASSERT_EQ(x::d4go(t, 2), 0);
  x::replace(t, "ST_NAME", "NORTHWIND");
  x::replace(t, "REFERENCE0", "PO-88");
  x::replace(t, "SH_ACCTNO", "654321");
  x::dreplace(t, "X_COD_AMT", 12.5);
  x::d4close(t);
  ASSERT_TRUE(Csv());
  const auto file = Lines(st.Path("EXPORT.CSV"));
  ASSERT_EQ(file.size(), 5u);
  for (size_t i = 0; i < file.size(); ++i) {
    const auto& l = file[i];
    ASSERT_EQ(l.size(), 63u) << i;
    const bool second = i >= 3;
    EXPECT_EQ(l[0], second ? "      5" : "      4") << i;
    EXPECT_EQ(l[5], second ? "\"NORTHWIND\"" : "\"ACME WEST\"") << i;
    EXPECT_EQ(l[7], second ? "2" : "3") << i;
    EXPECT_EQ(l[13], second ? "\"PO-88\"" : "\"PO-77\"") << i;
    EXPECT_EQ(l[43], second ? "12.50" : "") << i;
    EXPECT_EQ(l[54], second ? "\"654321\"" : "\"123456\"") << i;
    EXPECT_EQ(l[19], i == 0 || i == 3 ? "31.40" : "") << i;
  }
}

// A day of more shipments than one chunk of the export's two threads: every line comes in
// record order, each shipment's package and invoice lines after its own header line.
TEST_F(ExportTest, ManyShipmentsComeInRecordOrder) {
  constexpr long kShipments = 1300;
  auto packagesOf = [](long id) { return 1 + id % 2; };
  for (long id = 1; id <= kShipments; ++id) {
    Add(id, id % 3 ? "CA" : "US", static_cast<int>(packagesOf(id)), id % 3 ? 0 : 1);
  }
  ASSERT_TRUE(DialUp());
  ASSERT_TRUE(Csv());
  std::vector<std::string> kinds;  // "H<id>", "P<id>", "I<id>" as the file has them
  for (const auto& l : Lines(st.Path("SEND/SHP364.NXV"))) {
    ASSERT_GE(l.size(), 4u);
    kinds.push_back(l[0] + (l[0] == "I" ? l[2] : l[0] == "P" ? l[3] : l[3]));
  }
  std::vector<std::string> expected;
  for (long id = 1; id <= kShipments; ++id) {
    expected.push_back("H" + std::to_string(id));
    for (long p = 0; p < packagesOf(id); ++p) expected.push_back("P" + std::to_string(id));
    if (id % 3 == 0) expected.push_back("I" + std::to_string(id));
  }
  EXPECT_EQ(kinds, expected);
  std::vector<long> csv;
  for (const auto& l : Lines(st.Path("EXPORT.CSV"))) csv.push_back(std::stol(l.at(0)));
  std::vector<long> csvExpected;
  for (long id = 1; id <= kShipments; ++id)
    csvExpected.insert(csvExpected.end(), packagesOf(id), id);
  EXPECT_EQ(csv, csvExpected);
}

TEST_F(ExportTest, CsvShipmentOnlyGivesOneLineWithTheShipmentsWeights) {
  Add(4, "CA", 3, 0);
  ASSERT_TRUE(Csv({{"Export File Options/ShipmentOnly", "1"}}));
  const auto file = Lines(st.Path("EXPORT.CSV"));
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0][1], "\"" + Station::TrackOf(4) + "\"");
  EXPECT_EQ(file[0][8], "12.50");
  EXPECT_EQ(file[0][9], "9.00");
  EXPECT_EQ(file[0][47], "");
  EXPECT_EQ(file[0][49], "\"N\"");
}

TEST_F(ExportTest, CsvLeavesVoidedShipmentsOutUnlessIncludeVoid) {
  Add(1, "CA", 1, 0, /*isVoid=*/true);
  Add(2, "CA", 1, 0);
  ASSERT_TRUE(Csv());
  EXPECT_EQ(Lines(st.Path("EXPORT.CSV")).size(), 1u);
  ASSERT_TRUE(Csv({{"Export File Options/IncludeVoid", "1"}}));
  EXPECT_EQ(Lines(st.Path("EXPORT.CSV")).size(), 3u);  // appended: 1 + 2
}

TEST(LocateTruck, FindsTheFirstRowWithTheValueWithoutLeadingBlanks) {
  Station st;
  st.AddSimple("TRUCK", "TRUCK_NO", "T-1");
  st.AddSimple("TRUCK", "TRUCK_NO", "T-2");
  st.AddSimple("TRUCK", "TRUCK_NO", "T-2");
  int t = st.Open("TRUCK");
  EXPECT_TRUE(LocateTruck(t, "TRUCK_NO", "   T-2"));
  EXPECT_EQ(x::d4recNo(t), 2);
  EXPECT_FALSE(LocateTruck(t, "TRUCK_NO", "T-3"));
  x::d4close(t);
}

}  // namespace
}  // namespace kv::endofday::test
