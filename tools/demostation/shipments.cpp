// The day's open shipments: SHIPMENT with its PACKAGE, DANGER and INVOICE rows, in a mix that
// covers every kind of shipment the close and the upload tell apart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "shipment/shipment_numbering.h"
#include "shipment/tracking_numbers.h"
#include "tools/demostation/model.h"
#include "tools/schema/tables.h"

namespace kv::demo {

namespace {

using namespace schema::tables;
using platform::DateTime;

enum class Dest { Domestic, Us, International, Return, Truck, UsDomestic };

struct Plan {
  const char* kind = "domestic";
  Dest dest = Dest::Domestic;
  int returnKind = 0;
  bool fromUs = false;  // a return from a US customer
  bool mexico = false;
  bool cod = false, expressCod = false, declared = false, saturday = false, delConf = false;
  bool dangerous = false, manyDangerLines = false, dryIce = false, documents = false;
  bool notify = false, voided = false, residential = false;
  char error = 0;         // ERR_STAT
  bool oldError = false;  // shipped ten days ago
  int packageType = 0;
  int consolidate = 0;  // shipments in the group (consolidation candidates)
};

struct Item {
  const char* part;
  const char* desc;
  const char* harm;
  const char* unit;
  double value;
  const char* origin;
  double netWeight;  // pounds per unit
};
constexpr Item kItems[] = {
    {"CPU-4410", "PROCESSOR BOARD", "8473.30.1180", "PCS", 245.00, "TW", 0.8},
    {"CBL-0098", "USB CABLE 2M", "8544.42.9090", "PCS", 6.50, "CN", 0.1},
    {"BK-2231", "HARDCOVER BOOK", "4901.99.0090", "PCS", 34.95, "CA", 1.6},
    {"MED-7781", "BLOOD PRESSURE MONITOR", "9018.19.9560", "EA", 89.00, "DE", 1.2},
    {"AP-1200", "WOOL SWEATER", "6110.11.0000", "PCS", 72.00, "CA", 0.9},
    {"TL-5530", "TORQUE WRENCH", "8204.20.0000", "EA", 118.00, "US", 3.1},
    {"FD-0042", "MAPLE SYRUP 500ML", "1702.20.0000", "PCS", 14.25, "CA", 1.5},
    {"OP-3390", "PRESCRIPTION LENS", "9001.50.0000", "PR", 55.00, "FR", 0.05},
    {"CR-8810", "CERAMIC TILE SAMPLE", "6907.21.0000", "SET", 22.00, "IT", 4.0},
    {"IN-6620", "DIGITAL THERMOMETER", "9025.19.8000", "PCS", 19.99, "JP", 0.2},
    {"PR-1175", "TONER CARTRIDGE", "8443.99.2500", "PCS", 96.50, "MX", 2.2},
    {"HW-0310", "HINGE ASSEMBLY", "8302.10.0000", "DOZ", 42.00, "CA", 2.8},
};

struct DangerItem {
  const char* id;
  const char* name;
  const char* technical;
  const char* hazardClass;
  const char* subsidiary;
  const char* packingGroup;
  const char* instruction;
  const char* unit;
  const char* labels;
};
constexpr DangerItem kDangers[] = {
    {"UN3480", "LITHIUM ION BATTERIES", "", "9", "", "", "965", "KG", "CLASS 9"},
    {"UN1263", "PAINT", "", "3", "", "II", "353", "L", "FLAMMABLE LIQUID"},
    {"UN1090", "ACETONE", "", "3", "", "II", "353", "L", "FLAMMABLE LIQUID"},
    {"UN1760", "CORROSIVE LIQUID, N.O.S.", "SODIUM HYDROXIDE SOLUTION", "8", "", "III", "856", "L",
     "CORROSIVE"},
    {"UN1950", "AEROSOLS, FLAMMABLE", "", "2.1", "", "", "203", "KG", "FLAMMABLE GAS"},
    {"UN3082", "ENVIRONMENTALLY HAZARDOUS SUBSTANCE, LIQUID, N.O.S.", "ZINC SULPHATE", "9", "",
     "III", "964", "L", "CLASS 9"},
    {"UN2794", "BATTERIES, WET, FILLED WITH ACID", "", "8", "", "", "870", "KG", "CORROSIVE"},
};

double roundUpTenth(double w) {
  const double t = w * 10.0;
  return t == std::floor(t) ? w : (std::floor(t) + 1.0) / 10.0;
}
long roundUp(double v) {
  return static_cast<long>(std::ceil(v - 1e-9));
}
double cents(double v) {
  return std::round(v * 100.0) / 100.0;
}

std::string yyyymmdd(DateTime d) {
  int y = 0, m = 0, dd = 0;
  platform::decodeDate(d, y, m, dd);
  char out[16];
  std::snprintf(out, sizeof out, "%04d%02d%02d", y, m, dd);
  return out;
}

DateTime nextWeekday(DateTime d, int days) {
  for (int i = 0; i < days;) {
    d += 1;
    const int w = platform::dayOfWeek(d);
    if (w != 1 && w != 7) ++i;
  }
  return d;
}

struct Taxes {
  double gst = 0, hst = 0, qst = 0;
};

// Canadian sales taxes on an amount, as the rating computes them (a station in Canada).
Taxes taxesOf(std::string_view origin, std::string_view destProvince, std::string_view destCountry,
              double amount) {
  Taxes t;
  auto up = [](double v) { return std::ceil(v - 1e-9) / 100.0; };
  if (destCountry != "CA") return t;  // exports are taxed only below TAX_THRES, which is 0
  if (destProvince == "NF" || destProvince == "NB" || destProvince == "NS") {
    t.hst = up(amount * chargeOf("HST_TAX"));
  } else if (destProvince == "ON") {
    t.hst = up(amount * chargeOf("OHST_TAX"));
  } else if (destProvince == "BC") {
    t.hst = up(amount * chargeOf("BHST_TAX"));
  } else {
    t.gst = up(amount * chargeOf("GST_TAX"));
  }
  if (origin == "QC" && destProvince == "QC") t.qst = up(chargeOf("QST_TAX") * (amount + t.gst));
  return t;
}

class ShipmentWriter {
 public:
  ShipmentWriter(Station& st, GenerationReport& report)
      : st_(st),
        report_(report),
        rng_(st.rng.fork(31)),
        shipments_(st.dataDir, kShipment, st.counts),
        packages_(st.dataDir, kPackage, st.counts),
        dangers_(st.dataDir, kDanger, st.counts),
        invoices_(st.dataDir, kInvoice, st.counts) {
    for (size_t i = 0; i < st.shippers.size(); ++i) {
      const StationShipper& s = st.shippers[i];
      if (!s.commissioned || s.waiting) continue;
      (s.nacb ? usShippers_ : canadianShippers_).push_back(i);
    }
  }

  void run() {
    const long total = st_.options.shipments;
    std::vector<Plan> showcase = showcasePlans();
    long written = 0;
    size_t next = 0;
    while (written < total) {
      Plan plan = next < showcase.size() ? showcase[next++] : randomPlan();
      const long left = total - written;
      if (plan.expressCod && left < 2) plan.expressCod = false;
      if (plan.consolidate > left) plan.consolidate = static_cast<int>(left);
      written += writePlan(plan);
    }
    shipments_.finish();
    packages_.finish();
    dangers_.finish();
    invoices_.finish();
  }

 private:
  // ---- Plans ------------------------------------------------------------------------------

  std::vector<Plan> showcasePlans() {
    std::vector<Plan> p;
    auto add = [&](const char* kind, auto&& tweak) {
      Plan plan;
      plan.kind = kind;
      tweak(plan);
      p.push_back(plan);
    };
    add("domestic", [](Plan&) {});
    add("us", [](Plan& x) { x.dest = Dest::Us; });
    add("international", [](Plan& x) { x.dest = Dest::International; });
    add("international documents", [](Plan& x) {
      x.dest = Dest::International;
      x.documents = true;
    });
    add("mexico", [](Plan& x) {
      x.dest = Dest::International;
      x.mexico = true;
    });
    for (int kind = 1; kind <= 5; ++kind) {
      add("return", [kind](Plan& x) {
        x.dest = Dest::Return;
        x.returnKind = kind;
      });
    }
    add("return from the us", [](Plan& x) {
      x.dest = Dest::Return;
      x.returnKind = 1;
      x.fromUs = true;
    });
    add("cod", [](Plan& x) { x.cod = true; });
    add("express cod", [](Plan& x) { x.expressCod = true; });
    add("declared value", [](Plan& x) { x.declared = true; });
    add("saturday", [](Plan& x) { x.saturday = true; });
    add("delivery confirmation", [](Plan& x) { x.delConf = true; });
    add("dangerous goods", [](Plan& x) {
      x.dangerous = true;
      x.manyDangerLines = true;
    });
    add("dry ice", [](Plan& x) {
      x.dest = Dest::Us;
      x.dryIce = true;
    });
    add("notifications", [](Plan& x) { x.notify = true; });
    add("consolidation", [](Plan& x) { x.consolidate = 3; });
    add("voided", [](Plan& x) { x.voided = true; });
    add("error", [](Plan& x) {
      x.error = 'E';
      x.oldError = true;
    });
    add("error", [](Plan& x) { x.error = 'I'; });
    add("truck", [](Plan& x) { x.dest = Dest::Truck; });
    add("envelope", [](Plan& x) { x.packageType = 1; });
    add("pak", [](Plan& x) { x.packageType = 2; });
    add("residential", [](Plan& x) {
      x.dest = Dest::Us;
      x.residential = true;
    });
    if (!usShippers_.empty()) add("us domestic", [](Plan& x) { x.dest = Dest::UsDomestic; });
    return p;
  }

  Plan randomPlan() {
    const Shares& s = st_.options.shares;
    Plan p;
    double r = rng_.real(0, 100);
    auto take = [&](double share) {
      if (r < share) return true;
      r -= share;
      return false;
    };
    if (take(s.us)) {
      p.dest = Dest::Us;
      p.kind = "us";
    } else if (take(s.international)) {
      p.dest = Dest::International;
      p.kind = "international";
      p.mexico = rng_.chance(0.15);
      p.documents = rng_.chance(s.documents / 100);
    } else if (take(s.returns)) {
      p.dest = Dest::Return;
      p.kind = "return";
      p.returnKind = static_cast<int>(rng_.between(1, 5));
      p.fromUs = rng_.chance(0.2);
    } else if (take(s.truck)) {
      p.dest = Dest::Truck;
      p.kind = "truck";
    } else if (!usShippers_.empty() && take(s.usDomestic)) {
      p.dest = Dest::UsDomestic;
      p.kind = "us domestic";
    }
    auto chance = [&](double percent) { return rng_.chance(percent / 100); };
    const bool outbound = p.dest == Dest::Domestic || p.dest == Dest::Us;
    if (chance(s.envelopes) && p.dest != Dest::Truck) {
      p.packageType = 1;
    } else if (chance(s.paks) && p.dest != Dest::Truck) {
      p.packageType = 2;
    }
    p.cod = outbound && chance(s.cod);
    p.expressCod = p.dest == Dest::Domestic && chance(s.expressCod);
    p.declared = p.dest != Dest::Truck && chance(s.declaredValue);
    p.saturday = outbound && chance(s.saturday);
    p.delConf = p.dest != Dest::Truck && chance(s.deliveryConfirmation);
    p.dangerous = outbound && p.packageType == 0 && chance(s.dangerousGoods);
    p.dryIce = outbound && p.packageType == 0 && chance(s.dryIce);
    p.notify = p.dest != Dest::Truck && chance(s.notifications);
    p.voided = chance(s.voided);
    p.residential = (p.dest == Dest::Domestic || p.dest == Dest::Us) && chance(s.residential);
    if (chance(s.errors)) {
      p.error = rng_.chance(0.5) ? 'E' : (rng_.chance(0.7) ? 'I' : 'X');
      p.oldError = p.error != 'X' && rng_.chance(0.4);
    }
    if (p.dest == Dest::Domestic && p.packageType == 0 && !p.expressCod && !p.voided &&
        p.error == 0 && chance(s.consolidation)) {
      p.consolidate = static_cast<int>(rng_.between(2, 4));
    }
    if (p.expressCod) p.kind = "express cod";
    if (p.consolidate > 0) p.kind = "consolidation";
    return p;
  }

  // ---- Parties ----------------------------------------------------------------------------

  Party canadianParty(bool business) {
    const bool french = st_.options.french;
    const std::vector<size_t>& pool = rng_.chance(0.85) ? st_.canada.urban : st_.canada.rural;
    const Fsa& area = st_.canada.areas[pool[rng_.index(pool.size())]];
    Party p;
    p.name = business ? companyName(rng_, french) : personName(rng_, french);
    p.contact = personName(rng_, french);
    p.addr1 = streetLine(rng_, french);
    if (rng_.chance(0.25)) p.addr2 = "UNIT " + std::to_string(rng_.between(1, 40) * 10 + 1);
    p.postal = postalCodeIn(rng_, area);
    p.city = area.city;
    p.prov = area.province;
    p.country = "CA";
    const std::string areaCode = canadianAreaCode(p.prov, rng_);
    p.phone = phoneNumber(rng_, areaCode);
    if (business && rng_.chance(0.4)) p.fax = phoneNumber(rng_, areaCode);
    p.custId = "C" + std::to_string(rng_.between(10000, 99999));
    return p;
  }

  Party usParty(bool business, const UsCity** cityOut = nullptr) {
    const auto cities = usCities();
    const UsCity& city = cities[rng_.index(cities.size())];
    if (cityOut) *cityOut = &city;
    const auto zips = zipCodesOf(city);
    Party p;
    p.name = business ? companyName(rng_, false) : personName(rng_, false);
    p.contact = personName(rng_, false);
    p.addr1 = streetLine(rng_, false);
    if (rng_.chance(0.2)) p.addr2 = "SUITE " + std::to_string(rng_.between(100, 900));
    p.postal = zips[rng_.index(zips.size())];
    p.city = city.name;
    p.prov = city.state;
    p.country = "US";
    p.phone = phoneNumber(rng_, "212");
    p.custId = "U" + std::to_string(rng_.between(10000, 99999));
    return p;
  }

  Party foreignParty(const Country& c) {
    Party p;
    p.name = companyName(rng_, false);
    p.contact = personName(rng_, false);
    p.addr1 = streetLine(rng_, false);
    if (std::string_view(c.code) == "MX") {
      const auto places = mexicanPlaces();
      const MexicanPlace& place = places[rng_.index(places.size() - 1)];
      p.city = place.city;
      p.prov = place.state;
      p.postal = place.postFrom;
    } else {
      p.city = c.cities[rng_.index(4)];
      p.postal = postalFromPattern(rng_, c.postalPattern);
    }
    p.country = c.code;
    p.phone = "+" + std::to_string(rng_.between(30, 99)) + " " +
              std::to_string(rng_.between(100, 999)) + " " +
              std::to_string(rng_.between(1000, 9999));
    p.custId = "X" + std::to_string(rng_.between(10000, 99999));
    p.taxId = rng_.chance(0.5)
                  ? std::string(c.code) + std::to_string(rng_.between(10000000, 90000000))
                  : std::string();
    return p;
  }

  static Party partyOf(const StationShipper& s) {
    Party p = s.address;
    p.custId.clear();
    return p;
  }

  // ---- Shipments --------------------------------------------------------------------------

  size_t pickShipper() {
    if (canadianShippers_.size() <= 1 || rng_.chance(0.5)) return canadianShippers_.front();
    return canadianShippers_[rng_.index(canadianShippers_.size())];
  }

  long writePlan(const Plan& plan) {
    if (plan.consolidate > 0) {
      Group group = newGroup(plan);
      for (int i = 0; i < plan.consolidate; ++i) writeOne(plan, &group, nullptr);
      return plan.consolidate;
    }
    if (plan.expressCod) {
      // The express-COD pair: the shipment and its linked companion (transaction types 1 and 2)
      // carry each other's tracking numbers.
      Linked link;
      link.amount = cents(rng_.real(50, 900));
      writeOne(plan, nullptr, &link);
      return 2;
    }
    writeOne(plan, nullptr, nullptr);
    return 1;
  }

  struct Group {
    size_t shipper;
    Party consignee;
    int level;
    std::string billOpt;
  };
  struct Linked {
    double amount = 0;
    std::string companionTrack;
    std::string mainTrack;
  };

  Group newGroup(const Plan&) {
    Group g;
    g.shipper = pickShipper();
    g.consignee = canadianParty(true);
    g.level = rng_.chance(0.5) ? 1 : 5;
    g.billOpt = "PRE";
    return g;
  }

  // The numbers come from the station's counters (SHIPNO, the main shipper's TRACK_NUM), taken
  // as the station's programs take them.
  std::string nextTrackingNumber(const std::string& account, std::string_view serviceCode) {
    return shipment::PackageTrackingNumber(0, account, serviceCode, nextSequence());
  }

  std::string nextTruckNumber(const std::string& account) {
    return shipment::PackageTrackingNumber(2, account, "", nextSequence());
  }

  std::string nextSequence() {
    std::string sequence = counters_.NextPackageSequence();
    if (sequence.empty() || sequence == shipment::kNoShipper) {
      throw std::runtime_error("cannot number the packages: " + counters_.ErrorText());
    }
    st_.trackNumber = std::stol(sequence);
    return sequence;
  }

  long nextShipmentId() {
    st_.shipmentId = counters_.NextShipmentId();
    if (st_.shipmentId == 0) throw std::runtime_error(counters_.ErrorText());
    return st_.shipmentId;
  }

  int chooseLevel(const Zones& zones, bool saturday) {
    static constexpr double kWeights[] = {3, 30, 10, 25, 2, 25, 5};
    double total = 0;
    for (int l = 0; l < kLevels; ++l) {
      if (zones[l] >= 0 && (!saturday || l <= 1)) total += kWeights[l];
    }
    if (total <= 0) return -1;
    double r = rng_.real(0, total);
    for (int l = 0; l < kLevels; ++l) {
      if (zones[l] < 0 || (saturday && l > 1)) continue;
      if (r < kWeights[l]) return l;
      r -= kWeights[l];
    }
    for (int l = kLevels - 1; l >= 0; --l) {
      if (zones[l] >= 0) return l;
    }
    return -1;
  }

  static void removeForPackageType(Zones& z, int packageType, bool canada) {
    if (packageType >= 1 && packageType <= 4) {
      if (!canada) z[3] = -1;
      z[4] = z[5] = z[6] = -1;
    }
  }

  void putParty(RecordBuffer& rec, const char* prefix, const Party& p, bool custId) {
    const std::string pre = prefix;
    if (custId) rec.text(pre + "_CUSTID", p.custId);
    rec.text(pre + "_ACCTNO", p.acct);
    rec.text(pre + "_NAME", p.name);
    rec.text(pre + "_ADDR1", p.addr1);
    rec.text(pre + "_ADDR2", p.addr2);
    rec.text(pre + "_ADDR3", p.addr3);
    rec.text(pre + "_POSTAL", p.postal);
    rec.text(pre + "_CITY", p.city);
    rec.text(pre + "_COUNTRY", p.country);
    rec.text(pre + "_PROV", p.prov);
    rec.text(pre + "_CONTACT", p.contact);
    rec.text(pre + "_PHONE", p.phone);
    rec.text(pre + "_FAX", p.fax);
    rec.text(pre + "_TAXID", p.taxId);
  }

  struct PackageData {
    double length = 0, width = 0, height = 0, weight = 0, dim = 0;
    bool overSize = false, addHand = false;
    std::string box;
    std::string track;
  };

  PackageData makePackage(int packageType, bool air, bool truck) {
    PackageData p;
    const bool metric = st_.metric();
    const double cm = metric ? 2.54 : 1.0;
    const double kg = metric ? 1.0 / 2.2046 : 1.0;
    if (packageType == 1) {
      p.weight = metric ? 0.2 : 0.5;
      return p;
    }
    if (packageType == 2) {
      p.weight = std::round(rng_.real(0.5, 6.0) * kg * 10) / 10;
      return p;
    }
    if (truck) {
      p.length = std::round(48 * cm);
      p.width = std::round(40 * cm);
      p.height = std::round(rng_.real(30, 60) * cm);
      p.weight = std::round(rng_.real(150, 1200) * kg);
      return p;
    }
    static constexpr struct {
      const char* no;
      double l, w, h;
    } kBoxes[] = {
        {"SMALL", 12, 10, 4}, {"MEDIUM", 16, 12, 8}, {"LARGE", 24, 18, 12}, {"B12", 12, 12, 12}};
    if (rng_.chance(0.12)) {
      const auto& b = kBoxes[rng_.index(4)];
      p.box = b.no;
      p.length = std::round(b.l * cm);
      p.width = std::round(b.w * cm);
      p.height = std::round(b.h * cm);
    } else if (rng_.chance(0.03)) {
      // A large package: length plus girth between 130 and 165 inches.
      p.length = std::round(50 * cm);
      p.width = std::round(30 * cm);
      p.height = std::round(20 * cm);
    } else {
      p.length = std::round(rng_.real(6, 30) * cm);
      p.width = std::round(rng_.real(4, std::max(5.0, p.length / cm)) * cm);
      p.height = std::round(rng_.real(2, 16) * cm);
    }
    p.weight = std::round(rng_.real(0.4, 45.0) * kg * 10) / 10;
    if (rng_.chance(0.03)) p.weight = std::round(rng_.real(72, 120) * kg * 10) / 10;
    const double divisor = metric ? (air ? 5000 : 6000) : (air ? 139 : 166);
    p.dim =
        roundUpTenth(std::round(p.length) * std::round(p.width) * std::round(p.height) / divisor);
    const double longest = std::max({p.length, p.width, p.height});
    const double shortest = std::min({p.length, p.width, p.height});
    const double middle = p.length + p.width + p.height - longest - shortest;
    const double size = (longest + 2 * middle + 2 * shortest) / cm;
    if (size > 130 && size <= 165) {
      p.overSize = true;
      p.dim = std::max(p.dim, metric ? 41.0 : 90.0);
    } else if (longest / cm > 60 || middle / cm > 30 || p.weight / kg > 70) {
      p.addHand = true;
    }
    return p;
  }

  void writeOne(const Plan& planIn, const Group* group, Linked* link) {
    Plan plan = planIn;
    const bool french = st_.options.french;
    const StationShipper* shipper = nullptr;
    if (group != nullptr) {
      shipper = &st_.shippers[group->shipper];
    } else if (plan.dest == Dest::UsDomestic) {
      shipper = &st_.shippers[usShippers_[rng_.index(usShippers_.size())]];
    } else {
      shipper = &st_.shippers[pickShipper()];
    }
    if (link != nullptr) {
      link->companionTrack = nextTrackingNumber(shipper->address.acct, kExpressCodCode);
    }
    const StationShipper& main = st_.mainShipper();
    const bool isReturn = plan.dest == Dest::Return;
    const int carrier = plan.dest == Dest::Truck ? 2 : plan.dest == Dest::UsDomestic ? 1 : 0;

    // Parties and zones.
    Party sh = partyOf(*shipper);
    sh.acct = shipper->address.acct;
    Party stParty;
    Zones zones;
    zones.fill(-1);
    char serviceType = 'D';
    bool saturdayAvailable = false;
    const Fsa* destArea = nullptr;
    if (isReturn) {
      // The customer sends the goods back to the shipper: the shipper block is the customer,
      // billed to the station shipper's account.
      stParty = partyOf(*shipper);
      Party customer = plan.fromUs ? usParty(rng_.chance(0.5)) : canadianParty(rng_.chance(0.5));
      customer.acct = shipper->address.acct;
      sh = customer;
      const Fsa* stationArea = st_.canada.find(stParty.postal.substr(0, 3));
      const int destTable = stationArea ? stationArea->region : 3;
      if (plan.fromUs) {
        serviceType = 'R';
        zones = returnZonesToCanada(destTable, true);
        zones[5] = -1;  // the return zone 95 has no rates of its own at this station
      } else {
        serviceType = 'D';
        const Fsa* origin = st_.canada.find(sh.postal.substr(0, 3));
        if (origin != nullptr && stationArea != nullptr) {
          zones = canadianDestinationZones(origin->region, *stationArea);
        }
        zones[0] = zones[6] = -1;
      }
      if (plan.packageType == 1 || plan.packageType == 2) zones[4] = zones[5] = zones[6] = -1;
    } else if (group != nullptr) {
      stParty = group->consignee;
      destArea = st_.canada.find(stParty.postal.substr(0, 3));
    } else if (plan.dest == Dest::Domestic || plan.dest == Dest::Truck) {
      stParty = canadianParty(!plan.residential);
      destArea = st_.canada.find(stParty.postal.substr(0, 3));
    } else if (plan.dest == Dest::Us || plan.dest == Dest::UsDomestic) {
      const UsCity* city = nullptr;
      stParty = usParty(!plan.residential, &city);
      if (plan.dest == Dest::Us) {
        serviceType = 'T';
        zones = usDestinationZones(main.zoneTable, *city);
        saturdayAvailable = city->saturday;
      } else {
        serviceType = 'N';
        for (int l = 0; l < kLevels; ++l) zones[l] = static_cast<int>(rng_.between(2, 8));
        saturdayAvailable = city->saturday;
      }
    } else {
      serviceType = 'I';
      const auto all = countries();
      const Country* c = plan.mexico ? findCountry("MX") : &all[4 + rng_.index(all.size() - 4)];
      if (!plan.mexico && rng_.chance(0.08)) c = findCountry("PR");
      stParty = foreignParty(*c);
      zones = internationalZones(*c, stParty.city);
      saturdayAvailable = c->saturday;
    }
    if (destArea != nullptr && !isReturn) {
      zones = canadianDestinationZones(main.zoneTable, *destArea);
      saturdayAvailable = destArea->satDel == 1;
    }
    if (!isReturn) removeForPackageType(zones, plan.packageType, stParty.country == "CA");
    bool saturday = plan.saturday && saturdayAvailable;
    int level = group != nullptr ? group->level : chooseLevel(zones, saturday);
    if (group != nullptr && zones[level] < 0) level = chooseLevel(zones, false);
    if (level < 0) {
      // No level reaches it (an envelope to a remote place): send it as a customer package.
      plan.packageType = 0;
      zones = destArea ? canadianDestinationZones(main.zoneTable, *destArea) : zones;
      level = chooseLevel(zones, false);
      if (level < 0) {
        level = 1;
        zones[1] = std::max(zones[1], 1);
      }
    }
    if (level > 1) saturday = false;
    if (plan.dest == Dest::Truck) {
      level = 5;
      if (zones[5] < 0) zones[5] = 1;
    }
    const int zone = zones[level];
    std::string srvLvl = trackCode(serviceType, level);
    const bool air = level != 5 && level != 6;

    // Counters and kinds.
    const long shipmentId = nextShipmentId();
    ++report_.shipmentKinds[plan.kind];

    // Packages.
    int count = 1;
    if (plan.packageType == 0) {
      const double r = rng_.real();
      count = r < 0.4    ? 1
              : r < 0.6  ? 2
              : r < 0.75 ? 3
              : r < 0.85 ? 4
                         : static_cast<int>(rng_.between(5, 10));
    }
    if (plan.dest == Dest::Truck) count = static_cast<int>(rng_.between(1, 4));
    std::vector<PackageData> pkgs;
    pkgs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      PackageData p = makePackage(plan.packageType, air, plan.dest == Dest::Truck);
      p.track = plan.dest == Dest::Truck ? nextTruckNumber(shipper->address.acct)
                                         : nextTrackingNumber(shipper->address.acct, srvLvl);
      pkgs.push_back(std::move(p));
    }
    const std::string& leadTrack = pkgs.front().track;
    if (st_.trackingSample.size() < 4 && carrier == 0 && !isReturn) {
      st_.trackingSample.push_back(leadTrack);
      st_.trackingSampleIds.push_back(shipmentId);
    }

    // Weights.
    double totWgt = 0, totDim = 0, bill = 0;
    if (plan.packageType == 1) {
      totWgt = 1;
      bill = 1;
    } else if (plan.packageType == 2) {
      totWgt = pkgs.front().weight <= (st_.metric() ? 1.5 : 3.0) ? 1 : roundUp(pkgs.front().weight);
      bill = std::max(1.0, totWgt);
    } else if (carrier == 2) {
      totWgt = static_cast<double>(roundUp(pkgs.front().weight));
      bill = totWgt;
    } else {
      for (const PackageData& p : pkgs) {
        totWgt += static_cast<double>(roundUp(p.weight));
        totDim += static_cast<double>(roundUp(p.dim));
        bill += std::max(p.dim, p.weight);
      }
      bill = static_cast<double>(roundUp(bill));
    }
    bill = std::max(bill, static_cast<double>(count));

    // Billing option, normalised as the station stores it.
    const bool foreign = stParty.country != "CA" && carrier == 0;
    std::string billOpt = group ? group->billOpt : "PRE";
    int billFrt = 1, billDt = foreign ? 2 : 0;
    if (!group) {
      const double r = rng_.real();
      if (r < 0.08) {
        billOpt = "COL";
        billFrt = 2;
      } else if (r < 0.14 && !foreign) {
        billOpt = "TPB";
        billFrt = 3;
        billDt = 0;
      } else if (r < 0.19 && foreign && plan.dest == Dest::International) {
        billOpt = "SDT";
        billFrt = 1;
        billDt = 1;
      } else if (r < 0.24 && foreign && plan.dest == Dest::International) {
        billOpt = "DDP";
        billFrt = 1;
        billDt = 2;
      }
    }
    Party bt, dt;
    if (billOpt == "COL") {
      bt = stParty;
      bt.acct = accountNumber(rng_);
    } else if (billOpt == "TPB") {
      bt = canadianParty(true);
      bt.acct = accountNumber(rng_);
    }
    if (billDt == 1) {
      dt = canadianParty(true);
      dt.acct = accountNumber(rng_);
    }

    // Package options.
    const double declaredEach = plan.declared ? cents(rng_.real(120, 2500)) : 0;
    const double codEach = plan.cod ? cents(rng_.real(25, 600)) : 0;
    const int delConf = plan.delConf ? static_cast<int>(rng_.between(1, 3)) : 0;
    const bool metric = st_.metric();

    // The day and times.
    DateTime shipDate = st_.day;
    if (plan.oldError) shipDate = st_.day - 10;
    char shipTime[8];
    std::snprintf(shipTime, sizeof shipTime, "%02ld%02ld", rng_.between(8, 16),
                  rng_.between(0, 59));
    DateTime release = shipDate;
    if (isReturn) {
      if (plan.returnKind <= 3) {
        const double r = rng_.real();
        release = r < 0.5 ? st_.day : r < 0.75 ? st_.day - 1 : nextWeekday(st_.day, 1);
      } else {
        release = nextWeekday(st_.day, static_cast<int>(rng_.between(0, 3)));
      }
    }

    // The shipment record.
    RecordBuffer& rec = shipments_.record();
    rec.number("SHIPMENTID", static_cast<double>(shipmentId));
    if (plan.error != 0) {
      rec.text("ERR_STAT", std::string(1, plan.error));
      static constexpr const char* kErrors[] = {"INVALID POSTAL CODE", "ADDRESS NOT VALIDATED",
                                                "MISSING COMMERCIAL INVOICE",
                                                "SERVICE NOT AVAILABLE"};
      rec.text("ERR_CODE", kErrors[rng_.index(4)]);
    }
    rec.text("TRACK_NO", leadTrack);
    rec.date("SHIPDATE", shipDate);
    rec.text("SHIPTIME", shipTime);
    rec.text("WS_ID", "WS0" + std::to_string(rng_.between(1, 3)));
    rec.number("CARRIER", carrier);
    if (st_.options.multiShipper) rec.text("SHIPPER_ID", shipper->id);
    if (carrier == 2) {
      const std::string truck = "T" + std::to_string(2000000 + shipmentId % 1000000);
      st_.truckNumbers.push_back(truck);
      rec.text("TRUCK_NO", truck);
      rec.text("LTL_NO", "PRO" + std::to_string(rng_.between(1000000, 9999999)));
      rec.text("FSI_ACCTNO", shipper->fsiAccount);
      static constexpr double kClasses[] = {50, 55, 60, 65, 70, 77.5, 85, 92.5, 100, 125, 150};
      rec.number("CLASS", kClasses[rng_.index(std::size(kClasses))]);
    }
    putParty(rec, "SH", sh, false);
    putParty(rec, "ST", stParty, true);
    Party so = stParty;
    if (plan.dest == Dest::International && rng_.chance(0.2))
      so = foreignParty(*findCountry(stParty.country.c_str()));
    putParty(rec, "SO", so, true);
    if (!bt.name.empty()) putParty(rec, "BT", bt, true);
    if (!dt.name.empty()) putParty(rec, "DT", dt, true);
    rec.flag("RES_IND", plan.residential);
    if (stParty.country == "CA" && rng_.chance(0.05)) {
      rec.text("LID", "L" + std::to_string(rng_.between(100000, 999999)));
    }

    // Notifications.
    bool notify = plan.notify && group == nullptr;
    rec.flag("NTFENABLE", notify);
    if (notify) {
      const int addresses = static_cast<int>(rng_.between(1, 3));
      for (int n = 1; n <= addresses; ++n) {
        const std::string d = std::to_string(n);
        rec.text("NTFEMAIL" + d, emailOf(personName(rng_, false), stParty.name));
        const bool ship = n == 1 || rng_.chance(0.5);
        rec.flag("NTFSHIP" + d, ship);
        rec.flag("NTFEXC" + d, rng_.chance(0.4));
        rec.flag("NTFDEL" + d, !ship || rng_.chance(0.5));
        rec.number("NTFSUB" + d, static_cast<double>(rng_.between(1, 2)));
      }
      rec.text("NTFFAIL", emailOf(sh.contact, sh.name));
      rec.text("EMAILTEXT", rng_.chance(0.3) ? "Thank you for your order.\r\nIt is on its way."
                                             : "Your order has shipped.");
    }

    // Totals, service and billing.
    rec.number("PKG_TYPE", plan.packageType);
    rec.number("PKG_COUNT", count);
    rec.number("TOT_WGT", totWgt);
    rec.number("TOT_DIM", totDim);
    rec.number("BILL_WGT", bill);
    rec.text("SRV_LVL", srvLvl);
    rec.number("ZONE", zone);
    rec.text("SERV_ZONE", zoneCode(level, zone, stParty.country));
    rec.text("BILL_OPT", billOpt);
    rec.number("BILL_FRT", billFrt);
    rec.number("BILL_DT", billDt);
    if (rng_.chance(0.05)) rec.text("COMM_ENTS", "LEAVE AT REAR DOOR IF NO ANSWER");
    rec.text("REFERENCE0", "PO " + std::to_string(rng_.between(10000, 99999)));
    if (rng_.chance(0.6)) rec.text("REFERENCE1", "ORD-" + std::to_string(shipmentId));
    if (rng_.chance(0.1)) rec.text("REFERENCE2", "DEPT " + std::to_string(rng_.between(10, 99)));

    // Charges: freight from the rate tables' rules, accessorials, taxes.
    const bool returnRates = isReturn;
    const bool multi = count > 1;
    const long billable = static_cast<long>(bill);
    auto freight = [&](RateFamily f) {
      if (carrier != 0) return 0.0;
      return freightOf(f, stParty.country, metric, level, zone, billable, plan.packageType, multi);
    };
    double extended = 0;
    if (destArea != nullptr && !isReturn) extended = destArea->surcharge;
    double accessorial = 0;
    if (plan.cod) accessorial += chargeOf(stParty.country == "US" ? "US_COD" : "COD") * count;
    if (saturday) accessorial += chargeOf("SAT_DELV") * count;
    if (delConf > 0)
      accessorial += chargeOf(delConf == 1 ? "DC" : delConf == 2 ? "DC-SR" : "DC-ASR");
    if (plan.dryIce) accessorial += chargeOf("DRY_ICE");
    if (plan.dangerous) accessorial += chargeOf(stParty.country == "CA" ? "DOM-TDG" : "CB-TDG");
    if (plan.residential && stParty.country != "US") accessorial += chargeOf("RES_CA");
    if (notify) accessorial += chargeOf("NTF1");
    if (isReturn) {
      static constexpr const char* kCodes[] = {"", "PRL", "ERL", "P&M", "RS1", "OCT"};
      accessorial += chargeOf(kCodes[plan.returnKind]);
    }
    const double declaredTotal = declaredEach * count;
    if (declaredTotal > 100) {
      accessorial += chargeOf("DECL_VAL") * std::ceil((declaredTotal - 100) / 100);
    }
    if (link != nullptr) accessorial += chargeOf("EXP_COD");
    const std::string originProv = isReturn ? sh.prov : main.address.prov;
    auto setCharges = [&](const char* chargeField, const char* prefix, RateFamily family,
                          bool withAccessorials) {
      double e = freight(family);
      if (e > 0) e += extended;
      double h = withAccessorials ? cents(accessorial) : 0;
      if (billFrt == 2 || billFrt == 3) {
        e = 0;
        h = 0;
      }
      const Taxes t = taxesOf(originProv, stParty.prov, stParty.country, e + h);
      const std::string p = prefix;
      rec.number(chargeField, e);
      rec.number(p + "GST", billFrt >= 2 ? 0 : t.gst);
      rec.number(p + "PST", 0);
      rec.number(p + "QST", billFrt >= 2 ? 0 : t.qst);
      rec.number(p + "HST", billFrt >= 2 ? 0 : t.hst);
      return h;
    };
    setCharges("PUB_CHARGE", "PUB_", RateFamily::Published, true);
    const double h = setCharges(
        "CHARGE", "", returnRates ? RateFamily::ReturnService : RateFamily::Account, true);
    setCharges("MU_CHARGE", "MU_", RateFamily::MRates, false);
    rec.number("ADD_CHARGE", h);
    rec.flag("EXT_A_SCHG", extended > 0);

    // Customs.
    const bool international = stParty.country != sh.country;
    const bool documents =
        international && (plan.documents || plan.packageType == 1) && plan.dest != Dest::Truck;
    rec.flag("DOCUMENTS", documents);
    double invoiceTotal = 0;
    if (international && !documents) {
      const std::string invoiceNo = "INV" + std::to_string(100000 + shipmentId % 900000);
      const int lines = static_cast<int>(rng_.between(1, 4));
      const bool usFields = carrier != 0;
      for (int i = 0; i < lines; ++i) {
        const Item& item = kItems[rng_.index(std::size(kItems))];
        const double units = static_cast<double>(rng_.between(1, 24));
        RecordBuffer& line = invoices_.record();
        line.number("SHIPMENTID", static_cast<double>(shipmentId));
        line.text("INVOICE_NO", invoiceNo);
        line.text("PART_NUM", item.part);
        line.text("PART_DESC1", item.desc);
        if (rng_.chance(0.2))
          line.text("PART_DESC2", "MODEL " + std::to_string(rng_.between(100, 999)));
        line.number("NUM_UNITS", units);
        line.text("UNIT_MEAS", item.unit);
        line.number("UNIT_VALUE", item.value);
        line.text("HARM_CODE", item.harm);
        line.text("CTRY_ORG", item.origin);
        line.number("TOTAL_VAL", cents(units * item.value));
        if (rng_.chance(0.1)) line.text("COM_REMARK", "SAMPLE, NO COMMERCIAL VALUE");
        line.flag("FDA", std::string_view(item.part).substr(0, 2) == "MD" ||
                             std::string_view(item.part).substr(0, 2) == "FD");
        if (usFields) {
          const double net = metric ? item.netWeight / 2.2046 : item.netWeight;
          line.number("NET_WGT", net);
          line.text("NET_UNIT", metric ? "kgs" : "lbs");
          line.number("TOTAL_WGT", net * units);
          line.number("NAFTA", static_cast<double>(rng_.between(0, 2)));
        }
        invoices_.append();
        invoiceTotal += cents(units * item.value);
      }
      rec.text("INVOICE_NO", invoiceNo);
      rec.number("INV_TOTAL", invoiceTotal);
      rec.text("INV_COMM", "COMMERCIAL SHIPMENT");
      static constexpr const char* kTerms[] = {"FOB", "CIF", "CFR", "DDP", "EXW", "FCA"};
      rec.text("TERMS_SALE", kTerms[rng_.index(6)]);
      rec.text("CURR_TYPE", stParty.country == "US" && rng_.chance(0.5) ? "USD" : "CAD");
      if (stParty.country == "US") rec.text("CST_BROKER", rng_.chance(0.5) ? "US123" : "ABC99");
      rec.text("DECL_STMT",
               "I HEREBY CERTIFY THAT THE INFORMATION ON THIS INVOICE IS TRUE AND "
               "CORRECT.");
      rec.flag("DUTIABLE", true);
      rec.text("CUSTOMS_D", kItems[0].desc);
      if (stParty.country != "US" && invoiceTotal > 2000) {
        rec.text("AES", "X" + yyyymmdd(st_.day) + std::to_string(rng_.between(100000, 999999)));
      }
      if (plan.dest == Dest::International && rng_.chance(0.3)) rec.text("ISC_TYPES", "ABPR");
      rec.flag("E_INV", shipper->address.country == "CA" && rng_.chance(0.3));
      rec.flag("ADD_DOC", rng_.chance(0.2));
    } else if (documents) {
      rec.text("CUSTOMS_D", "DOCUMENTS ONLY");
    }
    if (stParty.country == "US" && rng_.chance(0.1) && carrier == 0) rec.text("PORT_CODE", "0440");

    // Options and flags.
    rec.date("RELE_DATE", release);
    rec.flag("SAT_DELV", saturday);
    rec.flag("ADULT_SIG", delConf == 3);
    rec.flag("ARS", false);
    rec.flag("P_OVERRIDE", false);
    rec.flag("Q_SHIP", false);
    const bool voided = plan.voided;
    rec.flag("VOID", voided);
    if (link != nullptr) {
      rec.number("X_COD_AMT", link->amount);
      rec.text("X_COD_TRNO", link->companionTrack);
      rec.number("TRANS_TYPE", 1);
      link->mainTrack = leadTrack;
    }
    rec.number("DECL_VALUE", declaredTotal);
    rec.flag("DVS", declaredTotal > 1000 && rng_.chance(0.5));
    rec.flag("VRBL_CONF", carrier == 1 && rng_.chance(0.2));
    rec.flag("CSE", false);
    rec.flag("CC", false);
    rec.flag("US_DIRECT", false);
    rec.number("RS", kReturnCodes[plan.returnKind]);
    if (isReturn) {
      const std::string customerMail = emailOf(sh.contact, sh.name);
      std::string list = customerMail + ";";
      if (rng_.chance(0.5)) list += emailOf(personName(rng_, false), stParty.name) + ";";
      rec.text("EMAILASN3", list);
      rec.text("EMAILTEXT2",
               french ? cp("Votre étiquette de retour est prête.") : "Your return label is ready.");
      rec.text("EMAILASN2", emailOf(stParty.contact, stParty.name));
      if (plan.returnKind == 2) rec.text("EMAILASN", customerMail);
      rec.flag("PRO_RESP", plan.returnKind >= 4 && rng_.chance(0.3));
    }
    rec.number("GCC", 0);
    const bool dangerous = plan.dangerous && shipper->dangerousGoods && !isReturn;
    rec.flag("IDG", dangerous);
    rec.flag("CWT", false);
    shipments_.append();

    // Package records and their dangerous-goods lines.
    for (int i = 0; i < count; ++i) {
      const PackageData& p = pkgs[static_cast<size_t>(i)];
      RecordBuffer& pr = packages_.record();
      pr.number("SHIPMENTID", static_cast<double>(shipmentId));
      pr.number("PKG_NO", i + 1);
      pr.text("TRACK_NO", p.track);
      pr.text("BOX_NO", p.box);
      pr.number("LENGTH", p.length);
      pr.number("WIDTH", p.width);
      pr.number("HEIGHT", p.height);
      pr.number("WGT", p.weight);
      pr.number("DIM_WGT", p.dim);
      pr.flag("METRIC", metric);
      pr.flag("OVER_SIZE", p.overSize);
      pr.flag("ADD_HAND", p.addHand);
      pr.flag("VOID", voided);
      pr.number("DECL_VAL", declaredEach);
      pr.number("COD_AMT", codEach);
      pr.flag("CASH_ONLY", plan.cod && rng_.chance(0.2));
      pr.number("DEL_CONF", delConf);
      pr.flag("COS", false);
      if (rng_.chance(0.3)) pr.text("REFERENCE1", "LOT " + std::to_string(rng_.between(100, 999)));
      if (carrier == 2) {
        pr.number("SKIDS", 1);
        pr.number("CARTONS", static_cast<double>(rng_.between(4, 40)));
      }
      const bool dryIce = plan.dryIce && i == 0;
      pr.flag("DRY_ICE", dryIce);
      pr.number("DRYICE_WGT", dryIce ? static_cast<double>(rng_.between(1, 5)) : 0.0);
      pr.number("DRYICE_UNT", metric ? 1 : 0);
      int lines = 0;
      if (dangerous && (i == 0 || rng_.chance(0.3))) {
        lines = plan.manyDangerLines && i == 0 ? 4 : static_cast<int>(rng_.between(1, 2));
        pr.number("DG_P_TYPE", static_cast<double>(rng_.between(1, 2)));
        pr.number("DG_QVALUE", std::round(rng_.real(0.1, 1.0) * 10) / 10);
      }
      packages_.append();
      for (int l = 0; l < lines; ++l) {
        const DangerItem& d = kDangers[rng_.index(std::size(kDangers))];
        const bool byAir = air || stParty.country != "CA";
        RecordBuffer& dr = dangers_.record();
        dr.number("SHIPMENTID", static_cast<double>(shipmentId));
        dr.number("PKG_NO", i + 1);
        dr.flag("EXT_SRC", false);
        dr.text("IDG_REF_NO", "DG" + std::to_string(shipmentId) + "-" + std::to_string(l + 1));
        dr.text("REG_SET", byAir ? "IATA" : "TDG");
        dr.text("HAZMAT_NAM", d.name);
        dr.text("TECH_NAME", d.technical);
        dr.text("HAZ_CL_NO", d.hazardClass);
        dr.text("SUB_RSK_CL", d.subsidiary);
        dr.text("HAZMAT_ID", d.id);
        dr.text("PACK_GR_NO", d.packingGroup);
        dr.text("HAZMAT_DSC", std::string(d.id) + " " + d.name + ", " + d.hazardClass);
        dr.text("HAZMAT_QTY", std::to_string(rng_.between(1, 10)));
        dr.text("HAZMAT_UNT", d.unit);
        dr.text("HAZMAT_P_T", "1 FIBREBOARD BOX");
        dr.text("HAZMAT_P_I", d.instruction);
        dr.text(
            "TRANS_MODE",
            byAir ? (rng_.chance(0.5) ? "PASSENGER AIRCRAFT" : "CARGO AIRCRAFT ONLY") : "GROUND");
        dr.text("LABEL_REQ", d.labels);
        dr.text("EMERG_PHON", "1-800-555-0199");
        dr.text("ERPCONTACT", sh.contact);
        dangers_.append();
      }
    }

    if (link != nullptr) writeCompanion(*link, shipper, stParty, sh, shipDate, shipTime);
  }

  // The express-COD companion: an envelope that carries the collected amount back, with no
  // weight of its own, linked to the shipment it pays for.
  void writeCompanion(const Linked& link, const StationShipper* shipper, const Party& consignee,
                      const Party& sh, DateTime shipDate, const char* shipTime) {
    const long shipmentId = nextShipmentId();
    ++report_.shipmentKinds["express cod"];
    RecordBuffer& rec = shipments_.record();
    rec.number("SHIPMENTID", static_cast<double>(shipmentId));
    rec.text("TRACK_NO", link.companionTrack);
    rec.date("SHIPDATE", shipDate);
    rec.text("SHIPTIME", shipTime);
    rec.text("WS_ID", "WS01");
    rec.number("CARRIER", 0);
    if (st_.options.multiShipper) rec.text("SHIPPER_ID", shipper->id);
    putParty(rec, "SH", sh, false);
    putParty(rec, "ST", consignee, true);
    putParty(rec, "SO", consignee, true);
    rec.flag("NTFENABLE", false);
    rec.number("PKG_TYPE", 1);
    rec.number("PKG_COUNT", 1);
    rec.number("TOT_WGT", 0);
    rec.number("TOT_DIM", 0);
    rec.number("BILL_WGT", 0);
    rec.text("SRV_LVL", kExpressCodCode);
    const Fsa* area = st_.canada.find(consignee.postal.substr(0, 3));
    const Zones z = area ? canadianDestinationZones(st_.mainShipper().zoneTable, *area) : Zones{};
    rec.number("ZONE", z[1]);
    rec.text("SERV_ZONE", zoneCode(1, z[1], "CA"));
    rec.text("BILL_OPT", "PRE");
    rec.number("BILL_FRT", 1);
    rec.number("BILL_DT", 0);
    rec.text("REFERENCE0", "EXPRESS COD");
    rec.flag("DOCUMENTS", false);
    rec.date("RELE_DATE", shipDate);
    rec.flag("VOID", false);
    rec.number("X_COD_AMT", link.amount);
    rec.text("X_COD_TRNO", link.mainTrack);
    rec.number("TRANS_TYPE", 2);
    rec.number("DECL_VALUE", 0);
    rec.number("RS", 0);
    rec.number("GCC", 0);
    shipments_.append();
    RecordBuffer& pr = packages_.record();
    pr.number("SHIPMENTID", static_cast<double>(shipmentId));
    pr.number("PKG_NO", 1);
    pr.text("TRACK_NO", link.companionTrack);
    pr.flag("METRIC", st_.metric());
    pr.flag("VOID", false);
    pr.number("DEL_CONF", 0);
    pr.number("DRYICE_UNT", st_.metric() ? 1 : 0);
    packages_.append();
  }

  Station& st_;
  shipment::TNumberCounters counters_{st_.dataDir};
  GenerationReport& report_;
  Rng rng_;
  BulkTable shipments_;
  BulkTable packages_;
  BulkTable dangers_;
  BulkTable invoices_;
  std::vector<size_t> canadianShippers_;
  std::vector<size_t> usShippers_;
};

}  // namespace

void writeShipments(Station& st, GenerationReport& report) {
  ShipmentWriter writer(st, report);
  writer.run();
}

}  // namespace kv::demo
