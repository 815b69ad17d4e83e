// The expression evaluator against the real fixture tables: every key and FOR text of their
// tags compiles to the type and key length the .cdx header stores, and the keys computed for
// every record put the records in exactly the order the fixtures list. The table files are
// decoded here with a few lines of code, independent of the table engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/expr.h"

namespace kv::xbase {
namespace {

const std::string kDir = std::string(KV_SHARED_DIR) + "/fixtures/xbase/";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// A .dbf file decoded by hand: field descriptors from byte 32 (name 11 bytes, type at 11,
// length at 16, decimals at 17) up to 0x0D, then the records.
struct Table {
  std::vector<FieldInfo> fields;
  std::vector<std::string> records;  // each with its deletion byte
};

Table readTable(const std::string& name) {
  Table t;
  std::string b = readFile(kDir + name + ".dbf");
  if (b.size() < 32) return t;
  const uint32_t count = le32(b, 4);
  const uint16_t headerLength = le16(b, 8);
  const uint16_t recordLength = le16(b, 10);
  uint32_t offset = 1;
  for (size_t p = 32; p + 32 <= b.size() && b[p] != '\x0d'; p += 32) {
    FieldInfo f;
    std::string fieldName = b.substr(p, 11);
    f.name = fieldName.substr(0, fieldName.find('\0'));
    f.type = b[p + 11];
    f.length = static_cast<uint8_t>(b[p + 16]);
    f.decimals = static_cast<uint8_t>(b[p + 17]);
    f.offset = offset;
    offset += f.length;
    t.fields.push_back(f);
  }
  EXPECT_EQ(offset, recordLength) << name;
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = headerLength + static_cast<size_t>(i) * recordLength;
    if (at + recordLength > b.size()) break;
    t.records.push_back(b.substr(at, recordLength));
  }
  EXPECT_EQ(t.records.size(), count) << name;
  return t;
}

class Row : public RecordView {
 public:
  Row(const Table& t, size_t index) : table_(t), index_(index) {}
  const std::vector<FieldInfo>& fields() const override { return table_.fields; }
  std::string_view rawField(size_t i) const override {
    const FieldInfo& f = table_.fields[i];
    return std::string_view(table_.records[index_]).substr(f.offset, f.length);
  }
  bool isDeleted() const override { return table_.records[index_][0] == '*'; }
  uint32_t recordNumber() const override { return static_cast<uint32_t>(index_ + 1); }

 private:
  const Table& table_;
  size_t index_;
};

// One tag of an orders.txt file.
struct Tag {
  std::string name, key, filter;
  bool descending = false, unique = false;
  std::vector<uint32_t> order;
  size_t keyLength = 0;  // from the .cdx tag header
};

std::vector<Tag> readTags(const std::string& name) {
  std::vector<Tag> tags;
  std::istringstream in(readFile(kDir + name + ".orders.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("tag ", 0) == 0) {
      Tag t;
      std::string rest = line.substr(4);
      t.name = rest.substr(0, rest.find(' '));
      rest = rest.substr(t.name.size() + 1);
      EXPECT_EQ(rest.rfind("key ", 0), 0u) << line;
      rest = rest.substr(4);
      for (const char* flag : {" unique", " descending"}) {
        const std::string f = flag;
        if (rest.size() > f.size() && rest.compare(rest.size() - f.size(), f.size(), f) == 0) {
          (f == " unique" ? t.unique : t.descending) = true;
          rest.resize(rest.size() - f.size());
        }
      }
      size_t forAt = rest.find(" for ");
      t.key = rest.substr(0, forAt);
      if (forAt != std::string::npos) t.filter = rest.substr(forAt + 5);
      tags.push_back(t);
    } else if (line.rfind("end ", 0) == 0) {
      EXPECT_EQ(std::to_string(tags.back().order.size()), line.substr(4)) << tags.back().name;
    } else if (!tags.empty() && !line.empty() && line[0] == ' ') {
      std::istringstream nums(line);
      uint32_t n = 0;
      while (nums >> n) tags.back().order.push_back(n);
    }
  }
  // Key lengths from the .cdx: find each tag header (key text from 0x200, then the FOR text)
  // and read the key length at byte 12.
  std::string cdx = readFile(kDir + name + ".cdx");
  for (Tag& t : tags) {
    std::string texts = t.key + std::string(1, '\0') + t.filter + std::string(1, '\0');
    for (size_t p = 0; p + 1024 <= cdx.size(); p += 512) {
      if (cdx.compare(p + 0x200, texts.size(), texts) == 0) {
        t.keyLength = le16(cdx, p + 12);
        break;
      }
    }
    EXPECT_NE(t.keyLength, 0u) << name << " " << t.name;
  }
  return tags;
}

struct Key {
  Value value;
  uint32_t recno;
};

int compareValues(const Value& a, const Value& b) {
  switch (a.type) {
    case Type::Character:
      return a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
    case Type::Numeric:
      return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case Type::Date:
      return a.julian < b.julian ? -1 : a.julian > b.julian ? 1 : 0;
    case Type::Logical:
      return static_cast<int>(a.logical) - static_cast<int>(b.logical);
  }
  return 0;
}

// Orders the records as a tag would: keys (character keys padded to the key length, bytes
// compared unsigned), equal keys by record number; FOR filters applied; descending tags walked
// from the end; unique tags keep the first record of each key.
std::vector<uint32_t> orderOf(const Table& table, const Tag& tag) {
  Expression key = Expression::compile(tag.key, table.fields);
  Expression filter;
  if (!tag.filter.empty()) filter = Expression::compile(tag.filter, table.fields);
  std::vector<Key> keys;
  for (size_t i = 0; i < table.records.size(); ++i) {
    Row row(table, i);
    if (!filter.empty() && !filter.evaluateLogical(row)) continue;
    Value v = key.evaluate(row);
    if (v.type == Type::Character) {
      // std::string::compare orders bytes as unsigned char, as the index does.
      v.text.resize(static_cast<size_t>(key.length()), ' ');
    }
    keys.push_back({v, static_cast<uint32_t>(i + 1)});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    int c = compareValues(a.value, b.value);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  std::vector<uint32_t> order;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (tag.unique && i > 0 && compareValues(keys[i - 1].value, keys[i].value) == 0) continue;
    order.push_back(keys[i].recno);
  }
  if (tag.descending) std::reverse(order.begin(), order.end());
  return order;
}

void checkTable(const std::string& name) {
  Table table = readTable(name);
  ASSERT_FALSE(table.fields.empty());
  std::vector<Tag> tags = readTags(name);
  ASSERT_FALSE(tags.empty());
  for (const Tag& tag : tags) {
    SCOPED_TRACE(name + " tag " + tag.name + ": " + tag.key);
    Expression key = Expression::compile(tag.key, table.fields);
    EXPECT_EQ(key.text(), tag.key);
    EXPECT_EQ(static_cast<size_t>(key.length()), tag.keyLength);
    if (!tag.filter.empty()) {
      EXPECT_EQ(Expression::compile(tag.filter, table.fields).type(), Type::Logical);
    }
    EXPECT_FALSE(tag.order.empty());
    EXPECT_EQ(orderOf(table, tag), tag.order);
  }
}

TEST(ExprFixtures, PeopleTagsOrderTheRecordsAsTheIndex) {
  checkTable("people");
}
TEST(ExprFixtures, ShipdayTagsOrderTheRecordsAsTheIndex) {
  checkTable("shipday");
}
TEST(ExprFixtures, BigTagsOrderTheRecordsAsTheIndex) {
  checkTable("big");
}

TEST(ExprFixtures, PeopleKeyTypesAndLengths) {
  Table t = readTable("people");
  struct Case {
    const char* text;
    Type type;
    int length;
  } cases[] = {
      {"Upper( NAME )", Type::Character, 20},
      {"CITY + NAME", Type::Character, 35},
      {"DToS( BORN ) + Str( AGE, 3 )", Type::Character, 11},
      {"SALARY", Type::Numeric, 8},
      {"BORN", Type::Date, 8},
      {"ACTIVE", Type::Logical, 1},
      {"SALARY > 50000 .AND. ! Deleted()", Type::Logical, 1},
  };
  for (const auto& c : cases) {
    Expression e = Expression::compile(c.text, t.fields);
    EXPECT_EQ(e.type(), c.type) << c.text;
    EXPECT_EQ(e.length(), c.length) << c.text;
  }
  // Record 2 is "Gagné" of MONTREAL, 74, born 1951-09-15: ASCII-only upper case.
  Row row(t, 1);
  EXPECT_EQ(Expression::compile("Upper( NAME )", t.fields).evaluate(row).text,
            "GAGN\xe9               ");
  EXPECT_EQ(Expression::compile("DToS( BORN ) + Str( AGE, 3 )", t.fields).evaluate(row).text,
            "19510915 74");
}

// The two consolidation tags of the close-out, character for character.
const char* const kCondateKey =
    "st_postal+sh_acctno+st_custid+st_name+srv_lvl+bill_opt+IIF(sat_delv,\"T\",\"F\")";
const char* const kCondateFor =
    "void <> .T. .AND. st_country = \"CA\" .AND. pkg_type = 0  .AND. x_cod_amt = 0 .AND. "
    "ntfenable <> .T.";
const char* const kCondateNcKey =
    "st_postal+sh_acctno+st_name+srv_lvl+bill_opt+IIF(sat_delv,\"T\",\"F\")";
const char* const kCondateNcFor =
    "void <> .T. .AND. st_country = \"CA\" .AND. pkg_type = 0  .AND. x_cod_amt = 0";

TEST(ExprFixtures, ConsolidationKeysAndFilters) {
  Table t = readTable("shipday");
  ASSERT_EQ(t.records.size(), 40u);
  auto width = [&](const char* field) {
    int i = findField(t.fields, field);
    EXPECT_GE(i, 0) << field;
    return i < 0 ? 0 : static_cast<int>(t.fields[static_cast<size_t>(i)].length);
  };
  const int withCustId = width("ST_POSTAL") + width("SH_ACCTNO") + width("ST_CUSTID") +
                         width("ST_NAME") + width("SRV_LVL") + width("BILL_OPT") + 1;
  const int withoutCustId = withCustId - width("ST_CUSTID");
  EXPECT_EQ(withCustId, 75);
  EXPECT_EQ(withoutCustId, 60);

  Expression key = Expression::compile(kCondateKey, t.fields);
  Expression keyNc = Expression::compile(kCondateNcKey, t.fields);
  Expression filter = Expression::compile(kCondateFor, t.fields);
  Expression filterNc = Expression::compile(kCondateNcFor, t.fields);
  EXPECT_EQ(key.type(), Type::Character);
  EXPECT_EQ(key.length(), withCustId);
  EXPECT_EQ(keyNc.type(), Type::Character);
  EXPECT_EQ(keyNc.length(), withoutCustId);
  EXPECT_EQ(filter.type(), Type::Logical);
  EXPECT_EQ(filterNc.type(), Type::Logical);

  auto raw = [&](const Row& row, const char* field) {
    return std::string(row.rawField(static_cast<size_t>(findField(t.fields, field))));
  };
  auto flag = [&](const Row& row, const char* field) {
    char c = raw(row, field)[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  };
  int passing = 0, passingNc = 0;
  for (size_t i = 0; i < t.records.size(); ++i) {
    Row row(t, i);
    // The consolidation group key: the stored field texts at full width, then T or F.
    const std::string sat = flag(row, "SAT_DELV") ? "T" : "F";
    const std::string expected = raw(row, "ST_POSTAL") + raw(row, "SH_ACCTNO") +
                                 raw(row, "ST_CUSTID") + raw(row, "ST_NAME") + raw(row, "SRV_LVL") +
                                 raw(row, "BILL_OPT") + sat;
    const std::string expectedNc = raw(row, "ST_POSTAL") + raw(row, "SH_ACCTNO") +
                                   raw(row, "ST_NAME") + raw(row, "SRV_LVL") +
                                   raw(row, "BILL_OPT") + sat;
    EXPECT_EQ(key.evaluate(row).text, expected) << "record " << i + 1;
    EXPECT_EQ(keyNc.evaluate(row).text, expectedNc) << "record " << i + 1;
    // The filter, field by field.
    const bool base = !flag(row, "VOID") && raw(row, "ST_COUNTRY").rfind("CA", 0) == 0 &&
                      std::stod(raw(row, "PKG_TYPE")) == 0 && std::stod(raw(row, "X_COD_AMT")) == 0;
    EXPECT_EQ(filterNc.evaluateLogical(row), base) << "record " << i + 1;
    EXPECT_EQ(filter.evaluateLogical(row), base && !flag(row, "NTFENABLE")) << "record " << i + 1;
    passing += filter.evaluateLogical(row) ? 1 : 0;
    passingNc += filterNc.evaluateLogical(row) ? 1 : 0;
  }
  // The fixture mixes records that pass and records that fail each condition.
  EXPECT_GT(passing, 0);
  EXPECT_LT(passing, 40);
  EXPECT_GE(passingNc, passing);

  // seeks.txt: condate "H2X1Y4" -> found recno 16, the first record in tag order whose key
  // starts with the text.
  std::vector<Tag> tags = readTags("shipday");
  auto condate =
      std::find_if(tags.begin(), tags.end(), [](const Tag& g) { return g.name == "CONDATE"; });
  ASSERT_NE(condate, tags.end());
  EXPECT_EQ(condate->key, kCondateKey);
  EXPECT_EQ(condate->filter, kCondateFor);
  EXPECT_EQ(condate->order.size(), static_cast<size_t>(passing));
  uint32_t found = 0;
  for (uint32_t recno : condate->order) {
    if (key.evaluate(Row(t, recno - 1)).text.compare(0, 6, "H2X1Y4") == 0) {
      found = recno;
      break;
    }
  }
  EXPECT_EQ(found, 16u);
}

TEST(ExprFixtures, SeekLiteralsParse) {
  std::istringstream in(readFile(kDir + "seeks.txt"));
  std::string line;
  int parsed = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("table ", 0) == 0) continue;
    size_t arrow = line.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << line;
    std::string literal = line.substr(line.find(' ') + 1, arrow - line.find(' ') - 1);
    EXPECT_NO_THROW((void)parseLiteral(literal)) << literal;
    ++parsed;
  }
  EXPECT_GT(parsed, 20);
}

}  // namespace
}  // namespace kv::xbase
