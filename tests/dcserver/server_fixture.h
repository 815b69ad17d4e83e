// A data centre run in-process on 127.0.0.1 and a free port, with one commissioned mailbox and a
// commissioning password, in a temporary data directory removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tools/dcserver/server_core.h"

namespace kv::testing {

inline constexpr const char* kMailbox = "ZAL123456";
inline constexpr const char* kMailboxPassword = "Mb0x-Secret-71";
inline constexpr const char* kCommissionPassword = "QX7Z2";

inline std::filesystem::path MakeTempDir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// True when some file under dir holds the text.
inline bool AnyFileHolds(const std::filesystem::path& dir, const std::string& text) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && ReadAll(e.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

class DataCentreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("kv-dc-");
    ASSERT_FALSE(dir_.empty());
    startServer();
    std::string error;
    ASSERT_TRUE(server_->addMailbox(kMailbox, kMailboxPassword, true, error)) << error;
    ASSERT_TRUE(server_->setCommissionPassword(kCommissionPassword, error)) << error;
  }

  void TearDown() override {
    if (server_) server_->stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void startServer() {
    dcserver::ServerOptions options;
    options.dataDir = dir_ / "dc";
    options.idleExitSeconds = 120;  // a test that hangs still ends
    options.stallSeconds = 10;
    server_ = std::make_unique<dcserver::ServerCore>(options);
    std::string error;
    ASSERT_TRUE(server_->start(error)) << error;
  }

  void restartServer() {
    server_->stop();
    startServer();
  }

  std::string serverLog() const { return ReadAll(server_->logPath()); }

  std::filesystem::path dir_;
  std::unique_ptr<dcserver::ServerCore> server_;
};

}  // namespace kv::testing
