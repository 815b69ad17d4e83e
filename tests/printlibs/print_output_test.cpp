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

// Where a document goes, by printer index, on a machine without CUPS and with a PDF destination.
TEST(PrintOutput, PrinterIndexesOnAMachineWithOnlyThePdfDestination) {
  TempDir dir;
  platform::ProfileFile(dir / "KORVALIN.INI").writeString("Printer Setup", "PDF Printer", "PDF");
  ScopedEnv noCups("KV_LPSTAT", "/no/such/lpstat");
  std::string error;
  ASSERT_TRUE(EnsureGuiApplication(error)) << error;
  const TStationSetup setup = ReadStationSetup((dir / "KORVALIN.INI").string());
  EXPECT_EQ(setup.documentsDir, dir.path() / "Documents");
  TDocument doc;
  doc.title = QStringLiteral("Day Shipments");
  doc.columns = {{QStringLiteral("Tracking number"), 10}};
  doc.rows = {{{QStringLiteral("7Q0001")}}};
  struct Case {
    int printer;
    bool printed;
    const char* why;
  };
  const Case cases[] = {
      {0, true, ""},                                                    // the PDF destination
      {-1, true, ""},                                                   // no CUPS default: PDF
      {1, false, "not on this machine's printer list"},                 // past the list's end
      {-3, false, "thermal printer takes labels, not page documents"},  // no page documents
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    std::filesystem::remove_all(setup.documentsDir);
    std::filesystem::path written;
    error.clear();
    EXPECT_EQ(PrintDocument(doc, setup, c.printer, "DayShipments_20261215", false, error, &written),
              c.printed);
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::exists(setup.documentsDir / "DayShipments_20261215.pdf"), c.printed);
    if (c.printed) {
      EXPECT_EQ(written, setup.documentsDir / "DayShipments_20261215.pdf");
    }
  }
}

}  // namespace
}  // namespace kv::printlibs
