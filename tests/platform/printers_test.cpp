#include "platform/printers.h"

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(Printers, ParsingLpstat) {
  EXPECT_EQ(parsePrinterList("Office_Laser\nEltron_Zebra\r\n\nPDF\n"),
            (std::vector<std::string>{"Office_Laser", "Eltron_Zebra", "PDF"}));
  EXPECT_TRUE(parsePrinterList("").empty());
  EXPECT_TRUE(parsePrinterList("lpstat: No destinations added.\n").empty());
  EXPECT_EQ(parseDefaultPrinter("system default destination: Office_Laser\n"), "Office_Laser");
  EXPECT_EQ(parseDefaultPrinter("no system default destination\n"), "");
  EXPECT_EQ(parseDefaultPrinter(""), "");
}

TEST(Printers, TheListAndDefaultComeFromLpstat) {
  TempDir dir;
  // A stand-in for lpstat that answers only when run in the C locale.
  test::writeScript(dir / "lpstat",
                    "[ \"$LC_ALL\" = C ] || exit 9\n"
                    "case \"$1\" in\n"
                    "  -e) printf 'Office_Laser\\nEltron_Zebra\\nPDF\\n' ;;\n"
                    "  -d) echo 'system default destination: Eltron_Zebra' ;;\n"
                    "  *) exit 1 ;;\n"
                    "esac\n");
  ScopedEnv lpstat("KV_LPSTAT", (dir / "lpstat").string());
  EXPECT_EQ(printerNames(), (std::vector<std::string>{"Office_Laser", "Eltron_Zebra", "PDF"}));
  EXPECT_EQ(defaultPrinter(), "Eltron_Zebra");
}

TEST(Printers, WithoutCupsTheListIsEmpty) {
  {
    ScopedEnv lpstat("KV_LPSTAT", "/no/such/lpstat");
    EXPECT_TRUE(printerNames().empty());
    EXPECT_EQ(defaultPrinter(), "");
  }
  TempDir dir;
  // lpstat present but no server: it complains and fails.
  test::writeScript(dir / "lpstat", "echo 'lpstat: Bad file descriptor' >&2\nexit 1\n");
  {
    ScopedEnv lpstat("KV_LPSTAT", (dir / "lpstat").string());
    EXPECT_TRUE(printerNames().empty());
    EXPECT_EQ(defaultPrinter(), "");
  }
  // The machine's own state, whatever it is, never fails.
  ScopedEnv none("KV_LPSTAT", nullptr);
  const auto start = tickCount();
  (void)printerNames();
  (void)defaultPrinter();
  EXPECT_LT(tickCount() - start, 12000u);
}

}  // namespace
}  // namespace kv::platform
