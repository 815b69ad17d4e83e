// What the parts of the generator share: the station being built (options, geography,
// shippers, counters, directories) and the rules that both the reference tables and the
// shipments follow (service codes, rates, charges), so the two always agree.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demostation/generator.h"
#include "tools/demostation/geography.h"
#include "tools/demostation/records.h"
#include "tools/demostation/rng.h"

namespace kv::demo {

// One party of a shipment (an address block) or a shipper.
struct Party {
  std::string custId, acct, name, contact, addr1, addr2, addr3, postal, city, prov, country, phone,
      fax, taxId;
};

struct StationShipper {
  Party address;
  std::string id;
  bool main = false;
  bool nacb = false;         // cross-border (US) shipper
  bool commissioned = true;  // has books; the generator ships only for these
  bool waiting = false;      // asked for books, none received yet
  int zoneTable = 3;         // ZONE_TAB of its postal code (Canadian shippers)
  long book1 = 0, book2 = 0;
  int page = 0;
  std::string fsiAccount;
  bool dangerousGoods = true;
};

struct Station {
  GeneratorOptions options;
  platform::DateTime day = 0;  // the business day of the open shipments
  Rng rng{1};
  Canada canada;
  std::vector<StationShipper> shippers;  // the main shipper first
  std::string mailbox;
  std::string rateVersion, usRateVersion, urcVersion;
  long shipmentId = 0;   // last shipment id given (SHIPNO)
  long trackNumber = 0;  // last package sequence given (main shipper's TRACK_NUM)
  long uploadSequence = 0;
  std::vector<std::string> truckNumbers;
  std::vector<std::string> trackingSample;  // a few tracking numbers for the tracking list
  std::vector<long> trackingSampleIds;
  std::string programDir, dataDir, ratingDir, exportDir, sendDir;
  TableCounts counts;

  const StationShipper& mainShipper() const { return shippers.front(); }
  bool metric() const { return options.metric; }
};

// ---- Services ---------------------------------------------------------------------------------

// Service types, the first letter of the service table's keys.
inline constexpr char kServiceTypes[] = {'D', 'T', 'I', 'N', 'R', 'U'};
// The two-character service-level code of a level for a service type (what SRV_LVL holds and
// the tracking numbers carry).
const char* trackCode(char serviceType, int level);
// The code of the express-COD companion shipment.
inline constexpr const char* kExpressCodCode = "H5";
// Return-service codes (RS) of the return kinds 1 to 5.
inline constexpr int kReturnCodes[] = {0, 4, 6, 2, 3, 5};

// ---- Rates -------------------------------------------------------------------------------------

enum class RateFamily { Published, Account, ReturnService, MRates };
enum class RateColumn { Min, Env, Pak, Pkg, Sgl, Mtl };
// Regions of the rate keys.
inline constexpr const char* kRateRegions[] = {"CAN", "USA", "MEX", "INT"};
const char* rateRegionOf(std::string_view country);
// The rate of a level, zone and weight key of a region; per-unit keys (151 and 501 pounds, 69
// and 228 kilograms) give the price of one unit.
double rateValue(RateFamily family, int region, bool metric, int level, int zone, int weightKey,
                 RateColumn column);
// The weight key of a whole billable weight, and whether it prices per unit.
int weightKeyOf(long billable, bool metric, bool& perUnit);
// The freight of a shipment by the rate tables' rules (package type 0 customer package,
// 1 envelope, 2 pak).
double freightOf(RateFamily family, std::string_view country, bool metric, int level, int zone,
                 long billable, int packageType, bool multi);

// Additional charges (ADD_CHRG) and their amounts.
struct ChargeCode {
  const char* code;
  const char* description;
  double amount;
  bool tax;  // a tax rate (percent), only in ADD_CHRG
};
std::span<const ChargeCode> chargeCodes();
double chargeOf(std::string_view code);

// ---- Names and addresses ------------------------------------------------------------------

std::string companyName(Rng& rng, bool french);
std::string personName(Rng& rng, bool french);
std::string streetLine(Rng& rng, bool french);
std::string phoneNumber(Rng& rng, std::string_view areaCode);
std::string canadianAreaCode(std::string_view province, Rng& rng);
std::string emailOf(std::string_view person, std::string_view company);
std::string accountNumber(Rng& rng);  // six letters and digits
// Windows-1252 bytes of a UTF-8 text (tables hold Windows-1252).
std::string cp(std::string_view utf8);

// ---- The parts of the station -----------------------------------------------------------------

void buildShippers(Station& station);
void writeRatingTables(Station& station);
// SHIPPER and SHIPNO, whose counters number the shipments, before them.
void writeCounterTables(Station& station);
void writeDataTables(Station& station);  // everything but the shipments and the counters
void writeShipments(Station& station, GenerationReport& report);
void writeProgramTables(Station& station);
void writeSettingsFiles(Station& station, GenerationReport& report);

}  // namespace kv::demo
