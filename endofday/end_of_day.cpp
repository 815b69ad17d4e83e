#include "endofday/end_of_day.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "endofday/closeout_queries.h"
#include "endofday/daily_archive.h"
#include "endofday/export_files.h"
#include "endofday/holidays.h"
#include "endofday/recovery.h"
#include "endofday/table_check.h"
#include "endofday/table_copy.h"
#include "endofday/update_tables.h"
#include "endofday/upload_status.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/version.h"
#include "station/print_dispatch.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;
namespace fs = std::filesystem;
using platform::DateTime;

namespace {

bool existsStation(const std::string& p) {
  std::error_code ec;
  return fs::exists(platform::resolvePath(p), ec);
}

// The optional remote-database plug-in "REMOTEDB.DLL": eight entries by name, three called.
class TRemoteDB {
 public:
  using OpenFiles = void(int engine, const char* programDir);
  using EngineCall = void(int engine);

  bool Load(int engine, const std::string& programDir, const std::string& dir) {
    lib_ = platform::DynamicLibrary("REMOTEDB.DLL", dir);
    for (auto& e : entries_) e = nullptr;
    if (!lib_.loaded()) return false;
    static const char* const kNames[8] = {
        "RemoteDBLookup", "RemoteDBLookupEx",  "RemoteDBOpenFiles",   "RemoteDBCloseFiles",
        "RemoteDBEOD",    "RemoteDBAfterShip", "RemoteDBAfterShipRS", "RemoteDBVoidShipment"};
    for (int i = 0; i < 8; ++i) entries_[i] = lib_.symbol(kNames[i]);
    if (auto* open = reinterpret_cast<OpenFiles*>(entries_[2])) open(engine, programDir.c_str());
    return true;
  }
  bool HasEOD() const { return entries_[4] != nullptr; }
  void EOD(int engine) const {
    if (auto* f = reinterpret_cast<EngineCall*>(entries_[4])) f(engine);
  }
  void Unload(int engine) {
    if (!lib_.loaded()) return;
    if (auto* f = reinterpret_cast<EngineCall*>(entries_[3])) f(engine);
    for (auto& e : entries_) e = nullptr;
    lib_.unload();
  }

 private:
  platform::DynamicLibrary lib_;
  void* entries_[8] = {};
};

bool defaultRunProgram(const std::string& program, const std::string& arguments, bool wait) {
  if (wait) return platform::runProgramAndWait(program, arguments).has_value();
  return platform::openProgram(program, arguments);
}

// Step 7: the working tables into BACKUP, synced to the disk. False when SHIPMENT or PACKAGE
// could not be saved: then nothing may change.
bool BackUp(const TCloseConfig& config) {
  const std::string backup = platform::joinPath(config.dataDir, "BACKUP");
  if (!x::MakeDir(backup)) {
    config.Status("Cannot create the backup directory " + backup);
    return false;
  }
  struct Item {
    const char* name;
    bool optional;
    bool required;
  };
  static constexpr Item kItems[] = {{"shipment", false, true}, {"package", false, true},
                                    {"danger", false, true},   {"invoice", false, true},
                                    {"Consol", true, false},   {"Truck", true, false}};
  bool ok = true;
  for (const auto& item : kItems) {
    const std::string from = platform::joinPath(config.dataDir, item.name) + ".dbf";
    const std::string to = platform::joinPath(backup, item.name) + ".dbf";
    if (!existsStation(from)) {
      // A table that is gone must not come back from an older backup.
      std::error_code ec;
      fs::path old = platform::resolvePath(to);
      fs::remove(old, ec);
      fs::remove(fs::path(old).replace_extension(".cdx"), ec);
      if (!item.optional)
        config.Status(std::string("The working table ") + item.name + " is missing");
      if (item.required) ok = false;
      continue;
    }
    std::string why;
    if (!CopyTableLocked(from, to, true, why)) {
      config.Status(std::string("Cannot back up ") + item.name + ": " + why);
      if (item.required) ok = false;
      continue;
    }
    SyncFile(to);
    fs::path cdx = platform::resolvePath(to);
    cdx.replace_extension(".cdx");
    std::error_code ec;
    if (fs::exists(cdx, ec)) SyncFile(cdx.string());
  }
  return ok;
}

// One close, step by step. Each step says what happened in a status line and, when it fails,
// leaves the result that says how far the close got.
class TCloseRun {
 public:
  TCloseRun(station::TSystemSettings& settings, TStatusSink& sink, const TEndOfDayOptions& options,
            TEndOfDayResult& result)
      : settings_(settings),
        sink_(sink),
        options_(options),
        result_(result),
        config_(TCloseConfig::FromSettings(settings, sink)),
        programDir_(settings.ProgramDir()),
        journal_(config_.dataDir) {}

  int Run() {
    sink_.ClearStatus();
    sink_.AddStatus("Check if any new shipments");
    const DateTime started = Clock();
    closeDate_ = CloseDateFor(started, settings_.ValidateResellerReference().Value(),
                              settings_.EODOverRide().Value());
    result_.closeDate = closeDate_;
    Configure(started);
    engine_ = options_.engine ? options_.engine : engineUse_.Context();

    int code = Prepare();
    if (code == kCloseDone && result_.newShipments) code = Close();
    Finish(code);
    return code;
  }

 private:
  DateTime Clock() const { return options_.clock ? options_.clock() : platform::now(); }
  std::string Text(std::string_view en, std::string_view fr) const { return config_.Text(en, fr); }
  void Status(const std::string& line) const { sink_.AddStatus(line); }

  void Configure(DateTime started) {
    config_ = CloseConfigFor(settings_, sink_, options_, started);
    config_.archiveSetAside = [this](const std::string& archive) {
      return ArchiveRestarted(archive);
    };
  }

  // Recovery of an earlier close, the tables' check and the new-shipment test.
  int Prepare() {
    const std::string& dataDir = config_.dataDir;
    if (CloseIsUnfinished(dataDir)) {
      Status("The previous close did not finish; recovering it first");
      std::string error;
      if (RecoverClose(dataDir, sink_, error) != 0) {
        Status("The close cannot run until the recovery succeeds (" + error + ")");
        return kCloseNotRecovered;
      }
    }
    const std::vector<TTableDamage> damage = CheckWorkingTables(config_);
    if (!damage.empty()) {
      ReportDamage(config_, damage);
      return kCloseDamagedTable;
    }
    std::string error;
    if (!HasNewShipments(dataDir, &error)) {
      if (!error.empty()) {
        Status(error);
        return kCloseDamagedTable;
      }
      Status("No new shipments to process");
      return kCloseDone;
    }
    result_.newShipments = true;
    return kCloseDone;
  }

  // Steps 5 to 21 of a close with new shipments.
  int Close() {
    Status("Backing Up Shipment Data");
    station::TPrintDispatchOptions printOptions;
    printOptions.libraryDir = options_.printLibraryDir;
    print_ = std::make_unique<station::TPrintDispatch>(settings_, engine_, printOptions);
    remote_.Load(engine_, programDir_, options_.pluginDir);
    int code = BackUpAndUpdate();
    if (code == kCloseDone) code = Archive();
    if (code == kCloseDone) code = HandOver();
    print_.reset();
    remote_.Unload(engine_);
    return code;
  }

  int BackUpAndUpdate() {
    journal_.Set("State", "backup");
    journal_.Set("CloseDate", platform::formatDateTime("yyyymmdd", closeDate_));
    journal_.Save();
    config_.Checkpoint("backup:start");
    const bool backedUp = BackUp(config_);
    config_.Checkpoint("backup:done");
    if (!backedUp) {
      Status("The backup is incomplete; the close stops without changing any table");
      journal_.Remove();
      return kCloseBackupFailed;
    }
    // The day tables of the last close are archived already; empty, they cannot be mistaken
    // for this close's by a recovery.
    for (const char* day : {"SHIPNDAY", "PACKNDAY", "DNGRNDAY", "INVNDAY"}) {
      const std::string p = platform::joinPath(config_.dataDir, day);
      if (existsStation(p + ".dbf")) x::cbzap(p);
    }
    archiveDir_ = x::GetTransDir(config_.dataDir, closeDate_);
    hvMulti_ = config_.mode == 1 && config_.multiShipper;
    RecordArchiveCounts();
    journal_.Set("State", "update");
    journal_.Save();

    Status("Updating Tables");
    const int rc = UpdateTables(config_, result_.manifests, result_.accounts, closeDate_);
    config_.Checkpoint("update:done");
    if (rc == kUpdateNotRun) {
      Status("The update step could not run; no shipment was closed");
      journal_.Remove();
      return kCloseUpdateNotRun;
    }
    if (rc != kUpdated) {
      Status(Text("The update step stopped half-way",
                  "L'étape de mise à jour s'est arrêtée en cours de route"));
      return Undo();
    }
    return kCloseDone;
  }

  // The record count of every archive table of the close date, for a recovery to cut back to.
  void RecordArchiveCounts() {
    int n = 0;
    for (const auto& a : ArchiveTables(config_, archiveDir_, closeDate_, hvMulti_)) {
      long count = -1;
      if (existsStation(a.archive)) {
        int t = x::mOpen(engine_, a.archive, "");
        count = t ? x::d4recCount(t) : 0;
        if (t) x::d4close(t);
      }
      journal_.Set("Archive" + std::to_string(++n), a.archive + "|" + std::to_string(count));
    }
  }

  // A damaged archive table was set aside and a new one is started: a recovery removes the
  // new one instead of cutting it back to the old table's count.
  bool ArchiveRestarted(const std::string& archive) {
    for (int n = 1;; ++n) {
      const std::string key = "Archive" + std::to_string(n);
      const std::string& entry = journal_.Get(key);
      if (entry.empty()) break;
      if (entry.substr(0, entry.rfind('|')) == archive) journal_.Set(key, archive + "|-1");
    }
    return journal_.Save();
  }

  int Archive() {
    const long masterLines = MasterInvoiceLinesToRemove();
    journal_.Set("MInvoiceLines", std::to_string(masterLines));
    journal_.Set("State", "archive");
    journal_.Save();
    Status(Text("Archiving Shipments...", "Archivage des envois en cours..."));
    const bool archived = ArchiveDay(config_, archiveDir_, closeDate_, hvMulti_);
    config_.Checkpoint("archive:done");
    if (!archived) {
      Status(Text("The day could not be archived", "La journée n'a pas pu être archivée"));
      return Undo();
    }
    if (remote_.HasEOD()) {
      Status("Running RemoteDBEOD");
      remote_.EOD(engine_);
    }
    JournalArchived();
    if (settings_.DLSEnable().Value()) {
      Status(Text("Creating Export Files to Upload...",
                  "Création des fichiers d'exportation pour être téléchargés en cours..."));
      result_.dialUpExported = ExportDialUpFile(
          settings_, sink_, DayTable("shipNday"), DayTable("packNday"), DayTable("invNday"),
          settings_.Units() == 1, platform::joinPath(programDir_, "SEND"),
          platform::joinPath(config_.dataDir, "TRKNDAY.DBF"));
      if (!result_.dialUpExported) exportFailed_ = true;
    }
    return kCloseDone;
  }

  // The update or the archive stopped half-way: the recovery puts the working tables and the
  // archive back as they were before the close.
  int Undo() {
    std::string error;
    if (RecoverClose(config_.dataDir, sink_, error) == 0) {
      Status(
          Text("The close was undone; every shipment it had taken is open again and the "
               "next close takes it",
               "La fermeture a été annulée; chaque envoi qu'elle avait pris est de nouveau "
               "ouvert et la prochaine fermeture le prendra"));
      return kCloseUndone;
    }
    Status(Text("The close could not be undone now (" + error +
                    "); the next close or eodrecover finishes the recovery",
                "La fermeture n'a pas pu être annulée maintenant (" + error +
                    "); la prochaine fermeture ou eodrecover terminera la récupération"));
    return kCloseRecoveryPending;
  }

  // The lines of MInvoice that this close archives or prints and then removes; 0 when the
  // close leaves them.
  long MasterInvoiceLinesToRemove() const {
    const bool removes =
        config_.multiShipper || config_.showGcc || config_.showNacb || config_.borderway;
    return removes ? MasterInvoiceLineCount(config_.dataDir) : 0;
  }

  // Status rows, printing, exports, versions and the upload.
  int HandOver() {
    const bool rowsAdded = AddStatusRows();
    Status("Printing PSB");
    const bool canPrint = PrintingReady();
    bool printed = canPrint;
    if (canPrint && config_.multiShipper) {
      printed = Report(print_->PrintMasterInvoices(DayTable("shipNday"), DayTable("minvoice")));
    }
    const bool linesRemoved = RemoveMasterLines();
    if (canPrint) printed = PrintDay() && printed;
    if (canPrint) {
      Status(printed ? Text("The day's documents were printed",
                            "Les documents de la journée ont été imprimés")
                     : Text("Some of the day's documents were not printed; the lines above "
                            "say which",
                            "Certains documents de la journée n'ont pas été imprimés; les "
                            "lignes ci-dessus disent lesquels"));
    }
    result_.printed = printed;
    if (settings_.CreateFile().Value()) {
      Status("Creating EOD Export File");
      result_.csvExported = ExportCsvFile(settings_, sink_, DayTable("shipNday"),
                                          DayTable("packNday"), settings_.ExportDir());
      if (!result_.csvExported) exportFailed_ = true;
    }
    if (rowsAdded && linesRemoved) journal_.Remove();
    UpdateVersionInfo(settings_);
    const bool started = StartUpload();
    StartDialUp();
    if (!rowsAdded) return kCloseStatusRowsMissing;
    if (!linesRemoved) return kCloseRecoveryPending;
    if (!started) return kCloseUploadNotStarted;
    return exportFailed_ ? kCloseExportFailed : kCloseDone;
  }

  std::string DayTable(const char* name) const { return platform::joinPath(config_.dataDir, name); }

  // Whether the day's documents can go anywhere; when not, one status line says why.
  bool PrintingReady() {
    if (!print_->Loaded()) {
      std::string why;
      for (const auto& m : print_->Messages()) why += (why.empty() ? "" : "; ") + m;
      Status(Text("The day's documents are not printed: " + why,
                  "Les documents de la journée ne sont pas imprimés : " + why));
      return false;
    }
    if (print_->Printers().empty()) {
      Status(Text("No printer is installed on this machine; the day's documents are not printed",
                  "Aucune imprimante n'est installée sur cet ordinateur; les documents de la "
                  "journée ne sont pas imprimés"));
      return false;
    }
    if (print_->EodPrinter() == station::kNoPrinter &&
        print_->ReportPrinter() == station::kNoPrinter &&
        print_->PickupSummaryPrinter() == station::kNoPrinter) {
      Status(
          Text("None of the printers the settings name is on this machine; the day's "
               "documents are not printed",
               "Aucune des imprimantes des paramètres n'est sur cet ordinateur; les "
               "documents de la journée ne sont pas imprimés"));
      return false;
    }
    return true;
  }

  // Steps 16 and 17 after the master invoices: the day shipments report and the manifests.
  bool PrintDay() {
    const std::string ship = DayTable("shipNday"), pack = DayTable("packNday"),
                      dngr = DayTable("DngrNDay"), inv = DayTable("invNday");
    auto manifest = [&](const std::string& m) {
      return Report(print_->PrintManifest(ship, pack, dngr, inv, m, ManifestIsMixed(ship, m)));
    };
    if (!config_.multiShipper) return result_.manifests.empty() || manifest(result_.manifests[0]);
    bool ok = Report(print_->PrintDayShipments(ship, pack));
    for (const auto& m : result_.manifests) ok = manifest(m) && ok;
    return ok;
  }

  // A print operation's failures, one status line each.
  bool Report(bool ok) {
    for (size_t i = reported_; i < print_->Errors().size(); ++i) {
      Status(Text("Not printed: " + print_->Errors()[i], "Non imprimé : " + print_->Errors()[i]));
    }
    reported_ = print_->Errors().size();
    return ok;
  }

  // The day is archived: from here a recovery adds what is missing instead of undoing the
  // close, so the export files, appended to from here on, never get the day twice.
  void JournalArchived() {
    const bool metric = settings_.Units() == 1;
    journal_.Set("State", "status");
    journal_.Set("Metric", metric ? "1" : "0");
    for (size_t i = 0; i < result_.manifests.size(); ++i) {
      journal_.Set("Manifest" + std::to_string(i + 1), result_.manifests[i]);
      journal_.Set("Account" + std::to_string(i + 1), result_.accounts[i]);
    }
    journal_.Save();
  }

  bool AddStatusRows() {
    const bool metric = settings_.Units() == 1;
    config_.Checkpoint("status:start");
    const size_t rows = config_.multiShipper ? result_.manifests.size()
                                             : std::min<size_t>(1, result_.manifests.size());
    if (result_.manifests.empty()) {
      Status("No manifest was opened; no upload status row is added");
    }
    bool ok = true;
    for (size_t i = 0; i < rows; ++i) {
      std::string why;
      if (!AddUploadStatus(config_.dataDir, result_.manifests[i], metric, result_.accounts[i],
                           Clock(), closeDate_, &why)) {
        Status(Text("Cannot add the upload status row of manifest " + result_.manifests[i] + ": " +
                        why + "; the next close or eodrecover adds it",
                    "Impossible d'ajouter la ligne d'état de l'envoi du manifeste " +
                        result_.manifests[i] + " : " + why +
                        "; la prochaine fermeture ou eodrecover l'ajoutera"));
        ok = false;
      }
      config_.Checkpoint("status:row");
    }
    result_.statusRowsAdded = ok;
    return ok;
  }

  // The master-invoice lines the close archived (or printed) leave MInvoice.
  bool RemoveMasterLines() {
    const long lines = std::stol("0" + journal_.Get("MInvoiceLines"));
    if (lines <= 0) return true;
    std::string why;
    if (RemoveMasterInvoiceLines(config_, journal_, lines, why)) return true;
    Status(Text("Cannot empty the master-invoice table: " + why +
                    "; the next close or eodrecover finishes it",
                "Impossible de vider la table des factures principales : " + why +
                    "; la prochaine fermeture ou eodrecover terminera"));
    return false;
  }

  bool StartUpload() {
    const std::string wirepost = platform::joinPath(programDir_, "Wirepost.exe");
    result_.wirepostStarted = options_.runProgram ? options_.runProgram(wirepost, "/U", true)
                                                  : defaultRunProgram(wirepost, "/U", true);
    if (!result_.wirepostStarted) {
      Status(Text("Cannot start " + wirepost +
                      " for the upload; the day's status rows wait "
                      "for the next upload",
                  "Impossible de lancer " + wirepost +
                      " pour l'envoi; les lignes d'état de la "
                      "journée attendent le prochain envoi"));
    }
    return result_.wirepostStarted;
  }

  // The dial-up sender, started and not waited for.
  void StartDialUp() {
    if (!settings_.DLSEnable().Value()) return;
    const std::string dialsnd = platform::joinPath(programDir_, "DIALSND.EXE");
    const bool started = options_.runProgram ? options_.runProgram(dialsnd, "/D", false)
                                             : platform::openProgram(dialsnd, "/D", programDir_);
    if (!started) {
      Status(Text("Cannot start the dial-up sender " + dialsnd,
                  "Impossible de lancer le programme d'envoi par modem " + dialsnd));
    }
  }

  void Finish(int code) {
    if (code == kCloseExportFailed) {
      Status(
          Text("The day is closed, but an export file was not written; the lines above say "
               "which",
               "La journée est fermée, mais un fichier d'exportation n'a pas été écrit; les "
               "lignes ci-dessus disent lequel"));
    } else if (code != kCloseDone) {
      Status(Text("The close did not finish; the lines above say why",
                  "La fermeture n'est pas terminée; les lignes ci-dessus disent pourquoi"));
    }
    if (options_.next != 0) {
      Status("Next EOD will be at " + platform::formatDateTime("hh:nn", options_.next));
    } else if (code == kCloseDone) {
      Status("EOD complete");
    }
    const std::string ini = options_.daycloseIni.empty()
                                ? platform::joinPath(programDir_, "Dayclose.ini")
                                : options_.daycloseIni;
    // A close that did not hand its whole day to the upload shows the upload error.
    const bool handedOver = code == kCloseDone || code == kCloseExportFailed;
    if (!SaveUploadSummary(programDir_, ini, platform::dateOf(Clock()), !handedOver)) {
      Status("Cannot write the upload summary to " + ini);
    }
  }

  station::TSystemSettings& settings_;
  TStatusSink& sink_;
  const TEndOfDayOptions& options_;
  TEndOfDayResult& result_;
  TCloseConfig config_;
  const std::string programDir_;
  TCloseJournal journal_;
  station::TEngineUse engineUse_;
  int engine_ = 0;
  TRemoteDB remote_;
  std::unique_ptr<station::TPrintDispatch> print_;
  size_t reported_ = 0;
  DateTime closeDate_ = 0;
  std::string archiveDir_;
  bool hvMulti_ = false;
  bool exportFailed_ = false;
};

}  // namespace

TCloseConfig CloseConfigFor(station::TSystemSettings& settings, TStatusSink& sink,
                            const TEndOfDayOptions& options, DateTime started) {
  TCloseConfig config = TCloseConfig::FromSettings(settings, sink);
  if (started == 0) started = options.clock ? options.clock() : platform::now();
  config.today = platform::dateOf(started);
  config.checkpoint = options.checkpoint;
  if (options.nextBusinessDay) {
    config.nextBusinessDay = options.nextBusinessDay;
  } else {
    const std::string ratingDir = settings.RatingDir();
    config.nextBusinessDay = [ratingDir](DateTime day, const std::string& prov,
                                         const std::string& country) {
      return NextBusinessDay(ratingDir, prov, country, day);
    };
  }
  return config;
}

DateTime CloseDateFor(DateTime clock, bool validateResellerReference, int overRide) {
  int h = 0, n = 0, s = 0, ms = 0;
  platform::decodeTime(clock, h, n, s, ms);
  const DateTime today = platform::dateOf(clock);
  if (validateResellerReference && overRide >= h * 100 + n) return today - 1;
  return today;
}

bool HasNewShipments(const std::string& dataDir, std::string* error) {
  station::TEngineUse engine;
  const std::string path = platform::joinPath(dataDir, "shipment");
  int t = x::mOpen(engine.Context(), path, "");
  if (t == 0) {
    if (error)
      *error =
          "Cannot open the shipment table " + path + ": " + x::code4errorText(engine.Context());
    return false;
  }
  bool found = false;
  for (int rc = x::d4top(t); rc == 0 && !found; rc = x::d4skip(t, 1)) {
    if (x::d4deleted(t) || x::tfetch(t, "ARS")) continue;
    const long gcc = x::lfetch(t, "GCC");
    if (gcc == 1 || gcc == 2 || x::lfetch(t, "CARRIER") != 0) continue;
    std::string err = x::fetch(t, "ERR_STAT");
    found = err.find_first_not_of(' ') == std::string::npos;
  }
  x::d4close(t);
  return found;
}

void UpdateVersionInfo(station::TSystemSettings& settings) {
  bool changed = false;
  auto setText = [&](station::TStringParam& p, const std::string& value, bool flags) {
    if (p.Value() != value) {
      p.SetValue(value);
      if (flags) changed = true;
    }
  };
  setText(settings.KV32Version(), platform::getFileVersion(platform::executablePath()), true);
  setText(settings.OSVersion(), platform::getOSVersion(), true);
  setText(settings.OSName(), platform::getOSName(), true);

  station::TEngineUse engine;
  const int cb = engine.Context();
  auto lookup = [&](const char* table, const char* tag, const char* key, const char* field,
                    std::string& out) {
    const std::string path = platform::joinPath(settings.RatingDir(), table);
    if (!existsStation(path + ".dbf")) return false;
    int t = x::mOpen(cb, path, tag);
    if (t == 0) return false;
    bool found = x::d4seek(t, key) == 0;
    if (found) {
      out = x::fetch(t, field);
      while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    x::d4close(t);
    return found;
  };
  std::string value;
  if (lookup("PRATES", "KEY", "INT96T99  1", "XPRS_ENV", value)) {
    setText(settings.RateVersion(), value, true);
  }
  if (settings.ShowNACB().Value() && lookup("USPRATES", "KEY", "VERSION", "RATE", value)) {
    setText(settings.USRateVersion(), value, false);
  }
  if (lookup("URC_INT", "CODE", "111", "SORTSLIC", value)) {
    setText(settings.URCVersion(), value, true);
  }
  if (changed) settings.VersionChange().SetValue(true);

  // File versions of the station's programs and libraries.
  static const std::pair<const char*, const char*> kFiles[] = {
      {"wirepost.exe", "wirepost"}, {"dialsnd.exe", "dialsnd"},   {"fennock.dll", "fennock"},
      {"marrowby.dll", "marrowby"}, {"tabutil.dll", "tabutil"},   {"colterane.dll", "colterane"},
      {"pellith.dll", "pellith"},   {"wystan.dll", "wystan"},     {"harlowin.dll", "harlowin"},
      {"velmora.dll", "velmoda"},   {"tessick.dll", "tessick"},   {"braddon.dll", "braddon"},
      {"strovik.dll", "strovik"},   {"ratecalc.dll", "ratecalc"}, {"glimmerth.dll", "glimmerth"}};
  auto& ini = settings.StationIni();
  for (const auto& [file, key] : kFiles) {
    const std::string name(file);
    const bool exe = name.size() > 4 && name.substr(name.size() - 4) == ".exe";
    const fs::path path =
        exe ? platform::resolveProgram(platform::joinPath(settings.ProgramDir(), name))
            : platform::resolvePath(
                  platform::joinPath(settings.ProgramDir(), platform::libraryFileName(name)));
    ini.WriteString("Version Info", key, platform::getFileVersion(path));
  }
}

int RunEndOfDay(station::TSystemSettings& settings, TStatusSink& sink,
                const TEndOfDayOptions& options, TEndOfDayResult* result) {
  TEndOfDayResult local;
  try {
    return TCloseRun(settings, sink, options, result ? *result : local).Run();
  } catch (const std::exception& e) {
    sink.AddStatus(std::string("The close stopped: ") + e.what());
  } catch (...) {
    sink.AddStatus("The close stopped on an unexpected error");
  }
  return kCloseError;
}

}  // namespace kv::endofday
