// kvsettings: prints the effective settings of a station directory.
//
//   kvsettings STATION_DIR            every setting, its value and whether it comes
//                                     from the file or is the default
//   kvsettings --set-only STATION_DIR only the settings that are not at their defaults
//   kvsettings --ini PATH             a KORVALIN.INI given by path instead of a directory
//   kvsettings --store-secret NAME STATION_DIR
//                                     reads one line from standard input and stores it
//                                     enciphered in NAME (CommissionPassword or
//                                     DirectAccessPassword); nothing else is changed
//
// Printing never writes to the station's files. Passwords and enciphered settings show only
// "(set)" or "(empty)".
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "tools/showsettings/show_settings.h"

int main(int argc, char** argv) {
  CLI::App app{"Prints the effective settings of a station directory (KORVALIN.INI, KVSystem.ini)"};
  app.set_version_flag("-V,--version", std::string("kvsettings (Korvalin) ") + KV_VERSION);
  std::string stationDir;
  std::string iniPath;
  std::string secretName;
  bool onlyFromFile = false;
  app.add_option("station_dir", stationDir, "The station's program directory (holds KORVALIN.INI)");
  app.add_option("--ini", iniPath, "Path of KORVALIN.INI (instead of a directory)");
  app.add_flag("--set-only", onlyFromFile,
               "Print only the settings that are not at their defaults");
  app.add_option("--store-secret", secretName,
                 "Read a line from standard input and store it enciphered in this setting");
  CLI11_PARSE(app, argc, argv);

  if (iniPath.empty()) {
    if (stationDir.empty()) {
      std::cerr << "kvsettings: give a station directory or --ini PATH\n" << app.help();
      return 2;
    }
    iniPath = kv::tools::StationIniPath(stationDir);
  }
  if (!secretName.empty()) {
    std::string value;
    std::getline(std::cin, value);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    return kv::tools::SetSecret(iniPath, secretName, value, std::cerr);
  }
  return kv::tools::ShowSettings(iniPath, onlyFromFile, std::cout);
}
