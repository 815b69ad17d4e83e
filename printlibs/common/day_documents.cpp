#include "printlibs/common/day_documents.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "station/services.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::printlibs {

namespace x = kv::xbase;

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

QString Q(const std::string& cp1252) {
  return QString::fromStdString(platform::cp1252ToUtf8(Trim(cp1252)));
}
QString Money(double v) {
  return QString::number(v, 'f', 2);
}
QString Weight(double v, bool metric) {
  return QString::number(v, 'f', 1) + (metric ? QStringLiteral(" KG") : QStringLiteral(" LB"));
}
QString Date(platform::DateTime d) {
  return d == 0 ? QString() : QString::fromStdString(platform::formatDateTime("yyyy-mm-dd", d));
}

// One table, open for the call.
class TTable {
 public:
  TTable(int cb, const std::string& path, const char* tag = "") : t_(x::mOpen(cb, path, tag)) {}
  ~TTable() {
    if (t_) x::d4close(t_);
  }
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;
  int operator*() const { return t_; }
  bool Open(const std::string& path, std::string& error) const {
    if (t_ == 0) error = "cannot open the table " + path;
    return t_ != 0;
  }

 private:
  int t_;
};

struct TShipment {
  long id = 0;
  std::string manifest, track, consignee, city, country, service;
  platform::DateTime shipDate = 0, closeDate = 0;
  long pieces = 0;
  double weight = 0, declared = 0, charges = 0;
  bool outbound = true;  // neither a return nor another carrier's
};

struct TShipperHead {
  std::string name, account, address, city;
};

TShipment ReadShipment(int t) {
  TShipment s;
  s.id = x::lfetch(t, "SHIPMENTID");
  s.manifest = Trim(x::fetch(t, "MANI_NUM"));
  s.track = Trim(x::fetch(t, "TRACK_NO"));
  s.consignee = x::fetch(t, "ST_NAME");
  s.city = x::fetch(t, "ST_CITY");
  s.country = x::fetch(t, "ST_COUNTRY");
  s.service = Trim(x::fetch(t, "SRV_LVL"));
  s.shipDate = x::dtfetch(t, "SHIPDATE");
  s.closeDate = x::dtfetch(t, "CLOSEDATE");
  s.pieces = x::lfetch(t, "PKG_COUNT");
  s.weight = x::dfetch(t, "TOT_WGT");
  s.declared = x::dfetch(t, "DECL_VALUE");
  s.charges = x::dfetch(t, "CHARGE");
  const int rs = static_cast<int>(x::OptIFetch(t, "RS", 0));
  s.outbound = station::ReturnKindFromRs(rs) == 0 && x::OptIFetch(t, "CARRIER", 0) <= 1;
  return s;
}

// The live shipments of a table, of one manifest (or all when `manifest` is empty).
bool ReadShipments(const std::string& path, const std::string& manifest,
                   std::vector<TShipment>& out, TShipperHead* head, std::string& error) {
  station::TEngineUse engine;
  TTable t(engine.Context(), path);
  if (!t.Open(path, error)) return false;
  for (int rc = x::d4top(*t); rc == 0; rc = x::d4skip(*t, 1)) {
    if (x::d4deleted(*t) || x::tfetch(*t, "VOID")) continue;
    if (!manifest.empty() && Trim(x::fetch(*t, "MANI_NUM")) != Trim(manifest)) continue;
    if (head != nullptr && out.empty()) {
      head->name = x::fetch(*t, "SH_NAME");
      head->account = x::fetch(*t, "SH_ACCTNO");
      head->address = x::fetch(*t, "SH_ADDR1");
      head->city = Trim(x::fetch(*t, "SH_CITY")) + " " + Trim(x::fetch(*t, "SH_PROV")) + " " +
                   Trim(x::fetch(*t, "SH_POSTAL"));
    }
    out.push_back(ReadShipment(*t));
  }
  return true;
}

std::string CloseDateOf(const std::vector<TShipment>& list) {
  platform::DateTime d = list.empty() ? 0 : list.front().closeDate;
  if (d == 0) d = platform::dateOf(platform::now());
  return platform::formatDateTime("yyyymmdd", d);
}

QStringList ShipperHeading(const TStationSetup& s, const TShipperHead& h,
                           const std::string& manifest, const std::string& closeDate) {
  const QString date = QString::fromStdString(closeDate.substr(0, 4) + "-" +
                                              closeDate.substr(4, 2) + "-" + closeDate.substr(6));
  return {Tr(s, "Shipper: ", "Expéditeur : ") + Q(h.name) + "    " +
              Tr(s, "Account: ", "Compte : ") + Q(h.account),
          Q(h.address) + "  " + Q(h.city),
          Tr(s, "Manifest: ", "Manifeste : ") + Q(manifest) + "    " +
              Tr(s, "Close date: ", "Date de fermeture : ") + date};
}

struct TSum {
  long shipments = 0, pieces = 0;
  double weight = 0, declared = 0, charges = 0;
  void Add(const TShipment& s) {
    ++shipments;
    pieces += s.pieces;
    weight += s.weight;
    declared += s.declared;
    charges += s.charges;
  }
};

QString ShipmentCount(const TStationSetup& s, long n) {
  return QString::number(n) + Tr(s, " shipments", " envois");
}

void SortByServiceAndTrack(std::vector<TShipment>& list) {
  std::stable_sort(list.begin(), list.end(), [](const TShipment& a, const TShipment& b) {
    return a.service != b.service ? a.service < b.service : a.track < b.track;
  });
}

void SignatureBlock(const TStationSetup& s, TDocument& doc) {
  doc.rows.push_back({{}, TRow::Space});
  doc.rows.push_back({{Tr(s,
                          "Driver's signature: ______________________________    Date: "
                          "__________    Time: ________",
                          "Signature du chauffeur : ___________________________    Date : "
                          "__________    Heure : ________")},
                      TRow::Text});
  doc.rows.push_back({{Tr(s, "Pieces received: __________    Driver number: __________",
                          "Colis reçus : __________    Numéro du chauffeur : __________")},
                      TRow::Text});
}

}  // namespace

bool BuildDayManifest(const TStationSetup& s, const std::string& shipments,
                      const std::string& manifest, bool metric, int copyKind, TDocument& doc,
                      std::string& closeDate, std::string& error) {
  std::vector<TShipment> list;
  TShipperHead head;
  if (!ReadShipments(shipments, manifest, list, &head, error)) return false;
  SortByServiceAndTrack(list);
  closeDate = CloseDateOf(list);
  doc.title = Tr(s, "Day Manifest", "Manifeste de la journée");
  doc.mark = copyKind == 0 ? Tr(s, "CARRIER'S COPY", "COPIE DU TRANSPORTEUR")
                           : Tr(s, "SHIPPER'S COPY", "COPIE DE L'EXPÉDITEUR");
  doc.pageWord = Tr(s, "Page %1 of %2", "Page %1 de %2");
  doc.heading = ShipperHeading(s, head, manifest, closeDate);
  doc.landscape = true;
  doc.columns = {{Tr(s, "Tracking number", "Numéro de suivi"), 16},
                 {Tr(s, "Consignee", "Destinataire"), 24},
                 {Tr(s, "City", "Ville"), 16},
                 {Tr(s, "Ctry", "Pays"), 5},
                 {Tr(s, "Service", "Service"), 6},
                 {Tr(s, "Pieces", "Colis"), 6, true},
                 {Tr(s, "Weight", "Poids"), 10, true},
                 {Tr(s, "Declared", "Valeur décl."), 10, true},
                 {Tr(s, "Charges", "Frais"), 10, true}};
  doc.rows.reserve(list.size() + 64);
  TSum total, service;
  auto subtotal = [&](const std::string& code) {
    doc.rows.push_back(
        {{Tr(s, "Total service ", "Total service ") + Q(code), ShipmentCount(s, service.shipments),
          "", "", "", QString::number(service.pieces), Weight(service.weight, metric),
          Money(service.declared), Money(service.charges)},
         TRow::Subtotal});
    doc.rows.push_back({{}, TRow::Space});
    service = {};
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const TShipment& sh = list[i];
    doc.rows.push_back({{Q(sh.track), Q(sh.consignee), Q(sh.city), Q(sh.country), Q(sh.service),
                         QString::number(sh.pieces), Weight(sh.weight, metric), Money(sh.declared),
                         Money(sh.charges)}});
    service.Add(sh);
    total.Add(sh);
    if (i + 1 == list.size() || list[i + 1].service != sh.service) subtotal(sh.service);
  }
  doc.rows.push_back({{Tr(s, "Manifest total", "Total du manifeste"),
                       ShipmentCount(s, total.shipments), "", "", "", QString::number(total.pieces),
                       Weight(total.weight, metric), Money(total.declared), Money(total.charges)},
                      TRow::Total});
  if (copyKind == 0) SignatureBlock(s, doc);
  return true;
}

bool BuildPickupSummary(const TStationSetup& s, const std::string& shipments,
                        const std::string& manifest, bool metric, int kind, TDocument& doc,
                        std::string& closeDate, std::string& error) {
  std::vector<TShipment> list;
  TShipperHead head;
  if (!ReadShipments(shipments, manifest, list, &head, error)) return false;
  closeDate = CloseDateOf(list);
  if (kind == 0) std::erase_if(list, [](const TShipment& sh) { return !sh.outbound; });
  std::map<std::string, TSum> byService;
  TSum total;
  for (const auto& sh : list) {
    byService[sh.service].Add(sh);
    total.Add(sh);
  }
  doc.title = kind == 0 ? Tr(s, "Pickup Summary - Outbound", "Sommaire de cueillette - Départs")
                        : Tr(s, "Pickup Summary", "Sommaire de cueillette");
  doc.mark = kind == 2 ? Tr(s, "DRIVER'S COPY", "COPIE DU CHAUFFEUR")
                       : Tr(s, "SHIPPER'S COPY", "COPIE DE L'EXPÉDITEUR");
  doc.pageWord = Tr(s, "Page %1 of %2", "Page %1 de %2");
  doc.heading = ShipperHeading(s, head, manifest, closeDate);
  doc.columns = {{Tr(s, "Service", "Service"), 10},
                 {Tr(s, "Shipments", "Envois"), 8, true},
                 {Tr(s, "Pieces", "Colis"), 8, true},
                 {Tr(s, "Weight", "Poids"), 12, true}};
  for (const auto& [code, sum] : byService) {
    doc.rows.push_back({{Q(code), QString::number(sum.shipments), QString::number(sum.pieces),
                         Weight(sum.weight, metric)}});
  }
  doc.rows.push_back({{Tr(s, "Total", "Total"), QString::number(total.shipments),
                       QString::number(total.pieces), Weight(total.weight, metric)},
                      TRow::Total});
  SignatureBlock(s, doc);
  return true;
}

bool BuildDayShipments(const TStationSetup& s, const std::string& shipments,
                       const std::string& packages, TDocument& doc, std::string& closeDate,
                       std::string& error) {
  std::vector<TShipment> list;
  if (!ReadShipments(shipments, "", list, nullptr, error)) return false;
  std::map<long, long> packageCount;
  {
    station::TEngineUse engine;
    TTable t(engine.Context(), packages);
    if (!t.Open(packages, error)) return false;
    for (int rc = x::d4top(*t); rc == 0; rc = x::d4skip(*t, 1)) {
      if (!x::d4deleted(*t) && !x::tfetch(*t, "VOID")) ++packageCount[x::lfetch(*t, "SHIPMENTID")];
    }
  }
  std::stable_sort(list.begin(), list.end(), [](const TShipment& a, const TShipment& b) {
    return a.manifest != b.manifest ? a.manifest < b.manifest : a.track < b.track;
  });
  closeDate = CloseDateOf(list);
  doc.title = Tr(s, "Day Shipments", "Envois de la journée");
  doc.pageWord = Tr(s, "Page %1 of %2", "Page %1 de %2");
  doc.heading = {Tr(s, "Close date: ", "Date de fermeture : ") + QString::fromStdString(closeDate)};
  doc.landscape = true;
  doc.columns = {
      {Tr(s, "Manifest", "Manifeste"), 10},     {Tr(s, "Tracking number", "Numéro de suivi"), 16},
      {Tr(s, "Ship date", "Date d'envoi"), 10}, {Tr(s, "Consignee", "Destinataire"), 30},
      {Tr(s, "Service", "Service"), 6},         {Tr(s, "Packages", "Colis"), 7, true},
      {Tr(s, "Charges", "Frais"), 10, true}};
  TSum manifest, day;
  for (size_t i = 0; i < list.size(); ++i) {
    TShipment sh = list[i];
    const auto counted = packageCount.find(sh.id);
    if (counted != packageCount.end()) sh.pieces = counted->second;
    doc.rows.push_back({{Q(sh.manifest), Q(sh.track), Date(sh.shipDate), Q(sh.consignee),
                         Q(sh.service), QString::number(sh.pieces), Money(sh.charges)}});
    manifest.Add(sh);
    day.Add(sh);
    if (i + 1 == list.size() || list[i + 1].manifest != sh.manifest) {
      doc.rows.push_back(
          {{Tr(s, "Total ", "Total ") + Q(sh.manifest), ShipmentCount(s, manifest.shipments), "",
            "", "", QString::number(manifest.pieces), Money(manifest.charges)},
           TRow::Subtotal});
      manifest = {};
    }
  }
  doc.rows.push_back({{Tr(s, "Day total", "Total de la journée"), ShipmentCount(s, day.shipments),
                       "", "", "", QString::number(day.pieces), Money(day.charges)},
                      TRow::Total});
  return true;
}

bool BuildMasterInvoices(const TStationSetup& s, const std::string& shipments,
                         const std::string& masterInvoices, int consolidationType, TDocument& doc,
                         long& lines, std::string& closeDate, std::string& error) {
  std::vector<TShipment> list;
  if (!ReadShipments(shipments, "", list, nullptr, error)) return false;
  closeDate = CloseDateOf(list);
  std::map<std::string, const TShipment*> byTrack;
  for (const auto& sh : list) byTrack[sh.track] = &sh;
  struct TLine {
    std::string lead, invoice;
    QStringList cells;
    double total;
  };
  std::vector<TLine> items;
  {
    station::TEngineUse engine;
    TTable t(engine.Context(), masterInvoices);
    if (!t.Open(masterInvoices, error)) return false;
    for (int rc = x::d4top(*t); rc == 0; rc = x::d4skip(*t, 1)) {
      if (x::d4deleted(*t)) continue;
      const double total = x::dfetch(*t, "TOTAL_VAL");
      items.push_back(
          {Trim(x::fetch(*t, "LEADTRACKN")),
           x::fetch(*t, "INVOICE_NO"),
           {Q(x::fetch(*t, "PART_NUM")), Q(x::fetch(*t, "PART_DESC1")),
            QString::number(x::dfetch(*t, "NUM_UNITS"), 'f', 2), Q(x::fetch(*t, "UNIT_MEAS")),
            QString::number(x::dfetch(*t, "UNIT_VALUE"), 'f', 2), Money(total),
            Q(x::fetch(*t, "CTRY_ORG"))},
           total});
    }
  }
  lines = static_cast<long>(items.size());
  std::stable_sort(items.begin(), items.end(),
                   [](const TLine& a, const TLine& b) { return a.lead < b.lead; });
  doc.title = Tr(s, "Master Invoices", "Factures principales");
  doc.pageWord = Tr(s, "Page %1 of %2", "Page %1 de %2");
  doc.heading = {Tr(s, "Close date: ", "Date de fermeture : ") + QString::fromStdString(closeDate) +
                 "    " + Tr(s, "Consolidation type: ", "Type de consolidation : ") +
                 QString::number(consolidationType)};
  doc.columns = {{Tr(s, "Part", "Article"), 12},
                 {Tr(s, "Description", "Description"), 28},
                 {Tr(s, "Units", "Unités"), 8, true},
                 {Tr(s, "Measure", "Mesure"), 6},
                 {Tr(s, "Unit value", "Valeur unitaire"), 10, true},
                 {Tr(s, "Total", "Total"), 10, true},
                 {Tr(s, "Origin", "Origine"), 6}};
  double invoiceTotal = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const TLine& line = items[i];
    if (i == 0 || items[i - 1].lead != line.lead) {
      const auto lead = byTrack.find(line.lead);
      const QString consignee = lead == byTrack.end() ? QString() : Q(lead->second->consignee);
      doc.rows.push_back(
          {{Tr(s, "Invoice ", "Facture ") + Q(line.invoice) + "    " +
            Tr(s, "Lead shipment ", "Envoi principal ") + Q(line.lead) + "    " + consignee},
           TRow::Text});
    }
    doc.rows.push_back({line.cells});
    invoiceTotal += line.total;
    if (i + 1 == items.size() || items[i + 1].lead != line.lead) {
      doc.rows.push_back(
          {{Tr(s, "Invoice total", "Total de la facture"), "", "", "", "", Money(invoiceTotal), ""},
           TRow::Subtotal});
      doc.rows.push_back({{}, TRow::Space});
      invoiceTotal = 0;
    }
  }
  return true;
}

bool BuildProofOfDelivery(const TStationSetup& s, const std::string& programDir,
                          const std::string& trackingNumber, const std::string& archive,
                          int shipmentId, TDocument& doc, std::string& error) {
  station::TEngineUse engine;
  const int cb = engine.Context();
  const std::string track = Trim(trackingNumber);
  doc.title = Tr(s, "Proof of Delivery", "Preuve de livraison");
  doc.pageWord = Tr(s, "Page %1 of %2", "Page %1 de %2");
  doc.heading = {Tr(s, "Tracking number: ", "Numéro de suivi : ") + Q(track)};
  auto text = [&](const QString& line) { doc.rows.push_back({{line}, TRow::Text}); };
  {
    TTable t(cb, archive);
    if (!t.Open(archive, error)) return false;
    bool found = false;
    for (int rc = x::d4top(*t); rc == 0 && !found; rc = x::d4skip(*t, 1)) {
      if (x::d4deleted(*t) || x::lfetch(*t, "SHIPMENTID") != shipmentId) continue;
      found = true;
      const TShipment sh = ReadShipment(*t);
      text(Tr(s, "Shipped: ", "Expédié : ") + Date(sh.shipDate) + "    " +
           Tr(s, "Service: ", "Service : ") + Q(sh.service) + "    " +
           Tr(s, "Pieces: ", "Colis : ") + QString::number(sh.pieces));
      text(Tr(s, "From: ", "De : ") + Q(x::fetch(*t, "SH_NAME")) + "  " +
           Tr(s, "Account ", "Compte ") + Q(x::fetch(*t, "SH_ACCTNO")));
      text(Tr(s, "To: ", "À : ") + Q(sh.consignee) + ", " + Q(x::fetch(*t, "ST_ADDR1")) + ", " +
           Q(sh.city) + " " + Q(x::fetch(*t, "ST_PROV")) + " " + Q(sh.country));
    }
    if (!found) {
      error = "shipment " + std::to_string(shipmentId) + " is not in " + archive;
      return false;
    }
  }
  {
    const std::string path = platform::joinPath(programDir, "TRACKHDR");
    TTable t(cb, path, "TRACK_NO");
    if (!t.Open(path, error)) return false;
    doc.rows.push_back({{}, TRow::Space});
    if (x::d4seek(*t, track) == 0 && x::tfetch(*t, "DELFLAG")) {
      text(Tr(s, "Delivered: ", "Livré : ") + Q(x::fetch(*t, "DELDATE")) + " " +
           Q(x::fetch(*t, "DELTIME")) + "    " + Tr(s, "Signed by: ", "Signé par : ") +
           Q(x::fetch(*t, "RECIPIENT")) + "    " + Tr(s, "Left at: ", "Laissé à : ") +
           Q(x::fetch(*t, "LOCATION")));
    } else {
      text(Tr(s, "Not delivered yet according to the last tracking answer",
              "Pas encore livré selon la dernière réponse de suivi"));
    }
    doc.rows.push_back({{}, TRow::Space});
  }
  const std::string path = platform::joinPath(programDir, "TRACKDET");
  TTable t(cb, path);
  if (!t.Open(path, error)) return false;
  doc.columns = {{Tr(s, "Date", "Date"), 10},
                 {Tr(s, "Time", "Heure"), 6},
                 {Tr(s, "Scan", "Lecture"), 30},
                 {Tr(s, "Location", "Endroit"), 20}};
  for (int rc = x::d4top(*t); rc == 0; rc = x::d4skip(*t, 1)) {
    if (x::d4deleted(*t) || Trim(x::fetch(*t, "TRACK_NO")) != track) continue;
    doc.rows.push_back(
        {{Q(x::fetch(*t, "SCAN_DATE")), Q(x::fetch(*t, "SCAN_TIME")), Q(x::fetch(*t, "DESC")),
          Q(x::fetch(*t, "CITY")) + " " + Q(x::fetch(*t, "PROV")) + " " +
              Q(x::fetch(*t, "COUNTRY"))}});
  }
  return true;
}

}  // namespace kv::printlibs
