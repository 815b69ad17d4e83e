// The layouts of the station's tables: every table the close-out and data-centre programs open,
// with its fields (name, type, width, decimals) and its production-index tags (name, key
// expression, filter), in one registry.
//
// The programs never depend on this module: they read fields by name and tolerate older tables.
// The tools (the demo-station generator) and the tests use it to create tables as the station's
// own programs would have created them.
//
// Layouts:
//   Current  every field, the optional ones included (those the programs read with a default);
//   Older    without the optional fields, as tables written by older station software are; tags
//            whose key or filter needs a missing field are left out with it.
// Widths fit what the programs write and read: 35-character names, contacts and address lines,
// 30-character cities, 9-character postal codes, 15-character telephone numbers, 10-character
// accounts, 20-character tracking numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace kv::schema {

enum class Layout { Current, Older };

// The station directory that holds a table (TSystemSettings: DataDir, RatingDir, ProgramDir).
enum class Place { Data, Rating, Program };

struct FieldDef {
  const char* name;
  char type;  // C, N, L, D
  uint8_t length;
  uint8_t decimals;
  bool optional;  // read with a default by the programs; absent from the Older layout

  constexpr FieldDef opt() const {
    FieldDef f = *this;
    f.optional = true;
    return f;
  }
};

constexpr FieldDef chr(const char* name, uint8_t length) {
  return {name, 'C', length, 0, false};
}
constexpr FieldDef num(const char* name, uint8_t length, uint8_t decimals = 0) {
  return {name, 'N', length, decimals, false};
}
constexpr FieldDef logical(const char* name) {
  return {name, 'L', 1, 0, false};
}
constexpr FieldDef date(const char* name) {
  return {name, 'D', 8, 0, false};
}

struct TagSpec {
  const char* name;
  const char* key;     // xBase key expression
  const char* filter;  // FOR condition, "" for none
};

struct TableSchema {
  const char* name;  // the name the programs open the table by
  Place place;
  std::span<const FieldDef> fields;
  std::span<const TagSpec> tags;  // in the order of the production index; the first is the
                                  // default order of a table opened without a tag
};

// Every table of the registry, data directory first, then rating and program directory.
std::span<const TableSchema* const> allTables();
// The table of that name, without regard to case; nullptr when the registry has none.
const TableSchema* findTable(std::string_view name);

bool isOptional(const TableSchema& table, std::string_view field);

// The field list and the tags of a layout, as the table engine takes them.
std::vector<xbase::FieldInfo> fieldsOf(const TableSchema& table, Layout layout);
std::vector<xbase::TagDef> tagsOf(const TableSchema& table, Layout layout);

// Creates the table (".dbf" and, with tags, ".cdx") in `dir` (a station directory), named
// `fileName` or, when that is empty, the table's own name. An existing table of that name is
// replaced. False with `error` set when it cannot be created.
bool createTable(std::string_view dir, const TableSchema& table, Layout layout, std::string& error,
                 std::string_view fileName = {});
bool createTable(std::string_view dir, std::string_view name, Layout layout, std::string& error);

// Creates the table without its tags and leaves it open, for filling in bulk; addTags then
// builds every tag in one pass each, which is far quicker than keeping them up to date record by
// record. Both report failure by result.
std::unique_ptr<xbase::Table> createForBulkLoad(std::string_view dir, const TableSchema& table,
                                                Layout layout, std::string& error,
                                                std::string_view fileName = {});
bool addTags(xbase::Table& table, const TableSchema& schema, Layout layout, std::string& error);

}  // namespace kv::schema
