// The settings tool (tools/showsettings): prints without writing, never shows a secret.
#include "tools/showsettings/show_settings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "station/system_settings.h"
#include "tests/station/station_test_util.h"

namespace kv::tools {
namespace {

using station::test::readFile;
using station::test::TempDir;
using station::test::writeFile;

TEST(ShowSettings, PrintsEffectiveSettingsWithoutWritingAndMasksSecrets) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI",
            "[System Settings]\nZALRetail=1\nSystemPassword=hunter2\nLanguage=FR\n"
            "[IDG]\nODBC Data Source Password=odbcpw\n[Shipper Information]\nUNITS=metric\n");
  const std::string before = readFile(dir / "KORVALIN.INI");
  std::ostringstream out;
  EXPECT_EQ(ShowSettings(StationIniPath(dir.str()), false, out), 0);
  const std::string text = out.str();
  EXPECT_EQ(readFile(dir / "KORVALIN.INI"), before);
  EXPECT_FALSE(station::test::exists(dir / "KVSystem.ini"));
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("odbcpw"), std::string::npos);
  EXPECT_NE(text.find("SystemPassword = (set)"), std::string::npos);
  EXPECT_NE(text.find("Commission Password = (empty)"), std::string::npos);
  EXPECT_NE(text.find("Language = \"FR\""), std::string::npos);
  EXPECT_NE(text.find("Reseller = 1  (not in file)"), std::string::npos);
  EXPECT_NE(text.find("UNITS = \"Metric\""), std::string::npos);
  EXPECT_NE(text.find("Units = 1 (metric)"), std::string::npos);
  EXPECT_NE(text.find("Offset = -1  (default)"), std::string::npos);
  EXPECT_NE(text.find("KORVALIN.INI [Package Reference 4]"), std::string::npos);

  std::ostringstream brief;
  ShowSettings(StationIniPath(dir.str()), true, brief);
  EXPECT_EQ(brief.str().find("Offset = -1"), std::string::npos);
  EXPECT_NE(brief.str().find("Language = \"FR\""), std::string::npos);
}

TEST(ShowSettings, AMissingStationShowsDefaults) {
  TempDir dir;
  std::ostringstream out;
  EXPECT_EQ(ShowSettings(StationIniPath((dir / "nowhere").string()), false, out), 0);
  EXPECT_NE(out.str().find("(missing)"), std::string::npos);
  EXPECT_NE(out.str().find("MPLD Days = 4  (default)"), std::string::npos);
  EXPECT_FALSE(station::test::exists(dir / "nowhere"));
}

TEST(ShowSettings, StoreSecretTouchesOnlyThatKey) {
  TempDir dir;
  writeFile(dir / "KORVALIN.INI", "[System Settings]\nLanguage=FR\n");
  std::ostringstream err;
  EXPECT_EQ(SetSecret(StationIniPath(dir.str()), "CommissionPassword", "AB12C", err), 0);
  EXPECT_EQ(readFile(dir / "KORVALIN.INI").find("AB12C"), std::string::npos);
  EXPECT_FALSE(station::test::exists(dir / "KVSystem.ini"));
  {
    station::TSettingsOptions options;
    options.readOnly = true;
    station::TSystemSettings s(StationIniPath(dir.str()), true, options);
    EXPECT_EQ(s.CommissionPassword().Value(), "AB12C");
  }
  EXPECT_EQ(SetSecret(StationIniPath(dir.str()), "SystemPassword", "x", err), 1);
  EXPECT_NE(err.str().find("CommissionPassword"), std::string::npos);
  EXPECT_EQ(err.str().find("AB12C"), std::string::npos);
}

}  // namespace
}  // namespace kv::tools
