#include "platform/station_dir.h"

#include <cstdlib>
#include <system_error>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace kv::platform {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool isInstalledProgramDirectory(const fs::path& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  return fs::is_directory(dir.parent_path() / "share" / "korvalin", ec);
}

std::optional<fs::path> machineStationDirectory(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const std::string dir = ProfileFile(file).readString("Station", "Directory", "");
  if (dir.empty()) return std::nullopt;
  return fs::path(dir);
}

fs::path stationDirectory(const StationLookup& lookup) {
  if (!lookup.programDirOverride.empty()) return lookup.programDirOverride;
  if (!isInstalledProgramDirectory(lookup.executableDir)) return lookup.executableDir;
  if (auto dir = machineStationDirectory(lookup.machineSettings)) return *dir;
  return lookup.defaultDirectory;
}

fs::path stationDirectory() {
  StationLookup lookup;
  lookup.programDirOverride = environment("KV_PROGRAM_DIR");
  lookup.executableDir = programDirectory();
  return stationDirectory(lookup);
}

fs::path useStationRegistry(const fs::path& stationDir) {
  if (environment("KV_REGISTRY_FILE").empty() && !stationDir.empty()) {
    std::error_code ec;
    const fs::path file = resolvePath(joinPath(stationDir.string(), "registry.ini"));
    if (fs::is_regular_file(file, ec)) setRegistryFile(file);
  }
  return registryFile();
}

}  // namespace kv::platform
