// kvtable: looks into the station's tables. Structure, tags with their expressions, records as
// text, a check of every tag against the table, reindex, pack and repair.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "xbase/table.h"
#include "xbase/table_repair.h"

using namespace kv::xbase;

namespace {

std::string show(std::string_view raw) {
  return kv::platform::cp1252ToUtf8(raw);
}

void printStructure(Table& t) {
  std::cout << "table   " << t.path() << "\n"
            << "records " << t.recordCount() << "\n"
            << "fields  " << t.fields().size() << "\n";
  for (const auto& f : t.fields()) {
    std::printf("  %-10s %c %3d %2d\n", f.name.c_str(), f.type, f.length, f.decimals);
  }
}

void printTags(Table& t) {
  std::cout << "tags    " << t.tagCount() << "\n";
  for (int i = 0; i < t.tagCount(); ++i) {
    TagDef d = t.tagDef(i);
    std::cout << "  " << d.name << "  key " << d.keyExpr;
    if (!d.forExpr.empty()) std::cout << "  for " << d.forExpr;
    if (d.unique) std::cout << "  unique";
    if (d.descending) std::cout << "  descending";
    std::cout << "  (" << static_cast<char>(t.tagKeyType(i)) << ", " << t.tagKeyLength(i)
              << " bytes)\n";
  }
}

void printRecords(Table& t, const std::string& tag, long first, long count,
                  const std::string& where) {
  if (!tag.empty()) {
    int idx = t.findTag(tag);
    if (idx < 0) throw XbaseError("no tag " + tag + " in " + t.path());
    t.selectTag(idx);
  }
  std::optional<Expression> filter;
  if (!where.empty()) filter = t.compile(where);
  int rc = t.top();
  if (rc == kOk && first > 1) rc = t.skip(first - 1);
  long shown = 0;
  for (; rc == kOk && (count < 0 || shown < count); rc = t.skip(1)) {
    if (filter && !t.matches(*filter)) continue;
    std::cout << t.recno() << (t.isDeleted() ? " *" : "  ");
    for (size_t i = 0; i < t.fields().size(); ++i) {
      std::cout << " " << t.fields()[i].name << "=[" << show(t.rawField(i)) << "]";
    }
    std::cout << "\n";
    ++shown;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kvtable: look into the station's tables (.dbf with .cdx production index)"};
  app.set_version_flag("-V,--version", std::string("kvtable (Korvalin) ") + KV_VERSION);
  app.require_subcommand(1);
  std::string path;
  auto* structure = app.add_subcommand("structure", "fields and tags");
  structure->add_option("table", path, "table path, with or without .dbf")->required();
  auto* records = app.add_subcommand("records", "records as text");
  std::string tag, where;
  long first = 1, count = -1;
  records->add_option("table", path, "table path")->required();
  records->add_option("--tag", tag, "walk in this tag's order");
  records->add_option("--from", first, "first record (in the walk) to show");
  records->add_option("--count", count, "how many records to show");
  records->add_option("--where", where, "an xBase condition, e.g. VOID = .F.");
  auto* check = app.add_subcommand("check", "check every tag against the table");
  check->add_option("table", path, "table path")->required();
  auto* reindex = app.add_subcommand("reindex", "rebuild every tag from the table");
  reindex->add_option("table", path, "table path")->required();
  auto* pack = app.add_subcommand("pack", "remove deleted records");
  pack->add_option("table", path, "table path")->required();
  auto* repair = app.add_subcommand(
      "repair",
      "make the header agree with the file (a record cut short is set aside) and rebuild the "
      "index; run it while no other program uses the table");
  std::string tagsFrom;
  repair->add_option("table", path, "table path")->required();
  repair->add_option("--tags-from", tagsFrom,
                     "a table with the same tags (e.g. its copy in BACKUP), for an index that "
                     "cannot be read at all");
  CLI11_PARSE(app, argc, argv);

  if (*repair) {
    const RepairReport report = RepairTable(path, tagsFrom);
    for (const auto& line : report.actions) std::cout << line << "\n";
    if (!report.ok) {
      std::cerr << "kvtable: " << report.error << "\n";
      return 2;
    }
    return 0;
  }

  try {
    auto t = Table::open(path);
    if (*structure) {
      printStructure(*t);
      printTags(*t);
    } else if (*records) {
      printRecords(*t, tag, first, count, where);
    } else if (*check) {
      std::string problems = t->checkIndex();
      if (problems.empty()) {
        std::cout << "all " << t->tagCount() << " tags agree with the table's " << t->recordCount()
                  << " records\n";
        return 0;
      }
      std::cout << problems;
      return 1;
    } else if (*reindex) {
      t->reindex();
      std::cout << "rebuilt " << t->tagCount() << " tags over " << t->recordCount() << " records\n";
    } else if (*pack) {
      uint32_t before = t->recordCount();
      t->pack();
      std::cout << "removed " << (before - t->recordCount()) << " deleted records, "
                << t->recordCount() << " remain\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "kvtable: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
