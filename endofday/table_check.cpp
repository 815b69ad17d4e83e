#include "endofday/table_check.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/paths.h"
#include "xbase/dbf.h"
#include "xbase/table.h"

namespace kv::endofday {

namespace x = kv::xbase;
namespace fs = std::filesystem;

namespace {

// How long the check waits for a program that is writing to a table.
constexpr int kLockWaitMs = 10000;

struct WorkingTable {
  const char* name;    // as the status lines name it
  const char* backup;  // its copy in BACKUP
};
constexpr WorkingTable kWorkingTables[] = {
    {"SHIPMENT", "shipment"}, {"PACKAGE", "package"}, {"DANGER", "danger"}, {"INVOICE", "invoice"}};

std::string quoted(const std::string& command) {
  return "\"" + command + "\"";
}

// The file against its header; "" when they agree, else the damage in the station's language.
std::string checkExtent(const TCloseConfig& config, x::DbfFile& dbf, bool& busy) {
  busy = !dbf.readOnly() && !dbf.lockWrite(kLockWaitMs);
  if (busy) return {};
  const x::DbfFile::Extent e = dbf.extent();
  if (!dbf.readOnly()) dbf.unlockWrite();
  const auto count = static_cast<uint64_t>(e.headerCount);
  if (e.wholeRecords == count && e.trailingBytes <= 1) return {};
  const std::string h = std::to_string(e.headerCount);
  const std::string w = std::to_string(e.wholeRecords);
  const std::string t = std::to_string(e.trailingBytes);
  if (e.wholeRecords < count) {
    const std::string next = std::to_string(e.wholeRecords + 1);
    if (e.trailingBytes > 0) {
      return config.Text("record " + next + " is cut short: the file ends " + t +
                             " bytes into it, and the header counts " + h + " records",
                         "l'enregistrement " + next + " est tronqué : le fichier s'arrête " + t +
                             " octets après son début, et l'en-tête compte " + h +
                             " enregistrements");
    }
    return config.Text("the header counts " + h + " records but the file ends after record " + w,
                       "l'en-tête compte " + h +
                           " enregistrements mais le fichier s'arrête après "
                           "l'enregistrement " +
                           w);
  }
  return config.Text("the file holds " + w + " records and " + t +
                         " bytes more, but its header "
                         "counts " +
                         h,
                     "le fichier contient " + w + " enregistrements et " + t +
                         " octets de plus, "
                         "mais son en-tête en compte " +
                         h);
}

std::string repairRemedy(const TCloseConfig& config, const std::string& path) {
  return config.Text(
      "Keep a copy of the file, then run " + quoted("kvtable repair " + path) +
          ": it keeps every whole record, sets a cut record aside and makes the header agree; "
          "then check the last shipment recorded at the station",
      "Gardez une copie du fichier, puis lancez " + quoted("kvtable repair " + path) +
          " : il garde chaque enregistrement entier, met de côté un enregistrement tronqué et "
          "corrige l'en-tête; vérifiez ensuite le dernier envoi saisi au poste");
}

// One table; false with `out` filled when it is damaged.
bool checkTable(const TCloseConfig& config, const WorkingTable& wt, TTableDamage& out) {
  const std::string station = platform::joinPath(config.dataDir, wt.name);
  const std::string path = platform::resolvePath(station + ".dbf").string();
  const std::string backup = platform::resolvePath(platform::joinPath(config.dataDir, "BACKUP") +
                                                   "\\" + wt.backup + ".dbf")
                                 .string();
  out.table = wt.name;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    out.damage =
        config.Text("the table " + path + " is missing", "la table " + path + " est introuvable");
    out.remedy = config.Text(
        "Put the table back before the next close (the station's shipping program creates it "
        "empty); an old copy would bring back rows that were closed already",
        "Remettez la table en place avant la prochaine fermeture (le programme d'expédition du "
        "poste la crée vide); une ancienne copie ramènerait des lignes déjà fermées");
    return false;
  }
  std::unique_ptr<x::DbfFile> dbf;
  try {
    dbf = x::DbfFile::open(path);
  } catch (const std::exception& e) {
    out.damage = config.Text(std::string("the table cannot be read: ") + e.what(),
                             std::string("la table est illisible : ") + e.what());
    out.remedy = config.Text(
        "Keep a copy of the file and have the table repaired before the "
        "next close; " +
            quoted("kvtable check " + path) + " shows the damage",
        "Gardez une copie du fichier et faites réparer la table avant la "
        "prochaine fermeture; " +
            quoted("kvtable check " + path) + " montre le dommage");
    return false;
  }
  bool busy = false;
  out.damage = checkExtent(config, *dbf, busy);
  dbf.reset();
  if (busy) {
    out.damage = config.Text("another program has been changing the table for too long",
                             "un autre programme modifie la table depuis trop longtemps");
    out.remedy = config.Text("Close the station's other programs and run the close again",
                             "Fermez les autres programmes du poste et relancez la fermeture");
    return false;
  }
  if (!out.damage.empty()) {
    out.remedy = repairRemedy(config, path);
    return false;
  }
  std::string problems;
  try {
    problems = x::Table::open(path)->checkIndex();
  } catch (const std::exception& e) {
    out.damage = config.Text(std::string("its index cannot be read: ") + e.what(),
                             std::string("son index est illisible : ") + e.what());
    out.remedy = config.Text(
        "Run " + quoted("kvtable repair " + path + " --tags-from " + backup) +
            " to rebuild it with the tags of the copy taken by the last close",
        "Lancez " + quoted("kvtable repair " + path + " --tags-from " + backup) +
            " pour le reconstruire avec les étiquettes de la copie de la dernière fermeture");
    return false;
  }
  if (problems.empty()) return true;
  problems = problems.substr(0, problems.find('\n'));
  out.damage = config.Text("its index disagrees with the table (" + problems + ")",
                           "son index ne correspond pas à la table (" + problems + ")");
  out.remedy =
      config.Text("Run " + quoted("kvtable reindex " + path) + " to rebuild the index",
                  "Lancez " + quoted("kvtable reindex " + path) + " pour reconstruire l'index");
  return false;
}

}  // namespace

std::vector<TTableDamage> CheckWorkingTables(const TCloseConfig& config) {
  std::vector<TTableDamage> damage;
  for (const WorkingTable& wt : kWorkingTables) {
    TTableDamage d;
    if (!checkTable(config, wt, d)) damage.push_back(std::move(d));
  }
  return damage;
}

void ReportDamage(const TCloseConfig& config, const std::vector<TTableDamage>& damage) {
  for (const TTableDamage& d : damage) {
    config.Status(config.Text(
        "The working table " + d.table + " is damaged: " + d.damage + ". " + d.remedy + ".",
        "La table de travail " + d.table + " est endommagée : " + d.damage + ". " + d.remedy +
            "."));
  }
  config.Status(config.Text(
      "The close stops before changing any table; every shipment stays open",
      "La fermeture s'arrête avant de modifier une table; tous les envois restent ouverts"));
}

}  // namespace kv::endofday
