#include <gtest/gtest.h>

#include "platform/printers.h"
#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(PrinterListWithPdf, ThePdfDestinationFollowsTheCupsPrinters) {
  TempDir dir;
  test::writeScript(dir / "lpstat", "[ \"$1\" = -e ] && printf 'Office_Laser\\nLabels\\n'\n");
  ScopedEnv lpstat("KV_LPSTAT", (dir / "lpstat").string());
  EXPECT_EQ(printerNames("PDF"), (std::vector<std::string>{"Office_Laser", "Labels", "PDF"}));
  EXPECT_EQ(printerNames(""), (std::vector<std::string>{"Office_Laser", "Labels"}));
  // A CUPS destination of the same name is listed once, where CUPS puts it.
  EXPECT_EQ(printerNames("Labels"), (std::vector<std::string>{"Office_Laser", "Labels"}));
}

TEST(PrinterListWithPdf, WithoutCupsOnlyThePdfDestinationIsListed) {
  ScopedEnv lpstat("KV_LPSTAT", "/no/such/lpstat");
  EXPECT_EQ(printerNames("PDF"), (std::vector<std::string>{"PDF"}));
  EXPECT_TRUE(printerNames("").empty());
}

}  // namespace
}  // namespace kv::platform
