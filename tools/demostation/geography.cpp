#include "tools/demostation/geography.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv::demo {

namespace {

// Letters that never appear in Canadian postal codes.
constexpr std::string_view kAreaLetters = "ABCEGHJKLMNPRSTVXY";
constexpr std::string_view kThirdLetters = "ABCEGHJKLMNPRSTVWXYZ";

struct LetterInfo {
  char letter;
  const char* province;
  std::array<const char*, 8> cities;  // the first ones are the large cities
};

constexpr LetterInfo kLetters[] = {
    {'A',
     "NF",
     {"ST. JOHN'S", "MOUNT PEARL", "CORNER BROOK", "GANDER", "GRAND FALLS-WINDSOR", "PARADISE",
      "HAPPY VALLEY-GOOSE BAY", "LABRADOR CITY"}},
    {'B',
     "NS",
     {"HALIFAX", "DARTMOUTH", "SYDNEY", "TRURO", "NEW GLASGOW", "YARMOUTH", "KENTVILLE",
      "BRIDGEWATER"}},
    {'C',
     "PE",
     {"CHARLOTTETOWN", "SUMMERSIDE", "STRATFORD", "CORNWALL", "MONTAGUE", "SOURIS", "KENSINGTON",
      "ALBERTON"}},
    {'E',
     "NB",
     {"MONCTON", "SAINT JOHN", "FREDERICTON", "DIEPPE", "BATHURST", "EDMUNDSTON", "MIRAMICHI",
      "CAMPBELLTON"}},
    {'G',
     "QC",
     {"QUEBEC", "LEVIS", "SHERBROOKE", "TROIS-RIVIERES", "SAGUENAY", "RIMOUSKI", "VICTORIAVILLE",
      "BAIE-COMEAU"}},
    {'H',
     "QC",
     {"MONTREAL", "LAVAL", "SAINT-LAURENT", "POINTE-CLAIRE", "DORVAL", "ANJOU", "LACHINE",
      "VERDUN"}},
    {'J',
     "QC",
     {"GATINEAU", "LONGUEUIL", "TERREBONNE", "SAINT-JEROME", "GRANBY", "DRUMMONDVILLE",
      "SAINT-HYACINTHE", "BLAINVILLE"}},
    {'K',
     "ON",
     {"OTTAWA", "KINGSTON", "NEPEAN", "KANATA", "BELLEVILLE", "CORNWALL", "PETERBOROUGH",
      "BROCKVILLE"}},
    {'L',
     "ON",
     {"MISSISSAUGA", "HAMILTON", "BRAMPTON", "OAKVILLE", "BURLINGTON", "MARKHAM", "OSHAWA",
      "ST. CATHARINES"}},
    {'M',
     "ON",
     {"TORONTO", "NORTH YORK", "SCARBOROUGH", "ETOBICOKE", "EAST YORK", "YORK", "DON MILLS",
      "WILLOWDALE"}},
    {'N',
     "ON",
     {"LONDON", "KITCHENER", "WATERLOO", "WINDSOR", "GUELPH", "BRANTFORD", "SARNIA", "CAMBRIDGE"}},
    {'P',
     "ON",
     {"SUDBURY", "THUNDER BAY", "NORTH BAY", "SAULT STE. MARIE", "TIMMINS", "KENORA", "PARRY SOUND",
      "ELLIOT LAKE"}},
    {'R',
     "MB",
     {"WINNIPEG", "BRANDON", "STEINBACH", "THOMPSON", "PORTAGE LA PRAIRIE", "SELKIRK", "DAUPHIN",
      "WINKLER"}},
    {'S',
     "SK",
     {"SASKATOON", "REGINA", "PRINCE ALBERT", "MOOSE JAW", "SWIFT CURRENT", "YORKTON",
      "NORTH BATTLEFORD", "ESTEVAN"}},
    {'T',
     "AB",
     {"CALGARY", "EDMONTON", "RED DEER", "LETHBRIDGE", "MEDICINE HAT", "FORT MCMURRAY",
      "GRANDE PRAIRIE", "AIRDRIE"}},
    {'V',
     "BC",
     {"VANCOUVER", "BURNABY", "SURREY", "RICHMOND", "VICTORIA", "KELOWNA", "KAMLOOPS", "NANAIMO"}},
    {'X',
     "NT",
     {"YELLOWKNIFE", "IQALUIT", "INUVIK", "HAY RIVER", "RANKIN INLET", "FORT SMITH",
      "CAMBRIDGE BAY", "ARVIAT"}},
    {'Y',
     "YT",
     {"WHITEHORSE", "DAWSON CITY", "WATSON LAKE", "HAINES JUNCTION", "CARMACKS", "MAYO", "FARO",
      "TESLIN"}},
};

const LetterInfo* letterInfo(char c) {
  for (const LetterInfo& l : kLetters) {
    if (l.letter == c) return &l;
  }
  return nullptr;
}

// West-to-east position of each zone table, for distances (the North stands apart).
int positionOf(int table) {
  switch (table) {
    case 6:
      return 0;  // British Columbia
    case 5:
      return 1;  // Alberta
    case 4:
      return 2;  // Prairies
    case 3:
      return 3;  // Ontario
    case 2:
      return 4;  // Quebec
    case 1:
      return 5;  // Atlantic
    default:
      return -1;
  }
}

int distanceBetween(int tableA, int tableB) {
  if (tableA == tableB) return 0;
  const int a = positionOf(tableA), b = positionOf(tableB);
  if (a < 0 || b < 0) return 4;
  return std::min(std::abs(a - b), 4);
}

constexpr UsCity kUsCities[] = {
    {"NEW YORK", "NY", "100", true, true, true},
    {"BROOKLYN", "NY", "112", true, true, true},
    {"BUFFALO", "NY", "142", true, true, true},
    {"ROCHESTER", "NY", "146", true, true, false},
    {"BOSTON", "MA", "021", true, true, true},
    {"PORTLAND", "ME", "041", false, true, false},
    {"BURLINGTON", "VT", "054", false, true, false},
    {"PHILADELPHIA", "PA", "191", true, true, true},
    {"PITTSBURGH", "PA", "152", true, true, false},
    {"BALTIMORE", "MD", "212", true, true, false},
    {"WASHINGTON", "DC", "200", true, true, true},
    {"ATLANTA", "GA", "303", true, true, true},
    {"MIAMI", "FL", "331", true, true, true},
    {"ORLANDO", "FL", "328", true, true, false},
    {"CHICAGO", "IL", "606", true, true, true},
    {"DETROIT", "MI", "482", true, true, false},
    {"CLEVELAND", "OH", "441", true, true, false},
    {"COLUMBUS", "OH", "432", true, true, false},
    {"MINNEAPOLIS", "MN", "554", true, true, true},
    {"ST. LOUIS", "MO", "631", true, true, false},
    {"DALLAS", "TX", "752", true, true, true},
    {"HOUSTON", "TX", "770", true, true, true},
    {"AUSTIN", "TX", "787", true, true, false},
    {"DENVER", "CO", "802", true, true, false},
    {"PHOENIX", "AZ", "850", true, true, false},
    {"SALT LAKE CITY", "UT", "841", true, true, false},
    {"LAS VEGAS", "NV", "891", true, true, false},
    {"LOS ANGELES", "CA", "900", true, true, true},
    {"SAN DIEGO", "CA", "921", true, true, false},
    {"SAN FRANCISCO", "CA", "941", true, true, true},
    {"SEATTLE", "WA", "981", true, true, true},
    {"PORTLAND", "OR", "972", true, true, false},
    {"BOZEMAN", "MT", "597", false, false, false},
    {"FARGO", "ND", "581", false, true, false},
};

constexpr Country kCountries[] = {
    {"CA", "CANADA", "CA", 1, true, true, false, "CAD", "@#@ #@#", {}},
    {"US", "UNITED STATES", "US", 1, true, true, true, "USD", "#####", {}},
    {"MX", "MEXICO", "MX", 4, true, false, true, "MXN", "#####", {}},
    {"PR",
     "PUERTO RICO",
     "PR",
     3,
     true,
     true,
     true,
     "USD",
     "009##",
     {"SAN JUAN", "BAYAMON", "PONCE", "CAGUAS"}},
    {"GB",
     "UNITED KINGDOM",
     "GB",
     5,
     true,
     true,
     true,
     "GBP",
     "@@# #@@",
     {"LONDON", "MANCHESTER", "BIRMINGHAM", "GLASGOW"}},
    {"IE",
     "IRELAND",
     "IE",
     5,
     true,
     false,
     false,
     "EUR",
     "@## @#@#",
     {"DUBLIN", "CORK", "GALWAY", "LIMERICK"}},
    {"FR",
     "FRANCE",
     "FR",
     5,
     true,
     true,
     true,
     "EUR",
     "#####",
     {"PARIS", "LYON", "MARSEILLE", "TOULOUSE"}},
    {"DE",
     "GERMANY",
     "DE",
     5,
     true,
     true,
     true,
     "EUR",
     "#####",
     {"BERLIN", "HAMBURG", "MUNCHEN", "FRANKFURT"}},
    {"NL",
     "NETHERLANDS",
     "NL",
     5,
     true,
     false,
     false,
     "EUR",
     "#### @@",
     {"AMSTERDAM", "ROTTERDAM", "UTRECHT", "EINDHOVEN"}},
    {"BE",
     "BELGIUM",
     "BE",
     5,
     true,
     false,
     false,
     "EUR",
     "####",
     {"BRUXELLES", "ANTWERPEN", "GENT", "LIEGE"}},
    {"CH",
     "SWITZERLAND",
     "CH",
     6,
     true,
     false,
     false,
     "CHF",
     "####",
     {"ZURICH", "GENEVE", "BASEL", "BERN"}},
    {"AT",
     "AUSTRIA",
     "AT",
     6,
     false,
     false,
     false,
     "EUR",
     "####",
     {"WIEN", "GRAZ", "LINZ", "SALZBURG"}},
    {"IT",
     "ITALY",
     "IT",
     6,
     true,
     false,
     true,
     "EUR",
     "#####",
     {"ROMA", "MILANO", "TORINO", "NAPOLI"}},
    {"ES",
     "SPAIN",
     "ES",
     6,
     true,
     false,
     false,
     "EUR",
     "#####",
     {"MADRID", "BARCELONA", "VALENCIA", "SEVILLA"}},
    {"PT",
     "PORTUGAL",
     "PT",
     6,
     false,
     false,
     false,
     "EUR",
     "####-###",
     {"LISBOA", "PORTO", "BRAGA", "COIMBRA"}},
    {"SE",
     "SWEDEN",
     "SE",
     6,
     true,
     false,
     false,
     "SEK",
     "### ##",
     {"STOCKHOLM", "GOTEBORG", "MALMO", "UPPSALA"}},
    {"NO",
     "NORWAY",
     "NO",
     6,
     false,
     false,
     false,
     "NOK",
     "####",
     {"OSLO", "BERGEN", "TRONDHEIM", "STAVANGER"}},
    {"DK",
     "DENMARK",
     "DK",
     6,
     true,
     false,
     false,
     "DKK",
     "####",
     {"KOBENHAVN", "AARHUS", "ODENSE", "AALBORG"}},
    {"FI",
     "FINLAND",
     "FI",
     7,
     false,
     false,
     false,
     "EUR",
     "#####",
     {"HELSINKI", "ESPOO", "TAMPERE", "TURKU"}},
    {"PL",
     "POLAND",
     "PL",
     7,
     false,
     false,
     false,
     "PLN",
     "##-###",
     {"WARSZAWA", "KRAKOW", "LODZ", "WROCLAW"}},
    {"CZ",
     "CZECH REPUBLIC",
     "CZ",
     7,
     false,
     false,
     false,
     "CZK",
     "### ##",
     {"PRAHA", "BRNO", "OSTRAVA", "PLZEN"}},
    {"GR",
     "GREECE",
     "GR",
     7,
     false,
     false,
     false,
     "EUR",
     "### ##",
     {"ATHINA", "THESSALONIKI", "PATRA", "IRAKLIO"}},
    {"JP",
     "JAPAN",
     "JP",
     7,
     true,
     false,
     false,
     "JPY",
     "###-####",
     {"TOKYO", "OSAKA", "YOKOHAMA", "NAGOYA"}},
    {"KR",
     "KOREA, REPUBLIC OF",
     "KR",
     7,
     false,
     false,
     false,
     "KRW",
     "#####",
     {"SEOUL", "BUSAN", "INCHEON", "DAEGU"}},
    {"CN",
     "CHINA",
     "CN",
     8,
     false,
     false,
     false,
     "CNY",
     "######",
     {"SHANGHAI", "BEIJING", "SHENZHEN", "GUANGZHOU"}},
    {"HK",
     "HONG KONG",
     "HK",
     7,
     true,
     false,
     false,
     "HKD",
     "",
     {"HONG KONG", "KOWLOON", "TSUEN WAN", "SHA TIN"}},
    {"TW",
     "TAIWAN",
     "TW",
     8,
     false,
     false,
     false,
     "TWD",
     "###",
     {"TAIPEI", "KAOHSIUNG", "TAICHUNG", "TAINAN"}},
    {"SG",
     "SINGAPORE",
     "SG",
     8,
     true,
     false,
     false,
     "SGD",
     "######",
     {"SINGAPORE", "JURONG", "WOODLANDS", "TAMPINES"}},
    {"AU",
     "AUSTRALIA",
     "AU",
     8,
     true,
     false,
     true,
     "AUD",
     "####",
     {"SYDNEY", "MELBOURNE", "BRISBANE", "PERTH"}},
    {"NZ",
     "NEW ZEALAND",
     "NZ",
     8,
     false,
     false,
     false,
     "NZD",
     "####",
     {"AUCKLAND", "WELLINGTON", "CHRISTCHURCH", "HAMILTON"}},
    {"IN",
     "INDIA",
     "IN",
     9,
     false,
     false,
     false,
     "INR",
     "######",
     {"MUMBAI", "NEW DELHI", "BANGALORE", "CHENNAI"}},
    {"IL",
     "ISRAEL",
     "IL",
     8,
     false,
     false,
     false,
     "ILS",
     "#######",
     {"TEL AVIV", "JERUSALEM", "HAIFA", "BEER SHEVA"}},
    {"AE",
     "UNITED ARAB EMIRATES",
     "AE",
     8,
     false,
     false,
     false,
     "AED",
     "",
     {"DUBAI", "ABU DHABI", "SHARJAH", "AJMAN"}},
    {"ZA",
     "SOUTH AFRICA",
     "ZA",
     9,
     false,
     false,
     false,
     "ZAR",
     "####",
     {"JOHANNESBURG", "CAPE TOWN", "DURBAN", "PRETORIA"}},
    {"BR",
     "BRAZIL",
     "BR",
     9,
     false,
     false,
     false,
     "BRL",
     "#####-###",
     {"SAO PAULO", "RIO DE JANEIRO", "BRASILIA", "CURITIBA"}},
    {"AR",
     "ARGENTINA",
     "AR",
     9,
     false,
     false,
     false,
     "ARS",
     "@####@@@",
     {"BUENOS AIRES", "CORDOBA", "ROSARIO", "MENDOZA"}},
    {"CL",
     "CHILE",
     "CL",
     9,
     false,
     false,
     false,
     "CLP",
     "#######",
     {"SANTIAGO", "VALPARAISO", "CONCEPCION", "ANTOFAGASTA"}},
    // Small states served under a neighbour's code.
    {"MC",
     "MONACO",
     "FR",
     5,
     false,
     false,
     false,
     "EUR",
     "98000",
     {"MONACO", "MONTE-CARLO", "MONACO", "MONACO"}},
    {"SM",
     "SAN MARINO",
     "IT",
     6,
     false,
     false,
     false,
     "EUR",
     "47890",
     {"SAN MARINO", "SERRAVALLE", "BORGO MAGGIORE", "DOMAGNANO"}},
    {"JE",
     "JERSEY",
     "GB",
     5,
     false,
     false,
     false,
     "GBP",
     "JE# #@@",
     {"ST. HELIER", "ST. BRELADE", "ST. CLEMENT", "GOREY"}},
};

constexpr MexicanPlace kMexicanPlaces[] = {
    {"MEXICO", "DISTRITO FEDERAL", "01000", "16999", 4, 5},
    {"GUADALAJARA", "JALISCO", "44100", "45999", 5, 6},
    {"MONTERREY", "NUEVO LEON", "64000", "67999", 4, 5},
    {"TIJUANA", "BAJA CALIFORNIA", "22000", "22999", 5, 6},
    {"PUEBLA", "PUEBLA", "72000", "72999", 5, 6},
    {"CANCUN", "QUINTANA ROO", "77500", "77599", 6, 7},
    {"", "ALL OTHER POINTS", "", "", 6, 7},
};

}  // namespace

// ---- Canada --------------------------------------------------------------------------------

bool isAreaLetter(char c) {
  return kAreaLetters.find(c) != std::string_view::npos;
}

int zoneTableOf(char c) {
  for (const LetterRange& r : zoneTableRanges()) {
    if (c >= r.from && c <= r.to) return r.table;
  }
  return 7;
}

const std::vector<LetterRange>& zoneTableRanges() {
  static const std::vector<LetterRange> ranges = {
      {'A', 'E', 1}, {'G', 'J', 2}, {'K', 'P', 3}, {'R', 'S', 4},
      {'T', 'T', 5}, {'V', 'V', 6}, {'X', 'Y', 7},
  };
  return ranges;
}

std::string provinceOf(std::string_view postal) {
  if (postal.empty()) return {};
  const LetterInfo* info = letterInfo(postal[0]);
  if (info == nullptr) return {};
  if (postal[0] == 'X' && postal.size() >= 3 && postal[1] == '0' &&
      (postal[2] == 'A' || postal[2] == 'B' || postal[2] == 'C')) {
    return "NU";
  }
  return info->province;
}

const Fsa* Canada::find(std::string_view code) const {
  auto it = std::lower_bound(areas.begin(), areas.end(), code,
                             [](const Fsa& a, std::string_view c) { return a.code < c; });
  if (it == areas.end() || it->code != code) return nullptr;
  return &*it;
}

Canada buildCanada(Rng& rng) {
  Canada canada;
  int nextSlic[8] = {};
  for (char letter : kAreaLetters) {
    const LetterInfo* info = letterInfo(letter);
    const int table = zoneTableOf(letter);
    for (char digit = '0'; digit <= '9'; ++digit) {
      const bool urban = digit != '0';
      for (char third : kThirdLetters) {
        const bool nunavut = letter == 'X' && digit == '0' && (third <= 'C');
        if (!nunavut && !rng.chance(urban ? 0.45 : 0.3)) continue;
        Fsa a;
        a.code = std::string{letter, digit, third};
        a.province = provinceOf(a.code);
        a.region = table;
        a.urban = urban;
        // Large cities take most urban areas; the smaller places share the rest.
        const size_t pick =
            urban ? (rng.chance(0.7) ? rng.index(3) : 3 + rng.index(5)) : 3 + rng.index(5);
        a.city = nunavut ? "IQALUIT" : info->cities[pick];
        a.slic = urban ? 1000 * table + (nextSlic[table]++ % 900) + 10
                       : 8000 + 100 * table + static_cast<int>(rng.between(0, 99));
        if (a.slic > kEarlyRangeUpper && urban) a.slic = kEarlyRangeUpper;
        a.satDel = urban && rng.chance(0.8) ? 1 : 0;
        static constexpr int kEarly[] = {800, 830, 900};
        a.earlyCode = urban && table != 7 ? kEarly[rng.index(3)] : 1030;
        a.surcharge =
            !urban && rng.chance(0.6) ? 5.0 * static_cast<double>(rng.between(2, 5)) : 0.0;
        canada.areas.push_back(std::move(a));
      }
    }
  }
  std::sort(canada.areas.begin(), canada.areas.end(),
            [](const Fsa& a, const Fsa& b) { return a.code < b.code; });
  for (size_t i = 0; i < canada.areas.size(); ++i) {
    (canada.areas[i].urban ? canada.urban : canada.rural).push_back(i);
  }
  return canada;
}

Zones canadianZones(int originTable, char letter, char digit) {
  const int table = zoneTableOf(letter);
  const int distance = distanceBetween(originTable, table);
  const bool rural = digit == '0';
  const int base = 1 + distance + (rural ? 1 : 0);
  Zones z{};
  z[0] = rural || distance >= 4 ? -1 : base;
  z[1] = base;
  z[2] = base;
  z[3] = base;
  z[4] = -1;  // not a Canadian level
  z[5] = base;
  z[6] = distance == 0 ? -1 : base;
  return z;
}

Zones canadianDestinationZones(int originTable, const Fsa& dest) {
  Zones z = canadianZones(originTable, dest.code[0], dest.code[1]);
  const bool early = (dest.earlyCode == 800 || dest.earlyCode == 830 || dest.earlyCode == 900) &&
                     dest.slic >= kEarlyRangeLower && dest.slic <= kEarlyRangeUpper;
  if (!early) z[0] = -1;
  return z;
}

// ---- United States ------------------------------------------------------------------------

std::span<const UsCity> usCities() {
  return kUsCities;
}

std::vector<std::string> zipCodesOf(const UsCity& city) {
  std::vector<std::string> out;
  const int seed = std::atoi(city.zip3);
  for (int i = 0; i < 4; ++i) {
    char zip[8];
    std::snprintf(zip, sizeof zip, "%s%02d", city.zip3, (seed * 7 + i * 23 + 1) % 100);
    out.emplace_back(zip);
  }
  return out;
}

int usZoneTableOf(int canadianTable) {
  return canadianTable;
}

Zones usZones(int usTable, char zipFirstDigit) {
  // ZIP prefixes run east (0) to west (9); the origin's position is put on the same scale.
  const int origin = positionOf(usTable);
  const int originOnZipScale = origin < 0 ? 9 : 9 - origin * 9 / 5;
  const int digit = zipFirstDigit - '0';
  const int zone = 2 + std::abs(originOnZipScale - digit) / 2 + (origin < 0 ? 1 : 0);
  Zones z{};
  z.fill(zone);
  return z;
}

Zones usDestinationZones(int canadianTable, const UsCity& city) {
  Zones z = usZones(usZoneTableOf(canadianTable), city.zip3[0]);
  z[2] = -1;  // the saver level to the US needs "USSaver" or "IntlSaver", off at the station
  if (!city.express) z[1] = -1;
  if (!city.early) z[0] = -1;
  return z;
}

// ---- Mexico and the rest of the world ------------------------------------------------------

std::span<const Country> countries() {
  return kCountries;
}

const Country* findCountry(std::string_view code) {
  for (const Country& c : kCountries) {
    if (code == c.code) return &c;
  }
  return nullptr;
}

std::span<const MexicanPlace> mexicanPlaces() {
  return kMexicanPlaces;
}

Zones internationalZones(const Country& country, std::string_view city) {
  Zones z;
  z.fill(-1);
  if (std::string_view(country.iata) == "MX") {
    const MexicanPlace* match = &kMexicanPlaces[std::size(kMexicanPlaces) - 1];
    for (const MexicanPlace& p : kMexicanPlaces) {
      if (city == p.city) {
        match = &p;
        break;
      }
    }
    z[0] = z[1] = match->expressZone;
    z[2] = z[3] = match->expeditedZone;
  } else {
    z[1] = country.zone;
    z[2] = country.zone;
    z[3] = country.zone + 1;
    z[0] = country.zone;
  }
  if (!country.early) z[0] = -1;
  return z;
}

int returnZone(int destTable, int product) {
  return 2 + (destTable == 7 ? 3 : destTable % 3) + (product == 3 ? 1 : 0);
}

Zones returnZonesToCanada(int destTable, bool fromUs) {
  Zones z;
  z.fill(-1);
  for (int product = 0; product < 4; ++product) z[product] = returnZone(destTable, product);
  if (fromUs) z[5] = 95;
  return z;
}

std::string zoneCode(int level, int zone, std::string_view country) {
  static constexpr int kCanada[] = {700, 400, 500, 300, 200, 200, 100};
  static constexpr int kUs[] = {400, 400, 500, 300, 200, 200, 100};
  static constexpr int kMexico[] = {900, 400, 500, 300, 200, 200, 100};
  static constexpr int kOther[] = {900, 900, 800, 600, 200, 200, 100};
  if (level < 0 || level >= kLevels) return "000";
  const int* offsets = country == "CA"                      ? kCanada
                       : country == "US"                    ? kUs
                       : country == "MX" || country == "PR" ? kMexico
                                                            : kOther;
  char out[16];
  std::snprintf(out, sizeof out, "%.3d", zone + offsets[level]);
  return out;
}

std::string postalCodeIn(Rng& rng, const Fsa& area) {
  std::string p = area.code;
  p += ' ';
  p += rng.digit();
  p += rng.letter(kThirdLetters);
  p += rng.digit();
  return p;
}

std::string postalFromPattern(Rng& rng, std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    if (c == '#') {
      out += rng.digit();
    } else if (c == '@') {
      out += rng.letter("ABCDEFGHJKLMNPRSTUVWXY");
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kv::demo
