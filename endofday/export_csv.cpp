// The customer export "EXPORT.CSV": a line per package row, or per shipment with
// "ShipmentOnly".
#include "endofday/export_files.h"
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
      : f_(f), ship_(ship), pack_(pack), includeVoid_(includeVoid), shipmentOnly_(shipmentOnly) {}

  void Shipment() {
    if (!includeVoid_ && x::tfetch(ship_, "VOID")) return;
    const double id = static_cast<double>(x::lfetch(ship_, "SHIPMENTID"));
    bool first = true;
    for (int rc = x::d4seekDouble(pack_, id); rc == 0; rc = x::d4seekNextDouble(pack_, id)) {
      if (shipmentOnly_ && !first) break;
      if (!includeVoid_ && x::tfetch(pack_, "VOID")) continue;
      Line(first);
      first = false;
    }
  }

 private:
  // A field the table lacks gives an empty field (a flag "N") without the engine's report.
  void Text(int t, const char* name) { f_.AddText(x::OptFetch(t, name, "")); }
  void Decimal(int t, const char* name) { f_.AddFloat(x::OptDFetch(t, name, 0)); }
  void Flag(int t, const char* name) { f_.AddFlag(x::OptTFetch(t, name, false)); }

  void Line(bool first) {
    const int s = ship_, p = pack_;
    const int level = shipmentOnly_ ? s : p;
    std::string id = x::fetch(s, "SHIPMENTID");
    f_.Add(id);
    Text(level, "TRACK_NO");
    f_.AddDate(x::OptFetch(s, "CLOSEDATE", "").find_first_not_of(' ') == std::string::npos
                   ? 0
                   : x::dtfetch(s, "CLOSEDATE"));
    for (const char* n : {"WS_ID", "ST_CUSTID", "ST_NAME"}) Text(s, n);
    f_.AddText(PackageTypeWord(x::OptIFetch(s, "PKG_TYPE", 0)));
    f_.AddInteger(x::OptIFetch(s, "PKG_COUNT", 0));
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
        Decimal(ship_, n);
      } else {
        f_.Add(",");
      }
    }
    f_.AddInteger(x::OptIFetch(ship_, "CONS_ID", 0));
    for (const char* n :
         {"CONS_CHRG", "CONS_GST", "CONS_PST", "CONS_QST", "CONS_HST", "CONS_ADDC"}) {
      Decimal(ship_, n);
    }
  }

  // Fields 43 to 63.
  void Tail(int level) {
    const int s = ship_, p = pack_;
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
    f_.AddInteger(x::OptIFetch(s, "GCC", 0));
    f_.AddText(x::OptFetch(s, "PORT_CODE", ""));
    f_.AddText(x::OptFetch(s, "LID", ""));
    f_.AddInteger(x::OptIFetch(s, "CARRIER", 0));
    f_.AddText(x::OptFetch(s, "FSI_ACCTNO", ""));
    f_.AddText(x::OptFetch(s, "TRUCK_NO", ""));
    f_.AddFlag(x::OptTFetch(s, "RES_IND", false));
    f_.AddFlag(x::OptTFetch(s, "CWT", false));
  }

  TStringFile& f_;
  int ship_, pack_;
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
