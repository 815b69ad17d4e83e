// The dayclose binary run with switches, offscreen, in a temporary station: "/A" closes once and
// ends (exit 1 when the close fails), any other switch ends at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/profile.h"
#include "tests/platform/temp_dir.h"
#include "xbase/table.h"

namespace kv::dayclose {
namespace {

namespace fs = std::filesystem;

class DaycloseBinary : public ::testing::Test {
 protected:
  platform::CaptureResult Run(const std::vector<std::string>& args) {
    auto result = platform::runAndCapture(
        KV_DAYCLOSE_BINARY, args,
        {"KV_PROGRAM_DIR=" + dir_.path().string(), "QT_QPA_PLATFORM=offscreen"}, 60000);
    EXPECT_TRUE(result.has_value());
    return result.value_or(platform::CaptureResult{});
  }
  platform::test::TempDir dir_;
};

// The station's four working tables, empty.
void createWorkingTables(const fs::path& dir) {
  const std::vector<xbase::FieldInfo> fields = {{"SHIPMENTID", 'N', 7, 0, 0},
                                                {"TRACK_NO", 'C', 20, 0, 0}};
  for (const char* name : {"SHIPMENT", "PACKAGE", "DANGER", "INVOICE"}) {
    xbase::Table::create((dir / name).string(), fields, {{"SHIPMENTID", "SHIPMENTID", ""}});
  }
}

TEST_F(DaycloseBinary, SwitchAClosesOnceAndEnds) {
  createWorkingTables(dir_.path());
  for (const char* sw : {"/A", "/a"}) {
    const platform::CaptureResult r = Run({sw});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // An empty station has nothing to close; the run still ends with its closing line.
    EXPECT_NE(r.output.find("No new shipments to process"), std::string::npos) << r.output;
    EXPECT_TRUE(std::regex_search(
        r.output, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - EOD complete\n$)")))
        << r.output;
  }
  // The close left its upload summary in the own settings file beside the program's settings.
  platform::ProfileFile own(dir_.path() / "dayclose.ini");
  EXPECT_TRUE(own.hasKey("Settings", "UploadDate"));
  EXPECT_EQ(own.readInteger("Settings", "EODCount", -1), 0);
}

TEST_F(DaycloseBinary, SwitchAWithoutTheWorkingTablesFails) {
  // Missing tables are not "nothing to close": the run says what is missing and exits 1.
  const platform::CaptureResult r = Run({"/A"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("The working table SHIPMENT is damaged"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("EOD complete"), std::string::npos) << r.output;
  platform::ProfileFile own(dir_.path() / "dayclose.ini");
  EXPECT_TRUE(own.readBool("Settings", "UploadError", false));
}

TEST_F(DaycloseBinary, AnyOtherSwitchEndsWithoutAClose) {
  for (const char* sw : {"/U", "/"}) {
    const platform::CaptureResult r = Run({sw});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.find("EOD"), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "dayclose.ini"));
}

}  // namespace
}  // namespace kv::dayclose
