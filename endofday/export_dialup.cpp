// The dial-up export "SHP364.NXV": "H", "P" and "I" lines, record version 9.
#include <filesystem>
#include <map>

#include "endofday/export_files.h"
#include "endofday/field_cache.h"
#include "endofday/string_file.h"
#include "platform/paths.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/texts.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The fields of one record into one line. A field the table lacks gives an empty field (a
// flag "N").
struct TLine {
  TStringFile& f;
  TFieldCache& c;

  void Text(const char* name) const { f.AddText(c.Text(name)); }
  void OptText(const char* name) const { Text(name); }
  void Integer(const char* name) const { f.AddInteger(c.Integer(name)); }
  void OptInteger(const char* name) const { Integer(name); }
  void Decimal(const char* name) const { f.AddFloat(c.Number(name)); }
  void OptDecimal(const char* name) const { Decimal(name); }
  void Flag(const char* name) const { f.AddFlag(c.Flag(name)); }
  void OptFlag(const char* name) const { Flag(name); }
  void Date(const char* name) const { f.AddDate(c.Date(name)); }
  void Texts(std::initializer_list<const char*> names) const {
    for (const char* n : names) Text(n);
  }
  void OptTexts(std::initializer_list<const char*> names) const {
    for (const char* n : names) Text(n);
  }
};

// The shipper postal codes of the SHIPPER table, by shipper id ("" for the main shipper).
class TShipperPostals {
 public:
  TShipperPostals(int cb, const std::string& shipperDir, bool multiShipper) : multi_(multiShipper) {
    const std::string path = platform::joinPath(shipperDir, "SHIPPER");
    std::error_code ec;
    if (std::filesystem::exists(platform::resolvePath(path + ".dbf"), ec)) {
      t_ = x::mOpen(cb, path, "");
    }
  }
  ~TShipperPostals() {
    if (t_) x::d4close(t_);
  }
  TShipperPostals(const TShipperPostals&) = delete;
  TShipperPostals& operator=(const TShipperPostals&) = delete;

  // Field 10 of the "H" line: the shipper's postal code, or the shipment's own.
  std::string Of(TFieldCache& ship) {
    std::string id = multi_ ? Trim(ship.Text("SHIPPER_ID")) : std::string();
    auto [it, added] = cache_.try_emplace(id);
    if (added) it->second = Lookup(id);
    return it->second.empty() ? Trim(ship.Text("SH_POSTAL")) : it->second;
  }

 private:
  std::string Lookup(const std::string& id) {
    if (t_ == 0) return {};
    const bool found = id.empty()
                           ? x::d4tagSelectP(t_, "MAIN") == 0 && x::d4seek(t_, "T") == 0
                           : x::d4tagSelectP(t_, "SHIPPER_ID") == 0 && x::d4seek(t_, id) == 0;
    return found ? Trim(x::fetch(t_, "SH_POSTAL")) : std::string();
  }

  bool multi_;
  int t_ = 0;
  std::map<std::string, std::string> cache_;
};

class TDialUpExport {
 public:
  TDialUpExport(TStringFile& f, int ship, int pack, int inv, int truck, bool metric,
                TShipperPostals& postals)
      : f_(f),
        ship_(ship),
        pack_(pack),
        inv_(inv),
        truck_(truck),
        s_(ship),
        p_(pack),
        i_(inv),
        t_(truck),
        metric_(metric),
        postals_(postals) {}

  void Shipment() {
    const double id = static_cast<double>(s_.Integer("SHIPMENTID"));
    const bool hasPackage = x::d4seekDouble(pack_, id) == 0;
    const std::string track = TrackingNumber(hasPackage);
    HeaderLine(track, hasPackage);
    for (int rc = hasPackage ? 0 : 1; rc == 0; rc = x::d4seekNextDouble(pack_, id)) PackageLine();
    if (DomesticCanadian()) return;
    for (int rc = x::d4seekDouble(inv_, id); rc == 0; rc = x::d4seekNextDouble(inv_, id)) {
      InvoiceLine(track);
    }
  }

 private:
  // Field 1: the shipment's number, or its first package's when it is shorter than 16.
  std::string TrackingNumber(bool hasPackage) {
    std::string track = Trim(s_.Text("TRACK_NO"));
    if (track.size() < 16 && hasPackage) track = p_.Text("TRACK_NO");
    return track;
  }

  bool DomesticCanadian() {
    const std::string country = Trim(s_.Text("ST_COUNTRY"));
    return country == "CA" && country == Trim(s_.Text("SH_COUNTRY"));
  }

  void HeaderLine(const std::string& track, bool hasPackage) {
    const TLine s{f_, s_};
    f_.Add("H,9");
    f_.AddText(track);
    s.Integer("SHIPMENTID");
    s.Date("SHIPDATE");
    s.Integer("SHIPTIME");
    s.Date("CLOSEDATE");
    s.Integer("CLOSETIME");
    s.Texts({"MANI_NUM", "WS_ID", "SH_ACCTNO"});
    f_.AddText(postals_.Of(s_));
    s.Texts({"ST_ACCTNO", "ST_NAME", "ST_ADDR1", "ST_ADDR2", "ST_ADDR3", "ST_POSTAL", "ST_CITY",
             "ST_PROV", "ST_COUNTRY", "ST_CONTACT", "ST_PHONE", "ST_TAXID"});
    s.Texts({"SO_ACCTNO", "SO_NAME", "SO_ADDR1", "SO_ADDR2", "SO_ADDR3", "SO_POSTAL", "SO_CITY",
             "SO_PROV", "SO_COUNTRY", "SO_CONTACT", "SO_PHONE", "SO_TAXID"});
    s.Texts({"BT_ACCTNO", "BT_NAME", "BT_ADDR1", "BT_ADDR2", "BT_ADDR3", "BT_POSTAL", "BT_CITY",
             "BT_PROV", "BT_COUNTRY", "BT_CONTACT", "BT_PHONE", "BT_TAXID"});
    f_.AddText(PackageTypeWord(s_.Integer("PKG_TYPE")));
    s.Integer("PKG_COUNT");
    f_.AddText(metric_ ? "Metric" : "Imperial");
    s.Decimal("TOT_WGT");
    s.Decimal("TOT_WGT");
    s.Integer("SRV_LVL");
    s.Integer("ZONE");
    for (const char* n : {"CHARGE", "GST", "PST", "QST", "HST", "PUB_CHARGE", "PUB_GST", "PUB_PST",
                          "PUB_QST", "PUB_HST", "ADD_CHARGE"}) {
      s.Decimal(n);
    }
    s.Texts({"BILL_OPT", "REFERENCE0", "REFERENCE1"});
    PackageReferences(hasPackage);
    s.Texts({"REFERENCE0", "REFERENCE1"});
    HeaderCustoms();
    HeaderOptions();
    HeaderTruck();
    HeaderParties();
    f_.EndLine();
  }

  // Fields 70 to 75.
  void PackageReferences(bool hasPackage) {
    if (hasPackage) {
      const TLine p{f_, p_};
      p.Texts({"REFERENCE1", "REFERENCE2", "REFERENCE3"});
      p.OptText("REFERENCE4");
    } else {
      for (int i = 0; i < 4; ++i) f_.AddText("");
    }
    f_.AddText("");
    f_.AddText("");
  }

  // Fields 78 to 99.
  void HeaderCustoms() {
    const TLine s{f_, s_};
    s.Flag("DOCUMENTS");
    s.Text("INVOICE_NO");
    s.Decimal("INV_TOTAL");
    s.Texts({"INV_COMM", "TERMS_SALE", "CURR_TYPE"});
    f_.AddText("N");
    s.Date("RELE_DATE");
    s.Decimal("X_COD_AMT");
    s.Text("X_COD_TRNO");
    for (const char* n : {"VOID", "SAT_DELV", "ADULT_SIG", "CSE"}) s.Flag(n);
    s.OptFlag("US_DIRECT");
    s.OptText("LID");
    s.OptInteger("CARRIER");
    s.OptTexts({"FSI_ACCTNO", "TRUCK_NO"});
    s.OptFlag("RES_IND");
    s.OptFlag("CWT");
    s.OptDecimal("class");
  }

  // Fields 100 to 111.
  void HeaderOptions() {
    const TLine s{f_, s_};
    if (s_.Flag("NTFENABLE") && s_.Flag("NTFSHIP1")) {
      s.OptTexts({"NTFEMAIL1", "EMAILTEXT"});
    } else {
      f_.AddText("");
      f_.AddText("");
    }
    s.OptTexts({"emailasn", "emailtext"});
    s.OptInteger("RS");
    s.OptTexts({"EMAILASN3", "EMAILTEXT2", "emailasn", "emailtext", "isc_types"});
    s.OptFlag("IDG");
    s.OptText("customs_d");
  }

  // Fields 112 to 116: the truck row of the shipment's TRUCK_NO.
  void HeaderTruck() {
    if (truck_ == 0 || (s_.Integer("CARRIER") & 0xFF) == 0) {
      f_.AddText("");
      f_.AddText("");
      for (int i = 0; i < 3; ++i) f_.AddInteger(0);
      return;
    }
    const std::string truckNo = s_.Text("TRUCK_NO");
    if (!LocateTruck(truck_, "TRUCK_NO", truckNo)) {
      f_.AddText("");
      f_.AddText("");
      for (int i = 0; i < 3; ++i) f_.AddFloat(0);
      return;
    }
    const TLine t{f_, t_};
    t.OptTexts({"TERMS_SALE", "SCAC_CODE"});
    for (const char* n : {"DISCOUNT", "FREIGHT", "INSURANCE"}) t.OptDecimal(n);
  }

  // Fields 117 to 146.
  void HeaderParties() {
    const TLine s{f_, s_};
    s.OptTexts({"DT_ACCTNO", "DT_NAME", "DT_ADDR1", "DT_ADDR2", "DT_ADDR3", "DT_POSTAL", "DT_CITY",
                "DT_PROV", "DT_COUNTRY", "DT_CONTACT", "DT_PHONE", "DT_TAXID"});
    s.OptInteger("BILL_FRT");
    s.OptInteger("BILL_DT");
    s.OptTexts({"SH_NAME", "SH_ADDR1", "SH_ADDR2", "SH_ADDR3", "SH_POSTAL", "SH_CITY", "SH_PROV",
                "SH_COUNTRY", "SH_CONTACT", "SH_PHONE", "SH_TAXID"});
    s.OptTexts({"AES", "LTL_NO"});
    for (const char* n : {"E_INV", "DVS", "PRO_RESP"}) s.OptFlag(n);
  }

  void PackageLine() {
    const TLine p{f_, p_};
    const TLine s{f_, s_};
    f_.Add("P,9");
    p.Text("TRACK_NO");
    p.Integer("SHIPMENTID");
    p.Integer("PKG_NO");
    for (const char* n : {"LENGTH", "WIDTH", "HEIGHT", "WGT", "DIM_WGT"}) p.Decimal(n);
    p.Flag("OVER_SIZE");
    p.Decimal("DECL_VAL");
    p.Decimal("COD_AMT");
    for (const char* n : {"ADD_HAND", "VOID", "CASH_ONLY"}) p.Flag(n);
    s.Texts({"REFERENCE0", "REFERENCE1"});
    for (const char* n : {"DEL_CONF", "SKIDS", "CARTONS"}) p.OptInteger(n);
    p.OptTexts({"REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"});
    p.OptFlag("COS");
    p.OptFlag("DG_EXEMPT");
    p.OptInteger("DG_P_TYPE");
    p.OptDecimal("DG_QVALUE");
    p.OptInteger("NUMCARTONS");
    p.OptFlag("DRY_ICE");
    p.OptDecimal("DRYICE_WGT");
    p.OptInteger("DRYICE_UNT");
    f_.EndLine();
  }

  void InvoiceLine(const std::string& track) {
    const TLine i{f_, i_};
    f_.Add("I,9");
    i.Integer("SHIPMENTID");
    f_.AddText(track);
    i.Texts({"INVOICE_NO", "PART_NUM", "PART_DESC1", "PART_DESC2", "PART_DESC3"});
    i.Decimal("NUM_UNITS");
    i.Text("UNIT_MEAS");
    i.Decimal("UNIT_VALUE");
    i.Texts({"HARM_CODE", "CTRY_ORG"});
    i.Decimal("TOTAL_VAL");
    i.OptText("COM_REMARK");
    i.OptFlag("FDA");
    i.OptDecimal("NET_WGT");
    i.OptDecimal("TOTAL_WGT");
    i.OptText("NET_UNIT");
    i.OptInteger("NAFTA");
    f_.EndLine();
  }

  TStringFile& f_;
  int ship_, pack_, inv_, truck_;
  TFieldCache s_, p_, i_, t_;
  bool metric_;
  TShipperPostals& postals_;
};

// The day tables of the export, closed together.
struct TExportTables {
  int ship = 0, pack = 0, inv = 0, truck = 0;
  ~TExportTables() {
    for (int t : {ship, pack, inv, truck}) {
      if (t) x::d4close(t);
    }
  }
};

}  // namespace

const char* PackageTypeWord(long packageType) {
  switch (packageType & 0x7F) {
    case 1:
      return "ENV";
    case 2:
      return "PAK";
    case 3:
      return "BOX";
    case 4:
      return "TUB";
    default:
      return "PKG";
  }
}

void ReportExportOpenFailure(const std::string& language, TStatusSink& sink,
                             const std::string& path) {
  const std::string text =
      station::ChooseText(language, "Error trying to Open file",
                          "Erreur survenue au moment d'essayer d'ouvrir le fichier") +
      "\"" + path + "\"!";
  sink.ShowError(station::ChooseText(language, "Error", "Erreur"), text);
  sink.AddStatus(text);
}

bool LocateTruck(int t, std::string_view field, std::string_view value) {
  const size_t b = value.find_first_not_of(' ');
  std::string wanted = b == std::string_view::npos ? std::string() : std::string(value.substr(b));
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
    std::string text = x::fetch(t, field);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text == wanted) return true;
  }
  return false;
}

bool ExportDialUpFile(station::TSystemSettings& settings, TStatusSink& sink,
                      std::string_view shipDayTable, std::string_view packDayTable,
                      std::string_view invDayTable, bool metric, std::string_view outputDir,
                      std::string_view truckDayTable) {
  const std::string language = settings.Language().Value();
  station::TEngineUse engine;
  const int cb = engine.Context();
  TExportTables tabs;
  tabs.ship = x::mOpen(cb, shipDayTable, "");
  tabs.pack = x::mOpen(cb, packDayTable, "SHIPMENTID");
  tabs.inv = x::mOpen(cb, invDayTable, "SHIPMENTID");
  if (tabs.ship == 0 || tabs.pack == 0 || tabs.inv == 0) {
    sink.AddStatus("Cannot open the day tables for the dial-up export: " + x::code4errorText(cb));
    return false;
  }
  std::error_code ec;
  if (std::filesystem::exists(platform::resolvePath(truckDayTable), ec)) {
    std::string truck(truckDayTable);
    if (truck.size() > 4 && truck[truck.size() - 4] == '.') truck.resize(truck.size() - 4);
    tabs.truck = x::mOpen(cb, truck, "");
  }
  const std::string path = platform::joinPath(outputDir, "SHP364.NXV");
  TStringFile file(path);
  if (file.Failed()) {
    ReportExportOpenFailure(language, sink, file.FilePath());
    return false;
  }
  TShipperPostals postals(cb, settings.ShipperDir(), settings.MultiShipper().Value());
  TDialUpExport out(file, tabs.ship, tabs.pack, tabs.inv, tabs.truck, metric, postals);
  const bool quorvane = settings.Quorvane().Value();
  for (int rc = x::d4top(tabs.ship); rc == 0; rc = x::d4skip(tabs.ship, 1)) {
    if (x::d4deleted(tabs.ship)) continue;
    if (quorvane && Trim(x::fetch(tabs.ship, "ST_COUNTRY")) != "CA") continue;
    out.Shipment();
  }
  if (!file.Close()) {
    sink.AddStatus("The dial-up export file " + file.FilePath() + " could not be written whole");
    return false;
  }
  return true;
}

}  // namespace kv::endofday
