// A small station for the rating tests: a main shipper in Ottawa ("K2P 1A1", ON, zone table 5),
// the Canadian zone tables (consignees in "K1A" are in zones 1 to 6: early morning 1, express 2,
// saver 3, expedited 4, standard 5, economy 6; service 4 is not offered), the US and
// international zone tables of tests/station/services_test_tables.h, and helpers that write
// rate tables, additional-charges tables and the other rating tables with the station schema.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shipment/shipment.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"
#include "tests/shipment/shipment_test_station.h"
#include "tests/station/services_test_tables.h"
#include "tools/schema/tables.h"

namespace kv::shipment::test {

namespace tables = schema::tables;

inline void SetAddress(station::TShipperInfo& b, const char* country, const char* postal,
                       const char* province = "", const char* city = "") {
  b.SetAddressText(station::TShipperInfo::kCountry, country);
  b.SetPostalCode(postal);
  b.SetAddressText(station::TShipperInfo::kProvince, province);
  b.SetAddressText(station::TShipperInfo::kCity, city);
}

class RatingStation {
 public:
  RatingStation() {
    st.Create(st.rating, tables::kZoneTab);
    Append("ZONE_TAB", {{{"FSA_FROM", "K0A"}, {"FSA_TO", "K9Z"}, {"TABLE_NO", "5"}}});
    st.Create(st.rating, tables::kZnCan);
    Append("ZN_CAN", {{{"TABLE_NO", "5"},
                       {"FSA_FROM", "K0A"},
                       {"FSA_TO", "K9Z"},
                       {"ZNEAM", "1"},
                       {"ZNXPRS", "2"},
                       {"ZNXPRSVR", "3"},
                       {"ZNEXP", "4"},
                       {"ZNSTD", "5"},
                       {"ZNECO", "6"}}});
    st.Create(st.rating, tables::kPostal);
    Append("POSTAL", {PostalRow("K1A0A0", "K1A0Z9", "0"), PostalRow("K2P0A0", "K2P9Z9", "0"),
                      PostalRow("A0A0A0", "A0A9Z9", "10")});
    station::test::MakeUsZones(st.rating);
    station::test::MakeCountry(st.rating);
    station::test::MakeSvfInt(st.rating);
    station::test::MakeMxInt(st.rating);
  }

  // Settings with the [System Settings] lines given; the main shipper in Ottawa, or in the
  // country given.
  station::TSystemSettings& Settings(const std::vector<std::string>& lines = {},
                                     const char* mainCountry = "CA") {
    station::TSystemSettings& s = st.Settings(lines);
    station::TShipperInfo* main = s.MainShipper();
    if (std::string(mainCountry) == "CA") {
      SetAddress(*main, "CA", "K2P 1A1", "ON", "OTTAWA");
    } else {
      SetAddress(*main, mainCountry, "98101", "WA", "SEATTLE");
    }
    return s;
  }

  void Append(const std::string& table, const std::vector<Row>& rows) {
    st.Append(st.rating + "/" + table, rows);
  }
  // A rating table with the station schema and the rows given.
  void Make(const schema::TableSchema& table, const std::vector<Row>& rows) {
    st.Create(st.rating, table);
    Append(table.name, rows);
  }
  // An additional-charges table with the codes and amounts given.
  void MakeCharges(const schema::TableSchema& table,
                   const std::vector<std::pair<std::string, std::string>>& codes) {
    std::vector<Row> rows;
    for (const auto& [code, amount] : codes) rows.push_back({{"CODE", code}, {"CHARGE", amount}});
    Make(table, rows);
  }
  // A table file that exists and is not a table.
  void Damage(const std::string& name) {
    std::string path = st.rating + "/" + name + ".dbf";
    for (const auto& entry : std::filesystem::directory_iterator(st.rating)) {
      if (Upper(entry.path().filename().string()) == Upper(name + ".dbf")) {
        path = entry.path().string();
      }
    }
    // A new file renamed over the table, as a damaged copy would arrive.
    std::ofstream(path + ".new", std::ios::trunc) << "not a table";
    std::filesystem::rename(path + ".new", path);
  }

  // A shipment of `count` packages of 5 units each to `postal` in `country`.
  std::unique_ptr<TShipment> Shipment(station::TSystemSettings& s, const char* country = "CA",
                                      const char* postal = "K1A 0B1", const char* province = "ON",
                                      int count = 1) {
    auto shipment = std::make_unique<TShipment>(s);
    shipment->PKG_TYPE = 0;
    shipment->PKG_COUNT = count;
    shipment->SRV_LVL = "01";
    SetAddress(shipment->Shipper, "CA", "K2P 1A1", "ON", "OTTAWA");
    SetAddress(shipment->ShipTo, country, postal, province, "");
    for (int i = 0; i < count; ++i) {
      auto p = std::make_unique<TPackage>(s);
      p->WGT = 5;
      shipment->AppendPackage(std::move(p));
    }
    return shipment;
  }

  ShipmentStation st;

 private:
  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
  static Row PostalRow(const char* from, const char* to, const char* surcharge) {
    return {{"POSTAL_COD", from}, {"POSTAL_TO", to},        {"SLIC", "100"},
            {"SAT_DEL", "1"},     {"DOM_EXR_EA", "800"},    {"D_EXR_LB", "0"},
            {"D_EXR_UB", "300"},  {"SURCHG_AMT", surcharge}};
  }
};

}  // namespace kv::shipment::test
