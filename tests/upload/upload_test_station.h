// A small station for the upload tests: a temporary programs' (and data) directory with
// KORVALIN.INI, the SHIPPER table, the reference tables the upload reads, pldstat, and the
// per-day archive tables of one close date, every table made with the station's table layouts.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "platform/paths.h"
#include "station/system_settings.h"
#include "station/table_hooks.h"
#include "tools/schema/schema.h"
#include "tools/schema/tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::upload::test {

// One record: field name and value as text ("T"/"F" for logicals, decimal for numbers,
// "yyyymmdd" for dates).
using Row = std::vector<std::pair<std::string, std::string>>;

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string out(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  return out;
}

// Text(n) as the layout tables define it, for writing expectations by hand.
inline std::string Pad(const std::string& text, size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.append(width - out.size(), ' ');
  return out;
}
inline std::string Blanks(size_t width) {
  return std::string(width, ' ');
}

class TestStation {
 public:
  explicit TestStation(schema::Layout layout = schema::Layout::Current) : layout_(layout) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvupload-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = tmpl;
    dir = root.string();
    ratingDir = (root / "ZNRT").string();
    std::filesystem::create_directories(ratingDir);
    day = platform::encodeDate(2026, 12, 15);
    archiveDir = xbase::GetTransDir(dir, day);
    xbase::MakeDir(archiveDir);
  }
  ~TestStation() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TestStation(const TestStation&) = delete;
  TestStation& operator=(const TestStation&) = delete;

  // KORVALIN.INI lines, written by Settings().
  void Ini(const std::string& section, const std::string& key, const std::string& value) {
    ini_[section][key] = value;
    iniWritten_ = false;
  }

  std::unique_ptr<station::TSystemSettings> Settings() {
    // Written when the lines changed, so that what a run wrote into the file stays.
    if (!iniWritten_) {
      std::ofstream out(root / "KORVALIN.INI", std::ios::trunc);
      for (const auto& [section, keys] : ini_) {
        out << "[" << section << "]\r\n";
        for (const auto& [key, value] : keys) out << key << "=" << value << "\r\n";
      }
      iniWritten_ = true;
    }
    station::TSettingsOptions options;
    options.hooks = station::TableSettingsHooks();
    return std::make_unique<station::TSystemSettings>(dir + "/KORVALIN.INI", true, options);
  }

  // Creates a table of the registry in a directory (replacing it) and appends the rows.
  void Table(const std::string& where, const schema::TableSchema& table,
             const std::vector<Row>& rows, const std::string& fileName = {}) {
    std::string error;
    if (!schema::createTable(where, table, layout_, error, fileName)) {
      throw std::runtime_error(error);
    }
    Append(platform::joinPath(where, fileName.empty() ? table.name : fileName), rows);
  }

  // Appends rows to an existing table (station path without extension).
  static void Append(const std::string& path, const std::vector<Row>& rows) {
    const int cb = xbase::OpenData();
    const int t = xbase::mOpen(cb, path, "");
    if (t == 0) throw std::runtime_error("cannot open " + path + ": " + xbase::code4errorText(cb));
    for (const Row& row : rows) {
      xbase::d4appendBlank(t);
      for (const auto& [field, value] : row) {
        const int f = xbase::d4field(t, field);
        if (f == 0) continue;  // a field the layout lacks (older tables)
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

  // An archive table of the close date ('S', 'P', 'I', 'D', 'M').
  void Archive(char prefix, const std::vector<Row>& rows) {
    using namespace schema::tables;
    const schema::TableSchema* table = prefix == 'S'   ? &kShipment
                                       : prefix == 'P' ? &kPackage
                                       : prefix == 'I' ? &kInvoice
                                       : prefix == 'D' ? &kDanger
                                                       : &kMInvoice;
    Table(archiveDir, *table, rows, ArchiveName(prefix));
  }
  std::string ArchiveName(char prefix) const {
    return std::string(1, prefix) + platform::formatDateTime("yymmdd", day);
  }
  std::filesystem::path ArchivePath(char prefix) const {
    return platform::resolvePath(archiveDir + ArchiveName(prefix) + ".dbf");
  }

  std::filesystem::path root;
  std::string dir;
  std::string ratingDir;
  std::string archiveDir;
  platform::DateTime day = 0;

 private:
  schema::Layout layout_;
  std::map<std::string, std::map<std::string, std::string>> ini_;
  bool iniWritten_ = false;
};

// A one-day station for the rule and run tests: the base shipment and package, changed field
// by field by each case.
inline const std::string kManifest = "0001234566";
inline const std::string kTrack = "7Q1234560100000017";

inline Row BaseShipment(const std::string& id, const std::string& track) {
  return {{"SHIPMENTID", id},        {"TRACK_NO", track},        {"SHIPPER_ID", "MAIN"},
          {"SH_ACCTNO", "123456"},   {"SH_NAME", "NORTHWIND"},   {"SH_CONTACT", "ANNE ROY"},
          {"SH_COUNTRY", "CA"},      {"SH_PHONE", "6135550100"}, {"ST_NAME", "BOREAL"},
          {"ST_CONTACT", "LUC"},     {"ST_COUNTRY", "CA"},       {"PKG_TYPE", "0"},
          {"PKG_COUNT", "1"},        {"TOT_WGT", "10"},          {"TOT_DIM", "6"},
          {"SRV_LVL", "01"},         {"BILL_OPT", "PRE"},        {"MANI_NUM", kManifest},
          {"CLOSEDATE", "20261215"}, {"SHIPDATE", "20261215"}};
}
inline Row BasePackage(const std::string& id, const std::string& number, const std::string& track) {
  return {{"SHIPMENTID", id}, {"PKG_NO", number}, {"TRACK_NO", track}, {"WGT", "10"},
          {"DIM_WGT", "6"},   {"LENGTH", "10"},   {"WIDTH", "10"},     {"HEIGHT", "10"}};
}
inline Row With(Row row, const Row& changes) {
  for (const auto& [field, value] : changes) {
    bool found = false;
    for (auto& [f, v] : row) {
      if (f == field) {
        v = value;
        found = true;
      }
    }
    if (!found) row.emplace_back(field, value);
  }
  return row;
}

// A station with the reference tables and one unsent status row for the close date.
inline void MakeStation(TestStation& st, bool withStatus = true) {
  st.Table(st.dir, schema::tables::kShipper,
           {{{"SHIPPER_ID", "MAIN"},
             {"MAIN", "T"},
             {"SH_ACCTNO", "123456"},
             {"SH_NAME", "NORTHWIND"},
             {"SH_CONTACT", "ANNE ROY"},
             {"SH_COUNTRY", "CA"},
             {"SH_PHONE", "6135550100"}}});
  st.Table(st.ratingDir, schema::tables::kCountry,
           {{{"CODE", "CA"}, {"IATA", "CA"}}, {{"CODE", "US"}, {"IATA", "US"}}});
  st.Table(st.ratingDir, schema::tables::kServices,
           {{{"SVC_TYPE", "D"}, {"OPTION", "1"}, {"TRACK_CODE", "01"}, {"PLD_CODE", "07"}}});
  st.Table(st.ratingDir, schema::tables::kPorts, {});
  st.Table(st.ratingDir, schema::tables::kCustomsConfederations, {});
  if (withStatus) {
    st.Table(st.dir, schema::tables::kPldStat,
             {{{"FILEDATE", "20261215"},
               {"MANINUM", kManifest},
               {"SEQNO", "7"},
               {"METRIC", "F"},
               {"SENT", "F"}}});
  }
}

}  // namespace kv::upload::test
