// The demo station's synthetic geography: Canadian forward sortation areas with their cities,
// service centres and extended areas, US cities with their ZIP codes, Mexican and international
// destinations; and the zones of the seven service levels for each destination, computed by one
// set of rules that both the zone tables and the shipments use, so the two always agree.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demostation/rng.h"

namespace kv::demo {

inline constexpr int kLevels = 7;        // service levels 0 (early morning) to 6 (economy)
using Zones = std::array<int, kLevels>;  // -1: the level does not reach the destination

// ---- Canada --------------------------------------------------------------------------------

struct Fsa {
  std::string code;      // "K1A"
  std::string province;  // "ON"
  std::string city;      // upper case
  int region = 0;        // the zone table (ZONE_TAB) of the area, 1 to 7
  bool urban = false;    // second character not "0"
  int slic = 0;          // service centre of the area
  int satDel = 0;        // 1: Saturday delivery
  int earlyCode = 0;     // DOM_EXR_EA: 800, 830, 900 (early morning offered) or 1030
  double surcharge = 0;  // extended-area surcharge of the area's second half (urban) or whole
};

struct Canada {
  std::vector<Fsa> areas;  // sorted by code
  std::vector<size_t> urban;
  std::vector<size_t> rural;
  const Fsa* find(std::string_view code) const;
};

Canada buildCanada(Rng& rng);

// The zone table of an area (ZONE_TAB), by its first letter: 1 Atlantic, 2 Quebec, 3 Ontario,
// 4 Prairies, 5 Alberta, 6 British Columbia, 7 the North.
int zoneTableOf(char firstLetter);
// The first and last area letters of each zone table, for ZONE_TAB and USTAB.
struct LetterRange {
  char from;
  char to;
  int table;
};
const std::vector<LetterRange>& zoneTableRanges();
// The province of a postal code's first characters, as the station derives it.
std::string provinceOf(std::string_view postal);
// Whether Canadian areas have this first letter.
bool isAreaLetter(char c);

// The range of service centres within which the early-morning level is offered from a station.
inline constexpr int kEarlyRangeLower = 1000;
inline constexpr int kEarlyRangeUpper = 7999;

// Zones from an origin zone table to a destination (the rows of ZN_CAN are built from this).
Zones canadianZones(int originTable, char letter, char digit);
// Zones to a destination area, as the station finds them (ZN_CAN, then the POSTAL options).
Zones canadianDestinationZones(int originTable, const Fsa& dest);

// ---- United States ------------------------------------------------------------------------

struct UsCity {
  const char* name;
  const char* state;
  const char* zip3;
  bool early;     // early morning offered
  bool express;   // express offered
  bool saturday;  // Saturday delivery
};
std::span<const UsCity> usCities();
// The ZIP codes of a city (its prefix and two digits), as many as USZIP lists.
std::vector<std::string> zipCodesOf(const UsCity& city);

// The US zone table of a Canadian origin zone table (USTAB).
int usZoneTableOf(int canadianTable);
Zones usZones(int usTable, char zipFirstDigit);
Zones usDestinationZones(int canadianTable, const UsCity& city);

// ---- Mexico and the rest of the world ------------------------------------------------------

struct Country {
  const char* code;
  const char* name;
  const char* iata;  // the code the international tables list it under
  int zone;          // zone of the express levels; the others add one
  bool early;        // EXPPLUS
  bool saturday;     // SAT
  bool returns;      // rs_return: returns into Canada rated with the return zone table
  const char* currency;
  const char* postalPattern;  // "#" a digit, "@" a letter, anything else as it stands
  std::array<const char*, 4> cities;
};
std::span<const Country> countries();  // CA and US first
const Country* findCountry(std::string_view code);

struct MexicanPlace {
  const char* city;
  const char* state;
  const char* postFrom;
  const char* postTo;
  int expressZone;
  int expeditedZone;
};
std::span<const MexicanPlace> mexicanPlaces();  // the last is "ALL OTHER POINTS"

// Zones to a country outside Canada and the United States (Mexico by city).
Zones internationalZones(const Country& country, std::string_view city);

// Returns into Canada from a country rated by the return zone table (zone_rs): the zone of a
// product (0 EXW, 1 XPR, 2 WXS, 3 XPD, the levels 0 to 3) to a destination of a zone table, and
// the zones as the station finds them (level 5 from the US is 95).
int returnZone(int destTable, int product);
Zones returnZonesToCanada(int destTable, bool fromUs);

// The zone code of a level and zone ("%.3d" of the zone plus the level's offset by destination).
std::string zoneCode(int level, int zone, std::string_view country);

// Generated text.
std::string postalCodeIn(Rng& rng, const Fsa& area);  // "K1A 0B1"
std::string postalFromPattern(Rng& rng, std::string_view pattern);

}  // namespace kv::demo
