// Where a program finds its station: the directory that holds KORVALIN.INI, the programs' own
// files (result files, request files, LANGUAGE.DBF, dayclose.ini) and, by default, the data.
//
// Platform layer, the station directory. The first of these that applies:
//   1. $KV_PROGRAM_DIR, when set and not empty.
//   2. The running executable's own directory, when the program is not installed: a station that
//      holds its programs, as the demo's does and as the station software has always been laid
//      out.
//   3. An installed program (one whose directory has "../share/korvalin" beside it, such as
//      /usr/bin with /usr/share/korvalin) reads the machine's station setting,
//      /etc/korvalin/station.ini:
//          [Station]
//          Directory=/srv/station
//      and takes that directory.
//   4. Otherwise the machine's one station, /var/lib/korvalin.
// The setting file is optional and written by the administrator; nothing here creates it.
//
// The station's registry (registry.h): a program that finds registry.ini in its station
// directory uses it unless $KV_REGISTRY_FILE names another, so the link settings are the
// station's, whoever runs the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kv::platform {

inline constexpr const char* kMachineStationSettings = "/etc/korvalin/station.ini";
inline constexpr const char* kDefaultStationDirectory = "/var/lib/korvalin";

// What the choice depends on, apart from the process, for tests.
struct StationLookup {
  std::string programDirOverride;       // $KV_PROGRAM_DIR ("" when unset)
  std::filesystem::path executableDir;  // the running executable's directory
  std::filesystem::path machineSettings = kMachineStationSettings;
  std::filesystem::path defaultDirectory = kDefaultStationDirectory;
};

// The station directory by the rules above.
std::filesystem::path stationDirectory(const StationLookup& lookup);
// The same for this process ($KV_PROGRAM_DIR, programDirectory()).
std::filesystem::path stationDirectory();

// True when `dir` is an installed program directory (rule 3).
bool isInstalledProgramDirectory(const std::filesystem::path& dir);

// The station directory named by a machine setting file; nothing when the file or the key is
// missing or empty.
std::optional<std::filesystem::path> machineStationDirectory(const std::filesystem::path& file);

// Makes registry.ini of the station directory this process's registry, unless $KV_REGISTRY_FILE
// is set or the station has none. Returns the registry file now in use.
std::filesystem::path useStationRegistry(const std::filesystem::path& stationDir);

}  // namespace kv::platform
