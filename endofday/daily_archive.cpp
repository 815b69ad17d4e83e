#include "endofday/daily_archive.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "station/table_context.h"
#include "xbase/engine.h"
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
std::string setAside(const std::string& archive) {
  const fs::path dbf = platform::resolvePath(archive);
  for (int n = 1;; ++n) {
    fs::path target = dbf;
    target.replace_extension(".bad" + std::to_string(n) + ".dbf");
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    fs::rename(dbf, target, ec);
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

bool copyNew(const TArchiveTable& a) {
  const std::string from = a.source + ".dbf";
  if (a.withIndex) return x::CopyTable(from, a.archive);
  return x::FileCopy(from, a.archive);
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

bool ArchiveDay(const TCloseConfig& config, std::string_view archiveDir, DateTime closeDate,
                bool hvMultiShipper) {
  bool ok = true;
  if (!x::MakeDir(archiveDir)) {
    config.Status("Cannot create the archive directory " + std::string(archiveDir));
    return false;
  }
  const auto tables = ArchiveTables(config, archiveDir, closeDate, hvMultiShipper);
  for (const auto& a : tables) {
    if (!exists(a.source + ".dbf")) {
      config.Status("Nothing to archive from " + a.source + ": the table is missing");
      if (a.prefix == 'S' || a.prefix == 'P') ok = false;
      continue;
    }
    bool appended = false;
    if (exists(a.archive)) {
      appended = x::cbAppendFrom(a.source, withoutExt(a.archive));
      if (!appended) {
        const std::string why = x::code4errorText(0);
        const std::string aside = setAside(a.archive);
        config.Status("The archive table " + a.archive + " cannot be added to (" + why +
                      "); it is kept as " + aside + " and a new one is started");
      }
    }
    if (!appended && !copyNew(a)) {
      config.Status("Cannot archive " + a.source + ": " + x::code4errorText(0));
      ok = false;
    }
    config.Checkpoint(std::string("archive:") + a.prefix);
  }

  // ARS shipments go to the archive directly from the working tables.
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string sArchive = withoutExt(tables[tables.size() - 4].archive);
  const std::string pArchive = withoutExt(tables[tables.size() - 3].archive);
  int ship = x::mOpen(cb, platform::joinPath(config.dataDir, "shipment"), "");
  int pack = x::mOpen(cb, platform::joinPath(config.dataDir, "package"), "shipmentid");
  int s = exists(sArchive + ".dbf") ? x::mOpen(cb, sArchive, "") : 0;
  int p = exists(pArchive + ".dbf") ? x::mOpen(cb, pArchive, "") : 0;
  if (ship && pack && s && p) {
    bool moved = false;
    const long count = x::d4recCount(ship);
    for (long r = 1; r <= count; ++r) {
      if (x::d4go(ship, r) != 0) break;
      if (x::d4deleted(ship) || !x::tfetch(ship, "ARS")) continue;
      if (!x::AppendRecord(ship, s)) {
        config.Status("Cannot archive ARS shipment ID #" +
                      std::to_string(x::lfetch(ship, "SHIPMENTID")) + "; it stays open");
        ok = false;
        continue;
      }
      // Only the first package row of an ARS shipment is archived.
      const long id = x::lfetch(ship, "SHIPMENTID");
      const bool found = x::d4seekDouble(pack, static_cast<double>(id)) == 0 &&
                         x::lfetch(pack, "SHIPMENTID") == id && !x::d4deleted(pack);
      x::d4delete(ship);
      x::d4flush(ship);
      if (found) {
        x::AppendRecord(pack, p);
        x::d4delete(pack);
        x::d4flush(pack);
      }
      moved = true;
      config.Checkpoint("archive:ars");
    }
    if (moved) {
      x::d4pack(ship);
      x::d4pack(pack);
    }
  } else if (ship) {
    // Nothing to do without ARS shipments; say so only when there are some.
    bool any = false;
    for (int rc = x::d4top(ship); rc == 0 && !any; rc = x::d4skip(ship, 1)) {
      any = !x::d4deleted(ship) && x::tfetch(ship, "ARS");
    }
    if (any) {
      config.Status("Cannot open the tables for the ARS shipments; they stay open: " +
                    x::code4errorText(cb));
      ok = false;
    }
  }
  for (int t : {ship, pack, s, p}) {
    if (t) x::d4close(t);
  }
  return ok;
}

}  // namespace kv::endofday
