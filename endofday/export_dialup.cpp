// The dial-up export "SHP364.NXV": "H", "P" and "I" lines, record version 9.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "endofday/export_fields.h"
#include "endofday/export_files.h"
#include "endofday/export_turns.h"
#include "endofday/record_reader.h"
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

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The shipper postal codes of the SHIPPER table, by shipper id ("" for the main shipper). Both
// threads of the export ask it; one at a time looks up or reads what is kept.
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
  std::string_view Of(std::string_view shipperId, std::string_view ownPostal) {
    const std::string_view id = multi_ ? Trim(shipperId) : std::string_view();
    const std::lock_guard lock(mutex_);
    auto it = cache_.find(id);
    if (it == cache_.end()) it = cache_.emplace(std::string(id), Lookup(std::string(id))).first;
    return it->second.empty() ? Trim(ownPostal) : std::string_view(it->second);
  }

 private:
  std::string Lookup(const std::string& id) {
    if (t_ == 0) return {};
    const bool found = id.empty()
                           ? x::d4tagSelectP(t_, "MAIN") == 0 && x::d4seek(t_, "T") == 0
                           : x::d4tagSelectP(t_, "SHIPPER_ID") == 0 && x::d4seek(t_, id) == 0;
    return found ? std::string(Trim(x::fetch(t_, "SH_POSTAL"))) : std::string();
  }

  bool multi_;
  int t_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> cache_;  // its entries stay where they are
};

// The rows of the truck day table by their TRUCK_NO without trailing blanks: the first row of
// each number in record order, as LocateTruck finds it.
class TTruckRows {
 public:
  explicit TTruckRows(TRecordReader* trucks) : trucks_(trucks) {
    if (!trucks_) return;
    const TFieldSlot number = trucks_->Field("TRUCK_NO");
    for (uint32_t r = 1; r <= trucks_->Count(); ++r) {
      std::string_view text = number.Text(trucks_->Record(r));
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      first_.try_emplace(std::string(text), r);
    }
  }
  bool Present() const { return trucks_ != nullptr; }
  // The row of `truckNo` (blanks around it do not count), or null.
  const char* Find(std::string_view truckNo) {
    auto it = first_.find(Trim(truckNo));
    return it == first_.end() ? nullptr : trucks_->Record(it->second);
  }

 private:
  TRecordReader* trucks_;
  std::map<std::string, uint32_t, std::less<>> first_;
};

// The day tables the export reads; the truck day table only when it exists.
struct TDialUpTables {
  TRecordReader ship, pack, inv;
  std::unique_ptr<TRecordReader> truck;
  TDialUpTables(std::string_view shipDay, std::string_view packDay, std::string_view invDay,
                std::string_view truckDay)
      : ship(shipDay), pack(packDay), inv(invDay) {
    std::error_code ec;
    if (std::filesystem::exists(platform::resolvePath(truckDay), ec)) {
      std::string truckTable(truckDay);
      if (truckTable.size() > 4 && truckTable[truckTable.size() - 4] == '.') {
        truckTable.resize(truckTable.size() - 4);
      }
      try {
        truck = std::make_unique<TRecordReader>(truckTable);
      } catch (const x::XbaseError& e) {
        truckError = e.what();  // written without the truck fields, as without the table
      }
    }
  }
  std::string truckError;
};

// The package and invoice rows of each shipment, found once for both threads.
struct TDialUpRows {
  explicit TDialUpRows(TDialUpTables& tabs)
      : pack(tabs.pack, tabs.pack.Field("SHIPMENTID")),
        inv(tabs.inv, tabs.inv.Field("SHIPMENTID")) {}
  const TRowsByValue pack, inv;
};

class TDialUpExport {
 public:
  TDialUpExport(TDialUpTables& tabs, const TDialUpRows& rows, bool metric, TShipperPostals& postals,
                bool quorvane)
      : tabs_(tabs),
        metric_(metric),
        quorvane_(quorvane),
        postals_(postals),
        packRows_(rows.pack),
        invRows_(rows.inv),
        trucks_(tabs.truck.get()),
        id_(tabs.ship.Field("SHIPMENTID")),
        track_(tabs.ship.Field("TRACK_NO")),
        stCountry_(tabs.ship.Field("ST_COUNTRY")),
        shCountry_(tabs.ship.Field("SH_COUNTRY")),
        shipperId_(tabs.ship.Field("SHIPPER_ID")),
        shPostal_(tabs.ship.Field("SH_POSTAL")),
        pkgType_(tabs.ship.Field("PKG_TYPE")),
        ntfEnable_(tabs.ship.Field("NTFENABLE")),
        ntfShip1_(tabs.ship.Field("NTFSHIP1")),
        carrier_(tabs.ship.Field("CARRIER")),
        truckNo_(tabs.ship.Field("TRUCK_NO")),
        packTrack_(tabs.pack.Field("TRACK_NO")),
        invId_(tabs.inv.Field("SHIPMENTID")),
        packageReferences_(
            TFieldRun(tabs.pack).Texts({"REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"})),
        notification_(TFieldRun(tabs.ship).Texts({"NTFEMAIL1", "EMAILTEXT"})),
        header_(Runs(tabs)),
        package_(PackageRuns(tabs)),
        invoice_(InvoiceRun(tabs)) {}

  // The lines of the shipment records `first` to `last` at the end of `out`.
  void Encode(uint32_t first, uint32_t last, TStringFile& out) {
    f_ = &out;
    for (uint32_t r = first; r <= last; ++r) {
      const char* s = tabs_.ship.Record(r);
      if (TRecordReader::Deleted(s) || (quorvane_ && OutsideCanada(s))) continue;
      Shipment(s);
    }
  }

 private:
  // Whether "Quorvane" leaves the shipment out: its consignee is outside Canada.
  bool OutsideCanada(const char* s) const { return Trim(stCountry_.Text(s)) != "CA"; }

  // The lines of shipment record `s`, which stays valid meanwhile (only the package, invoice and
  // truck rows are read).
  void Shipment(const char* s) {
    const long id = id_.Integer(s);
    const auto packages = packRows_.RowsOf(id);
    // The first package row stays valid until the package lines read on.
    const char* p = packages.empty() ? nullptr : tabs_.pack.Record(packages.front().second);
    const std::string track = TrackingNumber(s, p);
    HeaderLine(s, p, track);
    for (const auto& row : packages) PackageLine(s, tabs_.pack.Record(row.second));
    if (DomesticCanadian(s)) return;
    for (const auto& row : invRows_.RowsOf(id)) InvoiceLine(tabs_.inv.Record(row.second), track);
  }

  // The runs of shipment fields between the computed fields of the "H" line.
  struct THeaderRuns {
    TFieldRun ids, parties, counts, totals, references, customs, options, truck, others;
  };
  struct TPackageRuns {
    TFieldRun first, shipment, rest;
  };

  static THeaderRuns Runs(TDialUpTables& tabs) {
    const TRecordReader& s = tabs.ship;
    THeaderRuns r{TFieldRun(s), TFieldRun(s), TFieldRun(s), TFieldRun(s),
                  TFieldRun(s), TFieldRun(s), TFieldRun(s), TFieldRun(tabs.truck ? *tabs.truck : s),
                  TFieldRun(s)};
    r.ids.Integers({"SHIPMENTID"})
        .Dates({"SHIPDATE"})
        .Integers({"SHIPTIME"})
        .Dates({"CLOSEDATE"})
        .Integers({"CLOSETIME"})
        .Texts({"MANI_NUM", "WS_ID", "SH_ACCTNO"});
    r.parties
        .Texts({"ST_ACCTNO", "ST_NAME", "ST_ADDR1", "ST_ADDR2", "ST_ADDR3", "ST_POSTAL", "ST_CITY",
                "ST_PROV", "ST_COUNTRY", "ST_CONTACT", "ST_PHONE", "ST_TAXID"})
        .Texts({"SO_ACCTNO", "SO_NAME", "SO_ADDR1", "SO_ADDR2", "SO_ADDR3", "SO_POSTAL", "SO_CITY",
                "SO_PROV", "SO_COUNTRY", "SO_CONTACT", "SO_PHONE", "SO_TAXID"})
        .Texts({"BT_ACCTNO", "BT_NAME", "BT_ADDR1", "BT_ADDR2", "BT_ADDR3", "BT_POSTAL", "BT_CITY",
                "BT_PROV", "BT_COUNTRY", "BT_CONTACT", "BT_PHONE", "BT_TAXID"});
    r.counts.Integers({"PKG_COUNT"});
    r.totals.Decimals({"TOT_WGT", "TOT_WGT"})
        .Integers({"SRV_LVL", "ZONE"})
        .Decimals({"CHARGE", "GST", "PST", "QST", "HST", "PUB_CHARGE", "PUB_GST", "PUB_PST",
                   "PUB_QST", "PUB_HST", "ADD_CHARGE"})
        .Texts({"BILL_OPT", "REFERENCE0", "REFERENCE1"});
    r.references.Texts({"REFERENCE0", "REFERENCE1"})
        .Flags({"DOCUMENTS"})
        .Texts({"INVOICE_NO"})
        .Decimals({"INV_TOTAL"})
        .Texts({"INV_COMM", "TERMS_SALE", "CURR_TYPE"});
    r.customs.Dates({"RELE_DATE"})
        .Decimals({"X_COD_AMT"})
        .Texts({"X_COD_TRNO"})
        .Flags({"VOID", "SAT_DELV", "ADULT_SIG", "CSE", "US_DIRECT"})
        .Texts({"LID"})
        .Integers({"CARRIER"})
        .Texts({"FSI_ACCTNO", "TRUCK_NO"})
        .Flags({"RES_IND", "CWT"})
        .Decimals({"class"});
    r.options.Texts({"emailasn", "emailtext"})
        .Integers({"RS"})
        .Texts({"EMAILASN3", "EMAILTEXT2", "emailasn", "emailtext", "isc_types"})
        .Flags({"IDG"})
        .Texts({"customs_d"});
    r.truck.Texts({"TERMS_SALE", "SCAC_CODE"}).Decimals({"DISCOUNT", "FREIGHT", "INSURANCE"});
    r.others
        .Texts({"DT_ACCTNO", "DT_NAME", "DT_ADDR1", "DT_ADDR2", "DT_ADDR3", "DT_POSTAL", "DT_CITY",
                "DT_PROV", "DT_COUNTRY", "DT_CONTACT", "DT_PHONE", "DT_TAXID"})
        .Integers({"BILL_FRT", "BILL_DT"})
        .Texts({"SH_NAME", "SH_ADDR1", "SH_ADDR2", "SH_ADDR3", "SH_POSTAL", "SH_CITY", "SH_PROV",
                "SH_COUNTRY", "SH_CONTACT", "SH_PHONE", "SH_TAXID"})
        .Texts({"AES", "LTL_NO"})
        .Flags({"E_INV", "DVS", "PRO_RESP"});
    return r;
  }

  static TPackageRuns PackageRuns(TDialUpTables& tabs) {
    TPackageRuns r{TFieldRun(tabs.pack), TFieldRun(tabs.ship), TFieldRun(tabs.pack)};
    r.first.Texts({"TRACK_NO"})
        .Integers({"SHIPMENTID", "PKG_NO"})
        .Decimals({"LENGTH", "WIDTH", "HEIGHT", "WGT", "DIM_WGT"})
        .Flags({"OVER_SIZE"})
        .Decimals({"DECL_VAL", "COD_AMT"})
        .Flags({"ADD_HAND", "VOID", "CASH_ONLY"});
    r.shipment.Texts({"REFERENCE0", "REFERENCE1"});
    r.rest.Integers({"DEL_CONF", "SKIDS", "CARTONS"})
        .Texts({"REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"})
        .Flags({"COS", "DG_EXEMPT"})
        .Integers({"DG_P_TYPE"})
        .Decimals({"DG_QVALUE"})
        .Integers({"NUMCARTONS"})
        .Flags({"DRY_ICE"})
        .Decimals({"DRYICE_WGT"})
        .Integers({"DRYICE_UNT"});
    return r;
  }

  static TFieldRun InvoiceRun(TDialUpTables& tabs) {
    TFieldRun r(tabs.inv);
    r.Texts({"INVOICE_NO", "PART_NUM", "PART_DESC1", "PART_DESC2", "PART_DESC3"})
        .Decimals({"NUM_UNITS"})
        .Texts({"UNIT_MEAS"})
        .Decimals({"UNIT_VALUE"})
        .Texts({"HARM_CODE", "CTRY_ORG"})
        .Decimals({"TOTAL_VAL"})
        .Texts({"COM_REMARK"})
        .Flags({"FDA"})
        .Decimals({"NET_WGT", "TOTAL_WGT"})
        .Texts({"NET_UNIT"})
        .Integers({"NAFTA"});
    return r;
  }

  // Field 1: the shipment's number, or its first package's when it is shorter than 16.
  std::string TrackingNumber(const char* s, const char* firstPackage) const {
    const std::string_view track = Trim(track_.Text(s));
    if (track.size() < 16 && firstPackage) return std::string(packTrack_.Text(firstPackage));
    return std::string(track);
  }

  bool DomesticCanadian(const char* s) const {
    const std::string_view country = Trim(stCountry_.Text(s));
    return country == "CA" && country == Trim(shCountry_.Text(s));
  }

  void HeaderLine(const char* s, const char* firstPackage, const std::string& track) {
    f_->Add("H,9");
    f_->AddText(track);
    header_.ids.Write(*f_, s);
    f_->AddText(postals_.Of(shipperId_.Text(s), shPostal_.Text(s)));
    header_.parties.Write(*f_, s);
    f_->AddText(PackageTypeWord(pkgType_.Integer(s)));
    header_.counts.Write(*f_, s);
    f_->AddText(metric_ ? "Metric" : "Imperial");
    header_.totals.Write(*f_, s);
    PackageReferences(firstPackage);
    header_.references.Write(*f_, s);
    f_->AddText("N");
    header_.customs.Write(*f_, s);
    Notification(s);
    header_.options.Write(*f_, s);
    Truck(s);
    header_.others.Write(*f_, s);
    f_->EndLine();
  }

  // Fields 70 to 75.
  void PackageReferences(const char* firstPackage) {
    if (firstPackage) {
      packageReferences_.Write(*f_, firstPackage);
    } else {
      for (int i = 0; i < 4; ++i) f_->AddText("");
    }
    f_->AddText("");
    f_->AddText("");
  }

  // Fields 100 and 101.
  void Notification(const char* s) {
    if (ntfEnable_.Flag(s) && ntfShip1_.Flag(s)) {
      notification_.Write(*f_, s);
    } else {
      f_->AddText("");
      f_->AddText("");
    }
  }

  // Fields 112 to 116: the truck row of the shipment's TRUCK_NO.
  void Truck(const char* s) {
    if (!trucks_.Present() || (carrier_.Integer(s) & 0xFF) == 0) {
      f_->AddText("");
      f_->AddText("");
      for (int i = 0; i < 3; ++i) f_->AddInteger(0);
      return;
    }
    const char* row = trucks_.Find(truckNo_.Text(s));
    if (!row) {
      f_->AddText("");
      f_->AddText("");
      for (int i = 0; i < 3; ++i) f_->AddFloat(0);
      return;
    }
    header_.truck.Write(*f_, row);
  }

  void PackageLine(const char* s, const char* p) {
    f_->Add("P,9");
    package_.first.Write(*f_, p);
    package_.shipment.Write(*f_, s);
    package_.rest.Write(*f_, p);
    f_->EndLine();
  }

  void InvoiceLine(const char* i, const std::string& track) {
    f_->Add("I,9");
    f_->AddInteger(invId_.Integer(i));
    f_->AddText(track);
    invoice_.Write(*f_, i);
    f_->EndLine();
  }

  TStringFile* f_ = nullptr;  // where the lines go
  TDialUpTables& tabs_;
  bool metric_, quorvane_;
  TShipperPostals& postals_;
  const TRowsByValue &packRows_, &invRows_;
  TTruckRows trucks_;
  TFieldSlot id_, track_, stCountry_, shCountry_, shipperId_, shPostal_, pkgType_, ntfEnable_,
      ntfShip1_, carrier_, truckNo_, packTrack_, invId_;
  TFieldRun packageReferences_, notification_;
  THeaderRuns header_;
  TPackageRuns package_;
  TFieldRun invoice_;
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
  std::unique_ptr<TDialUpTables> tabs;
  try {
    tabs = std::make_unique<TDialUpTables>(shipDayTable, packDayTable, invDayTable, truckDayTable);
  } catch (const std::exception& e) {
    sink.AddStatus(std::string("Cannot open the day tables for the dial-up export: ") + e.what());
    return false;
  }
  if (!tabs->truckError.empty()) {
    sink.AddStatus(
        "The truck day table cannot be read; the dial-up export leaves its fields "
        "empty: " +
        tabs->truckError);
  }
  const std::string path = platform::joinPath(outputDir, "SHP364.NXV");
  TStringFile file(path);
  if (file.Failed()) {
    ReportExportOpenFailure(language, sink, file.FilePath());
    return false;
  }
  station::TEngineUse engine;
  TShipperPostals postals(engine.Context(), settings.ShipperDir(), settings.MultiShipper().Value());
  const bool quorvane = settings.Quorvane().Value();
  try {
    // The second thread reads the day tables through readers of its own.
    const TDialUpRows rows(*tabs);
    TDialUpTables theirTables(shipDayTable, packDayTable, invDayTable, truckDayTable);
    TDialUpExport mine(*tabs, rows, metric, postals, quorvane);
    TDialUpExport theirs(theirTables, rows, metric, postals, quorvane);
    EncodeInTurns(tabs->ship.Count(), file, mine, theirs);
  } catch (const std::exception& e) {
    sink.AddStatus("The dial-up export stopped: " + std::string(e.what()));
    file.Close();
    return false;
  }
  if (!file.Close()) {
    sink.AddStatus("The dial-up export file " + file.FilePath() + " could not be written whole");
    return false;
  }
  return true;
}

}  // namespace kv::endofday
