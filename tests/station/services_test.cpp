// TServices over small reference tables: the four zone searches, the service search, the
// service type, the service option of a code and the zone code.
#include "station/services.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "station_test_util.h"
#include "tests/station/services_test_tables.h"

namespace kv::station {
namespace {

using Zones = std::array<int, 7>;

Zones ZonesOf(const TServices& s) {
  Zones z{};
  for (int i = 0; i < 7; ++i) z[static_cast<size_t>(i)] = s.Zone(i);
  return z;
}

uint8_t AvailableOf(const Zones& z) {
  uint8_t bits = 0;
  for (int i = 0; i < 7; ++i) {
    if (z[static_cast<size_t>(i)] >= 0) bits = static_cast<uint8_t>(bits | (1u << i));
  }
  return bits;
}

// The station: shipper at K1A 0B1, zone table 5, service centres 0 to 300 offer early morning.
TServicesConfig StationConfig(const std::string& dir) {
  TServicesConfig c;
  c.RatingDir = dir;
  c.StationPostalCode = "K1A 0B1";
  c.StationZoneTable = 5;
  c.StationRangeLower = 0;
  c.StationRangeUpper = 300;
  return c;
}

class ZonesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    test::MakeZoneTables(dir_->str());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static test::TempDir* dir_;
};
test::TempDir* ZonesTest::dir_ = nullptr;

// ---- FindZones ----------------------------------------------------------------------------

struct FindZonesCase {
  const char* what;
  const char* country;
  const char* postal;
  int packageType;
  const char* province;
  const char* city;
  Zones zones;
  bool saturday;
  double eamCharge = 0.0;
};

TEST_F(ZonesTest, FindZones) {
  const FindZonesCase cases[] = {
      // Canada: ZN_CAN gives 0 1 2 3 5 6, level 4 has no column; POSTAL gives early and Saturday.
      {"CA range row, blank", "CA", "K1A 0B1", 0, "", "", {1, 2, 3, 4, -1, 5, 6}, true},
      {"CA range row, no blank", "CA", "K1A0B1", 0, "", "", {1, 2, 3, 4, -1, 5, 6}, true},
      {"country name CANADA", "CANADA", "K1A 0B1", 0, "", "", {1, 2, 3, 4, -1, 5, 6}, true},
      {"CA *** row, early 830", "CA", "K1B 2C3", 0, "", "", {1, 2, 3, 4, -1, 5, 6}, false},
      {"CA no POSTAL row: no early", "CA", "K1C 1A1", 0, "", "", {-1, 2, 3, 4, -1, 5, 6}, false},
      {"CA service centre out of range",
       "CA",
       "K2P 5A1",
       0,
       "",
       "",
       {-1, 12, 13, 14, -1, 15, 16},
       true},
      {"CA DOM_EXR_EA 1030", "CA", "M5V 2T6", 0, "", "", {-1, 12, 13, 14, -1, 15, 16}, true},
      {"CA zone row of another table",
       "CA",
       "N2L 3G1",
       0,
       "",
       "",
       {-1, -1, -1, -1, -1, -1, -1},
       false},
      {"CA code of another shape", "CA", "12345", 0, "", "", {-1, -1, -1, -1, -1, -1, -1}, false},
      {"CA envelope keeps level 3", "CA", "K1A 0B1", 1, "", "", {1, 2, 3, 4, -1, -1, -1}, true},
      {"CA pak", "CA", "K1A 0B1", 4, "", "", {1, 2, 3, 4, -1, -1, -1}, true},
      {"CA customer package type 5", "CA", "K1A 0B1", 5, "", "", {1, 2, 3, 4, -1, 5, 6}, true},
      // United States: USTAB table 3 for K1A, USZONE "03" + ZIP prefix; savers off: no level 2.
      {"US", "US", "10001", 0, "", "", {41, 42, -1, 44, 45, 46, 46}, true},
      {"UNITED STATES", "UNITED STATES", "10001", 0, "", "", {41, 42, -1, 44, 45, 46, 46}, true},
      {"US prefix with leading zeros",
       "US",
       "00501",
       0,
       "",
       "",
       {51, 52, -1, 54, 55, 56, 56},
       false},
      {"US no early, no express", "US", "10002", 0, "", "", {-1, -1, -1, 44, 45, 46, 46}, false},
      {"US ZIP not in USZIP", "US", "10003", 0, "", "", {-1, -1, -1, 44, 45, 46, 46}, false},
      {"US envelope", "US", "10001", 1, "", "", {41, 42, -1, -1, -1, -1, -1}, true},
      {"US envelope type 3", "US", "10001", 3, "", "", {41, 42, -1, -1, -1, -1, -1}, true},
      // International: default zones, exclusions, product without rows gets 0.
      {"FR default zones", "FR", "13001", 0, "", "Marseille", {9, 7, 0, 8, -1, -1, -1}, true, 25.5},
      {"FR excluded city", "FR", "75001", 0, "", "PARIS", {-1, -1, 0, 8, -1, -1, -1}, true},
      {"FR excluded city, lower case",
       "FR",
       "75001",
       0,
       "",
       "paris",
       {-1, -1, 0, 8, -1, -1, -1},
       true},
      {"FR excluded postal range",
       "FR",
       "20090",
       0,
       "",
       "AJACCIO",
       {9, 7, 0, -1, -1, -1, -1},
       true,
       25.5},
      {"FR excluded city for one product",
       "FR",
       "69001",
       0,
       "",
       "LYON",
       {9, 7, 0, -1, -1, -1, -1},
       true,
       25.5},
      {"FR without a postal code", "FR", "", 0, "", "NICE", {9, 7, 0, 8, -1, -1, -1}, true, 25.5},
      {"FR envelope", "FR", "69001", 1, "", "", {9, 7, 0, -1, -1, -1, -1}, true, 25.5},
      {"IATA code of another country",
       "GP",
       "97100",
       0,
       "",
       "",
       {9, 7, 0, 8, -1, -1, -1},
       false,
       25.5},
      // The early-morning zone goes with EXPPLUS false, its charge stays.
      {"DE exclusion of another province",
       "DE",
       "10115",
       0,
       "BE",
       "BERLIN",
       {-1, 3, 0, 0, -1, -1, -1},
       false,
       30.0},
      {"DE exclusion in its province",
       "DE",
       "14467",
       0,
       "BB",
       "BERLIN",
       {-1, -1, 0, 0, -1, -1, -1},
       false},
      // A postal-range row has a blank CITY: a destination without a city is not excluded by it.
      {"DE without a city", "DE", "10115", 0, "", "", {-1, 3, 0, 0, -1, -1, -1}, false, 30.0},
      {"DE without a city, in an excluded range",
       "DE",
       "01067",
       0,
       "",
       "",
       {-1, -1, 0, 0, -1, -1, -1},
       false},
      {"country without rows", "JP", "100-0001", 0, "", "TOKYO", {-1, 0, 0, 0, -1, -1, -1}, false},
      {"blank country", "", "K1A 0B1", 0, "", "", {-1, -1, -1, -1, -1, -1, -1}, false},
      // Mexico: MX_INT by city, province or postal range, else ALL OTHER POINTS.
      {"MX by city", "MX", "", 0, "", "Monterrey", {11, 11, 12, 12, -1, -1, -1}, false},
      {"MX by province", "MX", "", 0, "NL", "", {11, 11, 12, 12, -1, -1, -1}, false},
      {"MX by postal range", "MX", "44100", 0, "", "", {31, 31, 32, 32, -1, -1, -1}, false},
      {"MX nothing given", "MX", "", 0, "", "", {21, 21, 22, 22, -1, -1, -1}, false},
      {"MX unknown city", "MX", "", 0, "", "PUEBLA", {21, 21, 22, 22, -1, -1, -1}, false},
      {"MX excluded city", "MX", "", 0, "", "TIJUANA", {-1, -1, 22, 22, -1, -1, -1}, false},
  };
  for (const FindZonesCase& c : cases) {
    SCOPED_TRACE(c.what);
    TServices s(StationConfig(dir_->str()));
    EXPECT_TRUE(s.FindZones(c.country, c.postal, c.packageType, c.province, c.city))
        << s.ErrorText();
    EXPECT_EQ(ZonesOf(s), c.zones);
    EXPECT_EQ(s.Available(), AvailableOf(c.zones));
    EXPECT_EQ(s.SaturdayAvailable(), c.saturday);
    EXPECT_DOUBLE_EQ(s.EamCharge(), c.eamCharge);
  }
}

TEST_F(ZonesTest, UsSaverOffersLevel2) {
  for (bool us : {false, true}) {
    TServicesConfig config = StationConfig(dir_->str());
    config.USSaver = us;
    config.IntlSaver = !us;
    TServices s(config);
    ASSERT_TRUE(s.FindZones("US", "10001", 0, "", ""));
    EXPECT_EQ(s.Zone(2), 43);
  }
}

TEST_F(ZonesTest, EachSearchStartsFromNothing) {
  TServices s(StationConfig(dir_->str()));
  ASSERT_TRUE(s.FindZones("FR", "69001", 0, "", "LYON"));
  ASSERT_TRUE(s.FindZones("CA", "N2L 3G1", 0, "", ""));
  EXPECT_EQ(ZonesOf(s), (Zones{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(s.Available(), 0);
  EXPECT_DOUBLE_EQ(s.EamCharge(), 0.0);
}

TEST_F(ZonesTest, MexicanFallBacks) {
  test::TempDir dir;
  test::MakeZoneTables(dir.str());
  // Without an ALL OTHER POINTS row, the first MX row in tag order.
  test::MakeMxInt(dir.str(), false);
  TServices s(StationConfig(dir.str()));
  ASSERT_TRUE(s.FindZones("MX", "", 0, "", "PUEBLA"));
  EXPECT_EQ(ZonesOf(s), (Zones{11, 11, 12, 12, -1, -1, -1}));
  // Without the table: levels 1 and 3 get zone 0.
  std::filesystem::remove(dir.path() / "MX_INT.dbf");
  std::filesystem::remove(dir.path() / "MX_INT.cdx");
  EXPECT_FALSE(s.FindZones("MX", "", 0, "", "PUEBLA"));
  EXPECT_NE(s.ErrorText().find("MX_INT"), std::string::npos) << s.ErrorText();
  EXPECT_EQ(ZonesOf(s), (Zones{-1, 0, -1, 0, -1, -1, -1}));
}

// ---- FindUsZones --------------------------------------------------------------------------

TEST_F(ZonesTest, FindUsZones) {
  struct Case {
    const char* zip;
    const char* origin;
    int packageType;
    Zones zones;
    bool saturday;
  } cases[] = {
      {"10001", "K1A 0B1", 0, {41, 42, -1, 44, 45, 46, 46}, true},
      {"10001", "L4W 1A1", 0, {61, 62, -1, 64, 65, 66, 66}, true},  // USTAB table 4
      {"10002", "K1A 0B1", 0, {-1, -1, -1, 44, 45, 46, 46}, false},
      {"10001", "K1A 0B1", 2, {41, 42, -1, -1, -1, -1, -1}, true},
      // An empty origin finds no US zone table (not the first row of USTAB).
      {"10001", "", 0, {-1, -1, -1, -1, -1, -1, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zip) + " from '" + c.origin + "'");
    TServices s(StationConfig(dir_->str()));
    EXPECT_TRUE(s.FindUsZones(c.zip, c.origin, c.packageType)) << s.ErrorText();
    EXPECT_EQ(ZonesOf(s), c.zones);
    EXPECT_EQ(s.Available(), AvailableOf(c.zones));
    EXPECT_EQ(s.SaturdayAvailable(), c.saturday);
  }
}

// ---- FindReturnZonesToCanada --------------------------------------------------------------

TEST_F(ZonesTest, FindReturnZonesToCanada) {
  struct Case {
    const char* what;
    const char* origin;
    const char* postal;
    int packageType;
    Zones zones;
  } cases[] = {
      {"from US: range rows, defaults, 95", "US", "K1A 0B1", 0, {50, 11, 52, 13, -1, 95, -1}},
      {"postal code without blank", "US", "K1A0B1", 0, {50, 11, 52, 13, -1, 95, -1}},
      {"from FR: no 95", "FR", "K1A 0B1", 0, {50, 11, 52, 13, -1, -1, -1}},
      {"defaults only", "FR", "H2X 1Y4", 0, {50, 51, 52, -1, -1, -1, -1}},
      {"range row of another product", "FR", "K2A 1B1", 0, {50, 51, 62, -1, -1, -1, -1}},
      {"envelope", "US", "K1A 0B1", 1, {50, 11, 52, -1, -1, -1, -1}},
      {"country without rs_return", "GB", "K1A 0B1", 0, {-1, -1, -1, -1, -1, -1, -1}},
      {"country not in the table", "JP", "K1A 0B1", 0, {-1, -1, -1, -1, -1, -1, -1}},
      {"not a Canadian code", "US", "10001", 0, {-1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TServices s(StationConfig(dir_->str()));
    EXPECT_TRUE(s.FindReturnZonesToCanada(c.origin, c.postal, c.packageType)) << s.ErrorText();
    EXPECT_EQ(ZonesOf(s), c.zones);
    EXPECT_EQ(s.Available(), AvailableOf(c.zones));
    EXPECT_FALSE(s.SaturdayAvailable());
  }
}

TEST_F(ZonesTest, ReturnToCanadaWithoutTheOptionalField) {
  test::TempDir dir;
  test::MakeZoneTables(dir.str());
  test::MakeCountry(dir.str(), false);
  TServices s(StationConfig(dir.str()));
  EXPECT_TRUE(s.FindReturnZonesToCanada("US", "K1A 0B1", 0)) << s.ErrorText();
  EXPECT_EQ(ZonesOf(s), (Zones{-1, -1, -1, -1, -1, -1, -1}));
}

// ---- FindCanadianReturnZones --------------------------------------------------------------

TEST_F(ZonesTest, FindCanadianReturnZones) {
  struct Case {
    int zoneTable;
    int packageType;
    const char* postal;
    int lower;
    int upper;
    Zones zones;
    bool saturday;
  } cases[] = {
      {5, 0, "K1A 0B1", 0, 300, {-1, 2, 3, 4, -1, 5, -1}, true},
      {5, 1, "K1A 0B1", 0, 300, {-1, 2, 3, 4, -1, -1, -1}, true},
      {5, 3, "K1A 0B1", 0, 300, {-1, 2, 3, 4, -1, 5, -1}, true},  // only types 1 and 2
      {7, 0, "K1A 0B1", 0, 300, {-1, 22, 23, 24, -1, 25, -1}, true},
      {5, 0, "12345", 0, 300, {-1, -1, -1, -1, -1, -1, -1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoneTable) + " " + c.postal + " type " +
                 std::to_string(c.packageType));
    TServices s(StationConfig(dir_->str()));
    EXPECT_TRUE(s.FindCanadianReturnZones(c.zoneTable, c.packageType, c.postal, c.lower, c.upper))
        << s.ErrorText();
    EXPECT_EQ(ZonesOf(s), c.zones);
    EXPECT_EQ(s.Available(), AvailableOf(c.zones));
    EXPECT_EQ(s.SaturdayAvailable(), c.saturday);
  }
}

// ---- Missing tables -----------------------------------------------------------------------

TEST(ServicesMissingTables, SearchesFailWithoutCrashing) {
  test::TempDir dir;  // no tables at all
  TServices s(StationConfig(dir.str()));
  EXPECT_FALSE(s.FindZones("CA", "K1A 0B1", 0, "", ""));
  EXPECT_NE(s.ErrorText().find("ZN_CAN"), std::string::npos) << s.ErrorText();
  EXPECT_EQ(ZonesOf(s), (Zones{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_FALSE(s.SaturdayAvailable());

  EXPECT_FALSE(s.FindZones("US", "10001", 0, "", ""));
  EXPECT_EQ(ZonesOf(s), (Zones{-1, -1, -1, -1, -1, -1, -1}));

  // International without tables: every product without rows, so zone 0; no early morning.
  EXPECT_FALSE(s.FindZones("FR", "69001", 0, "", "LYON"));
  EXPECT_EQ(ZonesOf(s), (Zones{-1, 0, 0, 0, -1, -1, -1}));

  EXPECT_FALSE(s.FindUsZones("10001", "K1A 0B1", 0));
  EXPECT_FALSE(s.FindReturnZonesToCanada("US", "K1A 0B1", 0));
  EXPECT_EQ(ZonesOf(s), (Zones{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_FALSE(s.FindCanadianReturnZones(5, 0, "K1A 0B1", 0, 300));
  EXPECT_EQ(s.Available(), 0);

  EXPECT_FALSE(s.FindServices(0, false, false, false, 0, false, false, 0));
  EXPECT_NE(s.ErrorText().find("SERVICES"), std::string::npos);
  EXPECT_EQ(s.TrackCode(1), "");
  EXPECT_EQ(s.ServiceOption(false, "01"), TServices::kNoLevel);
  EXPECT_EQ(s.ZoneCode("01", 5, "CA"), "000");
}

// ---- Reset and accessors ------------------------------------------------------------------

TEST(ServicesState, ResetAndAccessors) {
  TServices s(TServicesConfig{});
  EXPECT_EQ(ZonesOf(s), (Zones{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(s.Available(), 0);
  EXPECT_TRUE(s.SaturdayAvailable());
  EXPECT_DOUBLE_EQ(s.EamCharge(), 0.0);

  s.SetZone(3, 7);
  s.SetZone(7, 9);  // outside the levels: ignored
  s.SetZone(-1, 9);
  EXPECT_EQ(s.Zone(3), 7);
  EXPECT_EQ(s.Zone(7), -1);
  EXPECT_EQ(s.Zone(-1), -1);
  EXPECT_EQ(s.Available(), 0);  // until recomputed
  s.UpdateAvailable();
  EXPECT_EQ(s.Available(), 1u << 3);
  EXPECT_TRUE(s.IsAvailable(3));
  EXPECT_FALSE(s.IsAvailable(7));
  EXPECT_EQ(s.TrackCode(7), "");
  EXPECT_FALSE(s.IsMatched(-1));

  s.SetSaturdayAvailable(false);
  s.Reset();
  EXPECT_EQ(s.Zone(3), -1);
  EXPECT_EQ(s.Available(), 0);
  EXPECT_TRUE(s.SaturdayAvailable());
}

// ---- The configuration from the settings object ------------------------------------------

TEST(ServicesConfig, FromTheSettingsAndTheMainShipper) {
  test::TempDir dir;
  const std::string rating = dir.str() + "/rating";
  std::filesystem::create_directories(rating);
  std::filesystem::create_directories(dir.path() / "data");
  test::MakeZoneTables(rating);
  test::MakeRefTable(
      rating, "ZONE_TAB",
      {test::RefC("FSA_FROM", 3), test::RefC("FSA_TO", 3), test::RefN("TABLE_NO", 2)}, {},
      {{{"FSA_FROM", "K0A"}, {"FSA_TO", "K9Z"}, {"TABLE_NO", "5"}}});
  const std::string ini = dir.str() + "/KORVALIN.INI";
  test::writeFile(ini, "[System Directories]\nData=" + dir.str() + "/data\nRating=" + rating +
                           "\n[Rating Options]\nUSSaver=1\n[COD Options]\nUse Tagless COD=0\n"
                           "[Shipper Information]\nPostalCode=K1A 0B1\n");
  TSettingsOptions options;
  options.hooks = TableSettingsHooks();
  options.hooks.fileVersion = [](const std::string&) { return std::string("1.0"); };
  TSystemSettingsScope scope(std::make_unique<TSystemSettings>(ini, true, options));

  const TServicesConfig c = TServicesConfig::FromSettings(*scope);
  EXPECT_EQ(c.RatingDir, rating);
  EXPECT_TRUE(c.USSaver);
  EXPECT_FALSE(c.IntlSaver);
  EXPECT_FALSE(c.UseTaglessCOD);
  EXPECT_EQ(c.StationPostalCode, "K1A 0B1");
  EXPECT_EQ(c.StationZoneTable, 5);   // ZONE_TAB
  EXPECT_EQ(c.StationRangeLower, 0);  // POSTAL's D_EXR_LB and D_EXR_UB
  EXPECT_EQ(c.StationRangeUpper, 300);

  // A TServices made without a configuration takes the program's settings object.
  TServices s;
  EXPECT_EQ(s.Config().RatingDir, rating);
  ASSERT_TRUE(s.FindZones("CA", "K1A 0B1", 0, "", "")) << s.ErrorText();
  EXPECT_EQ(ZonesOf(s), (Zones{1, 2, 3, 4, -1, 5, 6}));
}

// ---- Return kinds and service types -------------------------------------------------------

TEST(ReturnKind, FromRsCode) {
  const std::pair<int, int> cases[] = {{4, 1}, {6, 2}, {2, 3}, {3, 4}, {5, 5},
                                       {0, 0}, {1, 0}, {7, 0}, {-4, 0}};
  for (auto [rs, kind] : cases) EXPECT_EQ(ReturnKindFromRs(rs), kind) << rs;
  EXPECT_EQ(ReturnFlagField(1), "RS_PRL");
  EXPECT_EQ(ReturnFlagField(2), "RS_ERL");
  EXPECT_EQ(ReturnFlagField(3), "RS_PM");
  EXPECT_EQ(ReturnFlagField(4), "RS_RS1");
  EXPECT_EQ(ReturnFlagField(5), "RS_OCT");
  EXPECT_EQ(ReturnFlagField(0), "");
  EXPECT_EQ(ReturnFlagField(6), "");
}

TEST(ServiceType, Cases) {
  struct Case {
    int kind;
    const char* origin;
    int carrier;
    const char* destination;
    int type;
  } cases[] = {
      {1, "CA", 0, "CA", 0},  // a return within Canada is domestic
      {1, "US", 0, "US", 5}, {1, "US", 1, "US", 3}, {0, "CA", 0, "FR", 2},   {0, "CA", 0, "CA", 0},
      {0, "CA", 0, "US", 1}, {0, "US", 0, "CA", 3}, {0, "US", 0, "US", 3},   {4, "US", 0, "CA", 4},
      {2, "CA", 0, "US", 4}, {0, "FR", 0, "CA", 2}, {0, "CA ", 0, " US", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TServices::ServiceType(c.kind, c.origin, c.carrier, c.destination), c.type)
        << c.kind << " " << c.origin << " " << c.carrier << " " << c.destination;
  }
  EXPECT_EQ(ServiceTypeLetter(0), "D");
  EXPECT_EQ(ServiceTypeLetter(5), "U");
  EXPECT_EQ(ServiceTypeLetter(6), "");
}

TEST(ProductLevel, Codes) {
  EXPECT_EQ(TServices::ProductLevel("EXW"), 0);
  EXPECT_EQ(TServices::ProductLevel("XPR"), 1);
  EXPECT_EQ(TServices::ProductLevel("WXS"), 2);
  EXPECT_EQ(TServices::ProductLevel("XPD"), 3);
  EXPECT_EQ(TServices::ProductLevel("STD"), -1);
  EXPECT_EQ(TServices::ProductLevel(""), -1);
}

// ---- FindServices -------------------------------------------------------------------------

using Extra = std::vector<std::pair<std::string, std::string>>;

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeServices(dir_.str(), Rows(), true);
    services_ = std::make_unique<TServices>(StationConfig(dir_.str()));
  }
  static std::vector<test::ServiceRow> Rows() {
    return {
        // Level 0: an exact row behind a plain row.
        {"D", 0, "Early plain", "07", 0},
        {"D", 0, "Early exact", "17", 0, Extra{{"SAT_DEL", "T"}}},
        // Level 1: a plain row with icons, a Saturday row, a later plain row.
        {"D", 1, "Express", "01", 1, Extra{{"ICON_1", "AX"}, {"ICON_3", "C"}, {"maxi_track", "5"}}},
        {"D", 1, "Express Saturday", "21", 1, Extra{{"SAT_DEL", "T"}, {"maxi_track", "6"}}},
        {"D", 1, "Express COD", "31", 1, Extra{{"COD", "T"}}},
        // Level 2: only an option row.
        {"D", 2, "Saver Saturday", "02", 2, Extra{{"SAT_DEL", "T"}}},
        // Level 3: a delivery-confirmation row and a plain row.
        {"D", 3, "Expedited DC", "33", 3, Extra{{"DEL_CONF", "2"}}},
        {"D", 3, "Expedited", "03", 3},
        // Level 5: label-return rows and a plain row.
        {"D", 5, "Standard", "11", 5},
        {"D", 5, "Standard return PRL", "61", 5, Extra{{"RS_PRL", "T"}}},
        {"D", 5, "Standard return OCT", "65", 5, Extra{{"RS_OCT", "T"}}},
        {"D", 5, "Standard exchange", "71", 5, Extra{{"exch_coll", "T"}}},
        {"D", 5, "Standard return exchange", "72", 5,
         Extra{{"exch_coll", "T"}, {"PRO_RESP", "T"}, {"RS_PRL", "T"}}},
        // Level 6: an express-COD row only.
        {"D", 6, "Economy XCOD", "13", 6, Extra{{"XCOD", "T"}}},
        // Transborder rows, to see the type letter choose.
        {"T", 1, "Transborder Express", "41", 1},
        // Codes for ServiceOption and ZoneCode.
        {"T", 4, "Select", "04", 4},
        {"N", 2, "US Saver", "13", 2, {}, "N"},
        {"N", 9, "Bad option", "99", 9},
        {"I", 6, "International Economy", "16", 6},
    };
  }
  TServices& S() { return *services_; }
  bool Find(int type, bool saturday, int kind = 0, bool cod = false, int delConf = 0,
            bool exchange = false, bool proactive = false, bool xcod = false) {
    return S().FindServices(type, saturday, proactive, exchange, kind, xcod, cod, delConf);
  }

  test::TempDir dir_;
  std::unique_ptr<TServices> services_;
};

TEST_F(ServicesTest, ExactRowWinsOverPlainRow) {
  ASSERT_TRUE(Find(0, true)) << S().ErrorText();
  EXPECT_EQ(S().ServiceName(0), "Early exact");
  EXPECT_TRUE(S().IsMatched(0));
  EXPECT_EQ(S().TrackCode(1), "21");  // the Saturday row, after the plain row
  EXPECT_TRUE(S().IsMatched(1));
  EXPECT_EQ(S().MaxiTrack(1), 6);
  EXPECT_EQ(S().ServiceName(2), "Saver Saturday");
  EXPECT_TRUE(S().IsMatched(2));
  // Levels without an exact row keep the plain row, unmatched.
  EXPECT_EQ(S().TrackCode(3), "03");
  EXPECT_FALSE(S().IsMatched(3));
  EXPECT_EQ(S().TrackCode(4), "");  // no row at all
  EXPECT_FALSE(S().IsMatched(4));
}

TEST_F(ServicesTest, PlainRowsFillTexts) {
  ASSERT_TRUE(Find(0, false)) << S().ErrorText();
  // Without options the plain row is itself an exact row.
  EXPECT_EQ(S().ServiceName(0), "Early plain");
  EXPECT_TRUE(S().IsMatched(0));
  EXPECT_EQ(S().ServiceName(1), "Express");
  EXPECT_EQ(S().TrackCode(1), "01");
  EXPECT_EQ(S().PldCode(1), "P01");
  EXPECT_EQ(S().PdfCode(1), "F01");
  EXPECT_EQ(S().Icons(1), "A C");
  EXPECT_EQ(S().MaxiTrack(1), 5);
  EXPECT_TRUE(S().IsMatched(1));
  // A level with only an option row has nothing.
  EXPECT_EQ(S().ServiceName(2), "");
  EXPECT_FALSE(S().IsMatched(2));
  EXPECT_EQ(S().ServiceName(6), "");
}

TEST_F(ServicesTest, DeliveryConfirmationAndExpressCod) {
  ASSERT_TRUE(Find(0, false, 0, false, 2));
  EXPECT_EQ(S().TrackCode(3), "33");
  EXPECT_TRUE(S().IsMatched(3));
  EXPECT_EQ(S().TrackCode(1), "01");  // plain row, not matched (DEL_CONF 0 != 2)
  EXPECT_FALSE(S().IsMatched(1));

  ASSERT_TRUE(Find(0, false, 0, false, 0, false, false, true));
  EXPECT_EQ(S().ServiceName(6), "Economy XCOD");
  EXPECT_TRUE(S().IsMatched(6));
}

TEST_F(ServicesTest, TaglessCod) {
  // Tagless COD on: the COD flag must agree, and a COD row is not a plain row.
  ASSERT_TRUE(Find(0, false, 0, true));
  EXPECT_EQ(S().TrackCode(1), "31");
  EXPECT_TRUE(S().IsMatched(1));
  EXPECT_EQ(S().TrackCode(3), "03");
  EXPECT_FALSE(S().IsMatched(3));

  // Tagless COD off: COD plays no part; the first row of level 1 matches.
  TServicesConfig config = StationConfig(dir_.str());
  config.UseTaglessCOD = false;
  TServices s(config);
  ASSERT_TRUE(s.FindServices(0, false, false, false, 0, false, true, 0));
  EXPECT_EQ(s.TrackCode(1), "01");
  EXPECT_TRUE(s.IsMatched(1));
}

TEST_F(ServicesTest, ReturnKindsChooseTheirFlag) {
  struct Case {
    int kind;
    const char* code;
    bool matched;
  } cases[] = {
      {0, "11", true},   // not a return: the row without return flags
      {1, "61", true},   // RS_PRL
      {5, "65", true},   // RS_OCT
      {2, "11", false},  // RS_ERL: no row, the plain row stays
      {3, "11", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Find(0, false, c.kind));
    EXPECT_EQ(S().TrackCode(5), c.code) << c.kind;
    EXPECT_EQ(S().IsMatched(5), c.matched) << c.kind;
  }
}

TEST_F(ServicesTest, ExchangeCollect) {
  // Not a return: exchange collect wants exch_coll with PRO_RESP false.
  ASSERT_TRUE(Find(0, false, 0, false, 0, true, true));
  EXPECT_EQ(S().TrackCode(5), "71");
  EXPECT_TRUE(S().IsMatched(5));
  // A label return with proactive response: the row with both flags and RS_PRL.
  ASSERT_TRUE(Find(0, false, 1, false, 0, true, true));
  EXPECT_EQ(S().TrackCode(5), "72");
  EXPECT_TRUE(S().IsMatched(5));
  // Without exchange collect, exch_coll rows are neither exact nor plain.
  ASSERT_TRUE(Find(0, false, 0, false, 0, false, false));
  EXPECT_EQ(S().TrackCode(5), "11");
}

TEST_F(ServicesTest, TypeLetterAndMissingOptionalFields) {
  ASSERT_TRUE(Find(1, false));
  EXPECT_EQ(S().TrackCode(1), "41");
  EXPECT_EQ(S().TrackCode(0), "");

  test::TempDir old;
  test::MakeServices(old.str(), Rows(), false);  // without exch_coll and PRO_RESP
  TServices s(StationConfig(old.str()));
  ASSERT_TRUE(s.FindServices(0, false, false, false, 0, false, false, 0)) << s.ErrorText();
  EXPECT_EQ(s.TrackCode(5), "11");
  EXPECT_TRUE(s.IsMatched(5));
}

TEST_F(ServicesTest, ServiceOption) {
  struct Case {
    bool carrierOne;
    const char* code;
    int level;
  } cases[] = {
      {false, "01", 1}, {false, "04", 4}, {false, "13", 4},  // "13" is read as "04"
      {true, "13", 2},  // carrier one: the "dest" N row of "13"
      {true, "01", 7},  // no "dest" N row
      {false, "1", 7},  // a prefix of other codes is no code
      {false, "", 7},   {false, "  ", 7}, {false, "98", 7},  // no row
      {false, "99", 7},                                      // OPTION outside the levels
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S().ServiceOption(c.carrierOne, c.code), c.level)
        << c.carrierOne << " '" << c.code << "'";
  }
}

TEST_F(ServicesTest, ZoneCode) {
  struct Case {
    const char* code;
    int zone;
    const char* country;
    const char* text;
  } cases[] = {
      {"07", 5, "CA", "705"}, {"07", 5, "US", "405"}, {"07", 5, "MX", "905"},
      {"07", 5, "FR", "905"}, {"01", 3, "CA", "403"}, {"01", 3, "PR", "403"},
      {"01", 3, "DE", "903"}, {"02", 8, "DE", "808"}, {"02", 8, "US", "508"},
      {"03", 2, "CA", "302"}, {"03", 2, "JP", "602"}, {"04", 1, "FR", "201"},
      {"11", 4, "US", "204"}, {"13", 6, "CA", "206"},  // "13" is "04" here
      {"33", 7, "CA", "307"}, {"16", 5, "CA", "105"}, {"16", 12, "FR", "112"},
      {"98", 5, "CA", "000"}, {"", 5, "CA", "000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S().ZoneCode(c.code, c.zone, c.country), c.text) << c.code << " " << c.country;
  }
}

}  // namespace
}  // namespace kv::station
