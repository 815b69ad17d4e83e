// A station for Wirepost's logic: a temporary programs' directory with KORVALIN.INI pointing at
// the in-process data centre, a registry file and a run-time directory of its own, and a view
// that records what the window would show.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/dcserver/server_fixture.h"
#include "transmit/wirepost_app.h"

namespace kv::testing {

class TRecordingView : public transmit::IWirepostView {
 public:
  void SetTitle(const std::string& text) override { titles.push_back(text); }
  void SetTitleColour(TitleColour c) override { colour = c; }
  void ClearStatus() override { memo.clear(); }
  void AddStatus(const std::string& line) override {
    memo.push_back(line);
    lines.push_back(line);
  }
  void EnableMenus(bool enabled) override {
    menus = enabled;
    done = enabled;
  }
  void EnableDone(bool enabled) override { done = enabled; }
  void Repaint() override { ++repaints; }
  void ProcessMessages() override {}

  std::string title() const { return titles.empty() ? std::string() : titles.back(); }

  std::vector<std::string> titles;
  TitleColour colour = TitleColour::Black;
  std::vector<std::string> memo;   // as the status window holds it now
  std::vector<std::string> lines;  // every line ever added
  bool menus = true;
  bool done = true;
  int repaints = 0;
};

class WirepostFixture : public DataCentreFixture {
 protected:
  void SetUp() override {
    DataCentreFixture::SetUp();
    station_ = dir_ / "station";
    std::filesystem::create_directories(station_);
    std::filesystem::create_directories(dir_ / "run");
    platform::setRegistryFile(dir_ / "registry.ini");
    ::setenv("KV_RUN_DIR", (dir_ / "run").c_str(), 1);
    ini("ASYNC", "HostIP", "http://127.0.0.1:" + std::to_string(server_->port()));
  }

  void TearDown() override {
    app_.reset();
    platform::setRegistryFile({});
    DataCentreFixture::TearDown();
  }

  void ini(const std::string& section, const std::string& key, const std::string& value) {
    platform::ProfileFile(station_ / "KORVALIN.INI").writeString(section, key, value);
  }
  std::string iniValue(const std::string& section, const std::string& key) {
    return platform::ProfileFile(station_ / "KORVALIN.INI").readString(section, key, "");
  }
  void registry(const std::string& subkey, const std::string& name, const std::string& value) {
    platform::Registry().writeString("Software\\ZAL\\" + subkey, name, value);
  }

  // The app, started on the station.
  transmit::TWirepostApp& start(transmit::TWirepostOperations ops = {}) {
    app_ = std::make_unique<transmit::TWirepostApp>(view_, std::move(ops));
    transmit::TWirepostStartup startup;
    startup.programDir = station_.string();
    startup.adjustLinkConfig = [](link::LinkConfig& c) {
      c.connectTimeoutSeconds = 5;
      c.stallSeconds = 1;
      c.maxAnswerBytes = 1u << 20;
    };
    std::string error;
    EXPECT_TRUE(app_->Start(startup, error)) << error;
    return *app_;
  }

  bool dispatch(const std::string& argument) { return app_->Dispatch({argument}); }

  std::filesystem::path file(const std::string& name) const { return station_ / name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  std::string content(const std::string& name) const { return ReadAll(file(name)); }

  std::filesystem::path station_;
  TRecordingView view_;
  std::unique_ptr<transmit::TWirepostApp> app_;
};

}  // namespace kv::testing
