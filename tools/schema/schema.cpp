#include "tools/schema/schema.h"

#include "platform/paths.h"
#include "tools/schema/tables.h"
#include "xbase/expr.h"

namespace kv::schema {

namespace {

using namespace tables;

constexpr const TableSchema* kAll[] = {
    // Data directory.
    &kShipper,
    &kShipment,
    &kPackage,
    &kDanger,
    &kInvoice,
    &kBox,
    &kShipNo,
    &kPldSetup,
    &kPldStat,
    &kConsol,
    &kTruck,
    &kTrkNDay,
    &kFsi,
    &kGccIor,
    &kIscTypes,
    &kMInvoice,
    // Rating directory.
    &kZoneTab,
    &kPostal,
    &kZnCan,
    &kUsTab,
    &kUsZone,
    &kUsZip,
    &kMxInt,
    &kSvfInt,
    &kZoneRs,
    &kZnInt,
    &kCountry,
    &kServices,
    &kPRates,
    &kNRates,
    &kRsRates,
    &kMRates,
    &kUsPRates,
    &kAddChrg,
    &kAddChrgN,
    &kAddChrgM,
    &kDvNRates,
    &kDvPRates,
    &kFuelSurcharge,
    &kOsNRates,
    &kOsPRates,
    &kUsOsNRates,
    &kUsOsPRates,
    &kRcZones,
    &kRcZip,
    &kRcDim,
    &kDimFact,
    &kHoliday,
    &kPorts,
    &kCustomsConfederations,
    &kUOfM,
    &kUrcInt,
    // Program directory.
    &kLanguage,
    &kTrackReq,
    &kTrackHdr,
    &kTrackDet,
    &kPickup,
};

bool compiles(std::string_view text, const std::vector<xbase::FieldInfo>& fields) {
  if (text.empty()) return true;
  try {
    xbase::Expression::compile(text, fields);
    return true;
  } catch (const xbase::XbaseError&) {
    return false;
  }
}

std::string tablePath(std::string_view dir, const TableSchema& table, std::string_view fileName) {
  return platform::joinPath(dir, fileName.empty() ? std::string_view(table.name) : fileName);
}

}  // namespace

std::span<const TableSchema* const> allTables() {
  return kAll;
}

const TableSchema* findTable(std::string_view name) {
  for (const TableSchema* t : kAll) {
    if (xbase::iequals(t->name, name)) return t;
  }
  return nullptr;
}

bool isOptional(const TableSchema& table, std::string_view field) {
  for (const FieldDef& f : table.fields) {
    if (xbase::iequals(f.name, field)) return f.optional;
  }
  return false;
}

std::vector<xbase::FieldInfo> fieldsOf(const TableSchema& table, Layout layout) {
  std::vector<xbase::FieldInfo> out;
  out.reserve(table.fields.size());
  for (const FieldDef& f : table.fields) {
    if (layout == Layout::Older && f.optional) continue;
    xbase::FieldInfo info;
    info.name = f.name;
    info.type = f.type;
    info.length = f.length;
    info.decimals = f.decimals;
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<xbase::TagDef> tagsOf(const TableSchema& table, Layout layout) {
  const std::vector<xbase::FieldInfo> fields = fieldsOf(table, layout);
  std::vector<xbase::TagDef> out;
  for (const TagSpec& t : table.tags) {
    if (layout == Layout::Older && (!compiles(t.key, fields) || !compiles(t.filter, fields))) {
      continue;
    }
    xbase::TagDef def;
    def.name = t.name;
    def.keyExpr = t.key;
    def.forExpr = t.filter;
    out.push_back(std::move(def));
  }
  return out;
}

bool createTable(std::string_view dir, const TableSchema& table, Layout layout, std::string& error,
                 std::string_view fileName) {
  try {
    xbase::Table::create(tablePath(dir, table, fileName), fieldsOf(table, layout),
                         tagsOf(table, layout));
    return true;
  } catch (const xbase::XbaseError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = std::string("cannot create ") + table.name + ": " + e.what();
  }
  return false;
}

bool createTable(std::string_view dir, std::string_view name, Layout layout, std::string& error) {
  const TableSchema* table = findTable(name);
  if (table == nullptr) {
    error = "no table named " + std::string(name) + " in the schema";
    return false;
  }
  return createTable(dir, *table, layout, error);
}

std::unique_ptr<xbase::Table> createForBulkLoad(std::string_view dir, const TableSchema& table,
                                                Layout layout, std::string& error,
                                                std::string_view fileName) {
  try {
    return xbase::Table::create(tablePath(dir, table, fileName), fieldsOf(table, layout));
  } catch (const xbase::XbaseError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = std::string("cannot create ") + table.name + ": " + e.what();
  }
  return nullptr;
}

bool addTags(xbase::Table& table, const TableSchema& schema, Layout layout, std::string& error) {
  try {
    std::vector<xbase::TagDef> tags = tagsOf(schema, layout);
    if (!tags.empty()) table.addTags(tags);  // one pass over the records for all tags
    return true;
  } catch (const xbase::XbaseError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = std::string("cannot index ") + schema.name + ": " + e.what();
  }
  return false;
}

}  // namespace kv::schema
