#include "endofday/daily_archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "endofday/archive_append.h"
#include "endofday/table_copy.h"
#include "platform/paths.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace x = kv::xbase;
namespace fs = std::filesystem;
using platform::DateTime;

namespace {

bool exists(const std::string& stationPath) {
  std::error_code ec;
  return fs::exists(platform::resolvePath(stationPath), ec);
}

std::string withoutExt(const std::string& dbf) {
  return dbf.substr(0, dbf.size() - 4);
}

// Sets a damaged archive table aside ("S261215.dbf" -> "S261215.bad1.dbf", with its index).
// The new name, or empty when the table could not be renamed.
std::string setAside(const std::string& archive) {
  const fs::path dbf = platform::resolvePath(archive);
  for (int n = 1;; ++n) {
    fs::path target = dbf;
    target.replace_extension(".bad" + std::to_string(n) + ".dbf");
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    fs::rename(dbf, target, ec);
    if (ec) return {};
    fs::path cdx = dbf;
    cdx.replace_extension(".cdx");
    if (fs::exists(cdx, ec)) {
      fs::path cdxTarget = target;
      cdxTarget.replace_extension(".cdx");
      fs::rename(cdx, cdxTarget, ec);
    }
    return target.filename().string();
  }
}

bool copyNew(const TArchiveTable& a, std::string& why) {
  return CopyTableLocked(a.source + ".dbf", a.archive, a.withIndex, why);
}

}  // namespace

std::vector<TArchiveTable> ArchiveTables(const TCloseConfig& config, std::string_view archiveDir,
                                         DateTime closeDate, bool hvMultiShipper) {
  const std::string yymmdd = platform::formatDateTime("yymmdd", closeDate);
  const std::string dir = x::SafeDir(archiveDir);
  auto data = [&](const char* name) { return platform::joinPath(config.dataDir, name); };
  auto name = [&](char prefix) { return dir + prefix + yymmdd + ".dbf"; };
  std::vector<TArchiveTable> out;
  if (hvMultiShipper || config.showGcc || config.showNacb || config.borderway) {
    out.push_back({'M', data("MInvoice"), name('M'), true});
  }
  if (config.showGcc) out.push_back({'C', data("backup\\Consol"), name('C'), true});
  if (!config.zalRetail && (config.showNacb || config.borderway) &&
      exists(data("TrkNDay") + ".dbf")) {
    out.push_back({'T', data("TrkNDay"), name('T'), false});
  }
  out.push_back({'S', data("shipNday"), name('S'), true});
  out.push_back({'P', data("packNday"), name('P'), true});
  out.push_back({'D', data("DngrNDay"), name('D'), true});
  out.push_back({'I', data("invNday"), name('I'), true});
  return out;
}

namespace {

// Whether an archive table opens, read afresh from the disk (with `why` when it does not).
bool opens(const std::string& archive, std::string& why) {
  try {
    x::Table::open(archive);
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

// One archive table: the day appended to it, or copied as a new one.
bool archiveTable(const TCloseConfig& config, const TArchiveTable& a) {
  if (!exists(a.source + ".dbf")) {
    // MInvoice and the consolidation copy are there only at stations that use them.
    const bool optional = a.prefix == 'M' || a.prefix == 'C';
    if (!optional) {
      config.Status(config.Text("Nothing to archive from " + a.source + ": the table is missing",
                                "Rien à archiver de " + a.source + " : la table est introuvable"));
    }
    return optional;
  }
  if (exists(a.archive)) {
    std::string why;
    if (opens(a.archive, why)) {
      if (AppendToArchive(a.source, a.archive, why,
                          [&] { config.Checkpoint("archive:appended"); })) {
        return true;
      }
      config.Status(
          config.Text("Cannot add to the archive table " + a.archive + ": " + why,
                      "Impossible d'ajouter à la table d'archive " + a.archive + " : " + why));
      return false;
    }
    const bool recorded = !config.archiveSetAside || config.archiveSetAside(a.archive);
    const std::string aside = recorded ? setAside(a.archive) : std::string();
    if (aside.empty()) {
      config.Status(config.Text("The archive table " + a.archive + " is damaged (" + why +
                                    ") and cannot be set aside; nothing is archived over it",
                                "La table d'archive " + a.archive + " est endommagée (" + why +
                                    ") et ne peut être mise de côté; rien n'est archivé dessus"));
      return false;
    }
    config.Status(config.Text("The archive table " + a.archive + " is damaged (" + why +
                                  "); it is kept as " + aside + " and a new one is started",
                              "La table d'archive " + a.archive + " est endommagée (" + why +
                                  "); elle est gardée sous " + aside +
                                  " et une nouvelle est commencée"));
  }
  std::string why;
  if (copyNew(a, why)) return true;
  config.Status(config.Text("Cannot archive " + a.source + ": " + why,
                            "Impossible d'archiver " + a.source + " : " + why));
  return false;
}

// Moves one ARS shipment (the record `ship` stands on) and its first package row to the
// archive; the working rows are deleted only after their copies are written.
bool moveArsShipment(int ship, int pack, int s, int p) {
  const long id = x::lfetch(ship, "SHIPMENTID");
  const bool found = x::d4seekDouble(pack, static_cast<double>(id)) == 0 &&
                     x::lfetch(pack, "SHIPMENTID") == id && !x::d4deleted(pack);
  if (!x::AppendRecord(ship, s) || x::d4flush(s) != 0) return false;
  if (found && (!x::AppendRecord(pack, p) || x::d4flush(p) != 0)) return false;
  if (found && (x::d4delete(pack) != 0 || x::d4flush(pack) != 0)) return false;
  return x::d4delete(ship) == 0 && x::d4flush(ship) == 0;
}

bool anyArs(int ship) {
  for (int rc = x::d4top(ship); rc == 0; rc = x::d4skip(ship, 1)) {
    if (!x::d4deleted(ship) && x::tfetch(ship, "ARS")) return true;
  }
  return false;
}

// ARS shipments go to the archive directly from the working tables.
bool archiveArsShipments(const TCloseConfig& config, const std::string& sArchive,
                         const std::string& pArchive) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  int ship = x::mOpen(cb, platform::joinPath(config.dataDir, "shipment"), "");
  int pack = x::mOpen(cb, platform::joinPath(config.dataDir, "package"), "shipmentid");
  int s = exists(sArchive + ".dbf") ? x::mOpen(cb, sArchive, "") : 0;
  int p = exists(pArchive + ".dbf") ? x::mOpen(cb, pArchive, "") : 0;
  bool ok = true;
  if (ship && pack && s && p) {
    bool moved = false;
    const long count = x::d4recCount(ship);
    for (long r = 1; r <= count && ok; ++r) {
      if (x::d4go(ship, r) != 0) break;
      if (x::d4deleted(ship) || !x::tfetch(ship, "ARS")) continue;
      if (!moveArsShipment(ship, pack, s, p)) {
        config.Status(config.Text(
            "Cannot archive ARS shipment ID #" + std::to_string(x::lfetch(ship, "SHIPMENTID")) +
                ": " + x::code4errorText(cb),
            "Impossible d'archiver l'envoi ARS no " +
                std::to_string(x::lfetch(ship, "SHIPMENTID")) + " : " + x::code4errorText(cb)));
        ok = false;
        break;
      }
      moved = true;
      config.Checkpoint("archive:ars");
    }
    if (ok && moved) ok = x::d4pack(ship) == 0 && x::d4pack(pack) == 0;
  } else if (!ship || anyArs(ship)) {
    config.Status(
        config.Text("Cannot open the tables for the ARS shipments: " + x::code4errorText(cb),
                    "Impossible d'ouvrir les tables des envois ARS : " + x::code4errorText(cb)));
    ok = false;
  }
  for (int t : {ship, pack, s, p}) {
    if (t) x::d4close(t);
  }
  return ok;
}

}  // namespace

bool ArchiveDay(const TCloseConfig& config, std::string_view archiveDir, DateTime closeDate,
                bool hvMultiShipper) {
  if (!x::MakeDir(archiveDir)) {
    config.Status(
        config.Text("Cannot create the archive directory " + std::string(archiveDir),
                    "Impossible de créer le répertoire d'archive " + std::string(archiveDir)));
    return false;
  }
  const auto tables = ArchiveTables(config, archiveDir, closeDate, hvMultiShipper);
  for (const auto& a : tables) {
    if (!archiveTable(config, a)) return false;
    config.Checkpoint(std::string("archive:") + a.prefix);
  }
  return archiveArsShipments(config, withoutExt(tables[tables.size() - 4].archive),
                             withoutExt(tables[tables.size() - 3].archive));
}

// ---- Master-invoice lines -------------------------------------------------------------------

long MasterInvoiceLineCount(std::string_view dataDir) {
  const std::string path = platform::joinPath(dataDir, "MInvoice");
  if (!exists(path + ".dbf")) return 0;
  station::TEngineUse engine;
  const int t = x::mOpen(engine.Context(), path, "");
  if (t == 0) return 0;
  const long count = x::d4recCount(t);
  x::d4close(t);
  return count;
}

bool RemoveMasterInvoiceLines(const TCloseConfig& config, TCloseJournal& journal, long lines,
                              std::string& why) {
  const std::string path = platform::joinPath(config.dataDir, "MInvoice");
  if (lines <= 0 || !exists(path + ".dbf")) return true;
  station::TEngineUse engine;
  const int cb = engine.Context();
  const int t = x::mOpen(cb, path, "");
  if (t == 0) {
    why = x::code4errorText(cb);
    return false;
  }
  bool ok = x::d4lockFile(t) == 0;
  if (ok && journal.Get("State") != "minvoice-pack") {
    journal.Set("State", "minvoice");
    ok = journal.Save();
    const long count = std::min(lines, x::d4recCount(t));
    for (long r = 1; ok && r <= count; ++r) {
      ok = x::d4go(t, r) == 0 && x::d4delete(t) == 0;
    }
    ok = ok && x::d4flush(t) == 0;
    config.Checkpoint("minvoice:marked");
    if (ok) {
      journal.Set("State", "minvoice-pack");
      ok = journal.Save();
    }
  }
  ok = ok && x::d4pack(t) == 0;
  if (!ok) why = x::code4errorText(cb);
  x::d4unlock(t);
  x::d4close(t);
  return ok;
}

}  // namespace kv::endofday
