// The work of kvsettings, apart from its command line, so the tests can run it.
#pragma once

#include <iosfwd>
#include <string>

namespace kv::tools {

// Prints the effective settings of the station whose KORVALIN.INI is iniPath: what Wirepost and
// Dayclose would see right after start-up. Nothing is written to the station's files (the settings
// object is built read-only). Secret settings show only "(set)" or "(empty)". Returns 0.
// onlyFromFile leaves out the settings that are at their defaults and absent from the files.
int ShowSettings(const std::string& iniPath, bool onlyFromFile, std::ostream& out);

// Stores `value` enciphered in the enciphered setting `name` ("CommissionPassword" or
// "DirectAccessPassword") of the station whose KORVALIN.INI is iniPath, creating the key file
// beside it when needed. Touches nothing else. Returns 0, or 1 with a message on `err`.
int SetSecret(const std::string& iniPath, const std::string& name, const std::string& value,
              std::ostream& err);

// KORVALIN.INI in a station directory (any case of the name, as the file system has it).
std::string StationIniPath(const std::string& stationDir);

}  // namespace kv::tools
