// kvdemo: creates a demo station (settings, registry, rating and working tables with one day of
// open shipments) from a seed. See generator.h for what it writes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "platform/datetime.h"
#include "tools/demostation/generator.h"

int main(int argc, char** argv) {
  using namespace kv::demo;
  CLI::App app{"kvdemo: create a demo station directory, the same for the same seed"};
  app.set_version_flag("-V,--version", std::string("kvdemo (Korvalin) ") + KV_VERSION);
  GeneratorOptions options;
  std::string date;
  std::vector<std::string> shares;
  bool listShares = false;
  bool quiet = false;
  app.add_option("--dir", options.dir, "the station directory (created; must be empty)");
  app.add_option("--seed", options.seed, "seed of the generator");
  app.add_option("--shipments", options.shipments, "open shipments of the day")
      ->check(CLI::Range(0L, 2000000L));
  app.add_flag("--multi-shipper", options.multiShipper, "several shippers share the station");
  app.add_option("--shippers", options.shippers,
                 "shippers of a multi-shipper station (a US shipper from 3, one waiting for "
                 "books from 4)")
      ->check(CLI::Range(2, 50));
  app.add_flag("--metric", options.metric, "kilograms and centimetres");
  app.add_flag("--french", options.french, "French station in Quebec");
  app.add_flag("--hv", options.hvEdition, "HV edition (\"Mode\" 1) instead of LT");
  app.add_option("--date", date, "the business day, yyyy-mm-dd (default today)");
  app.add_option("--datacentre-host", options.dataCentreHost, "host of the data centre");
  app.add_option("--share", shares,
                 "NAME=PERCENT: the share of a kind of shipment (--list-shares)");
  app.add_flag("--list-shares", listShares, "list the shares and their defaults");
  app.add_flag("--replace", options.replace,
               "write into a directory that already holds files (the station's files are "
               "replaced, nothing else is removed)");
  app.add_flag("--quiet", quiet, "print nothing but errors");
  CLI11_PARSE(app, argc, argv);

  if (listShares) {
    for (const ShareInfo& s : shareNames()) {
      std::printf("  %-22s %5.1f  %s\n", s.name.c_str(), s.percent, s.meaning.c_str());
    }
    return 0;
  }
  if (options.dir.empty()) {
    std::cerr << "kvdemo: --dir is required\n";
    return 2;
  }
  std::string error;
  for (const std::string& s : shares) {
    const size_t eq = s.find('=');
    double percent = 0;
    try {
      if (eq == std::string::npos) throw std::invalid_argument(s);
      size_t used = 0;
      percent = std::stod(s.substr(eq + 1), &used);
      if (used != s.size() - eq - 1) throw std::invalid_argument(s);
    } catch (const std::exception&) {
      std::cerr << "kvdemo: a share is NAME=PERCENT, not " << s << "\n";
      return 2;
    }
    if (!setShare(options.shares, s.substr(0, eq), percent, error)) {
      std::cerr << "kvdemo: " << error << "\n";
      return 2;
    }
  }
  if (!date.empty()) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(date.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3 ||
        !kv::platform::tryEncodeDate(y, m, d, options.date)) {
      std::cerr << "kvdemo: the date is yyyy-mm-dd, not " << date << "\n";
      return 2;
    }
  }

  GenerationReport report;
  if (!generateStation(options, report, error)) {
    std::cerr << "kvdemo: " << error << "\n";
    return 1;
  }
  if (!quiet) {
    std::cout << "station " << options.dir << "\n";
    for (const auto& [table, records] : report.tableRecords) {
      std::printf("  %-60s %8ld\n", table.c_str(), records);
    }
    std::cout << "shipments by kind\n";
    for (const auto& [kind, count] : report.shipmentKinds) {
      std::printf("  %-30s %8ld\n", kind.c_str(), count);
    }
    for (const std::string& f : report.files) std::cout << "wrote " << f << "\n";
    std::printf("done in %.2f s\n", report.seconds);
    std::cout << "programs find the station's registry with KV_REGISTRY_FILE=" << options.dir
              << "/registry.ini\n";
  }
  return 0;
}
