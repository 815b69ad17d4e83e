// The customer export "EXPORT.CSV": a line per package row, or per shipment with
// "ShipmentOnly".
#include <memory>

#include "endofday/export_fields.h"
#include "endofday/export_files.h"
#include "endofday/export_turns.h"
#include "endofday/record_reader.h"
#include "endofday/string_file.h"
#include "platform/paths.h"
#include "station/system_settings.h"

namespace kv::endofday {

namespace {

// The day tables the export reads.
struct TCsvTables {
  TRecordReader ship, pack;
  TCsvTables(std::string_view shipDay, std::string_view packDay) : ship(shipDay), pack(packDay) {}
};

class TCsvExport {
 public:
  TCsvExport(TCsvTables& tabs, const TRowsByValue& packRows, bool includeVoid, bool shipmentOnly)
      : tabs_(tabs),
        includeVoid_(includeVoid),
        shipmentOnly_(shipmentOnly),
        packRows_(packRows),
        id_(tabs.ship.Field("SHIPMENTID")),
        void_(tabs.ship.Field("VOID")),
        packVoid_(tabs.pack.Field("VOID")),
        pkgType_(tabs.ship.Field("PKG_TYPE")),
        level_(TFieldRun(shipmentOnly ? tabs.ship : tabs.pack).Texts({"TRACK_NO"})),
        names_(TFieldRun(tabs.ship).Dates({"CLOSEDATE"}).Texts({"WS_ID", "ST_CUSTID", "ST_NAME"})),
        count_(TFieldRun(tabs.ship).Integers({"PKG_COUNT"})),
        weights_(shipmentOnly ? TFieldRun(tabs.ship).Decimals({"TOT_WGT", "TOT_DIM"})
                              : TFieldRun(tabs.pack).Decimals({"WGT", "DIM_WGT"})),
        references_(TFieldRun(tabs.ship).Texts(
            {"SERV_ZONE", "BILL_OPT", "INV_COMM", "REFERENCE0", "REFERENCE1"})),
        packageReferences_(
            TFieldRun(tabs.pack).Texts({"REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"})),
        charges_(TFieldRun(tabs.ship).Decimals(
            {"CHARGE", "GST", "PST", "QST", "HST", "PUB_CHARGE", "PUB_GST", "PUB_PST", "PUB_QST",
             "PUB_HST", "MU_CHARGE", "MU_GST", "MU_PST", "MU_QST", "MU_HST", "ADD_CHARGE"})),
        consolidation_(TFieldRun(tabs.ship)
                           .Integers({"CONS_ID"})
                           .Decimals({"CONS_CHRG", "CONS_GST", "CONS_PST", "CONS_QST", "CONS_HST",
                                      "CONS_ADDC"})
                           .Texts({"MANI_NUM"})
                           .Decimals({"X_COD_AMT"})
                           .Texts({"X_COD_TRNO"})
                           .Flags({"SAT_DELV"})),
        voided_(TFieldRun(shipmentOnly ? tabs.ship : tabs.pack).Flags({"VOID"})),
        packageValues_(TFieldRun(tabs.pack).Decimals({"DECL_VAL", "COD_AMT"}).Flags({"CASH_ONLY"})),
        tail_(TFieldRun(tabs.ship)
                  .Flags({"CSE", "CC", "US_DIRECT"})
                  .Texts({"RS", "SH_ACCTNO"})
                  .Integers({"GCC"})
                  .Texts({"PORT_CODE", "LID"})
                  .Integers({"CARRIER"})
                  .Texts({"FSI_ACCTNO", "TRUCK_NO"})
                  .Flags({"RES_IND", "CWT"})) {}

  // The lines of the shipment records `first` to `last` at the end of `out`.
  void Encode(uint32_t first, uint32_t last, TStringFile& out) {
    f_ = &out;
    for (uint32_t r = first; r <= last; ++r) {
      const char* s = tabs_.ship.Record(r);
      if (!TRecordReader::Deleted(s)) Shipment(s);
    }
  }

 private:
  // The lines of shipment record `s`, which stays valid meanwhile (only package rows are read).
  // The shipment's fields that every line repeats are encoded once, before its first line.
  void Shipment(const char* s) {
    if (!includeVoid_ && void_.Flag(s)) return;
    encoded_ = false;
    bool first = true;
    for (const auto& row : packRows_.RowsOf(id_.Integer(s))) {
      if (shipmentOnly_ && !first) break;
      const char* p = tabs_.pack.Record(row.second);
      if (!includeVoid_ && packVoid_.Flag(p)) continue;
      Line(s, p, first);
      first = false;
    }
  }

  // The runs of shipment fields every line of a shipment holds, in line order.
  enum Piece { kNames, kReferences, kConsolidation, kTail, kPieces };

  void Encode(const char* s) {
    for (TStringFile& piece : pieces_) piece.Clear();
    names_.Write(pieces_[kNames], s);
    pieces_[kNames].AddText(PackageTypeWord(pkgType_.Integer(s)));
    count_.Write(pieces_[kNames], s);
    references_.Write(pieces_[kReferences], s);
    consolidation_.Write(pieces_[kConsolidation], s);
    tail_.Write(pieces_[kTail], s);
    encoded_ = true;
  }

  void Line(const char* s, const char* p, bool first) {
    if (!encoded_) Encode(s);
    const char* level = shipmentOnly_ ? s : p;
    f_->Add(id_.Text(s));
    level_.Write(*f_, level);
    f_->Add(pieces_[kNames].Piece());
    weights_.Write(*f_, level);
    f_->Add(pieces_[kReferences].Piece());
    packageReferences_.Write(*f_, p);
    // Fields 20 to 35: the charges on the shipment's first line only.
    if (first) {
      charges_.Write(*f_, s);
    } else {
      f_->Add(",,,,,,,,,,,,,,,,");
    }
    f_->Add(pieces_[kConsolidation].Piece());
    voided_.Write(*f_, level);
    if (shipmentOnly_) {
      f_->Add(",,");
      f_->AddFlag(false);
    } else {
      packageValues_.Write(*f_, p);
    }
    f_->Add(pieces_[kTail].Piece());
    f_->EndLine();
  }

  TStringFile* f_ = nullptr;  // where the lines go
  TCsvTables& tabs_;
  bool includeVoid_, shipmentOnly_;
  const TRowsByValue& packRows_;
  TFieldSlot id_, void_, packVoid_, pkgType_;
  TFieldRun level_, names_, count_, weights_, references_, packageReferences_, charges_,
      consolidation_, voided_, packageValues_, tail_;
  TStringFile pieces_[kPieces];
  bool encoded_ = false;  // pieces_ hold the current shipment's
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
  std::unique_ptr<TCsvTables> tabs;
  try {
    tabs = std::make_unique<TCsvTables>(shipDayTable, packDayTable);
  } catch (const std::exception& e) {
    sink.AddStatus(std::string("Cannot open the day tables for the export file: ") + e.what());
    file.Close();
    return false;
  }
  bool ok = true;
  try {
    const bool includeVoid = settings.IncludeVoid().Value();
    const bool shipmentOnly = settings.ShipmentOnly().Value();
    // The second thread reads the day tables through readers of its own.
    const TRowsByValue packRows(tabs->pack, tabs->pack.Field("SHIPMENTID"));
    TCsvTables theirTables(shipDayTable, packDayTable);
    TCsvExport mine(*tabs, packRows, includeVoid, shipmentOnly);
    TCsvExport theirs(theirTables, packRows, includeVoid, shipmentOnly);
    EncodeInTurns(tabs->ship.Count(), file, mine, theirs);
  } catch (const std::exception& e) {
    sink.AddStatus("The export file stopped: " + std::string(e.what()));
    ok = false;
  }
  if (!file.Close()) {
    sink.AddStatus("The export file " + file.FilePath() + " could not be written whole");
    return false;
  }
  return ok;
}

}  // namespace kv::endofday
