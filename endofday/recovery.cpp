#include "endofday/recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

#include "endofday/daily_archive.h"
#include "endofday/upload_status.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;
namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkingTables[] = {"shipment", "package", "danger",
                                          "invoice",  "Consol",  "Truck"};
// Day table of each working table whose shipments may have moved there.
constexpr const char* kDayOf[] = {"SHIPNDAY", "PACKNDAY", "DNGRNDAY", "INVNDAY"};

bool existsStation(const std::string& p) {
  std::error_code ec;
  return fs::exists(platform::resolvePath(p), ec);
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

bool syncPath(const fs::path& p, bool directory) {
  int fd = ::open(p.c_str(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Cuts an archive table back to `count` records, or removes it when the close created it.
bool cutArchive(const std::string& archive, long count, std::string& why) {
  if (count < 0) {
    std::error_code ec;
    fs::path dbf = platform::resolvePath(archive);
    fs::remove(dbf, ec);
    fs::path cdx = dbf;
    cdx.replace_extension(".cdx");
    fs::remove(cdx, ec);
    cdx.replace_extension(".CDX");
    fs::remove(cdx, ec);
    return true;
  }
  if (!existsStation(archive)) return true;
  station::TEngineUse engine;
  int t = x::mOpen(engine.Context(), archive, "");
  if (t == 0) {
    why = x::code4errorText(engine.Context());
    return false;
  }
  const long total = x::d4recCount(t);
  bool cut = false;
  for (long r = count + 1; r <= total; ++r) {
    if (x::d4go(t, r) != 0) break;
    x::d4delete(t);
    cut = true;
  }
  x::d4flush(t);
  if (cut) x::d4pack(t);
  x::d4close(t);
  return true;
}

// The ids of the live records of a shipment table.
std::set<long> shipmentIds(int cb, const std::string& table) {
  std::set<long> ids;
  int t = x::mOpen(cb, table, "");
  if (t == 0) return ids;
  for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
    if (!x::d4deleted(t)) ids.insert(x::lfetch(t, "SHIPMENTID"));
  }
  x::d4close(t);
  return ids;
}

// Appends the live records of `from` whose SHIPMENTID is in `ids` to `to`; with `reopen` the
// close's marks (manifest, close date and time) are cleared. Identical rows go once.
long carryRows(int cb, const std::string& from, const std::string& to, const std::set<long>& ids,
               bool reopen, std::set<std::string>& seen) {
  if (ids.empty() || !existsStation(from + ".dbf") || !existsStation(to + ".dbf")) return 0;
  int src = x::mOpen(cb, from, "");
  int dst = x::mOpen(cb, to, "");
  long n = 0;
  if (src && dst) {
    for (int rc = x::d4top(src); rc == 0; rc = x::d4skip(src, 1)) {
      if (x::d4deleted(src)) continue;
      const long id = x::lfetch(src, "SHIPMENTID");
      if (!ids.count(id)) continue;
      std::string raw = std::to_string(id) + '|';
      for (int i = 1; i <= x::d4numFields(src); ++i) {
        const int f = x::d4fieldJ(src, i);
        const std::string name = x::f4name(f);
        if (reopen && (name == "MANI_NUM" || name == "CLOSEDATE" || name == "CLOSETIME")) continue;
        raw += x::f4str(f);
        raw += '|';
      }
      if (!seen.insert(raw).second) continue;
      if (!x::AppendRecord(src, dst)) continue;
      if (reopen) {
        x::replace(dst, "MANI_NUM", "");
        x::replace(dst, "CLOSEDATE", "");
        x::replace(dst, "CLOSETIME", "");
        x::d4flush(dst);
      }
      ++n;
    }
  }
  if (src) x::d4close(src);
  if (dst) x::d4close(dst);
  return n;
}

// The upload status rows of the journal's manifests that pldstat lacks.
int AddMissingStatusRows(const std::string& dataDir, const TCloseJournal& journal,
                         TStatusSink& sink, std::string& error) {
  platform::DateTime closeDate = 0;
  platform::parseYyyymmdd(journal.Get("CloseDate"), closeDate);
  const bool metric = journal.Get("Metric") == "1";
  // Rows the close added already.
  std::set<std::string> present;
  {
    station::TEngineUse engine;
    int t = x::mOpen(engine.Context(), platform::joinPath(dataDir, "pldstat"), "");
    if (t) {
      const std::string day = journal.Get("CloseDate");
      for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
        if (x::d4deleted(t)) continue;
        if (platform::formatDateTime("yyyymmdd", x::dtfetch(t, "FILEDATE")) == day) {
          present.insert(trimmed(x::fetch(t, "MANINUM")));
        }
      }
      x::d4close(t);
    }
  }
  for (int i = 1;; ++i) {
    const std::string manifest = journal.Get("Manifest" + std::to_string(i));
    if (manifest.empty()) break;
    if (present.count(manifest)) continue;
    std::string why;
    if (!AddUploadStatus(dataDir, manifest, metric, journal.Get("Account" + std::to_string(i)),
                         platform::now(), closeDate, &why)) {
      error = "cannot add the upload status row of manifest " + manifest + ": " + why;
      sink.AddStatus("Recovery stopped: " + error);
      return 5;
    }
    sink.AddStatus("Added the upload status row of manifest " + manifest);
  }
  return 0;
}

}  // namespace

// ---- TCloseJournal ---------------------------------------------------------------------------

TCloseJournal::TCloseJournal(std::string_view dataDir) : dataDir_(dataDir) {}

std::string TCloseJournal::Path() const {
  return platform::joinPath(platform::joinPath(dataDir_, "BACKUP"), "EODRUN.TXT");
}

bool TCloseJournal::Load() {
  values_.clear();
  std::ifstream in(platform::resolvePath(Path()));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return true;
}

const std::string& TCloseJournal::Get(const std::string& key) const {
  static const std::string empty;
  auto it = values_.find(key);
  return it == values_.end() ? empty : it->second;
}

bool TCloseJournal::Save() {
  const fs::path target = platform::resolvePath(Path());
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  fs::path temp = target;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const auto& [k, v] : values_) out << k << '=' << v << '\n';
    if (!out.flush()) return false;
  }
  if (!syncPath(temp, false)) return false;
  fs::rename(temp, target, ec);
  if (ec) return false;
  syncPath(target.parent_path(), true);
  return true;
}

bool TCloseJournal::Remove() {
  const fs::path target = platform::resolvePath(Path());
  std::error_code ec;
  fs::remove(target, ec);
  syncPath(target.parent_path(), true);
  return !ec;
}

bool CloseIsUnfinished(std::string_view dataDir) {
  TCloseJournal journal(dataDir);
  return journal.Load() && !journal.Get("State").empty();
}

bool SyncFile(std::string_view stationPath) {
  return syncPath(platform::resolvePath(stationPath), false);
}

// ---- Recovery --------------------------------------------------------------------------------

int RecoverClose(std::string_view dataDirView, TStatusSink& sink, std::string& error) {
  const std::string dataDir(dataDirView);
  TCloseJournal journal(dataDir);
  if (!journal.Load()) {
    sink.AddStatus("No unfinished close to recover");
    return 0;
  }
  const std::string state = journal.Get("State");
  const std::string backup = platform::joinPath(dataDir, "BACKUP");
  sink.AddStatus("Recovering the close of " + journal.Get("CloseDate") +
                 " that stopped at step \"" + state + "\"");

  if (state == "update" || state == "archive") {
    // Keep the tables as the close left them, for the station's newer shipments and for the
    // operator.
    const std::string crashed = platform::joinPath(backup, "CRASHED");
    x::MakeDir(crashed);
    for (const char* name : kWorkingTables) {
      const std::string saved = platform::joinPath(backup, name) + ".dbf";
      if (!existsStation(saved)) continue;
      const std::string work = platform::joinPath(dataDir, name) + ".dbf";
      const std::string kept = platform::joinPath(crashed, name) + ".dbf";
      // A recovery that stopped after this copy must not overwrite it with restored tables.
      if (!existsStation(kept) || journal.Get("Kept") != "1") {
        if (existsStation(work) && !x::CopyTable(work, kept)) {
          error = "cannot keep " + work + ": " + x::code4errorText(0);
          sink.AddStatus("Recovery stopped: " + error);
          return 2;
        }
      }
    }
    journal.Set("Kept", "1");
    journal.Save();

    // The archive as it was before the close.
    for (int i = 1;; ++i) {
      const std::string entry = journal.Get("Archive" + std::to_string(i));
      if (entry.empty()) break;
      const size_t bar = entry.rfind('|');
      const std::string archive = entry.substr(0, bar);
      const long count = std::stol(entry.substr(bar + 1));
      std::string why;
      if (!cutArchive(archive, count, why)) {
        error = "cannot cut back the archive table " + archive + ": " + why;
        sink.AddStatus("Recovery stopped: " + error);
        return 3;
      }
    }

    // The working tables from the backup.
    for (const char* name : kWorkingTables) {
      const std::string saved = platform::joinPath(backup, name) + ".dbf";
      if (!existsStation(saved)) continue;
      const std::string work = platform::joinPath(dataDir, name) + ".dbf";
      if (!x::CopyTable(saved, work)) {
        error = "cannot restore " + work + ": " + x::code4errorText(0);
        sink.AddStatus("Recovery stopped: " + error);
        return 4;
      }
    }

    // Shipments the station recorded after the backup was taken.
    station::TEngineUse engine;
    const int cb = engine.Context();
    const std::string work = platform::joinPath(dataDir, "shipment");
    const std::set<long> known = shipmentIds(cb, work);
    std::set<long> newer;
    for (const std::string& t :
         {platform::joinPath(crashed, "shipment"), platform::joinPath(dataDir, "SHIPNDAY")}) {
      if (!existsStation(t + ".dbf")) continue;
      for (long id : shipmentIds(cb, t)) {
        if (!known.count(id)) newer.insert(id);
      }
    }
    if (!newer.empty()) {
      const char* tables[] = {"shipment", "package", "danger", "invoice"};
      long carried = 0;
      for (size_t i = 0; i < 4; ++i) {
        std::set<std::string> seen;
        const std::string to = platform::joinPath(dataDir, tables[i]);
        const long n =
            carryRows(cb, platform::joinPath(crashed, tables[i]), to, newer, false, seen) +
            carryRows(cb, platform::joinPath(dataDir, kDayOf[i]), to, newer, i == 0, seen);
        if (i == 0) carried = n;
      }
      sink.AddStatus(std::to_string(carried) +
                     " shipments recorded during the close were carried over");
    }
    // The day tables of the stopped close are out of date now.
    for (const char* day : kDayOf) {
      const std::string p = platform::joinPath(dataDir, day);
      if (existsStation(p + ".dbf")) x::cbzap(p);
    }
    sink.AddStatus("The working tables are back as they were before the close");
  } else if (state != "backup") {
    // The day is archived: what is left are its status rows and the master-invoice lines.
    if (int rc = AddMissingStatusRows(dataDir, journal, sink, error); rc != 0) return rc;
    const long lines = std::atol(journal.Get("MInvoiceLines").c_str());
    if (lines > 0) {
      TCloseConfig config;
      config.dataDir = dataDir;
      std::string why;
      if (!RemoveMasterInvoiceLines(config, journal, lines, why)) {
        error = "cannot remove the archived master-invoice lines: " + why;
        sink.AddStatus("Recovery stopped: " + error);
        return 6;
      }
      sink.AddStatus("Removed the archived master-invoice lines");
    }
  }
  journal.Remove();
  sink.AddStatus("Recovery complete");
  return 0;
}

}  // namespace kv::endofday
