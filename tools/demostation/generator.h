// The demo-station generator: a complete station directory from a seed, always the same for the
// same seed, date and options.
//
// What it writes (station directory D, the programs' directory):
//   D/KORVALIN.INI        station settings: directories, shipper information, sensible options
//   D/KVSystem.ini        system settings (in the data directory, which is D itself)
//   D/registry.ini        the station's registry file; programs find it through the variable
//                         KV_REGISTRY_FILE=D/registry.ini (see platform/registry.h)
//   D/LANGUAGE.DBF        numbered messages and window texts in English and French
//   D/TRACKREQ, TRACKHDR, TRACKDET, pickup    the tracking window's and pickup program's tables
//   D/SHIPPER, SHIPMENT, PACKAGE, DANGER, INVOICE, BOX, SHIPNO, pldsetup, pldstat, CONSOL,
//     TRUCK, FSI, gccior, isctypes, MInvoice   the working tables with one day of open shipments
//   D/ZNRT/               the rating directory: zones, postal ranges, services, rates, charges,
//                         taxes, declared-value, fuel, large-package and reference tables
//   D/SEND, D/EXPORT      the output directories of the end-of-day exports
// The data directory is the programs' directory, as in the default installation, so the
// upload counter and status table the two programs share are one table each.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace kv::demo {

// The share of each kind of shipment, in percent of the day's shipments (kinds of destination)
// or of the shipments a feature applies to (features).
struct Shares {
  // Destinations; domestic takes what the others leave.
  double us = 18;
  double international = 10;
  double returns = 6;     // spread over the five return kinds
  double truck = 2;       // freight shipments (carrier 2)
  double usDomestic = 3;  // US domestic shipments of the US shipper (multi-shipper stations)
  // Features.
  double cod = 5;
  double expressCod = 2;  // pairs of linked shipments
  double declaredValue = 10;
  double saturday = 4;
  double deliveryConfirmation = 8;
  double dangerousGoods = 3;
  double dryIce = 2;
  double documents = 30;  // of international shipments: documents only, no invoice
  double notifications = 12;
  double consolidation = 10;  // domestic shipments sent with others to the same consignee
  double voided = 3;
  double errors = 2;
  double envelopes = 8;
  double paks = 6;
  double residential = 15;
};

// The names accepted by setShare, with their meaning and their value in `shares`.
struct ShareInfo {
  std::string name;
  std::string meaning;
  double percent;
};
std::vector<ShareInfo> shareNames(const Shares& shares = {});
bool setShare(Shares& shares, std::string_view name, double percent, std::string& error);

struct GeneratorOptions {
  std::string dir;  // the station directory; created when missing
  uint64_t seed = 1;
  long shipments = 200;
  bool multiShipper = false;
  int shippers = 4;  // shippers of a multi-shipper station, the main one included
  bool metric = false;
  bool french = false;
  bool hvEdition = false;       // "Mode" 1 (HV) instead of 0 (LT)
  platform::DateTime date = 0;  // the station's business day; 0 is today
  std::string dataCentreHost = "127.0.0.1";
  bool replace = false;  // write into a directory that already holds files
  Shares shares;
};

struct GenerationReport {
  std::map<std::string, long> tableRecords;   // by table path
  std::map<std::string, long> shipmentKinds;  // how many shipments of each kind
  std::vector<std::string> files;             // settings and registry files written
  double seconds = 0;
};

// Creates the station. False with `error` set when it cannot; nothing is thrown.
bool generateStation(const GeneratorOptions& options, GenerationReport& report, std::string& error);

}  // namespace kv::demo
