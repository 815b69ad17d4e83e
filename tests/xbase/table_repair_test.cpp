// The operator's repair of a damaged table (kvtable repair), and injected write failures.
#include "xbase/table_repair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "xbase/table.h"
#include "xbase/write_fault.h"
#include "xbase_test_util.h"

namespace kv::xbase {
namespace {

using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A table of five records (ID 1 to 5) with a tag on ID.
std::string makeTable(const TempDir& dir, const std::string& name = "T") {
  const std::string path = dir.file(name);
  auto t = Table::create(path, {FieldInfo{"ID", 'N', 5, 0, 0}, FieldInfo{"NAME", 'C', 20, 0, 0}},
                         {{"ID", "ID", ""}});
  for (int i = 1; i <= 5; ++i) {
    t->appendBlank();
    t->setField(t->fieldIndex("ID"), Value::num(i));
    t->setField(t->fieldIndex("NAME"), Value::chars("row " + std::to_string(i)));
    t->flush();
  }
  return path;
}

std::vector<long> idsInTagOrder(const std::string& path) {
  auto t = Table::open(path);
  t->selectTag(t->findTag("ID"));
  std::vector<long> ids;
  for (int rc = t->top(); rc == kOk; rc = t->skip(1)) {
    ids.push_back(static_cast<long>(t->fieldValue(t->fieldIndex("ID")).number));
  }
  EXPECT_EQ(t->checkIndex(), "");
  return ids;
}

bool mentions(const RepairReport& r, const std::string& part) {
  for (const auto& a : r.actions) {
    if (a.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(TableRepair, CutShortLastRecordIsSetAsideAndSaid) {
  TempDir dir;
  const std::string path = makeTable(dir);
  const std::string bytes = readFile(path + ".dbf");
  writeFile(path + ".dbf", bytes.substr(0, bytes.size() - 10));
  const RepairReport r = RepairTable(path);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(mentions(r, "record 5 was cut short")) << r.actions.front();
  EXPECT_EQ(idsInTagOrder(path), (std::vector<long>{1, 2, 3, 4}));
  // The file as it was, cut bytes included, is kept beside the table.
  EXPECT_EQ(readFile(dir.file("T.before-repair.dbf")), bytes.substr(0, bytes.size() - 10));
}

TEST(TableRepair, HeaderThatCountsTooFewGetsTheWholeRecords) {
  TempDir dir;
  const std::string path = makeTable(dir);
  std::string bytes = readFile(path + ".dbf");
  bytes[4] = 3;  // the header counts 3 of the 5 records
  writeFile(path + ".dbf", bytes);
  const RepairReport r = RepairTable(path);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(mentions(r, "counted 3 records"));
  EXPECT_EQ(idsInTagOrder(path), (std::vector<long>{1, 2, 3, 4, 5}));
}

TEST(TableRepair, UnreadableIndexNeedsTheTagsOfAnotherTable) {
  TempDir dir;
  const std::string path = makeTable(dir);
  const std::string like = makeTable(dir, "LIKE");
  writeFile(path + ".cdx", std::string(2048, 'x'));
  RepairReport r = RepairTable(path);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("--tags-from"), std::string::npos);
  r = RepairTable(path, like);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::exists(dir.file("T.cdx.damaged")));
  EXPECT_EQ(idsInTagOrder(path), (std::vector<long>{1, 2, 3, 4, 5}));
}

TEST(TableRepair, SoundTableIsLeftAlone) {
  TempDir dir;
  const std::string path = makeTable(dir);
  const std::string dbf = readFile(path + ".dbf"), cdx = readFile(path + ".cdx");
  const RepairReport r = RepairTable(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.actions, (std::vector<std::string>{"the table is sound; nothing to do"}));
  EXPECT_EQ(readFile(path + ".dbf"), dbf);
  EXPECT_EQ(readFile(path + ".cdx"), cdx);
}

TEST(WriteFault, FailsTheWriteAndLeavesTheTableAsItWas) {
  TempDir dir;
  const std::string path = makeTable(dir);
  SetWriteFaultHook(
      [](const std::string& p) { return p.find("T.dbf") != std::string::npos ? ENOSPC : 0; });
  auto t = Table::open(path);
  bool threw = false;
  try {
    t->appendBlank();
    t->setField(t->fieldIndex("ID"), Value::num(6));
    t->flush();
  } catch (const XbaseError& e) {
    threw = true;
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos);
  }
  SetWriteFaultHook({});
  EXPECT_TRUE(threw);
  t.reset();
  EXPECT_EQ(idsInTagOrder(path), (std::vector<long>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace kv::xbase
