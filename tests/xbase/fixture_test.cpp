// The shared fixtures were written by an independent xBase engine: every tag order and every
// soft-seek result must come out exactly as listed beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "tests/xbase/xbase_test_util.h"
#include "xbase/engine.h"
#include "xbase/expr.h"
#include "xbase/tabutil.h"

namespace kv::xbase {
namespace {

using testing::fixture;
using testing::TempDir;

struct TagOrder {
  std::string name;
  std::string line;
  std::vector<long> records;
};

std::vector<TagOrder> readOrders(const std::string& table) {
  std::ifstream in(fixture(table + ".orders.txt"));
  std::vector<TagOrder> tags;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("tag ", 0) == 0) {
      std::istringstream ss(line.substr(4));
      TagOrder t;
      ss >> t.name;
      t.line = line;
      tags.push_back(t);
    } else if (line.rfind("end", 0) == 0 || line.empty() || line[0] == '#') {
      continue;
    } else if (!tags.empty()) {
      std::istringstream ss(line);
      long r = 0;
      while (ss >> r) tags.back().records.push_back(r);
    }
  }
  return tags;
}

std::vector<long> walk(int t, const std::string& tag) {
  std::vector<long> got;
  EXPECT_EQ(d4tagSelectP(t, tag), 0) << tag;
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) {
    got.push_back(d4recNo(t));
    if (got.size() > 100000) break;
  }
  return got;
}

class FixtureOrders : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureOrders, EveryTagWalksInTheListedOrder) {
  const std::string table = GetParam();
  int cb = OpenData();
  int t = mOpen(cb, fixture(table), "");
  ASSERT_NE(t, 0) << code4errorText(cb);
  auto orders = readOrders(table);
  ASSERT_FALSE(orders.empty());
  for (const auto& tag : orders) {
    EXPECT_EQ(walk(t, tag.name), tag.records) << tag.line;
  }
  // Walking backwards gives the same order reversed.
  const auto& first = orders.front();
  d4tagSelectP(t, first.name);
  std::vector<long> back;
  for (int rc = d4bottom(t); rc == 0; rc = d4skip(t, -1)) back.push_back(d4recNo(t));
  std::vector<long> expected(first.records.rbegin(), first.records.rend());
  EXPECT_EQ(back, expected);
  CloseData(cb);
}

INSTANTIATE_TEST_SUITE_P(Tables, FixtureOrders, ::testing::Values("people", "shipday", "big"));

TEST(FixtureSeeks, EverySeekGivesTheListedResult) {
  std::ifstream in(fixture("seeks.txt"));
  ASSERT_TRUE(in) << "seeks.txt missing";
  int cb = OpenData();
  int t = 0;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("table ", 0) == 0) {
      if (t) d4close(t);
      t = mOpen(cb, fixture(line.substr(6)), "");
      ASSERT_NE(t, 0) << code4errorText(cb);
      continue;
    }
    auto arrow = line.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << line;
    std::string left = line.substr(0, arrow);
    std::string tag = left.substr(0, left.find(' '));
    std::string literal = left.substr(tag.size() + 1);
    std::istringstream right(line.substr(arrow + 4));
    std::string outcome, word, recText;
    right >> outcome >> word >> recText;

    ASSERT_EQ(d4tagSelectP(t, tag), 0) << line;
    Value key = parseLiteral(literal);
    int rc = -1;
    switch (key.type) {
      case Type::Character:
        rc = d4seek(t, key.text);
        break;
      case Type::Numeric:
        rc = d4seekDouble(t, key.number);
        break;
      case Type::Date:
        rc = d4seek(t, dtosFromJulian(key.julian));
        break;
      case Type::Logical:
        rc = d4seek(t, key.logical ? "T" : "F");
        break;
    }
    if (outcome == "found") {
      EXPECT_EQ(rc, 0) << line;
      EXPECT_EQ(d4recNo(t), std::stol(recText)) << line;
    } else if (outcome == "after") {
      EXPECT_EQ(rc, 2) << line;
      EXPECT_EQ(d4recNo(t), std::stol(recText)) << line;
    } else {
      EXPECT_EQ(rc, 3) << line;
      EXPECT_NE(d4eof(t), 0) << line;
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
  CloseData(cb);
}

TEST(FixtureSeeks, LogicalTagReadsTextAsLogical) {
  int cb = OpenData();
  int t = mOpen(cb, fixture("people"), "ACTIVE");
  ASSERT_NE(t, 0);
  for (const char* yes : {"T", "t", "Y", "y"}) {
    ASSERT_EQ(d4seek(t, yes), 0) << yes;
    EXPECT_TRUE(tfetch(t, "ACTIVE")) << yes;
  }
  ASSERT_EQ(d4seek(t, "F"), 0);
  EXPECT_FALSE(tfetch(t, "ACTIVE"));
  CloseData(cb);
}

TEST(FixtureSeeks, SeekNextContinuesAmongEqualKeys) {
  int cb = OpenData();
  int t = mOpen(cb, fixture("people"), "ACTIVE");
  ASSERT_NE(t, 0);
  long trueCount = 0;
  for (int rc = d4seek(t, "T"); rc == 0; rc = d4seekNext(t, "T")) {
    EXPECT_TRUE(tfetch(t, "ACTIVE"));
    ++trueCount;
  }
  long expected = 0;
  d4tagSelectP(t, "");
  for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) expected += tfetch(t, "ACTIVE") ? 1 : 0;
  EXPECT_EQ(trueCount, expected);
  EXPECT_GT(trueCount, 0);
  CloseData(cb);
}

TEST(FixtureSeeks, WithoutASelectedTagSeeksUseTheFirstTagAndSkipsFollowRecords) {
  int cb = OpenData();
  int t = mOpen(cb, fixture("shipday"), "");
  ASSERT_NE(t, 0);
  ASSERT_EQ(d4seekDouble(t, 1017), 0);  // SHIPMENTID is the first tag
  EXPECT_EQ(d4recNo(t), 1);
  ASSERT_EQ(d4tagSelectP(t, ""), 0);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(d4recNo(t), 1);
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_EQ(d4recNo(t), 2);
  CloseData(cb);
}

// The consolidation tags' key and FOR texts, built afresh by this engine over a copy of the
// table, index it exactly as the other engine did.
TEST(FixtureCondate, ConsolidationTagsRebuildToTheListedOrder) {
  TempDir dir;
  ASSERT_TRUE(CopyTable(fixture("shipday.dbf"), dir.file("shipday.dbf")));
  std::filesystem::permissions(dir.file("shipday.dbf"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  std::filesystem::permissions(dir.file("shipday.cdx"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  int cb = OpenData();
  int t = mOpen(cb, dir.file("shipday"), "");
  ASSERT_NE(t, 0) << code4errorText(cb);
  ASSERT_EQ(d4reindex(t), 0) << code4errorText(cb);
  for (const auto& tag : readOrders("shipday")) {
    EXPECT_EQ(walk(t, tag.name), tag.records) << tag.line;
  }
  // The same texts added as new tags to a fresh copy of the structure.
  ASSERT_TRUE(CopyStru(dir.file("shipday"), dir.file("fresh"))) << code4errorText(0);
  ASSERT_TRUE(cbAppendFrom(dir.file("shipday"), dir.file("fresh"))) << code4errorText(0);
  int f = mOpen(cb, dir.file("fresh"), "");
  ASSERT_NE(f, 0);
  for (const auto& tag : readOrders("shipday")) {
    EXPECT_EQ(walk(f, tag.name), tag.records) << tag.line;
  }
  CloseData(cb);
}

}  // namespace
}  // namespace kv::xbase
