// A small station for the shipment tests: KORVALIN.INI with the settings a test gives, the data
// directory with SHIPMENT, PACKAGE, DANGER, INVOICE, BOX and SHIPPER created with the station
// schema in the current or the older layout, and the rating directory with COUNTRY and U_OF_M.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment::test {

// One record: field name and value as text ("T"/"F" for logicals, decimal text for numbers,
// "yyyymmdd" for dates).
using Row = std::vector<std::pair<std::string, std::string>>;
// A record as stored: every field's raw text by name.
using Stored = std::map<std::string, std::string>;

class ShipmentStation {
 public:
  explicit ShipmentStation(schema::Layout layout = schema::Layout::Current) : layout_(layout) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvshipment-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    data = root_.string() + "/data";
    rating = root_.string() + "/rating";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(rating);
    using namespace schema::tables;
    for (const schema::TableSchema* t :
         {&kShipment, &kPackage, &kDanger, &kInvoice, &kBox, &kShipper}) {
      Create(data, *t);
    }
    Create(rating, kCountry);
    Create(rating, kUOfM);
  }
  ~ShipmentStation() {
    settings_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ShipmentStation(const ShipmentStation&) = delete;
  ShipmentStation& operator=(const ShipmentStation&) = delete;

  schema::Layout layout() const { return layout_; }

  // A settings object over KORVALIN.INI with the [System Settings] lines given ("Key=Value").
  station::TSystemSettings& Settings(const std::vector<std::string>& systemSettings = {}) {
    settings_.reset();
    std::ofstream out(root_ / "KORVALIN.INI", std::ios::trunc);
    out << "[System Directories]\r\nData=" << data << "\r\nRating=" << rating
        << "\r\nMulti-Shipper=" << data << "\r\n[System Settings]\r\n";
    for (const std::string& line : systemSettings) out << line << "\r\n";
    out.close();
    station::TSettingsOptions options;
    options.hooks = station::TableSettingsHooks();
    options.hooks.fileVersion = [](const std::string&) { return std::string("1.0"); };
    settings_ = std::make_unique<station::TSystemSettings>(root_.string() + "/KORVALIN.INI", false,
                                                           options);
    return *settings_;
  }

  void Create(const std::string& dir, const schema::TableSchema& table) {
    std::string error;
    if (!schema::createTable(dir, table, layout_, error)) throw std::runtime_error(error);
  }

  std::string Path(const std::string& table) const { return data + "/" + table; }

  // Appends rows to a table of the data directory (or a station path), as the station's
  // shipping program writes them: every logical field false and every number 0 unless the row
  // gives a value; a value "" leaves the field blank. Fields the layout lacks are skipped.
  void Append(const std::string& table, const std::vector<Row>& rows) const {
    const std::string path = table.find('/') == std::string::npos ? Path(table) : table;
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, path, "");
    if (t == 0) throw std::runtime_error("cannot open " + path);
    for (const Row& row : rows) {
      xbase::d4appendBlank(t);
      for (int j = 1; j <= xbase::d4numFields(t); ++j) {
        const int f = xbase::d4fieldJ(t, j);
        if (Mentions(row, xbase::f4name(f))) continue;
        if (xbase::f4type(f) == 'L') xbase::f4assignLogical(f, false);
        if (xbase::f4type(f) == 'N') xbase::f4assignDouble(f, 0);
      }
      for (const auto& [field, value] : row) {
        const int f = xbase::d4field(t, field);
        if (f == 0 || value.empty()) continue;
        switch (xbase::f4type(f)) {
          case 'N':
            xbase::f4assignDouble(f, std::stod(value));
            break;
          case 'L':
            xbase::f4assignLogical(f, value == "T");
            break;
          default:
            xbase::f4assign(f, value);
        }
      }
    }
    xbase::d4close(t);
    xbase::CloseData(cb);
  }

  // Every record of a table in record order, deleted ones included.
  std::vector<Stored> Records(const std::string& table) const {
    std::vector<Stored> out;
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, Path(table), "");
    if (t == 0) throw std::runtime_error("cannot open " + Path(table));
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

  // The record whose `field` (trimmed text) is `value`; fails the test when there is none.
  Stored Record(const std::string& table, const std::string& field,
                const std::string& value) const {
    for (const Stored& s : Records(table)) {
      auto it = s.find(field);
      if (it != s.end() && Trimmed(it->second) == value) return s;
    }
    ADD_FAILURE() << "no record with " << field << " " << value << " in " << table;
    return {};
  }

  static std::string Trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
  }

  std::string data;
  std::string rating;

 private:
  static bool Mentions(const Row& row, const std::string& field) {
    for (const auto& [name, value] : row) {
      if (name.size() == field.size() &&
          std::equal(name.begin(), name.end(), field.begin(),
                     [](char a, char b) { return std::toupper(a) == std::toupper(b); })) {
        return true;
      }
    }
    return false;
  }

  schema::Layout layout_;
  std::filesystem::path root_;
  std::unique_ptr<station::TSystemSettings> settings_;
};

// The field's trimmed text in a stored record ("" when the record lacks the field).
inline std::string Field(const Stored& s, const std::string& name) {
  auto it = s.find(name);
  return it == s.end() ? std::string() : ShipmentStation::Trimmed(it->second);
}

}  // namespace kv::shipment::test
