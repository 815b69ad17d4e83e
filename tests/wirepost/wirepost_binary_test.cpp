// The wirepost binary run with switches, offscreen, in a temporary station: exit, status lines
// on standard output, result files, the caller notification and the single-instance guard.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_guard.h"
#include "platform/notify.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "tests/dcserver/server_fixture.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

class WirepostBinary : public DataCentreFixture {
 protected:
  void SetUp() override {
    DataCentreFixture::SetUp();
    station_ = dir_ / "station";
    run_ = dir_ / "run";
    fs::create_directories(station_);
    fs::create_directories(run_);
    // This process's listeners and guards use the same run-time directory as the program.
    ::setenv("KV_RUN_DIR", run_.c_str(), 1);
    hostIp("http://127.0.0.1:" + std::to_string(server_->port()));
  }

  void hostIp(const std::string& address) {
    platform::ProfileFile(station_ / "KORVALIN.INI").writeString("ASYNC", "HostIP", address);
  }

  platform::CaptureResult run(const std::vector<std::string>& args, int timeoutMs = 60000,
                              const std::string& binary = KV_WIREPOST_BINARY) {
    auto result = platform::runAndCapture(
        binary, args,
        {"KV_PROGRAM_DIR=" + station_.string(), "KV_REGISTRY_FILE=" + (dir_ / "reg.ini").string(),
         "KV_RUN_DIR=" + run_.string(), "QT_QPA_PLATFORM=offscreen"},
        timeoutMs);
    EXPECT_TRUE(result.has_value());
    return result.value_or(platform::CaptureResult{});
  }

  // Runs the program with the switch letter and a listener's handle, and waits for the
  // caller notification while it runs.
  platform::CaptureResult runWithCaller(const std::string& letter,
                                        std::optional<platform::WindowMessage>& message,
                                        const std::string& binary = KV_WIREPOST_BINARY) {
    platform::MessageListener listener;
    EXPECT_TRUE(listener.ok()) << listener.error();
    auto program = std::async(std::launch::async, [&] {
      return run({"/" + letter + std::to_string(listener.handle())}, 60000, binary);
    });
    // The wait ends with the message, or when the program has ended without one.
    while (!message && program.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      message = listener.waitForMessage(200);
    }
    platform::CaptureResult result = program.get();
    if (!message) message = listener.waitForMessage(0);
    return result;
  }

  bool exists(const std::string& name) const { return fs::exists(station_ / name); }
  std::string content(const std::string& name) const { return ReadAll(station_ / name); }

  fs::path station_;
  fs::path run_;
};

TEST_F(WirepostBinary, CommissioningAgainstARefusingDataCentreFailsAndTellsTheCaller) {
  hostIp("http://127.0.0.1:1");
  std::optional<platform::WindowMessage> message;
  platform::CaptureResult r = runWithCaller("c", message);
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->message, 1027u);
  EXPECT_EQ(message->wparam, 1);
  EXPECT_EQ(message->lparam, 0);
  std::string error = content("error.txt");
  EXPECT_EQ(error.rfind("7002: ", 0), 0u) << error;
  EXPECT_NE(r.output.find(error.substr(0, error.size() - 2) + "\n"), std::string::npos) << r.output;
  EXPECT_FALSE(exists("success.txt"));
}

TEST_F(WirepostBinary, UploadSwitchShowsTheLinksEventsAndEnds) {
  platform::CaptureResult r = run({"/U"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("Connecting to ZAL Data Centre\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Connected to ZAL Data Centre\n"), std::string::npos) << r.output;
  // The upload leaves no result file.
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_FALSE(exists("error.txt"));
  // The upload ran: its control file holds the header line.
  EXPECT_EQ(content("control.zal").substr(0, 4), "0000");
}

TEST_F(WirepostBinary, StalledDataCentreEndsWithAFailureNotAHang) {
  platform::ProfileFile(dir_ / "reg.ini")
      .writeString("Software\\ZAL\\ZALlinkHTTP", "StallTimeout", "1");
  std::string error;
  ASSERT_TRUE(server_->setFault("connect", "stall", error)) << error;
  platform::CaptureResult r = run({"/C"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(content("error.txt").rfind("7004: ", 0), 0u) << content("error.txt");
}

TEST_F(WirepostBinary, UnknownLetterEndsAtOnceWithoutOutput) {
  platform::CaptureResult r = run({"/Q"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(exists("success.txt"));
  EXPECT_FALSE(exists("error.txt"));
}

TEST_F(WirepostBinary, WithoutASlashTheWindowStaysOpenForTheMenu) {
  platform::CaptureResult r = run({"C"}, 3000);
  EXPECT_EQ(r.exitCode, -1);  // still running when the time was up
  EXPECT_FALSE(exists("error.txt"));
}

TEST_F(WirepostBinary, SecondInstanceEndsSilently) {
  hostIp("http://127.0.0.1:1");
  platform::InstanceGuard first("wirepost", run_);
  ASSERT_TRUE(first.acquired()) << first.error();
  std::optional<platform::WindowMessage> message;
  platform::CaptureResult r = runWithCaller("C", message);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(message.has_value());
  EXPECT_FALSE(exists("error.txt"));
  EXPECT_FALSE(exists("KVSystem.ini"));  // the settings were never built
}

TEST_F(WirepostBinary, ACopyUnderAnotherNameIsNotStopped) {
  platform::InstanceGuard first("wirepost", run_);
  ASSERT_TRUE(first.acquired()) << first.error();
  fs::path copy = dir_ / "wirepost-copy";
  fs::copy_file(KV_WIREPOST_BINARY, copy);
  std::optional<platform::WindowMessage> message;
  platform::CaptureResult r = runWithCaller("Q", message, copy.string());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(message.has_value());
}

}  // namespace
}  // namespace kv::testing
