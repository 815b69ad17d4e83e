// The printing libraries' own rules: document names that stay inside the documents directory,
// printer indexes the machine does not have, the reason an entry gives for not printing.
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "platform/profile.h"
#include "printlibs/common/print_output.h"
#include "station/print_entries.h"
#include "tests/platform/temp_dir.h"

namespace kv::printlibs {
namespace {

using platform::test::ScopedEnv;
using platform::test::TempDir;

TEST(PrintOutput, DocumentNamesCannotLeaveTheDocumentsDirectory) {
  EXPECT_EQ(SafeFileStem("DayManifest_0012345071_20261215"), "DayManifest_0012345071_20261215");
  EXPECT_EQ(SafeFileStem("../../etc/passwd"), "______etc_passwd");
  EXPECT_EQ(SafeFileStem("a\\b c"), "a_b_c");
  EXPECT_EQ(SafeFileStem(""), "document");
}

TEST(PrintOutput, AnEntryThatCannotPrintSaysWhy) {
  TempDir dir;
  platform::ProfileFile(dir / "KORVALIN.INI").writeString("Printer Setup", "PDF Printer", "PDF");
  ScopedEnv noCups("KV_LPSTAT", "/no/such/lpstat");
  platform::DynamicLibrary report("VELMORA.DLL", KV_PRINTLIB_DIR);
  ASSERT_TRUE(report.loaded()) << report.error();
  auto* daySheets = report.entry<station::TDayShipmentsEntry>(station::kOrdinalDayShipments);
  auto* why = report.entry<station::TPrintErrorEntry>("kv_print_error");
  ASSERT_NE(daySheets, nullptr);
  ASSERT_NE(why, nullptr);
  const std::string ini = (dir / "KORVALIN.INI").string();
  const std::string missing = (dir / "shipNday").string();
  // The tables are not there.
  EXPECT_EQ(daySheets(0, ini.c_str(), missing.c_str(), missing.c_str(), "", 0), 1);
  EXPECT_NE(std::string(why()).find("cannot open the table"), std::string::npos) << why();
  EXPECT_FALSE(std::filesystem::exists(dir / "Documents"));
}

}  // namespace
}  // namespace kv::printlibs
