// A small station for the close's tests: the working tables with only the fields the close
// reads, a KORVALIN.INI with the settings a test asks for, and readers for the results.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "endofday/end_of_day.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "station/system_settings.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::endofday::test {

namespace x = kv::xbase;
using platform::DateTime;

// The clock of the close tests: 15 December 2026, 18:00.
inline const DateTime kClock = platform::encodeDate(2026, 12, 15) + platform::encodeTime(18, 0, 0);

// A close at kClock that starts no program (Wirepost "starts" at once) and whose next business
// day is the day after.
inline TEndOfDayOptions testOptions() {
  TEndOfDayOptions o;
  o.clock = [] { return kClock; };
  o.runProgram = [](const std::string&, const std::string&, bool) { return true; };
  o.nextBusinessDay = [](DateTime d, const std::string&, const std::string&) { return d + 1; };
  return o;
}

struct Ship {
  long id = 1;
  std::string track;  // default: "7Q123456" + id
  std::string errStat;
  bool ars = false;
  int gcc = 0;
  int carrier = 0;
  int rs = 0;
  int transType = 0;
  std::string xcod;
  bool isVoid = false;
  DateTime shipDate = 0;
  DateTime releDate = 0;
  std::string shipperId = "MAIN";
  std::string account = "123456";
  int pkgCount = 1;
  int packages = -1;  // rows to add; -1: pkgCount
  std::string truckNo;
  std::string stName = "Consignee";
};

class Station {
 public:
  Station() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kveod-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    cb_ = x::code4initP();
    CreateTables();
  }
  ~Station() {
    settings_.reset();
    x::code4close(cb_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  std::string Dir() const { return dir_.string(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  int Context() const { return cb_; }

  void CreateTables() {
    using F = x::FieldInfo;
    auto c = [](const char* name, int len) {
      return F{name, 'C', static_cast<uint8_t>(len), 0, 0};
    };
    auto n = [](const char* name, int len) {
      return F{name, 'N', static_cast<uint8_t>(len), 0, 0};
    };
    auto l = [](const char* name) { return F{name, 'L', 1, 0, 0}; };
    auto d = [](const char* name) { return F{name, 'D', 8, 0, 0}; };
    x::Table::create(
        Path("SHIPMENT"),
        {n("SHIPMENTID", 7), n("TRANS_TYPE", 1), c("X_COD_TRNO", 20), l("ARS"),
         n("GCC", 1),        n("CARRIER", 1),    c("ERR_STAT", 1),    n("RS", 1),
         l("VOID"),          d("SHIPDATE"),      d("RELE_DATE"),      c("SH_COUNTRY", 2),
         c("SH_PROV", 5),    c("ST_NAME", 35),   c("SHIPPER_ID", 10), c("SH_ACCTNO", 10),
         c("TRACK_NO", 20),  c("TRUCK_NO", 15),  n("PKG_COUNT", 4),   c("ERR_CODE", 40),
         c("MANI_NUM", 10),  d("CLOSEDATE"),     c("CLOSETIME", 4)},
        {{"SHIPMENTID", "SHIPMENTID", ""},
         {"TRACK", "TRACK_NO", ""},
         {"TRUCK_NO", "TRUCK_NO", ""}});
    x::Table::create(Path("PACKAGE"), {n("SHIPMENTID", 7), n("PKG_NO", 4), c("TRACK_NO", 20)},
                     {{"SHIPMENTID", "SHIPMENTID", ""}});
    x::Table::create(Path("DANGER"), {n("SHIPMENTID", 7), n("PKG_NO", 4), c("UN_NO", 6)},
                     {{"SHIPMENTID", "SHIPMENTID", ""}});
    x::Table::create(Path("INVOICE"), {n("SHIPMENTID", 7), n("LINE_NO", 3), c("DESCRIPT", 30)},
                     {{"SHIPMENTID", "SHIPMENTID", ""}});
    x::Table::create(Path("SHIPPER"),
                     {c("SHIPPER_ID", 10), l("MAIN"), c("SH_ACCTNO", 10), n("PAGE", 3),
                      n("BOOK1", 10), n("BOOK2", 10)},
                     {{"MAIN", "MAIN", ""}, {"SHIPPER_ID", "SHIPPER_ID", ""}});
    x::Table::create(Path("pldsetup"), {n("SEQNO", 5)});
    x::Table::create(Path("pldstat"), {d("FILEDATE"), c("FILETIME", 8), c("MANINUM", 10),
                                       n("SEQNO", 5), l("METRIC"), c("SH_ACCTNO", 10), l("SENT")});
    x::Table::create(Path("CONSOL"), {c("LEAD_TRACK", 20), l("VOID")},
                     {{"LEAD_TRACK", "LEAD_TRACK", ""}});
    x::Table::create(Path("TRUCK"), {c("TRUCK_NO", 15)});
    AddShipper("MAIN", true, "123456", 12345, 54321, 7);
    SetSequence(0);
  }

  void AddShipper(const std::string& id, bool main, const std::string& account, long book1,
                  long book2, long page) {
    int t = Open("SHIPPER");
    x::d4appendBlank(t);
    x::replace(t, "SHIPPER_ID", id);
    x::treplace(t, "MAIN", main);
    x::replace(t, "SH_ACCTNO", account);
    x::ireplace(t, "BOOK1", book1);
    x::ireplace(t, "BOOK2", book2);
    x::ireplace(t, "PAGE", page);
    x::d4close(t);
  }

  void SetSequence(long seq) {
    int t = Open("pldsetup");
    if (x::d4top(t) != 0) x::d4appendBlank(t);
    x::ireplace(t, "SEQNO", seq);
    x::d4close(t);
  }

  void AddShipment(const Ship& s) {
    int t = Open("SHIPMENT");
    x::d4appendBlank(t);
    const std::string track = s.track.empty() ? TrackOf(s.id) : s.track;
    x::ireplace(t, "SHIPMENTID", s.id);
    x::ireplace(t, "TRANS_TYPE", s.transType);
    x::replace(t, "X_COD_TRNO", s.xcod);
    x::treplace(t, "ARS", s.ars);
    x::ireplace(t, "GCC", s.gcc);
    x::ireplace(t, "CARRIER", s.carrier);
    x::replace(t, "ERR_STAT", s.errStat);
    x::ireplace(t, "RS", s.rs);
    x::treplace(t, "VOID", s.isVoid);
    x::dtreplace(t, "SHIPDATE", s.shipDate ? s.shipDate : platform::today());
    x::dtreplace(t, "RELE_DATE", s.releDate ? s.releDate : platform::today());
    x::replace(t, "SH_COUNTRY", "CA");
    x::replace(t, "SH_PROV", "ON");
    x::replace(t, "ST_NAME", s.stName);
    x::replace(t, "SHIPPER_ID", s.shipperId);
    x::replace(t, "SH_ACCTNO", s.account);
    x::replace(t, "TRACK_NO", track);
    x::replace(t, "TRUCK_NO", s.truckNo);
    x::ireplace(t, "PKG_COUNT", s.pkgCount);
    x::d4close(t);
    const int rows = s.packages < 0 ? s.pkgCount : s.packages;
    for (int i = 1; i <= rows; ++i) AddRow("PACKAGE", s.id, i, track + std::to_string(i));
  }

  void AddRow(const std::string& table, long id, int no, const std::string& text) {
    int t = Open(table);
    x::d4appendBlank(t);
    x::ireplace(t, "SHIPMENTID", id);
    if (table == "PACKAGE") {
      x::ireplace(t, "PKG_NO", no);
      x::replace(t, "TRACK_NO", text);
    } else if (table == "DANGER") {
      x::ireplace(t, "PKG_NO", no);
      x::replace(t, "UN_NO", text);
    } else {
      x::ireplace(t, "LINE_NO", no);
      x::replace(t, "DESCRIPT", text);
    }
    x::d4close(t);
  }

  void AddSimple(const std::string& table, const std::string& field, const std::string& value,
                 bool isVoid = false) {
    int t = Open(table);
    x::d4appendBlank(t);
    x::replace(t, field, value);
    if (table == "CONSOL") x::treplace(t, "VOID", isVoid);
    x::d4close(t);
  }

  static std::string TrackOf(long id) { return "7Q123456AA" + std::to_string(1000000 + id); }

  // Opens a table (station path relative to the station) in record order; asserts it opened.
  int Open(const std::string& name) const {
    int t = x::mOpen(cb_, Path(name), "");
    if (t == 0) throw std::runtime_error("cannot open " + name + ": " + x::code4errorText(cb_));
    return t;
  }

  bool Exists(const std::string& name) const {
    return std::filesystem::exists(platform::resolvePath(Path(name)));
  }

  // Every live record of a table as field -> trimmed text.
  std::vector<std::map<std::string, std::string>> Rows(const std::string& name) const {
    std::vector<std::map<std::string, std::string>> out;
    int t = Open(name);
    for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
      if (x::d4deleted(t)) continue;
      std::map<std::string, std::string> row;
      for (int i = 1; i <= x::d4numFields(t); ++i) {
        const int f = x::d4fieldJ(t, i);
        std::string v = x::f4str(f);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        size_t b = v.find_first_not_of(' ');
        row[x::f4name(f)] = b == std::string::npos ? "" : v.substr(b);
      }
      out.push_back(std::move(row));
    }
    x::d4close(t);
    return out;
  }

  std::multiset<long> Ids(const std::string& name) const {
    std::multiset<long> ids;
    if (!Exists(name + ".dbf")) return ids;
    for (auto& r : Rows(name)) ids.insert(std::stol(r["SHIPMENTID"]));
    return ids;
  }

  // The settings object over KORVALIN.INI with these [System Settings] keys (and [GCC] keys of
  // KVSystem.ini given as "GCC/Key", keys of other sections of KORVALIN.INI as
  // "Section/Key"). "Consolidation" is off unless a test sets it: these
  // tables lack the consignee fields it groups by.
  station::TSystemSettings& Settings(const std::map<std::string, std::string>& keys = {}) {
    settings_.reset();
    std::ofstream ini(dir_ / "KORVALIN.INI", std::ios::trunc);
    ini << "[System Settings]\n";
    if (!keys.count("Consolidation")) ini << "Consolidation=0\n";
    for (const auto& [k, v] : keys) {
      if (k.find('/') == std::string::npos) ini << k << "=" << v << "\n";
    }
    for (const auto& [k, v] : keys) {
      const size_t slash = k.find('/');
      if (slash == std::string::npos || k.rfind("GCC/", 0) == 0) continue;
      ini << "[" << k.substr(0, slash) << "]\n" << k.substr(slash + 1) << "=" << v << "\n";
    }
    ini.close();
    std::ofstream sys(dir_ / "KVSystem.ini", std::ios::trunc);
    sys << "[GCC]\n";
    for (const auto& [k, v] : keys) {
      if (k.rfind("GCC/", 0) == 0) sys << k.substr(4) << "=" << v << "\n";
    }
    sys.close();
    settings_ = std::make_unique<station::TSystemSettings>((dir_ / "KORVALIN.INI").string(), false);
    return *settings_;
  }

 private:
  std::filesystem::path dir_;
  int cb_ = 0;
  std::unique_ptr<station::TSystemSettings> settings_;
};

}  // namespace kv::endofday::test
