// Tables this engine writes are read by another xBase library (python3-dbf), and tables that
// library writes are read here, field for field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/xbase/xbase_test_util.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::xbase {
namespace {

using testing::kPython;
using testing::pythonDbfAvailable;
using testing::runCommand;
using testing::TempDir;

TEST(DbfInterop, AnotherLibraryReadsOurTables) {
  if (!pythonDbfAvailable()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  {
    auto t = Table::create(dir.file("ours"),
                           {{"NAME", 'C', 20, 0, 0},
                            {"AMT", 'N', 9, 2, 0},
                            {"QTY", 'N', 5, 0, 0},
                            {"OK", 'L', 1, 0, 0},
                            {"WHEN", 'D', 8, 0, 0}},
                           {{"NAME", "UPPER(NAME)", "", false, false}});
    struct Row {
      const char* name;
      double amt;
      int qty;
      bool ok;
      int32_t when;
    } rows[] = {{"L\xe9vesque", -12.5, 3, true, julianFromYmd(2026, 12, 15)},
                {"Tremblay", 1234.56, 0, false, 0},
                {"", 0, -7, true, julianFromYmd(1999, 1, 31)}};
    for (const auto& r : rows) {
      t->appendBlank();
      t->setField(0, Value::chars(r.name));
      t->setField(1, Value::num(r.amt));
      t->setField(2, Value::num(r.qty));
      t->setField(3, Value::boolean(r.ok));
      t->setField(4, Value::date(r.when));
    }
    t->go(2);
    t->markDeleted(true);
    t->flush();
  }
  std::string script = dir.file("read.py");
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                           "t.open()\n"
                           "print(len(t), t.field_names)\n"
                           "for r in t:\n"
                           "    print(repr(r.name.rstrip()), r.amt, r.qty, r.ok, r.when,\n"
                           "          dbf.is_deleted(r))\n";
  std::string out = runCommand(std::string(kPython) + " " + script + " " + dir.file("ours.dbf"));
  EXPECT_EQ(out,
            "3 ['name', 'amt', 'qty', 'ok', 'when']\n"
            "'L\xc3\xa9vesque' -12.5 3 True 2026-12-15 False\n"
            "'Tremblay' 1234.56 0 False None True\n"
            "'' 0.0 -7 True 1999-01-31 False\n");
}

TEST(DbfInterop, WeReadTheirTables) {
  if (!pythonDbfAvailable()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  std::string script = dir.file("write.py");
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], 'NAME C(20); AMT N(9,2); OK L; WHEN D',\n"
                           "              codepage='cp1252')\n"
                           "t.open(dbf.READ_WRITE)\n"
                           "t.append(('L\\xe9vesque', -12.5, True, dbf.Date(2026, 12, 15)))\n"
                           "t.append(('Gagnon', 99.99, False, None))\n"
                           "t.close()\n";
  runCommand(std::string(kPython) + " " + script + " " + dir.file("theirs.dbf"));
  int cb = OpenData();
  int t = mOpen(cb, dir.file("THEIRS"), "");
  ASSERT_NE(t, 0) << code4errorText(cb);
  ASSERT_EQ(d4recCount(t), 2);
  ASSERT_EQ(d4top(t), 0);
  EXPECT_EQ(fetch(t, "NAME"), std::string("L\xe9vesque") + std::string(12, ' '));
  EXPECT_DOUBLE_EQ(dfetch(t, "AMT"), -12.5);
  EXPECT_TRUE(tfetch(t, "OK"));
  EXPECT_EQ(fetch(t, "WHEN"), "20261215");
  ASSERT_EQ(d4skip(t, 1), 0);
  EXPECT_DOUBLE_EQ(dfetch(t, "AMT"), 99.99);
  EXPECT_FALSE(tfetch(t, "OK"));
  EXPECT_EQ(dtfetch(t, "WHEN"), 0);
  CloseData(cb);
}

}  // namespace
}  // namespace kv::xbase
