// A station for the numbering tests: the shipment tables with SHIPNO, CONSOL and gccior, a main
// shipper record with its counters, a SERVICES table with a plain and a COD row of domestic
// level 1, and a settings object that loads the main shipper.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shipment/shipment.h"
#include "shipment/tracking_numbers.h"
#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "tests/shipment/shipment_test_station.h"

namespace kv::shipment::test {

inline constexpr const char* kAccount = "ABC123";

// The small-package tracking number of the main shipper's account.
inline std::string Tracking(std::string_view code, long sequence) {
  return PackageTrackingNumber(0, kAccount, code, FormatPackageSequence(sequence));
}

class NumberingStation {
 public:
  NumberingStation() {
    using namespace schema::tables;
    for (const schema::TableSchema* t : {&kShipNo, &kConsol, &kGccIor}) st.Create(st.data, *t);
    st.Create(st.rating, kServices);
    st.Append(st.rating + "/SERVICES",
              {{{"SVC_TYPE", "D"}, {"OPTION", "1"}, {"TRACK_CODE", "01"}, {"DEST", "C"}},
               {{"SVC_TYPE", "D"}, {"OPTION", "1"}, {"TRACK_CODE", "C1"}, {"COD", "T"}}});
  }

  // The main shipper record with the counters given (and a second shipper that is not main).
  void MainShipper(const Row& counters) {
    Row main = {{"SHIPPER_ID", "MAIN1"},
                {"MAIN", "T"},
                {"SH_ACCTNO", kAccount},
                {"SH_COUNTRY", "CA"},
                {"CSE_LD_LTR", "CE"}};
    main.insert(main.end(), counters.begin(), counters.end());
    st.Append("SHIPPER", {{{"SHIPPER_ID", "OTHER"}, {"MAIN", "F"}, {"TRACK_NUM", "500"}}, main});
  }

  void ShipNo(long last) { st.Append("SHIPNO", {{{"SHIPMENTID", std::to_string(last)}}}); }

  // Settings over KORVALIN.INI with the [System Settings] lines given, KVSystem.ini with the
  // [GCC] lines given; the main shipper is loaded from SHIPPER.
  station::TSystemSettings& Settings(const std::vector<std::string>& system = {},
                                     const std::vector<std::string>& gcc = {}) {
    settings_.reset();
    const std::filesystem::path root = std::filesystem::path(st.data).parent_path();
    std::ofstream ini(root / "KORVALIN.INI", std::ios::trunc);
    ini << "[System Directories]\r\nData=" << st.data << "\r\nRating=" << st.rating
        << "\r\nMulti-Shipper=" << st.data << "\r\n[System Settings]\r\n";
    for (const std::string& line : system) ini << line << "\r\n";
    ini.close();
    std::ofstream sys(std::filesystem::path(st.data) / "KVSystem.ini", std::ios::trunc);
    sys << "[GCC]\r\n";
    for (const std::string& line : gcc) sys << line << "\r\n";
    sys.close();
    station::TSettingsOptions options;
    options.hooks = station::TableSettingsHooks();
    options.hooks.fileVersion = [](const std::string&) { return std::string("1.0"); };
    settings_ =
        std::make_unique<station::TSystemSettings>((root / "KORVALIN.INI").string(), true, options);
    return *settings_;
  }

  // A domestic shipment of `packages` packages from the main shipper, service "01".
  std::unique_ptr<TShipment> Shipment(int packages) {
    auto s = std::make_unique<TShipment>(*settings_);
    s->Clear();
    s->SRV_LVL = "01";
    s->Shipper.ShipperId = "MAIN1";
    s->Shipper.AccountNumber = kAccount;
    s->Shipper.SetAddressText(station::TShipperInfo::kCountry, "CA");
    s->ShipTo.SetAddressText(station::TShipperInfo::kCountry, "CA");
    s->PKG_COUNT = packages;
    for (int i = 0; i < packages; ++i) {
      auto p = std::make_unique<TPackage>(*settings_);
      p->WGT = 2;
      s->AppendPackage(std::move(p));
    }
    return s;
  }

  // A stored field of the only or first record of a table, trimmed.
  std::string Field(const std::string& table, const std::string& field, size_t record = 0) const {
    const auto records = st.Records(table);
    if (record >= records.size()) return "<no record>";
    return ShipmentStation::Trimmed(records[record].at(field));
  }

  ShipmentStation st;

 private:
  std::unique_ptr<station::TSystemSettings> settings_;
};

}  // namespace kv::shipment::test
