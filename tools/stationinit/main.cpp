// kvstation: the station administrator's tool.
//
//   kvstation init [DIR] [--metric] [--french] [--data-centre URL]
//       a new, empty station in DIR (default: the machine's station, /var/lib/korvalin, or the
//       Directory of [Station] in /etc/korvalin/station.ini): settings files, registry, every
//       working and reference table empty, and links to the installed programs. See
//       station_init.h for what it writes. A directory that already holds anything is refused.
//
// Exit codes: 0 done, 1 the station could not be created (the line printed says why), 64 bad
// arguments.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "platform/station_dir.h"
#include "tools/stationinit/station_init.h"

namespace {

// The installed programs beside this tool, when it is installed itself.
std::filesystem::path installedPrograms() {
  const std::filesystem::path dir = kv::platform::programDirectory();
  return kv::platform::isInstalledProgramDirectory(dir) ? dir : std::filesystem::path();
}

std::filesystem::path defaultStation() {
  if (auto dir = kv::platform::machineStationDirectory(kv::platform::kMachineStationSettings)) {
    return *dir;
  }
  return kv::platform::kDefaultStationDirectory;
}

int runInit(const kv::stationinit::TStationInitOptions& options, bool quiet) {
  kv::stationinit::TStationInitReport report;
  std::string error;
  if (!kv::stationinit::InitStation(options, report, error)) {
    std::fprintf(stderr, "kvstation: no station created: %s\n", error.c_str());
    return 1;
  }
  if (quiet) return 0;
  std::printf("Station created in %s: %d empty tables\n", options.dir.c_str(), report.tables);
  for (const std::string& f : report.files) std::printf("  settings %s\n", f.c_str());
  for (const std::string& l : report.linked) std::printf("  program  %s\n", l.c_str());
  if (!report.missingPrograms.empty()) {
    std::printf("Not linked (copy or link them into the station directory):");
    for (const std::string& m : report.missingPrograms) std::printf(" %s", m.c_str());
    std::printf("\n");
  }
  std::printf(
      "Next: enter the shipper's information and commission the station "
      "(wirepost /C).\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kvstation: sets up the shipping station's directory"};
  app.set_version_flag("-V,--version", std::string("kvstation (Korvalin) ") + KV_VERSION);
  app.require_subcommand(1);

  kv::stationinit::TStationInitOptions options;
  std::string dir;
  bool quiet = false;
  CLI::App* init =
      app.add_subcommand("init", "create a new, empty station directory, ready for commissioning");
  init->add_option("dir", dir,
                   "the station directory, new or empty (default: the machine's station)");
  init->add_flag("--metric", options.metric, "kilograms and centimetres");
  init->add_flag("--french", options.french, "French texts");
  init->add_option("--data-centre", options.dataCentre,
                   "the data centre's address (HostIP), e.g. https://dc.example:443");
  init->add_flag("--quiet", quiet, "print nothing but errors");
  app.footer(
      "kvstation init [DIR] [--metric] [--french] [--data-centre URL] [--quiet]\n"
      "  writes a new, empty station in DIR (new, or an empty directory): KORVALIN.INI,\n"
      "  KVSystem.ini, registry.ini, every working and reference table empty (reference tables\n"
      "  in DIR/ZNRT), and links to the installed dayclose, wirepost and fetchvan. Without DIR,\n"
      "  the machine's station. A directory that holds anything is refused.\n"
      "  --metric: kilograms and centimetres; --french: French texts; --data-centre URL: the\n"
      "  data centre's address (HostIP).\n\n"
      "Installed programs find the station in $KV_PROGRAM_DIR, else in the Directory key of\n"
      "[Station] in /etc/korvalin/station.ini, else in /var/lib/korvalin.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);  // --help and --version end here with 0
    return code == 0 ? 0 : 64;
  }
  options.dir = dir.empty() ? defaultStation() : std::filesystem::path(dir);
  options.programsDir = installedPrograms();
  return runInit(options, quiet);
}
