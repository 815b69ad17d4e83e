// A generated station: every table opens with its tags intact, and the data holds together the
// way the programs rely on (services, packages, tracking numbers, postal codes, zones, rates).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "shipment/tracking_numbers.h"
#include "station/system_settings.h"
#include "tools/demostation/generator.h"
#include "tools/schema/schema.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::demo {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kvdemo-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string trim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

using Record = std::map<std::string, std::string>;

// Every record of a table, field name to trimmed text.
std::vector<Record> readAll(const std::string& path) {
  std::vector<Record> out;
  auto t = xbase::Table::open(path);
  for (int rc = t->top(); rc == xbase::kOk; rc = t->skip(1)) {
    Record r;
    for (size_t i = 0; i < t->fields().size(); ++i) {
      r[t->fields()[i].name] = trim(t->rawField(i));
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double num(const Record& r, const char* field) {
  return std::atof(r.at(field).c_str());
}

GeneratorOptions optionsFor(const std::string& dir) {
  GeneratorOptions o;
  o.dir = dir;
  o.seed = 11;
  o.shipments = 500;
  o.multiShipper = true;
  o.shippers = 4;
  o.date = platform::encodeDate(2026, 12, 15);
  return o;
}

// One multi-shipper station shared by the tests that only read it.
class DemoStation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    station_ = dir_->path() + "/station";
    std::string error;
    GenerationReport report;
    generated_ = generateStation(optionsFor(station_), report, error);
    error_ = error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(generated_) << error_; }

  static std::string data(const char* table) { return station_ + "/" + table; }
  static std::string rating(const char* table) { return station_ + "/ZNRT/" + table; }

  static TempDir* dir_;
  static std::string station_;
  static bool generated_;
  static std::string error_;
};
TempDir* DemoStation::dir_ = nullptr;
std::string DemoStation::station_;
bool DemoStation::generated_ = false;
std::string DemoStation::error_;

TEST_F(DemoStation, EveryTableOpensWithItsLayoutAndEveryTagChecksOut) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(station_)) {
    if (entry.path().extension() != ".dbf") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const schema::TableSchema* schema = schema::findTable(name);
    ASSERT_NE(schema, nullptr) << "a table the schema does not know";
    found.insert(schema->name);
    auto t = xbase::Table::open(entry.path().string());
    const auto fields = schema::fieldsOf(*schema, schema::Layout::Current);
    ASSERT_EQ(t->fields().size(), fields.size());
    EXPECT_EQ(t->tagCount(), static_cast<int>(schema->tags.size()));
    EXPECT_EQ(t->checkIndex(), "");
  }
  for (const schema::TableSchema* t : schema::allTables()) {
    // The truck day table is made by the station's shipping program, not found at the start.
    if (std::string_view(t->name) == "TrkNDay") continue;
    EXPECT_TRUE(found.count(t->name)) << "missing " << t->name;
  }
}

TEST_F(DemoStation, EveryServiceLevelIsInTheServiceTable) {
  const int cb = xbase::OpenData();
  const int services = xbase::mOpen(cb, rating("SERVICES"), "CODES");
  ASSERT_NE(services, 0);
  for (const Record& s : readAll(data("SHIPMENT"))) {
    const std::string& code = s.at("SRV_LVL");
    SCOPED_TRACE(s.at("SHIPMENTID") + " " + code);
    ASSERT_EQ(code.size(), 2u);
    // A row of the code for the shipment's kind: US domestic rows for carrier 1, others else.
    const bool carrierOne = s.at("CARRIER") == "1";
    bool qualifies = false;
    for (int rc = xbase::d4seek(services, code); rc == 0; rc = xbase::d4seekNext(services, code)) {
      qualifies = qualifies || ((trim(xbase::fetch(services, "DEST")) == "N") == carrierOne);
    }
    EXPECT_TRUE(qualifies);
  }
  xbase::d4close(services);
  xbase::CloseData(cb);
}

TEST_F(DemoStation, PackagesLinesAndInvoicesBelongToTheirShipments) {
  std::map<std::string, int> expectedPackages;
  for (const Record& s : readAll(data("SHIPMENT"))) {
    EXPECT_TRUE(expectedPackages.emplace(s.at("SHIPMENTID"), num(s, "PKG_COUNT")).second)
        << "shipment id twice: " << s.at("SHIPMENTID");
  }
  std::map<std::string, int> packages;
  std::set<std::pair<std::string, std::string>> packageKeys;
  for (const Record& p : readAll(data("PACKAGE"))) {
    ASSERT_TRUE(expectedPackages.count(p.at("SHIPMENTID"))) << "orphan " << p.at("TRACK_NO");
    ++packages[p.at("SHIPMENTID")];
    EXPECT_EQ(std::stoi(p.at("PKG_NO")), packages[p.at("SHIPMENTID")]);
    packageKeys.emplace(p.at("SHIPMENTID"), p.at("PKG_NO"));
  }
  for (const auto& [id, count] : expectedPackages) EXPECT_EQ(packages[id], count) << id;
  for (const Record& d : readAll(data("DANGER"))) {
    EXPECT_TRUE(packageKeys.count({d.at("SHIPMENTID"), d.at("PKG_NO")})) << d.at("SHIPMENTID");
  }
  for (const Record& i : readAll(data("INVOICE"))) {
    EXPECT_TRUE(expectedPackages.count(i.at("SHIPMENTID"))) << i.at("SHIPMENTID");
  }
}

TEST_F(DemoStation, TrackingNumbersCarryValidCheckDigits) {
  std::map<std::string, std::string> carrierOf, leadOf, accountOf;
  for (const Record& s : readAll(data("SHIPMENT"))) {
    carrierOf[s.at("SHIPMENTID")] = s.at("CARRIER");
    leadOf[s.at("SHIPMENTID")] = s.at("TRACK_NO");
    accountOf[s.at("SHIPMENTID")] = s.at("SH_ACCTNO");
  }
  std::set<std::string> seen;
  long checked = 0;
  for (const Record& p : readAll(data("PACKAGE"))) {
    const std::string& t = p.at("TRACK_NO");
    SCOPED_TRACE(t);
    EXPECT_TRUE(seen.insert(t).second) << "tracking number given twice";
    if (p.at("PKG_NO") == "1") {
      EXPECT_EQ(leadOf[p.at("SHIPMENTID")], t);
    }
    if (std::stoi(carrierOf[p.at("SHIPMENTID")]) >= 2) {
      // Freight: the account and the package sequence, no check character.
      EXPECT_EQ(t.size(), 13u);
      continue;
    }
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(t.substr(0, 2), "7Q");
    EXPECT_EQ(t.substr(2, 6), accountOf[p.at("SHIPMENTID")]);
    EXPECT_EQ(t.back(), shipment::CheckDigit(t.substr(0, 17)));
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

// The search of the POSTAL table the station makes: the range whose upper end is at or after
// the code and whose lower end is not after it, else the row of the whole area ("K1A***").
bool inPostalTable(int postal, const std::string& code) {
  const std::string key = code.substr(0, 3) + code.substr(code.size() - 3);
  const int rc = xbase::d4seek(postal, key);
  if (rc == 0) return true;
  if (rc == 2 && trim(xbase::fetch(postal, "POSTAL_COD")) <= key) return true;
  return xbase::d4seek(postal, code.substr(0, 3) + "***") == 0;
}

TEST_F(DemoStation, EveryCanadianPostalCodeFallsInAPostalRangeOrArea) {
  const int cb = xbase::OpenData();
  const int postal = xbase::mOpen(cb, rating("POSTAL"), "POSTAL_TO");
  ASSERT_NE(postal, 0);
  long checked = 0;
  auto check = [&](const std::string& code, const std::string& province) {
    SCOPED_TRACE(code);
    ASSERT_EQ(code.size(), 7u);
    EXPECT_TRUE(inPostalTable(postal, code));
    // The province agrees with the one the station derives from the code.
    const char first = code[0];
    if (first == 'K' || first == 'L' || first == 'M' || first == 'N' || first == 'P') {
      EXPECT_EQ(province, "ON");
    } else if (first == 'G' || first == 'H' || first == 'J') {
      EXPECT_EQ(province, "QC");
    }
    ++checked;
  };
  for (const Record& s : readAll(data("SHIPMENT"))) {
    for (const char* block : {"SH", "ST", "SO", "BT", "DT"}) {
      const std::string b = block;
      if (s.at(b + "_COUNTRY") == "CA") check(s.at(b + "_POSTAL"), s.at(b + "_PROV"));
    }
  }
  for (const Record& s : readAll(data("SHIPPER"))) {
    if (s.at("SH_COUNTRY") == "CA") check(s.at("SH_POSTAL"), s.at("SH_PROV"));
  }
  EXPECT_GT(checked, 500);
  xbase::d4close(postal);
  xbase::CloseData(cb);
}

TEST_F(DemoStation, ZonesAndRatesAgreeWithTheReferenceTables) {
  const int cb = xbase::OpenData();
  const int zones = xbase::mOpen(cb, rating("ZN_CAN"), "KEY");
  const int codes = xbase::mOpen(cb, rating("SERVICES"), "CODES");
  const int rates = xbase::mOpen(cb, rating("PRATES"), "KEY");
  const int zoneTab = xbase::mOpen(cb, rating("ZONE_TAB"), "");
  ASSERT_TRUE(zones && codes && rates && zoneTab);
  // The main shipper's zone table.
  const auto shippers = readAll(data("SHIPPER"));
  std::string origin;
  for (const Record& s : shippers) {
    if (s.at("MAIN") == "T") origin = s.at("SH_POSTAL").substr(0, 3);
  }
  int table = 0;
  for (int rc = xbase::d4top(zoneTab); rc == 0; rc = xbase::d4skip(zoneTab, 1)) {
    if (trim(xbase::fetch(zoneTab, "FSA_FROM")) <= origin &&
        origin <= trim(xbase::fetch(zoneTab, "FSA_TO"))) {
      table = xbase::ifetch(zoneTab, "TABLE_NO");
      break;
    }
  }
  ASSERT_GT(table, 0);
  static constexpr const char* kColumns[] = {"ZNEAM", "ZNXPRS", "ZNXPRSVR", "ZNEXP",
                                             nullptr, "ZNSTD",  "ZNECO"};
  long domestic = 0, rated = 0;
  for (const Record& s : readAll(data("SHIPMENT"))) {
    SCOPED_TRACE(s.at("SHIPMENTID"));
    if (s.at("CARRIER") != "0" || s.at("TRANS_TYPE") == "2") continue;
    ASSERT_EQ(xbase::d4seek(codes, s.at("SRV_LVL")), 0);
    const int level = xbase::ifetch(codes, "OPTION");
    const int zone = std::stoi(s.at("ZONE"));
    // The zone code ends with the zone.
    EXPECT_EQ(std::stoi(s.at("SERV_ZONE")) % 100, zone);
    if (s.at("RS") == "0" && s.at("ST_COUNTRY") == "CA") {
      char key[16];
      std::snprintf(key, sizeof key, "96%2d%s", table, s.at("ST_POSTAL").substr(0, 3).c_str());
      const int rc = xbase::d4seek(zones, key);
      ASSERT_TRUE(rc == 0 || rc == 2);
      ASSERT_EQ(xbase::ifetch(zones, "TABLE_NO"), table);
      ASSERT_NE(kColumns[level], nullptr);
      EXPECT_EQ(xbase::ifetch(zones, kColumns[level]), zone);
      ++domestic;
    }
    // The published rates hold the shipment's key when it has a charge.
    if (num(s, "PUB_CHARGE") > 0) {
      const long w = static_cast<long>(num(s, "BILL_WGT"));
      const long k = w >= 501 ? 501 : w >= 151 ? 151 : w;
      const std::string country = s.at("ST_COUNTRY");
      const char* region = country == "CA"                      ? "CAN"
                           : country == "US" || country == "PR" ? "USA"
                           : country == "MX"                    ? "MEX"
                                                                : "INT";
      char key[32];
      std::snprintf(key, sizeof key, "%s96T%02d%03ld", region, zone, k);
      EXPECT_EQ(xbase::d4seek(rates, key), 0) << key;
      ++rated;
    }
  }
  EXPECT_GT(domestic, 100);
  EXPECT_GT(rated, 200);
  xbase::CloseData(cb);
}

TEST_F(DemoStation, TheMixCoversEveryKindOfShipment) {
  const auto shipments = readAll(data("SHIPMENT"));
  const auto packages = readAll(data("PACKAGE"));
  std::set<std::string> returnCodes, shippers, errors, carriers, transTypes;
  std::map<std::string, int> consolidationKeys;
  bool cod = false, declared = false, saturday = false, delConf = false, dryIce = false;
  bool dangerous = false, notify = false, voided = false, documents = false, us = false;
  bool international = false, residential = false, envelope = false, pak = false;
  for (const Record& s : shipments) {
    if (s.at("RS") != "0") returnCodes.insert(s.at("RS"));
    shippers.insert(s.at("SHIPPER_ID"));
    if (!s.at("ERR_STAT").empty()) errors.insert(s.at("ERR_STAT"));
    carriers.insert(s.at("CARRIER"));
    transTypes.insert(s.at("TRANS_TYPE"));
    declared = declared || num(s, "DECL_VALUE") > 0;
    saturday = saturday || s.at("SAT_DELV") == "T";
    dangerous = dangerous || s.at("IDG") == "T";
    notify = notify || s.at("NTFENABLE") == "T";
    voided = voided || s.at("VOID") == "T";
    documents = documents || (s.at("DOCUMENTS") == "T" && s.at("ST_COUNTRY") != "CA");
    us = us || s.at("ST_COUNTRY") == "US";
    international = international || (s.at("ST_COUNTRY") != "US" && s.at("ST_COUNTRY") != "CA");
    residential = residential || s.at("RES_IND") == "T";
    envelope = envelope || s.at("PKG_TYPE") == "1";
    pak = pak || s.at("PKG_TYPE") == "2";
    // The consolidation key of the close (without the customer-id variant).
    if (s.at("VOID") != "T" && s.at("ST_COUNTRY") == "CA" && s.at("PKG_TYPE") == "0" &&
        num(s, "X_COD_AMT") == 0 && s.at("NTFENABLE") != "T" && s.at("RS") == "0") {
      ++consolidationKeys[s.at("ST_POSTAL") + s.at("SH_ACCTNO") + s.at("ST_CUSTID") +
                          s.at("ST_NAME") + s.at("SRV_LVL") + s.at("BILL_OPT") + s.at("SAT_DELV")];
    }
  }
  for (const Record& p : packages) {
    cod = cod || num(p, "COD_AMT") > 0;
    delConf = delConf || p.at("DEL_CONF") != "0";
    dryIce = dryIce || p.at("DRY_ICE") == "T";
  }
  EXPECT_EQ(returnCodes, (std::set<std::string>{"2", "3", "4", "5", "6"}));
  EXPECT_GE(shippers.size(), 3u);  // two Canadian shippers and the US one
  EXPECT_TRUE(errors.count("E") && errors.count("I"));
  EXPECT_EQ(carriers, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_TRUE(transTypes.count("1") && transTypes.count("2"));  // express-COD pairs
  EXPECT_TRUE(cod && declared && saturday && delConf && dryIce && dangerous && notify);
  EXPECT_TRUE(voided && documents && us && international && residential && envelope && pak);
  int groups = 0;
  for (const auto& [key, count] : consolidationKeys) groups += count >= 2;
  EXPECT_GE(groups, 1);
  EXPECT_FALSE(readAll(data("INVOICE")).empty());
  EXPECT_FALSE(readAll(data("DANGER")).empty());
}

TEST_F(DemoStation, SettingsAndRegistryReadBackAsTheProgramsReadThem) {
  station::TSettingsOptions options;
  options.readOnly = true;
  station::TSystemSettings settings(station_ + "/KORVALIN.INI", false, options);
  EXPECT_EQ(fs::path(settings.DataDir()), fs::path(station_));
  EXPECT_EQ(fs::path(settings.RatingDir()), fs::path(station_) / "ZNRT");
  EXPECT_EQ(settings.Units(), 0);
  EXPECT_TRUE(settings.MultiShipper().Value());
  EXPECT_EQ(settings.Language().Value(), "US");
  EXPECT_EQ(settings.VisualRateSource().Value(), 1);

  const platform::ProfileFile ini(station_ + "/KORVALIN.INI");
  const std::string mailbox = ini.readString("ASYNC", "MailboxID", "");
  EXPECT_FALSE(mailbox.empty());
  const platform::Registry registry(station_ + "/registry.ini");
  EXPECT_EQ(registry.readString("Software\\ZAL\\ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID"),
            mailbox);
  EXPECT_EQ(registry.readString("Software\\ZAL\\ICC\\ISP", "ISPEnabled"), "n");

  // The main shipper of the table is the one of KORVALIN.INI.
  for (const Record& s : readAll(data("SHIPPER"))) {
    if (s.at("MAIN") != "T") continue;
    EXPECT_EQ(s.at("SH_ACCTNO"), ini.readString("Shipper Information", "ZALAccount", ""));
    EXPECT_EQ(s.at("SH_POSTAL"), ini.readString("Shipper Information", "PostalCode", ""));
    EXPECT_EQ(s.at("COMMD"), "T");
    EXPECT_GT(num(s, "BOOK1"), 0);
  }
}

TEST_F(DemoStation, LanguageHoldsTheTrackingTextsInEnglishAndFrench) {
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, station_ + "/LANGUAGE", "MESSAGEID");
  ASSERT_NE(t, 0);
  std::vector<int> numbers = {5316, 5317, 8207, 8208};
  for (int n = 5404; n <= 5409; ++n) numbers.push_back(n);
  for (int n = 5421; n <= 5426; ++n) numbers.push_back(n);
  for (int n : numbers) {
    for (const char* lang : {"US", "FR"}) {
      char key[16];
      std::snprintf(key, sizeof key, "%2s%5d", lang, n);
      EXPECT_EQ(xbase::d4seek(t, key), 0) << key;
      EXPECT_FALSE(trim(xbase::fetch(t, "TEXT")).empty()) << key;
    }
  }
  xbase::d4close(t);
  xbase::CloseData(cb);
}

// ---- Stations of their own ------------------------------------------------------------------

TEST_F(DemoStation, TheSameSeedGivesTheSameStationAnotherSeedAnother) {
  TempDir dir;
  GeneratorOptions o = optionsFor(dir.path() + "/again");
  GenerationReport report;
  std::string error;
  ASSERT_TRUE(generateStation(o, report, error)) << error;
  const std::string& a = station_;
  const std::string& b = o.dir;
  long compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(a)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".dbf" && ext != ".INI" && ext != ".ini") continue;
    const fs::path rel = fs::relative(entry.path(), a);
    std::string x = fileBytes(entry.path()), y = fileBytes(fs::path(b) / rel);
    if (ext == ".dbf" && x.size() > 4 && y.size() > 4) {
      x.replace(1, 3, "   ");  // the date of the last change
      y.replace(1, 3, "   ");
    }
    // The settings name the station's own directory.
    for (auto [text, d] : {std::pair{&x, a}, std::pair{&y, b}}) {
      for (size_t at = text->find(d); at != std::string::npos; at = text->find(d)) {
        text->replace(at, d.size(), "<station>");
      }
    }
    EXPECT_EQ(x, y) << rel;
    ++compared;
  }
  EXPECT_GT(compared, 50);

  TempDir other;
  o.dir = other.path() + "/other";
  o.seed = 12;
  ASSERT_TRUE(generateStation(o, report, error)) << error;
  const auto first = readAll(data("SHIPMENT")).front();
  const auto second = readAll(o.dir + "/SHIPMENT").front();
  EXPECT_NE(first.at("ST_NAME") + first.at("TRACK_NO"),
            second.at("ST_NAME") + second.at("TRACK_NO"));
}

TEST(DemoStationGeneration, MetricFrenchSingleShipperStation) {
  TempDir dir;
  GeneratorOptions o;
  o.dir = dir.path() + "/fr";
  o.seed = 3;
  o.shipments = 40;
  o.metric = true;
  o.french = true;
  o.date = platform::encodeDate(2026, 12, 15);
  GenerationReport report;
  std::string error;
  ASSERT_TRUE(generateStation(o, report, error)) << error;
  const auto shippers = readAll(o.dir + "/SHIPPER");
  ASSERT_EQ(shippers.size(), 1u);
  EXPECT_EQ(shippers[0].at("MAIN"), "T");
  EXPECT_EQ(shippers[0].at("SH_PROV"), "QC");
  for (const Record& p : readAll(o.dir + "/PACKAGE")) EXPECT_EQ(p.at("METRIC"), "T");
  for (const Record& s : readAll(o.dir + "/SHIPMENT")) EXPECT_EQ(s.at("SHIPPER_ID"), "");
  const platform::ProfileFile ini(o.dir + "/KORVALIN.INI");
  EXPECT_EQ(ini.readString("Shipper Information", "UNITS", ""), "Metric");
  EXPECT_EQ(ini.readString("System Settings", "Language", ""), "FR");
  EXPECT_EQ(ini.readString("System Settings", "MultiShipper", ""), "0");
}

TEST(DemoStationGeneration, RefusesWhatItCannotDo) {
  TempDir dir;
  GenerationReport report;
  std::string error;
  GeneratorOptions o = optionsFor(dir.path());
  o.shipments = 0;
  { std::ofstream(dir.path() + "/notes.txt") << "mine"; }
  EXPECT_FALSE(generateStation(o, report, error));
  EXPECT_NE(error.find("already holds files"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() + "/SHIPMENT.dbf"));

  o.shares.us = 60;
  o.shares.international = 50;
  EXPECT_FALSE(generateStation(o, report, error));
  EXPECT_NE(error.find("more than 100"), std::string::npos);
  o.shares = Shares{};
  o.dir.clear();
  EXPECT_FALSE(generateStation(o, report, error));

  Shares shares;
  EXPECT_FALSE(setShare(shares, "no-such-share", 5, error));
  EXPECT_FALSE(setShare(shares, "cod", 101, error));
  EXPECT_TRUE(setShare(shares, "cod", 50, error));
  EXPECT_EQ(shares.cod, 50);

  // Asked to, it writes into the occupied directory and removes nothing of its own.
  o.dir = dir.path();
  o.replace = true;
  ASSERT_TRUE(generateStation(o, report, error)) << error;
  EXPECT_TRUE(fs::exists(dir.path() + "/notes.txt"));
  EXPECT_TRUE(readAll(dir.path() + "/SHIPMENT").empty());
}

}  // namespace
}  // namespace kv::demo
