#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/schema/schema.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::schema {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kvschema-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ---- The registry --------------------------------------------------------------------------

TEST(SchemaRegistry, NamesAndWidthsFitTheTableFormat) {
  std::set<std::string> tables;
  for (const TableSchema* t : allTables()) {
    SCOPED_TRACE(t->name);
    EXPECT_TRUE(tables.insert(xbase::asciiUpper(t->name)).second) << "table listed twice";
    EXPECT_EQ(findTable(xbase::asciiLower(t->name)), t);
    std::set<std::string> fields;
    size_t recordLength = 1;
    for (const FieldDef& f : t->fields) {
      const std::string name = f.name;
      EXPECT_TRUE(!name.empty() && name.size() <= 10) << name;
      EXPECT_TRUE(fields.insert(xbase::asciiUpper(name)).second) << "field twice: " << name;
      EXPECT_NE(std::string("CNLD").find(f.type), std::string::npos) << name;
      EXPECT_GT(f.length, 0) << name;
      if (f.type == 'C') {
        EXPECT_LE(f.length, 254) << name;
      }
      if (f.type == 'N') {
        EXPECT_LT(f.decimals, f.length) << name;
      }
      recordLength += f.length;
    }
    EXPECT_LT(recordLength, 4000u);
    std::set<std::string> tags;
    for (const TagSpec& tag : t->tags) {
      EXPECT_LE(std::string(tag.name).size(), 10u) << tag.name;
      EXPECT_TRUE(tags.insert(xbase::asciiUpper(tag.name)).second) << tag.name;
    }
  }
  EXPECT_EQ(findTable("NO_SUCH_TABLE"), nullptr);
}

TEST(SchemaRegistry, WidthsHoldWhatTheUploadAndExportsWrite) {
  struct Width {
    const char* table;
    const char* field;
    int length;
  };
  const Width cases[] = {
      {"SHIPMENT", "ST_NAME", 35},    {"SHIPMENT", "ST_CITY", 30},  {"SHIPMENT", "ST_PROV", 5},
      {"SHIPMENT", "ST_POSTAL", 9},   {"SHIPMENT", "ST_PHONE", 15}, {"SHIPMENT", "SH_ACCTNO", 10},
      {"SHIPMENT", "DECL_STMT", 250}, {"SHIPMENT", "INV_COMM", 69}, {"SHIPMENT", "COMM_ENTS", 150},
      {"SHIPMENT", "MANI_NUM", 10},   {"SHIPMENT", "ERR_CODE", 40}, {"SHIPPER", "SH_NAME", 35},
      {"SHIPPER", "SH_CITY", 30},     {"DANGER", "TECH_NAME", 200}, {"INVOICE", "COM_REMARK", 140},
      {"TRACKDET", "DESC", 120},      {"SHIPPER", "ERR_MESS", 80},
  };
  for (const Width& w : cases) {
    const TableSchema* t = findTable(w.table);
    ASSERT_NE(t, nullptr) << w.table;
    bool found = false;
    for (const FieldDef& f : t->fields) {
      if (xbase::iequals(f.name, w.field)) {
        found = true;
        EXPECT_GE(f.length, w.length) << w.table << "." << w.field;
      }
    }
    EXPECT_TRUE(found) << w.table << "." << w.field;
  }
}

// ---- Creating tables -----------------------------------------------------------------------

TEST(SchemaCreate, EveryTableCreatesAndChecksOutInBothLayouts) {
  TempDir dir;
  for (Layout layout : {Layout::Current, Layout::Older}) {
    for (const TableSchema* t : allTables()) {
      SCOPED_TRACE(std::string(t->name) + (layout == Layout::Older ? " (older)" : ""));
      std::string error;
      ASSERT_TRUE(createTable(dir.path(), *t, layout, error)) << error;
      auto table = xbase::Table::open(dir.path() + "/" + t->name);
      const auto expected = fieldsOf(*t, layout);
      ASSERT_EQ(table->fields().size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table->fields()[i].name, xbase::asciiUpper(expected[i].name));
        EXPECT_EQ(table->fields()[i].type, expected[i].type);
        EXPECT_EQ(table->fields()[i].length, expected[i].length);
        EXPECT_EQ(table->fields()[i].decimals, expected[i].decimals);
      }
      const auto tags = tagsOf(*t, layout);
      ASSERT_EQ(table->tagCount(), static_cast<int>(tags.size()));
      for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_TRUE(xbase::iequals(table->tagDef(static_cast<int>(i)).name, tags[i].name));
      }
      table->appendBlank();
      table->flush();
      EXPECT_EQ(table->checkIndex(), "");
    }
  }
}

TEST(SchemaCreate, OlderLayoutLacksTheOptionalFieldsAndTheirTags) {
  const TableSchema* shipper = findTable("SHIPPER");
  const TableSchema* shipment = findTable("SHIPMENT");
  ASSERT_TRUE(shipper && shipment);
  EXPECT_TRUE(isOptional(*shipper, "SH_COUNTRY"));
  EXPECT_FALSE(isOptional(*shipper, "SH_NAME"));
  auto has = [](const std::vector<xbase::FieldInfo>& fields, const char* name) {
    return xbase::findField(fields, name) >= 0;
  };
  EXPECT_TRUE(has(fieldsOf(*shipper, Layout::Current), "SH_COUNTRY"));
  EXPECT_FALSE(has(fieldsOf(*shipper, Layout::Older), "SH_COUNTRY"));
  EXPECT_TRUE(has(fieldsOf(*shipper, Layout::Older), "SH_NAME"));
  for (const FieldDef& f : shipment->fields) {
    EXPECT_EQ(has(fieldsOf(*shipment, Layout::Older), f.name), !f.optional) << f.name;
  }
  // The truck-number tag needs the optional TRUCK_NO; the older table has no such tag.
  auto tagNames = [](const std::vector<xbase::TagDef>& tags) {
    std::set<std::string> names;
    for (const auto& t : tags) names.insert(t.name);
    return names;
  };
  EXPECT_EQ(tagNames(tagsOf(*shipment, Layout::Current)),
            (std::set<std::string>{"SHIPMENTID", "TRACK", "TRUCK_NO", "SHIPPER"}));
  EXPECT_EQ(tagNames(tagsOf(*shipment, Layout::Older)),
            (std::set<std::string>{"SHIPMENTID", "TRACK", "SHIPPER"}));

  // The programs' optional-field accessors read the defaults from the older table.
  TempDir dir;
  std::string error;
  ASSERT_TRUE(createTable(dir.path(), *shipper, Layout::Older, error)) << error;
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, dir.path() + "/SHIPPER", "");
  ASSERT_NE(t, 0);
  ASSERT_EQ(xbase::d4appendBlank(t), 0);
  xbase::replace(t, "SH_NAME", "OLD TABLE LTD.");
  EXPECT_EQ(xbase::OptFetch(t, "SH_COUNTRY", "CA"), "CA");
  EXPECT_FALSE(xbase::OptTFetch(t, "DRY_ICE", false));
  EXPECT_EQ(xbase::d4field(t, "SH_COUNTRY"), 0);
  xbase::d4close(t);
  xbase::CloseData(cb);
}

TEST(SchemaCreate, FailuresAreReportedNotThrown) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(createTable(dir.path(), "NO_SUCH_TABLE", Layout::Current, error));
  EXPECT_NE(error.find("NO_SUCH_TABLE"), std::string::npos);
  error.clear();
  EXPECT_FALSE(createTable(dir.path() + "/missing/dir", "SHIPMENT", Layout::Current, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(createForBulkLoad(dir.path() + "/missing", *findTable("BOX"), Layout::Current, error),
            nullptr);
  EXPECT_FALSE(error.empty());
}

// ---- The keys the programs seek ------------------------------------------------------------

using Row = std::map<std::string, std::string>;

// Appends rows (field name to value as text; logical "T"/"F", dates "yyyymmdd").
void fill(const std::string& dir, const TableSchema& schema, const std::vector<Row>& rows) {
  std::string error;
  ASSERT_TRUE(createTable(dir, schema, Layout::Current, error)) << error;
  auto t = xbase::Table::open(dir + "/" + schema.name);
  for (const Row& row : rows) {
    t->appendBlank();
    for (const auto& [name, value] : row) {
      const int i = t->fieldIndex(name);
      ASSERT_GE(i, 0) << name;
      switch (t->fields()[static_cast<size_t>(i)].type) {
        case 'N':
          t->setField(i, xbase::Value::num(std::stod(value)));
          break;
        case 'L':
          t->setField(i, xbase::Value::boolean(value == "T"));
          break;
        case 'D':
          t->setField(i, xbase::Value::date(xbase::julianFromDtos(value)));
          break;
        default:
          t->setField(i, xbase::Value::chars(value));
          break;
      }
    }
    t->flush();
  }
}

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

struct SeekCase {
  const char* table;
  const char* tag;  // as the programs name it ("" for the default order)
  std::string key;
  bool numeric;
  int expected;  // 0 found, 2 after, 3 end of file
  const char* field;
  const char* value;  // of the record the seek stops on
};

TEST(SchemaKeys, TagsGiveTheKeysTheProgramsSeek) {
  TempDir dir;
  const std::string d = dir.path();
  fill(d, *findTable("LANGUAGE"),
       {{{"LANG_CODE", "FR"}, {"MSG_NO", "8208"}, {"TEXT", "Demande de suivi terminee."}},
        {{"LANG_CODE", "US"}, {"MSG_NO", "8208"}, {"TEXT", "Tracking request complete."}},
        {{"LANG_CODE", "FR"},
         {"FORM", "frmTrack"},
         {"CONTROL", "btnAdd"},
         {"PROPERTY", "Caption"},
         {"TEXT", "&Ajouter"}}});
  fill(d, *findTable("SHIPPER"),
       {{{"SHIPPER_ID", "SHP002"}, {"MAIN", "F"}, {"SH_NAME", "SECOND"}},
        {{"SHIPPER_ID", "SHP001"}, {"MAIN", "T"}, {"SH_NAME", "MAIN SHIPPER"}}});
  fill(d, *findTable("ZN_CAN"),
       {{{"TABLE_NO", "3"}, {"FSA_FROM", "K0A"}, {"FSA_TO", "K0Z"}, {"ZNXPRS", "5"}},
        {{"TABLE_NO", "3"}, {"FSA_FROM", "K1A"}, {"FSA_TO", "K1Z"}, {"ZNXPRS", "2"}},
        {{"TABLE_NO", "12"}, {"FSA_FROM", "K1A"}, {"FSA_TO", "K1Z"}, {"ZNXPRS", "7"}}});
  fill(d, *findTable("SERVICES"),
       {{{"SVC_TYPE", "D"}, {"OPTION", "1"}, {"TRACK_CODE", "01"}, {"SERVICE", "EXPRESS"}},
        {{"SVC_TYPE", "D"}, {"OPTION", "0"}, {"TRACK_CODE", "14"}, {"SERVICE", "EARLY"}},
        {{"SVC_TYPE", "T"}, {"OPTION", "1"}, {"TRACK_CODE", "01"}, {"SERVICE", "US EXPRESS"}}});
  fill(d, *findTable("FUEL_SURCHARGE"),
       {{{"FS_TYPE", "0"}, {"EFF_DATE", "20260301"}, {"SURCHARGE", "7.5"}},
        {{"FS_TYPE", "0"}, {"EFF_DATE", "20260401"}, {"SURCHARGE", "8"}},
        {{"FS_TYPE", "1"}, {"EFF_DATE", "20260301"}, {"SURCHARGE", "9"}}});
  fill(d, *findTable("PACKAGE"),
       {{{"SHIPMENTID", "500"}, {"PKG_NO", "1"}, {"TRACK_NO", "7QABC12301000001X"}},
        {{"SHIPMENTID", "42"}, {"PKG_NO", "1"}, {"TRACK_NO", "7QABC12301000002X"}}});
  fill(d, *findTable("POSTAL"),
       {{{"POSTAL_COD", "K1A***"}, {"POSTAL_TO", "K1A***"}, {"SLIC", "3010"}},
        {{"POSTAL_COD", "K1A0A0"}, {"POSTAL_TO", "K1A4Z9"}, {"SLIC", "3011"}}});
  fill(d, *findTable("USZONE"),
       {{{"TABLE_NO", "3"}, {"ZIP_FROM", "100"}, {"ZIP_TO", "199"}, {"XPRS_ZONE", "4"}}});
  fill(d, *findTable("SVF_INT"),
       {{{"C_CODE", "FR"}, {"PRODUCT", "XPR"}, {"PROV_STATE", "DEFAULT ZONE"}, {"ZONE", "5"}}});
  fill(d, *findTable("PRATES"),
       {{{"KEY", "INT96T99  1"}, {"XPRS_ENV", "2612.01"}},
        {{"KEY", "CAN96T05013"}, {"XPRS_PKG", "31.5"}}});
  fill(d, *findTable("DV_NRATES"),
       {{{"THRESHOLD", "1000"}, {"T_TYPE", "3"}, {"XPRS_", "0.95"}},
        {{"THRESHOLD", "5000"}, {"T_TYPE", "3"}, {"XPRS_", "0.85"}}});
  fill(d, *findTable("zone_rs"),
       {{{"POST_FROM", "-"}, {"POST_TO", "-"}, {"SVC_TYP_CD", "XPR"}, {"ZONE", "5"}}});
  fill(d, *findTable("gccior"), {{{"IOR_ID", "IOR1"}, {"DB_NAME", "IMPORTER"}}});
  fill(d, *findTable("MInvoice"), {{{"LEADTRACKN", "CE1002503"}, {"PART_NUM", "P-1"}}});

  const std::string form = "FR" + pad("frmTrack", 20) + pad("btnAdd", 43) + pad("Caption", 8);
  const SeekCase cases[] = {
      // LANGUAGE: language right-aligned in 2, message number right-aligned in 5.
      {"LANGUAGE", "MESSAGEID", "FR 8208", false, 0, "TEXT", "Demande de suivi terminee."},
      {"LANGUAGE", "MESSAGEID", "US 8208", false, 0, "TEXT", "Tracking request complete."},
      {"LANGUAGE", "MESSAGEID", "FR 8207", false, 2, "MSG_NO", "8208"},
      // A window text is not a message: the message tag does not hold it.
      {"LANGUAGE", "MESSAGEID", "FR    0", false, 2, "MSG_NO", "8208"},
      {"LANGUAGE", "FORM", form, false, 0, "TEXT", "&Ajouter"},
      // SHIPPER: the main record's key is "T", found whatever the case of the seek.
      {"SHIPPER", "MAIN", "T", false, 0, "SHIPPER_ID", "SHP001"},
      {"SHIPPER", "main", "t", false, 0, "SHIPPER_ID", "SHP001"},
      {"SHIPPER", "Shipper_id", "SHP002", false, 0, "SH_NAME", "SECOND"},
      // ZN_CAN: "96", the zone table as "%2d", the area; the seek stops on the range's row.
      {"ZN_CAN", "KEY", "96 3K1A", false, 2, "ZNXPRS", "2"},
      {"ZN_CAN", "KEY", "96 3K0Z", false, 0, "ZNXPRS", "5"},
      {"ZN_CAN", "KEY", "9612K1P", false, 2, "ZNXPRS", "7"},
      // SERVICES: type letter and level as "%s%2d"; the codes tag by service-level code.
      {"SERVICES", "SERVICES", "D 1", false, 0, "SERVICE", "EXPRESS"},
      {"SERVICES", "SERVICES", "T 1", false, 0, "SERVICE", "US EXPRESS"},
      {"SERVICES", "CODES", "14", false, 0, "SERVICE", "EARLY"},
      // FUEL_SURCHARGE: type then yyyymmdd.
      {"FUEL_SURCHARGE", "TYPE_DATE", "020260401", false, 0, "SURCHARGE", "8.00"},
      {"FUEL_SURCHARGE", "TYPE_DATE", "020260315", false, 2, "SURCHARGE", "8.00"},
      // PACKAGE: opened without a tag, its default order is SHIPMENTID (numeric seek).
      {"PACKAGE", "", "42", true, 0, "TRACK_NO", "7QABC12301000002X"},
      {"PACKAGE", "", "43", true, 2, "SHIPMENTID", "500"},
      // POSTAL: whole areas as "K1A***", ranges by their upper end.
      {"POSTAL", "POSTAL_TO", "K1A***", false, 0, "SLIC", "3010"},
      {"POSTAL", "POSTAL_TO", "K1A0B1", false, 2, "POSTAL_COD", "K1A0A0"},
      // USZONE: the zone table as "%.2d" and the ZIP prefix.
      {"USZONE", "KEY", "03142", false, 2, "XPRS_ZONE", "4"},
      {"SVF_INT", "LOOKUP", "FRXPR", false, 0, "ZONE", "5"},
      // The rate version the end-of-day run reads, blank-padded.
      {"PRATES", "KEY", "INT96T99  1", false, 0, "XPRS_ENV", "2612.01"},
      {"PRATES", "KEY", "CAN96T05013", false, 0, "XPRS_PKG", "31.50"},
      {"DV_NRATES", "THRESHOLD", "1250", true, 2, "THRESHOLD", "5000.00"},
      {"zone_rs", "post_to", "-", false, 0, "SVC_TYP_CD", "XPR"},
      {"gccior", "ior_id", "IOR1", false, 0, "DB_NAME", "IMPORTER"},
      {"MInvoice", "LEADTRACKN", "CE1002503", false, 0, "PART_NUM", "P-1"},
  };
  const int cb = xbase::OpenData();
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.tag + " [" + c.key + "]");
    const int t = xbase::mOpen(cb, d + "/" + c.table, c.tag);
    ASSERT_NE(t, 0) << xbase::code4errorText(cb);
    const int rc = c.numeric ? xbase::d4seekDouble(t, std::stod(c.key)) : xbase::d4seek(t, c.key);
    EXPECT_EQ(rc, c.expected);
    std::string value = xbase::fetch(t, c.field);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    EXPECT_EQ(value, c.value);
    xbase::d4close(t);
  }
  xbase::CloseData(cb);
}

}  // namespace
}  // namespace kv::schema
