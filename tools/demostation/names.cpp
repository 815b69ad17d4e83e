// Names, streets, telephone numbers and accounts of the demo station's parties.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/codepage.h"
#include "tools/demostation/model.h"

namespace kv::demo {

namespace {

constexpr const char* kFirstNames[] = {
    "JOHN",  "MARY",  "DAVID", "SARAH",  "MICHAEL", "LINDA", "JAMES", "KAREN", "ROBERT", "SUSAN",
    "PAUL",  "NANCY", "MARK",  "LISA",   "STEVEN",  "DONNA", "KEVIN", "CAROL", "BRIAN",  "JENNIFER",
    "PRIYA", "WEI",   "AHMED", "FATIMA", "RAJ",     "MEI",   "OMAR",  "ANNA",  "PIOTR",  "SOFIA"};
constexpr const char* kLastNames[] = {
    "SMITH",    "BROWN",    "TREMBLAY", "MARTIN",  "ROY",   "WILSON", "MACDONALD",
    "TAYLOR",   "CAMPBELL", "ANDERSON", "JONES",   "LEE",   "WHITE",  "THOMPSON",
    "MORIN",    "CLARK",    "PATEL",    "WONG",    "SINGH", "NGUYEN", "CHEN",
    "KOWALSKI", "MURPHY",   "SCOTT",    "STEWART", "YOUNG", "KING",   "WRIGHT"};
constexpr const char* kFrenchFirstNames[] = {
    "JEAN",  "MARIE",   "PIERRE", "JOSÉE",    "FRANÇOIS", "NATHALIE",  "LUC",   "SYLVIE",
    "ANDRÉ", "CHANTAL", "MICHEL", "ISABELLE", "STÉPHANE", "GENEVIÈVE", "DENIS", "HÉLÈNE"};
constexpr const char* kFrenchLastNames[] = {
    "TREMBLAY", "GAGNON", "ROY",     "CÔTÉ",      "BOUCHARD", "GAUTHIER", "MORIN",    "LAVOIE",
    "FORTIN",   "GAGNÉ",  "OUELLET", "PELLETIER", "BÉLANGER", "LÉVESQUE", "BERGERON", "LEBLANC"};
constexpr const char* kCompanyWords[] = {
    "NORTHERN",    "MAPLE",        "SUMMIT",   "PACIFIC", "ATLANTIC", "PRAIRIE",
    "GREAT LAKES", "TRILLIUM",     "BOREAL",   "CEDAR",   "GRANITE",  "HARBOUR",
    "BLUE RIVER",  "SILVER BIRCH", "RED OAK",  "AURORA",  "CARDINAL", "KESTREL",
    "LAKESHORE",   "MERIDIAN",     "PINNACLE", "CROWN",   "FRONTIER", "HERITAGE"};
constexpr const char* kCompanyTrades[] = {
    "SUPPLY",     "DISTRIBUTION", "INDUSTRIES", "TECHNOLOGIES", "MEDICAL",   "AUTO PARTS", "BOOKS",
    "OUTFITTERS", "ELECTRONICS",  "PHARMA",     "TOOL & DIE",   "FURNITURE", "APPAREL",    "FOODS",
    "CERAMICS",   "INSTRUMENTS",  "HARDWARE",   "OPTICAL",      "PRINTING",  "LABS"};
constexpr const char* kCompanySuffixes[] = {"INC.", "LTD.", "CORP.", "CO.", "LIMITED", "INC"};
constexpr const char* kFrenchCompanyWords[] = {
    "LES ENTREPRISES", "GROUPE",    "DISTRIBUTIONS", "ÉQUIPEMENTS", "FROMAGERIE",
    "ÉBÉNISTERIE",     "LIBRAIRIE", "QUINCAILLERIE", "IMPRIMERIE",  "ÉPICERIE FINE"};
constexpr const char* kFrenchCompanyNames[] = {
    "BEAUPRÉ",  "DES SOMMETS", "LAURENTIDES", "DU FJORD",      "SAINT-LAURENT",
    "BOISVERT", "LAFLEUR",     "DES ÉRABLES", "FRÈRES GAGNON", "MONTCALM"};
constexpr const char* kStreetNames[] = {
    "MAIN",      "KING",      "QUEEN",      "YONGE",      "DUNDAS",     "BLOOR",    "BAY",
    "CHURCH",    "VICTORIA",  "WELLINGTON", "ELGIN",      "BANK",       "PORTAGE",  "JASPER",
    "GRANVILLE", "ROBSON",    "SPADINA",    "HURONTARIO", "INDUSTRIAL", "COMMERCE", "AIRPORT",
    "HIGHFIELD", "LAKESHORE", "RIVERSIDE",  "PARKDALE"};
constexpr const char* kStreetTypes[] = {"ST", "AVE", "RD", "BLVD", "DR", "CRES", "WAY", "PKY"};
constexpr const char* kFrenchStreets[] = {"RUE SAINT-DENIS",
                                          "RUE SHERBROOKE",
                                          "BOUL. SAINT-LAURENT",
                                          "RUE NOTRE-DAME",
                                          "CHEMIN DE LA CÔTE-DES-NEIGES",
                                          "RUE DE LA GAUCHETIÈRE",
                                          "BOUL. DES LAURENTIDES",
                                          "RUE PRINCIPALE",
                                          "AVENUE DU PARC",
                                          "BOUL. CHAREST"};

template <typename T, size_t N>
const char* pickFrom(Rng& rng, const T (&items)[N]) {
  return items[rng.index(N)];
}

}  // namespace

std::string cp(std::string_view utf8) {
  return platform::utf8ToCp1252(utf8);
}

std::string companyName(Rng& rng, bool french) {
  if (french && rng.chance(0.7)) {
    return cp(std::string(pickFrom(rng, kFrenchCompanyWords)) + " " +
              pickFrom(rng, kFrenchCompanyNames) + (rng.chance(0.5) ? " INC." : " LTÉE"));
  }
  std::string name = std::string(pickFrom(rng, kCompanyWords)) + " " +
                     pickFrom(rng, kCompanyTrades) + " " + pickFrom(rng, kCompanySuffixes);
  return name.size() > 35 ? name.substr(0, 35) : name;
}

std::string personName(Rng& rng, bool french) {
  if (french && rng.chance(0.7)) {
    return cp(std::string(pickFrom(rng, kFrenchFirstNames)) + " " +
              pickFrom(rng, kFrenchLastNames));
  }
  return std::string(pickFrom(rng, kFirstNames)) + " " + pickFrom(rng, kLastNames);
}

std::string streetLine(Rng& rng, bool french) {
  const long number = rng.between(1, 9999);
  if (french && rng.chance(0.7)) {
    return cp(std::to_string(number) + ", " + pickFrom(rng, kFrenchStreets));
  }
  return std::to_string(number) + " " + pickFrom(rng, kStreetNames) + " " +
         pickFrom(rng, kStreetTypes);
}

std::string canadianAreaCode(std::string_view province, Rng& rng) {
  struct Codes {
    const char* province;
    const char* codes[3];
  };
  static constexpr Codes kCodes[] = {
      {"NF", {"709", "709", "709"}}, {"NS", {"902", "782", "902"}}, {"PE", {"902", "782", "902"}},
      {"NB", {"506", "428", "506"}}, {"QC", {"514", "418", "450"}}, {"ON", {"416", "905", "613"}},
      {"MB", {"204", "431", "204"}}, {"SK", {"306", "639", "306"}}, {"AB", {"403", "780", "587"}},
      {"BC", {"604", "250", "778"}}, {"NT", {"867", "867", "867"}}, {"NU", {"867", "867", "867"}},
      {"YT", {"867", "867", "867"}},
  };
  for (const Codes& c : kCodes) {
    if (province == c.province) return c.codes[rng.index(3)];
  }
  return "613";
}

std::string phoneNumber(Rng& rng, std::string_view areaCode) {
  char out[24];
  // 555-01xx numbers are reserved for fiction.
  std::snprintf(out, sizeof out, "%.*s-555-01%02ld", static_cast<int>(areaCode.size()),
                areaCode.data(), rng.between(0, 99));
  return out;
}

std::string emailOf(std::string_view person, std::string_view company) {
  auto word = [](std::string_view s) {
    std::string w;
    for (unsigned char c : s) {
      if (std::isalnum(c)) {
        w += static_cast<char>(std::tolower(c));
      } else if (c == ' ') {
        if (!w.empty()) break;
      }
    }
    return w.empty() ? std::string("info") : w;
  };
  std::string first = word(person);
  std::string domain = word(company);
  // example.com is reserved for documentation: the addresses reach nobody.
  return first + "@" + domain + ".example.com";
}

std::string accountNumber(Rng& rng) {
  std::string a;
  a += rng.letter("ABCDEFGHJKLMNPRSTUVWXYZ");
  a += rng.letter("ABCDEFGHJKLMNPRSTUVWXYZ0123456789");
  for (int i = 0; i < 4; ++i) a += rng.letter("0123456789ABCDEFGHJKLMNPRSTUVWXYZ");
  return a;
}

}  // namespace kv::demo
