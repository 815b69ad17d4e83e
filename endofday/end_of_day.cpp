#include "endofday/end_of_day.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "endofday/daily_archive.h"
#include "endofday/holidays.h"
#include "endofday/recovery.h"
#include "endofday/update_tables.h"
#include "endofday/upload_status.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/version.h"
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
                                    {"danger", false, false},  {"invoice", false, false},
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
    if (!x::CopyTable(from, to)) {
      config.Status(std::string("Cannot back up ") + item.name + ": " + x::code4errorText(0));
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

int DoRun(station::TSystemSettings& settings, TStatusSink& sink, const TEndOfDayOptions& options,
          TEndOfDayResult& result) {
  int code = 0;
  sink.ClearStatus();
  sink.AddStatus("Check if any new shipments");
  auto clock = [&] { return options.clock ? options.clock() : platform::now(); };
  const DateTime started = clock();
  const DateTime closeDate = CloseDateFor(started, settings.ValidateResellerReference().Value(),
                                          settings.EODOverRide().Value());
  result.closeDate = closeDate;

  TCloseConfig config = TCloseConfig::FromSettings(settings, sink);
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
  const std::string dataDir = config.dataDir;
  const std::string programDir = settings.ProgramDir();

  station::TEngineUse engineUse;
  const int engine = options.engine ? options.engine : engineUse.Context();

  bool proceed = true;
  if (CloseIsUnfinished(dataDir)) {
    sink.AddStatus("The previous close did not finish; recovering it first");
    std::string error;
    if (RecoverClose(dataDir, sink, error) != 0) {
      sink.AddStatus("The close cannot run until the recovery succeeds (" + error + ")");
      proceed = false;
      code = 2;
    }
  }

  std::string error;
  if (proceed && !HasNewShipments(dataDir, &error)) {
    if (!error.empty()) sink.AddStatus(error);
    sink.AddStatus("No new shipments to process");
    proceed = false;
  }

  if (proceed) {
    result.newShipments = true;
    sink.AddStatus("Backing Up Shipment Data");
    TRemoteDB remote;
    remote.Load(engine, programDir, options.pluginDir);

    TCloseJournal journal(dataDir);
    journal.Set("State", "backup");
    journal.Set("CloseDate", platform::formatDateTime("yyyymmdd", closeDate));
    journal.Save();
    config.Checkpoint("backup:start");
    const bool backedUp = BackUp(config);
    config.Checkpoint("backup:done");
    if (!backedUp) {
      sink.AddStatus("The backup is incomplete; the close stops without changing any table");
      journal.Remove();
      code = 3;
    } else {
      // The day tables of the last close are archived already; empty, they cannot be mistaken
      // for this close's by a recovery.
      for (const char* day : {"SHIPNDAY", "PACKNDAY", "DNGRNDAY", "INVNDAY"}) {
        const std::string p = platform::joinPath(dataDir, day);
        if (existsStation(p + ".dbf")) x::cbzap(p);
      }
      const std::string archiveDir = x::GetTransDir(dataDir, closeDate);
      const bool hvMulti = config.mode == 1 && config.multiShipper;
      int n = 0;
      for (const auto& a : ArchiveTables(config, archiveDir, closeDate, hvMulti)) {
        long count = -1;
        if (existsStation(a.archive)) {
          int t = x::mOpen(engine, a.archive, "");
          count = t ? x::d4recCount(t) : 0;
          if (t) x::d4close(t);
        }
        journal.Set("Archive" + std::to_string(++n), a.archive + "|" + std::to_string(count));
      }
      journal.Set("State", "update");
      journal.Save();

      sink.AddStatus("Updating Tables");
      const int rc = UpdateTables(config, result.manifests, result.accounts, closeDate);
      config.Checkpoint("update:done");
      if (rc != 0) {
        sink.AddStatus("The update step could not run; no shipment was closed");
        journal.Remove();
        code = 4;
      } else {
        journal.Set("State", "archive");
        journal.Save();
        sink.AddStatus(config.Text("Archiving Shipments...", "Archivage des envois en cours..."));
        ArchiveDay(config, archiveDir, closeDate, hvMulti);
        config.Checkpoint("archive:done");

        if (remote.HasEOD()) {
          sink.AddStatus("Running RemoteDBEOD");
          remote.EOD(engine);
        }

        // Upload status rows, one per manifest.
        const bool metric = settings.Units() == 1;
        journal.Set("State", "status");
        journal.Set("Metric", metric ? "1" : "0");
        for (size_t i = 0; i < result.manifests.size(); ++i) {
          journal.Set("Manifest" + std::to_string(i + 1), result.manifests[i]);
          journal.Set("Account" + std::to_string(i + 1), result.accounts[i]);
        }
        journal.Save();
        const size_t rows = config.multiShipper ? result.manifests.size()
                                                : std::min<size_t>(1, result.manifests.size());
        if (result.manifests.empty()) {
          sink.AddStatus("No manifest was opened; no upload status row is added");
        }
        for (size_t i = 0; i < rows; ++i) {
          std::string why;
          if (!AddUploadStatus(dataDir, result.manifests[i], metric, result.accounts[i], clock(),
                               closeDate, &why)) {
            sink.AddStatus("Cannot add the upload status row of manifest " + result.manifests[i] +
                           ": " + why);
          }
          config.Checkpoint("status:row");
        }
        journal.Remove();

        UpdateVersionInfo(settings);
        const std::string wirepost = platform::joinPath(programDir, "Wirepost.exe");
        result.wirepostStarted = options.runProgram ? options.runProgram(wirepost, "/U", true)
                                                    : defaultRunProgram(wirepost, "/U", true);
      }
    }
    remote.Unload(engine);
  }

  if (options.next != 0) {
    sink.AddStatus("Next EOD will be at " + platform::formatDateTime("hh:nn", options.next));
  } else {
    sink.AddStatus("EOD complete");
  }
  const std::string ini = options.daycloseIni.empty()
                              ? platform::joinPath(programDir, "Dayclose.ini")
                              : options.daycloseIni;
  if (!SaveUploadSummary(programDir, ini, platform::dateOf(clock()))) {
    sink.AddStatus("Cannot write the upload summary to " + ini);
  }
  return code;
}

}  // namespace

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
    return DoRun(settings, sink, options, result ? *result : local);
  } catch (const std::exception& e) {
    sink.AddStatus(std::string("The close stopped: ") + e.what());
  } catch (...) {
    sink.AddStatus("The close stopped on an unexpected error");
  }
  return 1;
}

}  // namespace kv::endofday
