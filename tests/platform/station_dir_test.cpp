#include "platform/station_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

class StationDirectory : public ::testing::Test {
 protected:
  StationDirectory() {
    std::string tmpl = (fs::temp_directory_path() / "kvstationdir-XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    // An installed program directory (bin beside share/korvalin) and a station's own one.
    fs::create_directories(root_ / "usr" / "bin");
    fs::create_directories(root_ / "usr" / "share" / "korvalin");
    fs::create_directories(root_ / "station");
  }
  ~StationDirectory() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    setRegistryFile({});
  }
  void writeSetting(const std::string& text) { std::ofstream(root_ / "station.ini") << text; }

  fs::path root_;
};

TEST_F(StationDirectory, TheFirstRuleThatAppliesNamesTheStation) {
  struct Case {
    const char* what;
    const char* override;
    const char* exeDir;    // under the scratch root
    const char* setting;   // contents of the machine setting file; nullptr: no file
    const char* expected;  // under the scratch root, or "default"
  };
  const Case cases[] = {
      {"the variable wins over everything", "/elsewhere", "usr/bin",
       "[Station]\nDirectory=/srv/x\n", "/elsewhere"},
      {"a program in its station's directory", "", "station", "[Station]\nDirectory=/srv/x\n",
       "station"},
      {"an installed program reads the machine setting", "", "usr/bin",
       "[station]\ndirectory=/srv/x\n", "/srv/x"},
      {"an installed program without a setting file", "", "usr/bin", nullptr, "default"},
      {"an empty Directory counts as none", "", "usr/bin", "[Station]\nDirectory=\n", "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "station.ini");
    if (c.setting != nullptr) writeSetting(c.setting);
    StationLookup lookup;
    lookup.programDirOverride = c.override;
    lookup.executableDir = root_ / c.exeDir;
    lookup.machineSettings = root_ / "station.ini";
    lookup.defaultDirectory = root_ / "var-lib-korvalin";
    const fs::path expected = std::string(c.expected) == "default" ? root_ / "var-lib-korvalin"
                              : c.expected[0] == '/'               ? fs::path(c.expected)
                                                                   : root_ / c.expected;
    EXPECT_EQ(stationDirectory(lookup), expected);
  }
}

TEST_F(StationDirectory, TheStationsRegistryIsUsedUnlessTheVariableNamesOne) {
  const char* saved = std::getenv("KV_REGISTRY_FILE");
  const std::string savedValue = saved != nullptr ? saved : "";
  ::unsetenv("KV_REGISTRY_FILE");
  const fs::path station = root_ / "station";
  // No registry.ini in the station: the default stays.
  const fs::path before = registryFile();
  EXPECT_EQ(useStationRegistry(station), before);
  std::ofstream(station / "REGISTRY.INI") << "[Software\\ZAL]\n";
  EXPECT_EQ(useStationRegistry(station), station / "REGISTRY.INI");
  setRegistryFile({});
  ::setenv("KV_REGISTRY_FILE", (root_ / "other.ini").c_str(), 1);
  EXPECT_EQ(useStationRegistry(station), root_ / "other.ini");
  if (saved != nullptr) {
    ::setenv("KV_REGISTRY_FILE", savedValue.c_str(), 1);
  } else {
    ::unsetenv("KV_REGISTRY_FILE");
  }
}

}  // namespace
}  // namespace kv::platform
