// fetchvan: records pickup requests in the pickup table and cancels them, in the programs'
// directory (the working directory, as Wirepost starts it, or --dir).
//
//   fetchvan /P [--date yyyymmdd] [--time hhmm] [--pickup N] [--order N] [--packages N]
//               [--envelopes N]      records a request (default: ready today at the present
//                                    time, one package, the next pickup number)
//   fetchvan /C [--pickup N]         marks the request with that pickup number cancelled, or
//                                    without --pickup the first pending one
//
// "request" and "cancel" may stand for /P and /C. Each run prints one line: what it did, or the
// error. Exit codes: 0 done, 1 refused or failed (the line says why), 64 bad arguments.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "tools/fetchvan/pickup_table.h"

int main(int argc, char** argv) {
  // Wirepost passes the station's switches; they become the subcommands.
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::string& a : args) {
    if (a == "/P" || a == "/p") a = "request";
    if (a == "/C" || a == "/c") a = "cancel";
  }
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first

  CLI::App app{"Records and cancels pickup requests in the pickup table"};

  app.set_version_flag("-V,--version", std::string("fetchvan (Korvalin) ") + KV_VERSION);
  app.name("fetchvan");
  app.require_subcommand(1);
  std::string dir = ".";
  app.add_option("--dir", dir, "the programs' directory that holds the pickup table");

  const kv::platform::DateTime now = kv::platform::now();
  std::string date = kv::platform::formatDateTime("yyyymmdd", now);
  kv::fetchvan::TPickupRequest request;
  request.readyTime = kv::platform::formatDateTime("hhnn", now);
  request.packages = 1;
  CLI::App* req = app.add_subcommand("request", "record a pickup request (/P)");
  req->add_option("--date", date, "ready date, yyyymmdd");
  req->add_option("--time", request.readyTime, "ready time, hhmm");
  req->add_option("--pickup", request.pickupNo, "pickup number (default: the next one)");
  req->add_option("--order", request.orderNo, "order number");
  req->add_option("--packages", request.packages, "packages");
  req->add_option("--envelopes", request.envelopes, "envelopes");

  std::string cancelNo;
  CLI::App* cancel = app.add_subcommand("cancel", "mark a pending request cancelled (/C)");
  cancel->add_option("--pickup", cancelNo, "pickup number (default: the first pending one)");

  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);  // --help and --version end here with 0
    return code == 0 ? 0 : 64;
  }

  std::string error;
  if (req->parsed()) {
    if (!kv::platform::parseYyyymmdd(date, request.readyDate)) {
      std::printf("Pickup not recorded: the ready date must be yyyymmdd: %s\n", date.c_str());
      return 1;
    }
    if (!kv::fetchvan::RecordPickup(dir, request, error)) {
      std::printf("Pickup not recorded: %s\n", error.c_str());
      return 1;
    }
    std::printf("Pickup %s recorded\n", request.pickupNo.c_str());
    return 0;
  }
  std::string cancelled;
  if (!kv::fetchvan::CancelPickup(dir, cancelNo, kv::platform::today(), cancelled, error)) {
    std::printf("Pickup not cancelled: %s\n", error.c_str());
    return 1;
  }
  std::printf("Pickup %s cancelled\n", cancelled.c_str());
  return 0;
}
