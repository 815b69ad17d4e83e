// TShipperInfo on real profile files and tables: the station shipper from KORVALIN.INI and the
// SHIPPER table, shipper records, the postal-code look-up and its cache, exchange collect, and
// the hooks through which the settings object builds its main shipper and reads dimfact.
#include "station/shipper_info.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "tests/station/shipper_test_tables.h"
#include "tests/station/station_test_util.h"

namespace kv::station {
namespace {

using test::MakePostal;
using test::MakeShipperTable;
using test::MakeZoneTab;
using test::Row;
using test::TempDir;
using test::writeFile;

using S = TShipperInfo;

// A KORVALIN.INI with the given [Shipper Information] lines (and any further sections).
std::string WriteIni(const TempDir& dir, const std::string& shipperLines,
                     const std::string& more = "") {
  const std::string path = dir.str() + "/KORVALIN.INI";
  writeFile(path, "[Shipper Information]\n" + shipperLines + more);
  return path;
}

// A main shipper record with every field set, and a second shipper.
Row MainRecord() {
  return {{"SHIPPER_ID", "MAIN01"},
          {"MAIN", "T"},
          {"SH_ACCTNO", "A12345"},
          {"SH_NAME", "Maple Freight"},
          {"SH_CONTACT", "Lise"},
          {"SH_ADDR1", "1 Rue Peel"},
          {"SH_ADDR2", ""},
          {"SH_ADDR3", "Bureau 9"},
          {"SH_POSTAL", "H3A 1B2"},
          {"SH_CITY", "Montreal"},
          {"SH_PROV", "QC"},
          {"SH_PHONE", "5145550100"},
          {"SH_FAX", "5145550101"},
          {"SH_TAXID", "TX-77"},
          {"COMMD", "T"},
          {"SEQNO", "41"},
          {"TRACK_NUM", "1234567"},
          {"PAGE", "3"},
          {"BOOK1", "100"},
          {"BOOK2", "200"},
          {"NACB", "T"},
          {"CSE_NAME", "Broker Inc"},
          {"CSE_ADDR1", "5 Dock"},
          {"CSE_POSTAL", "98101"},
          {"CSE_CITY", "Seattle"},
          {"CSE_PROV", "WA"},
          {"CSE_CTRY", "US"},
          {"CODSAME", "F"},
          {"CODNAME", "Remit Co"},
          {"CODCONTACT", "Paul"},
          {"CODADDRESS", "2 Bay"},
          {"CODPOSTAL", "M5J 2N8"},
          {"CODCITY", "Toronto"},
          {"CODPROV", "ON"},
          {"CODPHONE", "4165550000"},
          {"USCOD_SAME", "T"},
          {"USCOD_NAME", "US Remit"},
          {"USCOD_CONT", "Ann"},
          {"USCOD_ADDR", "9 Main"},
          {"USCOD_POST", "14202"},
          {"USCOD_CITY", "Buffalo"},
          {"USCOD_PROV", "NY"},
          {"USCOD_PHON", "7165550000"},
          {"USE_CSE", "T"},
          {"USE_CC", "F"},
          {"USE_US_DIR", "T"},
          {"IDG_IATA", "T"},
          {"CSE_GRP_BY", "2"},
          {"CSE_BROKER", "Clearit"},
          {"DDG_IATA", "T"},
          {"TDG", "F"},
          {"CB_TDG", "T"},
          {"EXCH_COLL", "T"},
          {"ISC", "T"},
          {"ISC_TYPES", "AB"},
          {"E_INV", "T"},
          {"DRY_ICE", "T"},
          {"PRO_RESP", "T"},
          {"SH_COUNTRY", ""}};
}

Row OtherRecord(const std::string& id, const std::string& exchangeCollect) {
  return {{"SHIPPER_ID", id},
          {"MAIN", "F"},
          {"SH_NAME", "Branch " + id},
          {"CSE_NAME", "Second CSE"},
          {"CSE_CTRY", "US"},
          {"USCOD_CONT", "Bob"},
          {"USCOD_PHON", "555"},
          {"USCOD_CITY", "Erie"},
          {"USCOD_POST", "16501"},
          {"USCOD_NAME", "Erie Co"},
          {"EXCH_COLL", exchangeCollect}};
}

// ---- LoadStation from KORVALIN.INI -----------------------------------------------------------

struct LinesCase {
  const char* ini;  // [Shipper Information] lines
  const char* line1;
  const char* line2;
  const char* line3;
};

TEST(ShipperLoadStation, AddressLinesAreComposedFromTheStreetParts) {
  const LinesCase cases[] = {
      {"StreetNumber=12\nStreetName=MAIN\nStreetType=ST\n", "12 MAIN ST", "", ""},
      {"StreetName=MAIN\n", "MAIN", "", ""},
      {"StreetNumber=12\nStreetDirectionPrefix=N\nStreetName=MAIN\nStreetType=ST\n"
       "StreetDirectionSuffix=E\n",
       "12 N MAIN ST E", "", ""},
      {"StreetNumber=12\nStreetType=ST\n", "12 ST", "", ""},
      {"AddressUnit=4\n", "", "UNIT: 4", ""},
      {"AddressFloor=3\n", "", "FLOOR: 3", ""},
      {"AddressFloor=3\nAddressUnit=4\n", "", "FLOOR: 3 UNIT: 4", ""},
      {"AddressLine3=  Suite 200  \n", "", "", "Suite 200"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    TempDir dir;
    TProfile ini(WriteIni(dir, c.ini), true);
    S s;
    EXPECT_FALSE(s.LoadStation(ini, dir.str()));  // no SHIPPER table: nothing read from it
    EXPECT_EQ(s.AddressText(S::kAddress1), c.line1);
    EXPECT_EQ(s.AddressText(S::kAddress2), c.line2);
    EXPECT_EQ(s.AddressText(S::kAddress3), c.line3);
  }
}

TEST(ShipperLoadStation, ReadsTheShipperAndCodSectionsWithoutATable) {
  TempDir dir;
  TProfile ini(WriteIni(dir,
                        "ZALAccount=A999\nShipperID=S1\nCompanyName=Prairie Parts\n"
                        "PostalCode=T2P 1J9\nCity=Calgary\nProvince=AB\nContactName=Gus\n"
                        "Telephone=4035550000\nFax=4035550001\nCustomsID=RT0001\n"
                        "Country=US\n",
                        "[COD Options]\nUse Shipper Address=0\nCOD Company Name=Remit\n"
                        "COD Address=1 Ave\nCOD Postal=T2P 0A1\nCOD City=Calgary\n"
                        "COD Prov=AB\nCOD Contact Name=Ida\nCOD Telephone=4035551111\n"),
               true);
  S s;
  EXPECT_FALSE(s.LoadStation(ini, dir.str()));
  EXPECT_EQ(s.AccountNumber, "A999");
  EXPECT_EQ(s.ShipperId, "S1");
  EXPECT_EQ(s.AddressText(S::kName), "Prairie Parts");
  EXPECT_EQ(s.PostalCode(), "T2P 1J9");
  EXPECT_EQ(s.AddressText(S::kCity), "Calgary");
  EXPECT_EQ(s.AddressText(S::kProvince), "AB");
  EXPECT_EQ(s.AddressText(S::kContact), "Gus");
  EXPECT_EQ(s.AddressText(S::kTelephone), "4035550000");
  EXPECT_EQ(s.AddressText(S::kFax), "4035550001");
  EXPECT_EQ(s.AddressText(S::kTaxId), "RT0001");
  EXPECT_EQ(s.AddressText(S::kCountry), "US");
  EXPECT_FALSE(s.Cod.SameAsShipper);
  EXPECT_EQ(s.Cod.Name, "Remit");
  EXPECT_EQ(s.Cod.Address, "1 Ave");
  EXPECT_EQ(s.Cod.PostalCode, "T2P 0A1");
  EXPECT_EQ(s.Cod.City, "Calgary");
  EXPECT_EQ(s.Cod.Province, "AB");
  EXPECT_EQ(s.Cod.Contact, "Ida");
  EXPECT_EQ(s.Cod.Telephone, "4035551111");

  // Without the keys: COD to the shipper's own address, country Canada.
  TempDir empty;
  TProfile none(WriteIni(empty, ""), true);
  S t;
  t.LoadStation(none, empty.str());
  EXPECT_TRUE(t.Cod.SameAsShipper);
  EXPECT_EQ(t.AddressText(S::kCountry), "CA");
}

TEST(ShipperLoadStation, TheMainRecordReplacesEveryStationValue) {
  TempDir dir;
  MakeShipperTable(dir.str() + "/SHIPPER", {OtherRecord("B2", "F"), MainRecord()});
  TProfile ini(WriteIni(dir,
                        "ZALAccount=A999\nShipperID=S1\nCompanyName=Prairie Parts\n"
                        "StreetName=MAIN\nAddressFloor=3\nAddressUnit=4\nCountry=US\n"),
               true);
  S s;
  ASSERT_TRUE(s.LoadStation(ini, dir.str()));
  EXPECT_TRUE(s.Main);
  EXPECT_EQ(s.ShipperId, "MAIN01");
  EXPECT_EQ(s.AccountNumber, "A12345");
  EXPECT_EQ(s.AddressText(S::kName), "Maple Freight");
  EXPECT_EQ(s.AddressText(S::kAddress1), "1 Rue Peel");
  EXPECT_EQ(s.AddressText(S::kAddress2), "");  // the empty SH_ADDR2 replaces floor and unit
  // An empty SH_COUNTRY is Canada; the [Shipper Information] country is not used.
  EXPECT_EQ(s.AddressText(S::kCountry), "CA");
  EXPECT_FALSE(s.Cod.SameAsShipper);  // from CODSAME, not the [COD Options] default
  EXPECT_EQ(s.Cod.Name, "Remit Co");
}

TEST(ShipperLoadStation, AMissingMainRecordKeepsTheStationValues) {
  TempDir dir;
  MakeShipperTable(dir.str() + "/SHIPPER", {OtherRecord("B2", "F")});
  TProfile ini(WriteIni(dir, "CompanyName=Prairie Parts\nStreetName=MAIN\nCountry=MX\n"), true);
  S s;
  EXPECT_FALSE(s.LoadStation(ini, dir.str()));
  EXPECT_EQ(s.AddressText(S::kName), "Prairie Parts");
  EXPECT_EQ(s.AddressText(S::kAddress1), "MAIN");
  EXPECT_EQ(s.AddressText(S::kCountry), "MX");
}

// ---- LoadFromShipperRecord ------------------------------------------------------------------

class ShipperRecord : public ::testing::Test {
 protected:
  // Opens SHIPPER on tag "SHIPPER_ID" and seeks `id`.
  int Open(const std::string& id) {
    cb_ = xbase::OpenData();
    const int t = xbase::mOpen(cb_, dir_.str() + "/SHIPPER", "SHIPPER_ID");
    EXPECT_NE(t, 0);
    EXPECT_EQ(xbase::d4seek(t, id), 0);
    return t;
  }
  void TearDown() override {
    if (cb_ != 0) xbase::CloseData(cb_);
  }
  TempDir dir_;
  int cb_ = 0;
};

TEST_F(ShipperRecord, ReadsEveryFieldOfTheMainRecord) {
  MakeShipperTable(dir_.str() + "/SHIPPER", {MainRecord()});
  S s;
  ASSERT_TRUE(s.LoadFromShipperRecord(Open("MAIN01")));
  EXPECT_TRUE(s.Main);
  EXPECT_EQ(s.AddressText(S::kContact), "Lise");
  EXPECT_EQ(s.AddressText(S::kAddress3), "Bureau 9");
  EXPECT_EQ(s.PostalCode(), "H3A 1B2");
  EXPECT_EQ(s.AddressText(S::kCity), "Montreal");
  EXPECT_EQ(s.AddressText(S::kProvince), "QC");
  EXPECT_EQ(s.AddressText(S::kTelephone), "5145550100");
  EXPECT_EQ(s.AddressText(S::kFax), "5145550101");
  EXPECT_EQ(s.AddressText(S::kTaxId), "TX-77");
  EXPECT_TRUE(s.Commissioned);
  EXPECT_EQ(s.Sequence, 41);
  EXPECT_EQ(s.TrackingNumber, 1234567);
  EXPECT_EQ(s.Page, 3);
  EXPECT_EQ(s.Book1, 100);
  EXPECT_EQ(s.Book2, 200);
  EXPECT_EQ(s.Cse.Name, "Broker Inc");
  EXPECT_EQ(s.Cse.Address1, "5 Dock");
  EXPECT_EQ(s.Cse.Country, "US");
  EXPECT_EQ(s.Cod.Contact, "Paul");
  EXPECT_EQ(s.Cod.Telephone, "4165550000");
  EXPECT_TRUE(s.UsCod.SameAsShipper);
  EXPECT_EQ(s.UsCod.Name, "US Remit");
  EXPECT_EQ(s.UsCod.Contact, "Ann");
  EXPECT_EQ(s.UsCod.Address, "9 Main");
  EXPECT_EQ(s.UsCod.PostalCode, "14202");
  EXPECT_EQ(s.UsCod.Telephone, "7165550000");
  EXPECT_TRUE(s.UseCse);
  EXPECT_FALSE(s.UseCc);
  EXPECT_TRUE(s.UseUsDirect);
  EXPECT_EQ(s.CseGroupBy, 2);
  EXPECT_EQ(s.CseBroker, "Clearit");
  EXPECT_TRUE(s.IdgIata);
  EXPECT_TRUE(s.DdgIata);
  EXPECT_FALSE(s.Tdg);
  EXPECT_TRUE(s.CbTdg);
  EXPECT_TRUE(s.Nacb);
  EXPECT_TRUE(s.ExchangeCollectPermission);
  EXPECT_TRUE(s.Isc);
  EXPECT_EQ(s.IscTypes, "AB");
  EXPECT_TRUE(s.EInvoice);
  EXPECT_TRUE(s.DryIce);
  EXPECT_TRUE(s.ProactiveResponse);
  // The main record has no second consignee set.
  EXPECT_EQ(s.SecondCse.Name, "");
  EXPECT_EQ(s.SecondUsCodName, "");
}

TEST_F(ShipperRecord, AnotherShipperCarriesTheSecondConsigneeSet) {
  Row row = OtherRecord("B2", "F");
  row.push_back({"SH_COUNTRY", "US"});
  MakeShipperTable(dir_.str() + "/SHIPPER", {MainRecord(), row});
  S s;
  ASSERT_TRUE(s.LoadFromShipperRecord(Open("B2")));
  EXPECT_FALSE(s.Main);
  EXPECT_EQ(s.AddressText(S::kCountry), "US");
  EXPECT_EQ(s.SecondCse.Name, "Second CSE");
  EXPECT_EQ(s.SecondCse.Country, "US");
  EXPECT_EQ(s.SecondUsCodContact, "Bob");
  EXPECT_EQ(s.SecondUsCodPhone, "555");
  EXPECT_EQ(s.SecondUsCodCity, "Erie");
  EXPECT_EQ(s.SecondUsCodPostal, "16501");
  EXPECT_EQ(s.SecondUsCodName, "Erie Co");
}

TEST_F(ShipperRecord, AnOlderTableWithoutTheOptionalFieldsReadsThemAsFalse) {
  Row row = MainRecord();
  std::erase_if(row, [](const auto& cell) {
    for (const char* name : {"DDG_IATA", "TDG", "CB_TDG", "EXCH_COLL", "ISC", "ISC_TYPES", "E_INV",
                             "DRY_ICE", "PRO_RESP", "SH_COUNTRY"}) {
      if (cell.first == name) return true;
    }
    return false;
  });
  MakeShipperTable(dir_.str() + "/SHIPPER", {row}, /*optional=*/false);
  S s;
  ASSERT_TRUE(s.LoadFromShipperRecord(Open("MAIN01")));
  EXPECT_EQ(s.AddressText(S::kName), "Maple Freight");
  EXPECT_EQ(s.AddressText(S::kCountry), "CA");
  EXPECT_FALSE(s.DdgIata || s.CbTdg || s.ExchangeCollectPermission || s.Isc || s.EInvoice ||
               s.DryIce || s.ProactiveResponse);
  EXPECT_EQ(s.IscTypes, "");
}

TEST_F(ShipperRecord, NoRecordChangesNothing) {
  MakeShipperTable(dir_.str() + "/SHIPPER", {});
  S s;
  s.SetAddressText(S::kName, "kept");
  EXPECT_FALSE(s.LoadFromShipperRecord(0));
  cb_ = xbase::OpenData();
  const int t = xbase::mOpen(cb_, dir_.str() + "/SHIPPER", "");  // positioned nowhere
  EXPECT_FALSE(s.LoadFromShipperRecord(t));
  EXPECT_EQ(s.AddressText(S::kName), "kept");
}

// ---- Reset, texts and notifications -------------------------------------------------------------

TEST(ShipperReset, ClearsTheRecordToItsStartValues) {
  S s;
  s.SetAddressText(S::kName, "x");
  s.SetAddressText(S::kSpare, "y");
  s.SetNotifyEmail(5, "a@b.c");
  s.SetNotifyShip(1, true);
  s.SetNotifySub(2, 7);
  s.Sequence = 9;
  s.Commissioned = true;
  s.ExchangeCollect.Amount = 12.5;
  s.Cod.Name = "c";
  s.Reset();
  for (int i = 0; i < S::kAddressTextCount; ++i) EXPECT_EQ(s.AddressText(i), "") << i;
  EXPECT_EQ(s.NotifyEmail(5), "");
  EXPECT_FALSE(s.NotifyShip(1));
  EXPECT_EQ(s.NotifySub(2), 0);
  EXPECT_EQ(s.Sequence, -1);
  EXPECT_EQ(s.TrackingNumber, -1);
  EXPECT_EQ(s.Page, -1);
  EXPECT_EQ(s.Book1, -1);
  EXPECT_EQ(s.Book2, -1);
  EXPECT_FALSE(s.Commissioned);
  EXPECT_EQ(s.ExchangeCollect.Amount, 0.0);
  EXPECT_EQ(s.Cod.Name, "");
  EXPECT_FALSE(s.LookupFresh());

  // Indexes outside the ranges read empty and are not written.
  s.SetAddressText(15, "x");
  s.SetAddressText(-1, "x");
  EXPECT_EQ(s.AddressText(15), "");
  s.SetNotifyEmail(0, "x");
  s.SetNotifyEmail(6, "x");
  EXPECT_EQ(s.NotifyEmail(0), "");
  EXPECT_EQ(s.NotifyEmail(6), "");
}

// ---- The look-up ------------------------------------------------------------------------------

class ShipperLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeZoneTab(Rating("ZONE_TAB"), {{{"FSA_FROM", "A0A"}, {"FSA_TO", "A9Z"}, {"TABLE_NO", "7"}},
                                     {{"FSA_FROM", "H0A"}, {"FSA_TO", "H9Z"}, {"TABLE_NO", "3"}},
                                     {{"FSA_FROM", "H3A"}, {"FSA_TO", "H3A"}, {"TABLE_NO", "9"}}});
    MakePostal(Rating("POSTAL"), {PostalRow("H3A1A0", "H3A1Z9", 521, 4, 5, 500, 600),
                                  PostalRow("K1A***", "K1A***", 610, 1, 2, 600, 700)});
  }
  static Row PostalRow(const char* from, const char* to, int slic, int d, int g, int lb, int ub) {
    return {{"POSTAL_COD", from},
            {"POSTAL_TO", to},
            {"SLIC", std::to_string(slic)},
            {"D_ORIG", std::to_string(d)},
            {"G_ORIG", std::to_string(g)},
            {"D_EXR_LB", std::to_string(lb)},
            {"D_EXR_UB", std::to_string(ub)}};
  }
  std::string Rating(const std::string& name) const { return dir_.str() + "/" + name; }
  S Party(const std::string& code) {
    S s;
    s.SetRatingDir(dir_.str());
    s.SetPostalCode(code);
    return s;
  }
  TempDir dir_;
};

TEST_F(ShipperLookup, FindsZoneTableServiceCentreAndRange) {
  struct Case {
    const char* code;
    int zone, slic, lower, upper, d, g;
  };
  const Case cases[] = {
      {"H3A 1B2", 3, 521, 500, 600, 4, 5},  // first ZONE_TAB range wins (record order)
      {"A1B 2C3", 7, 0, 0, 0, 0, 0},        // no POSTAL row: all five 0
      {"K1A 0B1", 0, 610, 600, 700, 1, 2},  // no zone range: 0, not -1; whole-area row
      {"", 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    S s = Party(c.code);
    EXPECT_EQ(s.ZoneTable(), c.zone);
    EXPECT_EQ(s.Slic(), c.slic);
    EXPECT_EQ(s.RangeLower(), c.lower);
    EXPECT_EQ(s.RangeUpper(), c.upper);
    EXPECT_EQ(s.OriginD(), c.d);
    EXPECT_EQ(s.OriginG(), c.g);
    EXPECT_TRUE(s.LookupFresh());
  }
}

TEST_F(ShipperLookup, RunsOncePerPostalCode) {
  S s = Party("H3A 1B2");
  EXPECT_FALSE(s.LookupFresh());
  EXPECT_EQ(s.ZoneTable(), 3);

  // Tables changed after the look-up: the results kept for this code still answer.
  MakeZoneTab(Rating("ZONE_TAB"), {{{"FSA_FROM", "A0A"}, {"FSA_TO", "Z9Z"}, {"TABLE_NO", "5"}}});
  MakePostal(Rating("POSTAL"), {PostalRow("A0A0A0", "Z9Z9Z9", 99, 9, 9, 90, 99)});
  EXPECT_EQ(s.Slic(), 521);
  EXPECT_EQ(s.RangeUpper(), 600);
  s.SetPostalCode("H3A 1B2");  // the same code: nothing to look up again
  EXPECT_TRUE(s.LookupFresh());
  EXPECT_EQ(s.ZoneTable(), 3);

  // A new code is looked up afresh, also when set as address text 4.
  s.SetPostalCode("K1A 0B1");
  EXPECT_FALSE(s.LookupFresh());
  EXPECT_EQ(s.ZoneTable(), 5);
  EXPECT_EQ(s.Slic(), 99);
  s.SetAddressText(S::kPostalCode, "H3A 1B2");
  EXPECT_EQ(s.ZoneTable(), 5);

  // Reset forgets the look-up.
  s.Reset();
  EXPECT_FALSE(s.LookupFresh());
}

TEST_F(ShipperLookup, NoLookupPartiesAnswerFixedValues) {
  S s(/*noLookup=*/true);
  s.SetRatingDir(dir_.str());
  s.SetPostalCode("H3A 1B2");
  EXPECT_EQ(s.ZoneTable(), -1);
  EXPECT_EQ(s.Slic(), -1);
  EXPECT_EQ(s.RangeLower(), 0);
  EXPECT_EQ(s.RangeUpper(), 9998);
  EXPECT_FALSE(s.LookupFresh());
  s.Reset();  // the flag survives Reset
  EXPECT_TRUE(s.NoLookup());
  EXPECT_EQ(s.RangeUpper(), 9998);
}

TEST(ShipperLookupMissing, MissingTablesAnswerAsNoMatchingRow) {
  TempDir dir;
  S s;
  s.SetRatingDir(dir.str());
  s.SetPostalCode("H3A 1B2");
  EXPECT_EQ(s.ZoneTable(), 0);
  EXPECT_EQ(s.Slic(), 0);
  EXPECT_EQ(s.RangeLower(), 0);
  EXPECT_EQ(s.RangeUpper(), 0);
}

// ---- Settings: main shipper, dimfact, exchange collect
// --------------------------------------------

// A station whose data directory holds SHIPPER and whose rating directory holds the given tables.
class StationSettings : public ::testing::Test {
 protected:
  std::string Ini(const std::string& lines) {
    const std::string path = dir_.str() + "/KORVALIN.INI";
    writeFile(path, "[System Directories]\nData=" + dir_.str() + "/data\nRating=" + dir_.str() +
                        "/rating\nMulti-Shipper=" + dir_.str() + "/multi\n" + lines);
    MakeDirectories();
    return path;
  }
  void SetUp() override { MakeDirectories(); }
  void MakeDirectories() {
    for (const char* sub : {"data", "rating", "multi"})
      std::filesystem::create_directories(dir_ / sub);
  }
  static TSettingsOptions Options() {
    TSettingsOptions o;
    o.hooks = TableSettingsHooks();
    o.hooks.fileVersion = [](const std::string&) { return std::string("1.0"); };
    return o;
  }
  TempDir dir_;
};

TEST_F(StationSettings, TheMainShipperIsLoadedAtStart) {
  const std::string ini = Ini("[Shipper Information]\nCompanyName=Prairie Parts\n");
  MakeShipperTable(dir_.str() + "/data/SHIPPER", {MainRecord()});
  MakeZoneTab(dir_.str() + "/rating/ZONE_TAB",
              {{{"FSA_FROM", "H0A"}, {"FSA_TO", "H9Z"}, {"TABLE_NO", "3"}}});
  {
    TSystemSettings settings(ini, true, Options());
    ASSERT_NE(settings.MainShipper(), nullptr);
    EXPECT_EQ(settings.MainShipper()->AddressText(S::kName), "Maple Freight");
    EXPECT_EQ(settings.MainShipper()->ZoneTable(), 3);  // through the settings' RatingDir
  }
  {
    TSystemSettings settings(ini, false, Options());
    ASSERT_NE(settings.MainShipper(), nullptr);
    EXPECT_EQ(settings.MainShipper()->AddressText(S::kName), "");
  }
}

TEST_F(StationSettings, WithoutAShipperTableTheStationValuesApply) {
  TSystemSettings settings(Ini("[Shipper Information]\nCompanyName=Prairie Parts\n"), true,
                           Options());
  ASSERT_NE(settings.MainShipper(), nullptr);
  EXPECT_EQ(settings.MainShipper()->AddressText(S::kName), "Prairie Parts");
  EXPECT_EQ(settings.MainShipper()->AddressText(S::kCountry), "CA");
}

TEST_F(StationSettings, InstalledHooksServeEverySettingsObject) {
  const std::string ini = Ini("[Shipper Information]\nCompanyName=Prairie Parts\n");
  const TSettingsHooks saved = DefaultSettingsHooks();
  InstallTableHooks();
  {
    TSettingsOptions o;
    o.hooks.fileVersion = [](const std::string&) { return std::string("1.0"); };
    TSystemSettings settings(ini, true, o);
    ASSERT_NE(settings.MainShipper(), nullptr);
    EXPECT_EQ(settings.MainShipper()->AddressText(S::kName), "Prairie Parts");
  }
  DefaultSettingsHooks() = saved;
}

TEST_F(StationSettings, DimfactValuesComeFromTheFirstRecord) {
  const std::string ini = Ini("");
  test::MakeTable(dir_.str() + "/rating/dimfact",
                  {test::N("CA_LB", 6), {"CA_KG", 'N', 8, 1, 0}, test::N("CA_AIR_LB", 6)}, {},
                  {{{"CA_LB", "166"}, {"CA_KG", "6000.5"}, {"CA_AIR_LB", "139"}},
                   {{"CA_LB", "1"}, {"CA_KG", "1"}, {"CA_AIR_LB", "1"}}});
  TSystemSettings settings(ini, true, Options());
  EXPECT_EQ(settings.CA_LB().Value(), 166.0);
  EXPECT_EQ(settings.CA_KG().Value(), 6000.5);
  EXPECT_EQ(settings.CA_AIR_LB().Value(), 139.0);
  EXPECT_EQ(settings.CA_AIR_KG().Value(), 0.0);  // no such field
}

TEST(ReadFirstRecordDouble, MissingOrEmptyTablesReadZero) {
  TempDir dir;
  const std::string path = dir.str() + "/dimfact";
  EXPECT_EQ(ReadFirstRecordDouble(path, "CA_LB"), 0.0);  // no table
  test::MakeTable(path, {test::N("CA_LB", 6)}, {}, {});
  EXPECT_EQ(ReadFirstRecordDouble(path, "CA_LB"), 0.0);  // no record
  test::writeFile(dir / "broken.dbf", "not a table");
  EXPECT_EQ(ReadFirstRecordDouble(dir.str() + "/broken", "CA_LB"), 0.0);
}

TEST_F(StationSettings, ExchangeCollectAllowed) {
  // Multi-shipper station: the shipper's own record decides.
  MakeShipperTable(dir_.str() + "/multi/SHIPPER",
                   {MainRecord(), OtherRecord("10", "T"), OtherRecord("B2", "F")});
  struct Case {
    const char* id;
    bool allowed;
  };
  {
    TSystemSettings multi(Ini("[System Settings]\nExchangeCollect=1\nMultiShipper=1\n"), true,
                          Options());
    const Case cases[] = {{"10", true},    {"B2", false}, {"MAIN01", true},
                          {"  10 ", true}, {"1", false},  // "1" is not shipper "10"
                          {"NOPE", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(ExchangeCollectAllowed(multi, c.id), c.allowed) << c.id;

    // Through the global settings object.
    TSystemSettings* saved = SystemSettings;
    SystemSettings = &multi;
    EXPECT_TRUE(ExchangeCollectAllowed("10"));
    SystemSettings = nullptr;
    EXPECT_FALSE(ExchangeCollectAllowed("10"));
    SystemSettings = saved;
  }
  {
    // An older table without exch_coll: no shipper may.
    Row row = OtherRecord("10", "T");
    row.pop_back();  // EXCH_COLL
    MakeShipperTable(dir_.str() + "/multi/SHIPPER", {row}, false);
    TSystemSettings multi(Ini("[System Settings]\nExchangeCollect=1\nMultiShipper=1\n"), true,
                          Options());
    EXPECT_FALSE(ExchangeCollectAllowed(multi, "10"));
  }
  {
    TSystemSettings off(Ini("[System Settings]\nExchangeCollect=0\nMultiShipper=1\n"), true,
                        Options());
    EXPECT_FALSE(ExchangeCollectAllowed(off, "10"));
  }
  {
    // Single-shipper station: allowed without a table.
    std::filesystem::remove_all(dir_ / "multi");
    TSystemSettings single(Ini("[System Settings]\nExchangeCollect=1\nMultiShipper=0\n"), true,
                           Options());
    EXPECT_TRUE(ExchangeCollectAllowed(single, "anyone"));
  }
  {
    // Multi-shipper without a SHIPPER table: nobody.
    TSystemSettings multi(Ini("[System Settings]\nExchangeCollect=1\nMultiShipper=1\n"), true,
                          Options());
    EXPECT_FALSE(ExchangeCollectAllowed(multi, "10"));
  }
}

}  // namespace
}  // namespace kv::station
