#include "xbase/table_repair.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/paths.h"
#include "xbase/dbf.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::xbase {

namespace fs = std::filesystem;

namespace {

std::string dbfPathOf(const std::string& path) {
  fs::path p = platform::resolvePath(path);
  if (p.extension().empty()) p += ".dbf";
  return platform::resolvePath(p.string()).string();
}

// Makes the header agree with the whole records of the file.
void repairExtent(const std::string& dbfPath, RepairReport& report) {
  auto dbf = DbfFile::open(dbfPath);
  if (!dbf->lockFile(5000)) throw XbaseError("the table is in use by another program");
  const DbfFile::Extent e = dbf->extent();
  if (e.wholeRecords == e.headerCount && e.trailingBytes <= 1) return;
  if (e.wholeRecords > kMaxRecords) throw XbaseError("the file is too large to be a table");
  fs::path copy = dbfPath;
  copy.replace_extension(".before-repair.dbf");
  if (!FileCopy(dbfPath, copy.string())) {
    throw XbaseError("cannot keep a copy of the file as " + copy.string());
  }
  report.actions.push_back("kept the file as it was in " + copy.string());
  if (e.wholeRecords < e.headerCount && e.trailingBytes > 1) {
    report.actions.push_back("record " + std::to_string(e.wholeRecords + 1) + " was cut short (" +
                             std::to_string(e.trailingBytes) +
                             " bytes of it were on disk): it is removed from the table");
  }
  dbf->setExtent(static_cast<uint32_t>(e.wholeRecords));
  report.actions.push_back("the header counted " + std::to_string(e.headerCount) +
                           " records; it now counts the " + std::to_string(e.wholeRecords) +
                           " whole records of the file");
  dbf->unlockFile();
}

std::vector<TagDef> tagsOf(const std::string& path) {
  auto t = Table::open(path);
  std::vector<TagDef> defs;
  for (int i = 0; i < t->tagCount(); ++i) defs.push_back(t->tagDef(i));
  return defs;
}

// Replaces an unreadable index with one built from another table's tag definitions.
void replaceIndex(const std::string& dbfPath, const std::string& tagsFrom, const std::string& why,
                  RepairReport& report) {
  if (tagsFrom.empty()) {
    throw XbaseError("the index cannot be read (" + why +
                     "); name a table with the same tags with --tags-from");
  }
  const std::vector<TagDef> defs = tagsOf(tagsFrom);
  fs::path cdx = dbfPath;
  cdx.replace_extension(".cdx");
  for (const char* ext : {".cdx", ".CDX"}) {
    fs::path candidate = fs::path(dbfPath).replace_extension(ext);
    std::error_code ec;
    if (fs::exists(candidate, ec)) {
      fs::path kept = candidate;
      kept += ".damaged";
      fs::rename(candidate, kept, ec);
      if (ec) throw XbaseError("cannot set the index aside: " + ec.message());
      report.actions.push_back("kept the unreadable index as " + kept.string());
    }
  }
  DbfFile::open(dbfPath)->setStructuralIndexFlag(false);
  Table::open(dbfPath)->addTags(defs);
  report.actions.push_back("built " + std::to_string(defs.size()) +
                           " tags with the definitions of " + tagsFrom);
}

}  // namespace

RepairReport RepairTable(const std::string& path, const std::string& tagsFrom) {
  RepairReport report;
  try {
    const std::string dbfPath = dbfPathOf(path);
    repairExtent(dbfPath, report);
    std::unique_ptr<Table> table;
    try {
      table = Table::open(dbfPath);
    } catch (const XbaseError& e) {
      replaceIndex(dbfPath, tagsFrom, e.what(), report);
      table = Table::open(dbfPath);
    }
    const std::string problems = table->checkIndex();
    if (!problems.empty() || !report.actions.empty()) {
      table->reindex();
      report.actions.push_back("rebuilt " + std::to_string(table->tagCount()) + " tags over " +
                               std::to_string(table->recordCount()) + " records");
    }
    if (report.actions.empty()) report.actions.push_back("the table is sound; nothing to do");
    report.ok = true;
  } catch (const std::exception& e) {
    report.error = e.what();
  }
  return report;
}

}  // namespace kv::xbase
