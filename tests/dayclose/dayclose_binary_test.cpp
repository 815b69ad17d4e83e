// The dayclose binary run with switches, offscreen, in a temporary station: "/A" closes once and
// ends, any other switch ends at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/profile.h"
#include "tests/platform/temp_dir.h"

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

TEST_F(DaycloseBinary, SwitchAClosesOnceAndEnds) {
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
