// A new, empty station directory, ready for commissioning: what `kvstation init DIR` writes.
//
// What it writes (station directory D, the programs' directory and the data directory):
//   D/KORVALIN.INI   the directories (Data D, Rating D/ZNRT, Export D/EXPORT, Customer D), the
//                    edition (LT), the language and the units; the data centre's address when
//                    one is given. The shipper's information, the mailbox and the books come
//                    with commissioning.
//   D/KVSystem.ini   the system settings with the programs' defaults
//   D/registry.ini   the station's registry: direct access to the data centre (no dial-up ISP,
//                    no ZALNET pickups); the programs use it when $KV_REGISTRY_FILE is unset
//   D/<table>        every working table and program-directory table, empty, with its
//                    production index; the counters pldsetup and SHIPNO hold their one record
//   D/ZNRT/<table>   every rating and reference table, empty, with its production index
//   D/SEND, D/EXPORT the output directories of the end-of-day exports
//   D/wirepost, D/dayclose, D/fetchvan
//                    links to the installed programs of those names, when the programs are
//                    installed beside `programsDir`: the close starts D\Wirepost.exe and Wirepost
//                    starts D\Fetchvan.exe, as the station's programs always have
// Nothing is replaced: a directory that already holds anything is refused as it is. On a
// failure part-way, what was written stays for inspection and the error says where it stopped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::stationinit {

struct TStationInitOptions {
  std::filesystem::path dir;  // created when missing; must be empty when it exists
  bool metric = false;        // kilograms and centimetres
  bool french = false;        // French texts ("FR")
  std::string dataCentre;     // the data centre's address ([Communications] "HostIP"); "" keeps
                              // the programs' default
  // Where the installed programs are; empty: no links are made.
  std::filesystem::path programsDir;
};

struct TStationInitReport {
  std::vector<std::string> files;            // settings and registry files written
  int tables = 0;                            // tables created
  std::vector<std::string> linked;           // program links made
  std::vector<std::string> missingPrograms;  // companion programs not found in programsDir
};

// The programs the station directory links to: the close starts Wirepost, Wirepost Fetchvan.
const std::vector<std::string>& CompanionPrograms();

// Creates the station. False with `error` set (and nothing in an existing directory touched)
// when it cannot.
bool InitStation(const TStationInitOptions& options, TStationInitReport& report,
                 std::string& error);

}  // namespace kv::stationinit
