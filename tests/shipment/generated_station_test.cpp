// Every shipment of a generated station loaded and saved back as the end-of-day close does:
// only what a load normalises may change, in the SHIPMENT record, and a full save of each
// shipment leaves its packages, dangerous-goods lines and invoice lines as they were.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "shipment/shipment.h"
#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "tests/shipment/shipment_test_station.h"
#include "tools/demostation/generator.h"

namespace kv::shipment::test {
namespace {

namespace fs = std::filesystem;

// A field the generator left blank and the save wrote as false or zero: the same value to the
// station's programs.
bool BlankToZero(const std::string& before, const std::string& after) {
  if (!ShipmentStation::Trimmed(before).empty()) return false;
  const std::string a = ShipmentStation::Trimmed(after);
  return a == "F" || a.find_first_not_of("0.") == std::string::npos;
}

class GeneratedStation : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvshipmentgen-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    demo::GeneratorOptions options;
    options.dir = (root_ / "station").string();
    options.shipments = 150;
    options.multiShipper = GetParam();
    options.hvEdition = GetParam();
    demo::GenerationReport report;
    std::string error;
    ASSERT_TRUE(demo::generateStation(options, report, error)) << error;
    station::TSettingsOptions so;
    so.hooks = station::TableSettingsHooks();
    settings_ = std::make_unique<station::TSystemSettings>(options.dir + "/KORVALIN.INI", true, so);
    data_ = settings_->DataDir();
    SetLastNonArsShipmentId(0);
  }
  void TearDown() override {
    settings_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Every record of a table by record number, deleted ones included.
  std::vector<Stored> Records(const std::string& table) const {
    std::vector<Stored> out;
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, xbase::SafeDir(data_) + table, "");
    EXPECT_NE(t, 0) << table;
    for (int r = xbase::d4top(t); r == 0 && !xbase::d4eof(t); r = xbase::d4skip(t, 1)) {
      Stored s;
      for (int j = 1; j <= xbase::d4numFields(t); ++j) {
        const int f = xbase::d4fieldJ(t, j);
        s[xbase::f4name(f)] = xbase::f4str(f);
      }
      if (xbase::d4deleted(t)) s["*DELETED*"] = "T";
      out.push_back(std::move(s));
    }
    xbase::d4close(t);
    xbase::CloseData(cb);
    return out;
  }

  // The table holds the records it held, field by field, but for the fields named.
  void ExpectSame(const std::string& table, const std::vector<Stored>& before,
                  const std::set<std::string>& mayChange) const {
    const std::vector<Stored> after = Records(table);
    ASSERT_EQ(after.size(), before.size()) << table;  // no record added or lost
    for (size_t i = 0; i < after.size(); ++i) {
      for (const auto& [field, value] : before[i]) {
        const std::string& now = after[i].at(field);
        if (now == value || mayChange.count(field) || BlankToZero(value, now)) continue;
        ADD_FAILURE() << table << " record " << i + 1 << " (shipment " << before[i].at("SHIPMENTID")
                      << ") " << field << ": [" << value << "] -> [" << now << "]";
      }
    }
  }

  fs::path root_;
  std::unique_ptr<station::TSystemSettings> settings_;
  std::string data_;
};

INSTANTIATE_TEST_SUITE_P(Stations, GeneratedStation, ::testing::Bool(), [](const auto& tp) {
  return tp.param ? std::string("MultiShipperHV") : std::string("SingleShipperLT");
});

// What a load normalises, and what the close's save writes differently from the station.
bool MayChange(const std::string& field) {
  static const std::set<std::string> fields = {
      "BILL_OPT", "BILL_FRT", "BILL_DT", "SRV_LVL", "PKG_COUNT", "EXCH_COLL", "ST_PROV", "SH_PROV",
      "SO_PROV", "BT_PROV", "DT_PROV", "ST_POSTAL", "SH_POSTAL", "SO_POSTAL", "BT_POSTAL",
      "DT_POSTAL",
      // SaveShipment writes the first package's tracking number unless the close saves.
      "TRACK_NO"};
  if (fields.count(field)) return true;
  for (const char* flag : {"NTFSHIP", "NTFEXC", "NTFDEL", "NTFSUB"}) {
    if (field.rfind(flag, 0) == 0) return true;
  }
  return false;
}

TEST_P(GeneratedStation, LoadThenSaveChangesOnlyWhatTheLoadNormalises) {
  const std::vector<Stored> before = Records("SHIPMENT");
  ASSERT_GT(before.size(), 100u);
  const bool multiShipper = settings_->MultiShipper().Value();
  for (const Stored& record : before) {
    if (record.count("*DELETED*")) continue;
    const long id = std::stol(record.at("SHIPMENTID"));
    TShipment s(*settings_);
    ASSERT_TRUE(s.Load(data_, "SHIPMENT", false, id, "INVOICE", "DANGER", "PACKAGE"))
        << s.ErrorText();
    ASSERT_TRUE(s.SaveShipment(data_, "SHIPMENT", true)) << s.ErrorText();
  }
  const std::vector<Stored> after = Records("SHIPMENT");
  ASSERT_EQ(after.size(), before.size());
  std::map<std::string, int> changes;
  for (size_t i = 0; i < before.size(); ++i) {
    for (const auto& [field, value] : before[i]) {
      if (after[i].at(field) == value || BlankToZero(value, after[i].at(field))) continue;
      if (field == "TRACK_NO" && !multiShipper) {
        ADD_FAILURE() << "shipment " << before[i].at("SHIPMENTID") << " TRACK_NO: " << value
                      << " -> " << after[i].at(field);
      }
      if (!MayChange(field)) {
        ADD_FAILURE() << "shipment " << before[i].at("SHIPMENTID") << " " << field << ": [" << value
                      << "] -> [" << after[i].at(field) << "]";
      }
      ++changes[field];
    }
  }
  for (const auto& [field, count] : changes) std::cout << field << " changed " << count << "\n";
}

TEST_P(GeneratedStation, SaveAllOfEveryShipmentLeavesItsCompanionsAsTheyWere) {
  const std::vector<Stored> packages = Records("PACKAGE");
  const std::vector<Stored> danger = Records("DANGER");
  const std::vector<Stored> invoice = Records("INVOICE");
  for (const Stored& record : Records("SHIPMENT")) {
    if (record.count("*DELETED*")) continue;
    const long id = std::stol(record.at("SHIPMENTID"));
    TShipment s(*settings_);
    ASSERT_TRUE(s.Load(data_, "SHIPMENT", true, id, "INVOICE", "DANGER", "PACKAGE"))
        << s.ErrorText();
    ASSERT_TRUE(s.SaveAll(data_, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) << s.ErrorText();
  }
  ExpectSame("DANGER", danger, {});
  ExpectSame("INVOICE", invoice, {});
  // A forced signature and a box's dimensions are what a load gives a package.
  ExpectSame("PACKAGE", packages, {"DEL_CONF", "LENGTH", "WIDTH", "HEIGHT"});
}

}  // namespace
}  // namespace kv::shipment::test
