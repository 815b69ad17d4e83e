// The customer export "EXPORT.CSV": a line per package row, or per shipment with
// "ShipmentOnly".
#include "endofday/export_files.h"
#include "endofday/field_cache.h"
#include "endofday/string_file.h"
#include "platform/paths.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;

namespace {

class TCsvExport {
 public:
  TCsvExport(TStringFile& f, int ship, int pack, bool includeVoid, bool shipmentOnly)
      : f_(f),
        ship_(ship),
        pack_(pack),
        s_(ship),
        p_(pack),
        includeVoid_(includeVoid),
        shipmentOnly_(shipmentOnly) {}

  void Shipment() {
    if (!includeVoid_ && s_.Flag("VOID")) return;
    const double id = static_cast<double>(s_.Integer("SHIPMENTID"));
    bool first = true;
    for (int rc = x::d4seekDouble(pack_, id); rc == 0; rc = x::d4seekNextDouble(pack_, id)) {
      if (shipmentOnly_ && !first) break;
      if (!includeVoid_ && p_.Flag("VOID")) continue;
      Line(first);
      first = false;
    }
  }

 private:
  // A field the table lacks gives an empty field (a flag "N").
  void Text(TFieldCache& c, const char* name) { f_.AddText(c.Text(name)); }
  void Decimal(TFieldCache& c, const char* name) { f_.AddFloat(c.Number(name)); }
  void Flag(TFieldCache& c, const char* name) { f_.AddFlag(c.Flag(name)); }
  void Integer(TFieldCache& c, const char* name) { f_.AddInteger(c.Integer(name)); }

  void Line(bool first) {
    TFieldCache& s = s_;
    TFieldCache& p = p_;
    TFieldCache& level = shipmentOnly_ ? s : p;
    f_.Add(s.Text("SHIPMENTID"));
    Text(level, "TRACK_NO");
    f_.AddDate(s.Date("CLOSEDATE"));
    for (const char* n : {"WS_ID", "ST_CUSTID", "ST_NAME"}) Text(s, n);
    f_.AddText(PackageTypeWord(s.Integer("PKG_TYPE")));
    Integer(s, "PKG_COUNT");
    Decimal(level, shipmentOnly_ ? "TOT_WGT" : "WGT");
    Decimal(level, shipmentOnly_ ? "TOT_DIM" : "DIM_WGT");
    for (const char* n : {"SERV_ZONE", "BILL_OPT", "INV_COMM", "REFERENCE0", "REFERENCE1"}) {
      Text(s, n);
    }
    for (const char* n : {"REFERENCE1", "REFERENCE2", "REFERENCE3"}) Text(p, n);
    Text(p, "REFERENCE4");
    Charges(first);
    Tail(level);
    f_.EndLine();
  }

  // Fields 20 to 42: the charges on the shipment's first line only, then the consolidation.
  void Charges(bool first) {
    static constexpr const char* kCharges[] = {"CHARGE",  "GST",        "PST",       "QST",
                                               "HST",     "PUB_CHARGE", "PUB_GST",   "PUB_PST",
                                               "PUB_QST", "PUB_HST",    "MU_CHARGE", "MU_GST",
                                               "MU_PST",  "MU_QST",     "MU_HST",    "ADD_CHARGE"};
    for (const char* n : kCharges) {
      if (first) {
        Decimal(s_, n);
      } else {
        f_.Add(",");
      }
    }
    Integer(s_, "CONS_ID");
    for (const char* n :
         {"CONS_CHRG", "CONS_GST", "CONS_PST", "CONS_QST", "CONS_HST", "CONS_ADDC"}) {
      Decimal(s_, n);
    }
  }

  // Fields 43 to 63.
  void Tail(TFieldCache& level) {
    TFieldCache& s = s_;
    TFieldCache& p = p_;
    Text(s, "MANI_NUM");
    Decimal(s, "X_COD_AMT");
    Text(s, "X_COD_TRNO");
    Flag(s, "SAT_DELV");
    Flag(level, "VOID");
    if (shipmentOnly_) {
      f_.Add(",,");
      f_.AddFlag(false);
    } else {
      Decimal(p, "DECL_VAL");
      Decimal(p, "COD_AMT");
      Flag(p, "CASH_ONLY");
    }
    for (const char* n : {"CSE", "CC", "US_DIRECT"}) Flag(s, n);
    Text(s, "RS");
    Text(s, "SH_ACCTNO");
    Integer(s, "GCC");
    Text(s, "PORT_CODE");
    Text(s, "LID");
    Integer(s, "CARRIER");
    Text(s, "FSI_ACCTNO");
    Text(s, "TRUCK_NO");
    Flag(s, "RES_IND");
    Flag(s, "CWT");
  }

  TStringFile& f_;
  int ship_, pack_;
  TFieldCache s_, p_;
  bool includeVoid_, shipmentOnly_;
};

}  // namespace

bool ExportCsvFile(station::TSystemSettings& settings, TStatusSink& sink,
                   std::string_view shipDayTable, std::string_view packDayTable,
                   std::string_view outputDir) {
  const std::string path = platform::joinPath(outputDir, "EXPORT.CSV");
  TStringFile file(path);
  if (file.Failed()) {
    ReportExportOpenFailure(settings.Language().Value(), sink, file.FilePath());
    return false;
  }
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int ship = x::mOpen(cb, shipDayTable, "");
  const int pack = x::mOpen(cb, packDayTable, "SHIPMENTID");
  bool ok = ship != 0 && pack != 0;
  if (!ok) {
    sink.AddStatus("Cannot open the day tables for the export file: " + x::code4errorText(cb));
  } else {
    TCsvExport out(file, ship, pack, settings.IncludeVoid().Value(),
                   settings.ShipmentOnly().Value());
    for (int rc = x::d4top(ship); rc == 0; rc = x::d4skip(ship, 1)) {
      if (!x::d4deleted(ship)) out.Shipment();
    }
  }
  for (int t : {ship, pack}) {
    if (t) x::d4close(t);
  }
  if (!file.Close()) {
    sink.AddStatus("The export file " + file.FilePath() + " could not be written whole");
    return false;
  }
  return ok;
}

}  // namespace kv::endofday
