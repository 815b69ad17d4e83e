// The station's shippers and its working tables other than the shipments; the tables of the
// program directory (LANGUAGE and the tracking and pickup tables).
#include <cmath>
#include <cstdio>

#include "tools/demostation/model.h"
#include "tools/schema/tables.h"

namespace kv::demo {

namespace {

using namespace schema::tables;

// An urban area whose first letter is one of `letters`, picked by the generator.
const Fsa& areaIn(Station& st, std::string_view letters) {
  std::vector<const Fsa*> pool;
  for (size_t i : st.canada.urban) {
    const Fsa& a = st.canada.areas[i];
    if (letters.find(a.code[0]) != std::string_view::npos) pool.push_back(&a);
  }
  if (pool.empty()) return st.canada.areas[st.canada.urban.front()];
  return *pool[st.rng.index(pool.size())];
}

StationShipper canadianShipper(Station& st, std::string_view letters, int number) {
  const bool french = st.options.french;
  const Fsa& area = areaIn(st, letters);
  StationShipper s;
  Party& p = s.address;
  p.acct = accountNumber(st.rng);
  p.name = companyName(st.rng, french);
  p.contact = personName(st.rng, french);
  p.addr1 = streetLine(st.rng, french);
  p.addr2 = st.rng.chance(0.5) ? "UNIT " + std::to_string(st.rng.between(1, 30)) : "";
  p.postal = postalCodeIn(st.rng, area);
  p.city = area.city;
  p.prov = area.province;
  p.country = "CA";
  const std::string areaCode = canadianAreaCode(p.prov, st.rng);
  p.phone = phoneNumber(st.rng, areaCode);
  p.fax = phoneNumber(st.rng, areaCode);
  char bn[24];
  std::snprintf(bn, sizeof bn, "%09ldRT0001", st.rng.between(100000000, 999999999));
  p.taxId = bn;
  char id[16];
  std::snprintf(id, sizeof id, "SHP%03d", number);
  s.id = id;
  s.zoneTable = area.region;
  s.book1 = st.rng.between(10000, 99999);
  s.book2 = s.book1 + st.rng.between(1, 500);
  s.page = static_cast<int>(st.rng.between(0, 60));
  s.fsiAccount = "F" + std::to_string(st.rng.between(100000, 999999));
  return s;
}

StationShipper usShipper(Station& st, int number) {
  StationShipper s;
  Party& p = s.address;
  p.acct = accountNumber(st.rng);
  p.name = companyName(st.rng, false);
  p.contact = personName(st.rng, false);
  p.addr1 = streetLine(st.rng, false);
  p.postal = "14202";
  p.city = "BUFFALO";
  p.prov = "NY";
  p.country = "US";
  p.phone = phoneNumber(st.rng, "716");
  p.taxId = std::to_string(st.rng.between(10, 99)) + "-" +
            std::to_string(st.rng.between(1000000, 9999999));
  char id[16];
  std::snprintf(id, sizeof id, "SHP%03d", number);
  s.id = id;
  s.nacb = true;
  s.dangerousGoods = false;
  s.book1 = st.rng.between(10000, 99999);
  s.book2 = s.book1 + 1;
  s.fsiAccount = "F" + std::to_string(st.rng.between(100000, 999999));
  return s;
}

void putShipper(RecordBuffer& rec, const Station& st, const StationShipper& s) {
  const Party& p = s.address;
  rec.text("SHIPPER_ID", s.id);
  rec.flag("MAIN", s.main);
  rec.text("SH_ACCTNO", p.acct);
  rec.text("SH_NAME", p.name);
  rec.text("SH_CONTACT", p.contact);
  rec.text("SH_ADDR1", p.addr1);
  rec.text("SH_ADDR2", p.addr2);
  rec.text("SH_ADDR3", p.addr3);
  rec.text("SH_POSTAL", p.postal);
  rec.text("SH_CITY", p.city);
  rec.text("SH_PROV", p.prov);
  rec.text("SH_PHONE", p.phone);
  rec.text("SH_FAX", p.fax);
  rec.text("SH_TAXID", p.taxId);
  rec.text("SH_COUNTRY", p.country);
  rec.flag("COMMD", s.commissioned);
  rec.number("SEQNO", s.main ? static_cast<double>(st.uploadSequence) : 0.0);
  rec.number("TRACK_NUM", s.main ? static_cast<double>(st.trackNumber) : 0.0);
  rec.number("PAGE", s.page);
  rec.number("BOOK1", static_cast<double>(s.book1));
  rec.number("BOOK2", static_cast<double>(s.book2));
  if (s.waiting) rec.text("ERR_MESS", "Waiting for book numbers");
  rec.flag("NACB", s.nacb);
  // The consolidated-entry consignee: a customs broker across the border.
  rec.text("CSE_NAME", "BORDERLINE CUSTOMS BROKERS");
  rec.text("CSE_ADDR1", "200 INTERNATIONAL DR");
  rec.text("CSE_POSTAL", "12919");
  rec.text("CSE_CITY", "CHAMPLAIN");
  rec.text("CSE_PROV", "NY");
  rec.text("CSE_CTRY", "US");
  rec.flag("CODSAME", true);
  rec.flag("USCOD_SAME", false);
  rec.text("USCOD_NAME", p.name);
  rec.text("USCOD_CONT", p.contact);
  rec.text("USCOD_ADDR", "PO BOX 1150");
  rec.text("USCOD_POST", "14240");
  rec.text("USCOD_CITY", "BUFFALO");
  rec.text("USCOD_PROV", "NY");
  rec.text("USCOD_PHON", "716-555-0142");
  rec.flag("USE_CSE", false);
  rec.flag("USE_CC", false);
  rec.flag("USE_US_DIR", false);
  rec.flag("IDG_IATA", s.dangerousGoods);
  rec.number("CSE_GRP_BY", 0);
  rec.text("CSE_BROKER", "US123");
  rec.flag("DDG_IATA", s.dangerousGoods);
  rec.flag("TDG", s.dangerousGoods);
  rec.flag("CB_TDG", s.dangerousGoods);
  rec.flag("EXCH_COLL", false);
  rec.flag("ISC", true);
  rec.flag("E_INV", !s.nacb);
  rec.flag("DRY_ICE", true);
  rec.flag("PRO_RESP", true);
  rec.text("ISC_TYPES", "ABDSPRPLSDSXTB");
  if (s.main) {
    rec.text("CSE_TRACK", "100250");
    rec.number("CSE_TRK_ST", 100000);
    rec.number("CSE_TRK_EN", 199999);
    rec.text("CSE_LD_LTR", "CE");
  }
}

}  // namespace

void buildShippers(Station& st) {
  StationShipper main = canadianShipper(st, st.options.french ? "H" : "L", 1);
  main.main = true;
  st.shippers.push_back(main);
  if (!st.options.multiShipper) return;
  const int count = std::max(2, st.options.shippers);
  static constexpr std::string_view kElsewhere[] = {"MK", "VT", "GJ", "RS", "BE"};
  for (int n = 2; n <= count; ++n) {
    if (n == count && count >= 4) {
      // Added to the station and waiting for its tracking-number books.
      StationShipper s = canadianShipper(st, "KLMN", n);
      s.waiting = true;
      s.book1 = s.book2 = 0;
      s.page = 0;
      st.shippers.push_back(s);
    } else if (n == count - (count >= 4 ? 1 : 0) && count >= 3) {
      st.shippers.push_back(usShipper(st, n));
    } else {
      st.shippers.push_back(canadianShipper(st, kElsewhere[(n - 2) % 5], n));
    }
  }
}

void writeCounterTables(Station& st) {
  {
    BulkTable t(st.dataDir, kShipper, st.counts);
    for (const StationShipper& s : st.shippers) {
      putShipper(t.record(), st, s);
      t.append();
    }
    t.finish();
  }
  {
    BulkTable t(st.dataDir, kShipNo, st.counts);
    t.record().number("SHIPMENTID", static_cast<double>(st.shipmentId));
    t.append();
    t.finish();
  }
}

void writeDataTables(Station& st) {
  {
    static constexpr struct {
      const char* no;
      const char* desc;
      double l, w, h;
    } kBoxes[] = {
        {"SMALL", "SMALL BOX", 12, 10, 4},
        {"MEDIUM", "MEDIUM BOX", 16, 12, 8},
        {"LARGE", "LARGE BOX", 24, 18, 12},
        {"B12", "CUBE 12", 12, 12, 12},
        {"B18", "CUBE 18", 18, 18, 18},
        {"TUBE36", "MAILING TUBE", 36, 4, 4},
        {"WINE2", "WINE SHIPPER 2 BOTTLES", 15, 8, 5},
        {"FLAT", "FLAT DOCUMENT BOX", 15, 12, 2},
    };
    const double cm = st.metric() ? 2.54 : 1.0;
    BulkTable t(st.dataDir, kBox, st.counts);
    for (const auto& b : kBoxes) {
      RecordBuffer& rec = t.record();
      rec.text("BOX_NO", b.no);
      rec.text("BOX_DESC", b.desc);
      rec.number("LENGTH", std::round(b.l * cm));
      rec.number("WIDTH", std::round(b.w * cm));
      rec.number("HEIGHT", std::round(b.h * cm));
      t.append();
    }
    t.finish();
  }
  {
    BulkTable t(st.dataDir, kPldSetup, st.counts);
    t.record().number("SEQNO", static_cast<double>(st.uploadSequence));
    t.append();
    t.finish();
  }
  BulkTable(st.dataDir, kPldStat, st.counts).finish();
  BulkTable(st.dataDir, kConsol, st.counts).finish();
  BulkTable(st.dataDir, kMInvoice, st.counts).finish();
  {
    // One truck record per freight shipment, and one left over from a shipment deleted since.
    BulkTable t(st.dataDir, kTruck, st.counts);
    std::vector<std::string> numbers = st.truckNumbers;
    numbers.push_back("T1999999");
    for (const std::string& no : numbers) {
      RecordBuffer& rec = t.record();
      rec.text("TRUCK_NO", no);
      rec.text("LTL_NO", "PRO" + std::to_string(st.rng.between(1000000, 9999999)));
      rec.text("SHIPPER_ID", st.mainShipper().id);
      rec.date("SHIPDATE", st.day);
      rec.number("PIECES", static_cast<double>(st.rng.between(1, 4)));
      rec.number("WEIGHT", static_cast<double>(st.rng.between(150, 2400)));
      rec.number("CLASS", 70);
      rec.text("TERMS_SALE", "PPD");
      rec.text("SCAC_CODE", "KVFT");
      rec.number("DISCOUNT", 12.5);
      rec.number("FREIGHT", std::round(st.rng.real(180, 900) * 100) / 100);
      rec.number("INSURANCE", 0);
      t.append();
    }
    t.finish();
  }
  {
    BulkTable t(st.dataDir, kFsi, st.counts);
    for (const StationShipper& s : st.shippers) {
      RecordBuffer& rec = t.record();
      rec.text("SHIPPER_ID", s.id);
      rec.text("FSI_ACCTNO", s.fsiAccount);
      rec.text("NAME", s.address.name);
      rec.text("ADDRESS1", s.address.addr1);
      rec.text("ADDRESS2", s.address.addr2);
      rec.text("POSTAL", s.address.postal);
      rec.text("CITY", s.address.city);
      rec.text("CTRY_CODE", s.address.country);
      rec.text("PROVINCE", s.address.prov);
      rec.text("PHONE", s.address.phone);
      rec.number("CLASS", 70);
      t.append();
    }
    t.finish();
  }
  {
    BulkTable t(st.dataDir, kGccIor, st.counts);
    for (int i = 1; i <= 3; ++i) {
      RecordBuffer& rec = t.record();
      rec.text("IOR_ID", "IOR" + std::to_string(i));
      rec.text("DB_NAME", i == 1 ? "NIAGARA IMPORT SERVICES" : companyName(st.rng, false));
      rec.text("DB_CONTACT", personName(st.rng, false));
      rec.text("DB_PHONE", phoneNumber(st.rng, "716"));
      rec.text("DB_ADDR1", streetLine(st.rng, false));
      rec.text("DB_COUNTRY", "US");
      rec.text("DB_POSTAL", "14202");
      rec.text("DB_CITY", "BUFFALO");
      rec.text("DB_PROV", "NY");
      rec.number("DB_TYPE", i);
      rec.text("SO_ACCTNO", st.mainShipper().address.acct);
      rec.text("SO_TAXID", st.mainShipper().address.taxId);
      rec.text("SO_NAME", st.mainShipper().address.name);
      rec.text("SO_CONTACT", st.mainShipper().address.contact);
      rec.text("SO_PHONE", st.mainShipper().address.phone);
      rec.text("SO_ADDR1", st.mainShipper().address.addr1);
      rec.text("SO_CTRY", "CA");
      rec.text("SO_POSTAL", st.mainShipper().address.postal);
      rec.text("SO_CITY", st.mainShipper().address.city);
      rec.text("SO_PROV", st.mainShipper().address.prov);
      rec.text("MCI_INVNO", "MCI" + std::to_string(1000 + i));
      rec.text("MCI_COMNTS", "CONSOLIDATED CLEARANCE");
      rec.text("MCI_DESC", "GENERAL MERCHANDISE");
      rec.text("MCI_DECL", "THESE COMMODITIES ARE LICENSED FOR THE ULTIMATE DESTINATION SHOWN.");
      t.append();
    }
    t.finish();
  }
  {
    static constexpr std::pair<const char*, const char*> kCodes[] = {
        {"AB", "ADVANCE BILLING"},   {"DS", "DUTY AND TAX SPLIT"}, {"PR", "PREMIUM CLEARANCE"},
        {"PL", "PAPERLESS INVOICE"}, {"SD", "SATURDAY DELIVERY"},  {"SX", "SATURDAY EXPRESS"},
        {"TB", "THIRD PARTY BROKER"}};
    BulkTable t(st.dataDir, kIscTypes, st.counts);
    for (const auto& [code, desc] : kCodes) {
      t.record().text("CODE", code);
      t.record().text("DESC", desc);
      t.append();
    }
    t.finish();
  }
}

void writeProgramTables(Station& st) {
  struct Message {
    int number;
    const char* english;
    const char* french;
  };
  static constexpr Message kMessages[] = {
      {5316, "Delivered", "Livré"},
      {5317, "In transit", "En transit"},
      {5404, "Activity", "Activité"},
      {5405, "City", "Ville"},
      {5406, "Prov/State", "Prov./État"},
      {5407, "Country", "Pays"},
      {5408, "Date", "Date"},
      {5409, "Time", "Heure"},
      {5421, "Tracking Number:", "Numéro de suivi :"},
      {5422, "Service Level:", "Niveau de service :"},
      {5423, "Status:", "État :"},
      {5424, "Delivery Date:", "Date de livraison :"},
      {5425, "Delivery Time:", "Heure de livraison :"},
      {5426, "Signed By:", "Signé par :"},
      {8207, "No tracking information is available for this number.",
       "Aucune information de suivi n'est disponible pour ce numéro."},
      {8208, "Tracking request complete.", "Demande de suivi terminée."},
  };
  struct FormText {
    const char* form;
    const char* control;
    const char* property;
    const char* french;
  };
  // The French texts of the tracking window and its add window; the English ones are the
  // windows' own.
  static constexpr FormText kForms[] = {
      {"frmTrack", "frmTrack", "Caption", "Suivi des colis"},
      {"frmTrack", "btnAdd", "Caption", "&Ajouter"},
      {"frmTrack", "btnDelete", "Caption", "&Supprimer"},
      {"frmTrack", "btnDial", "Caption", "&Suivre"},
      {"frmTrack", "btnPrintPOD", "Caption", "&Imprimer la preuve de livraison"},
      {"frmTrack", "btnDial", "Hint", "Demander l'état des numéros de la liste"},
      {"frmInput", "frmInput", "Caption", "Ajouter à la liste de suivi"},
      {"frmInput", "chkSeq", "Caption", "Séquentiel?"},
      {"frmInput", "lblHowMany", "Caption", "Combien au total?"},
      {"frmInput", "btnOk", "Caption", "&Ok"},
      {"frmInput", "btnCancel", "Caption", "&Annuler"},
  };
  {
    BulkTable t(st.programDir, kLanguage, st.counts);
    for (const Message& m : kMessages) {
      for (int lang = 0; lang < 2; ++lang) {
        RecordBuffer& rec = t.record();
        rec.text("LANG_CODE", lang == 0 ? "US" : "FR");
        rec.number("MSG_NO", m.number);
        rec.text("TEXT", cp(lang == 0 ? m.english : m.french));
        t.append();
      }
    }
    for (const FormText& f : kForms) {
      RecordBuffer& rec = t.record();
      rec.text("LANG_CODE", "FR");
      rec.number("MSG_NO", 0);
      rec.text("FORM", f.form);
      rec.text("CONTROL", f.control);
      rec.text("PROPERTY", f.property);
      rec.text("TEXT", cp(f.french));
      t.append();
    }
    t.finish();
  }
  {
    // Numbers a clerk added to the tracking list by hand.
    BulkTable t(st.programDir, kTrackReq, st.counts);
    for (const std::string& no : st.trackingSample) {
      t.record().text("TRACK_NO", no);
      t.record().number("SHIPMENTID", -1);
      t.append();
    }
    t.finish();
  }
  BulkTable(st.programDir, kTrackHdr, st.counts).finish();
  BulkTable(st.programDir, kTrackDet, st.counts).finish();
  BulkTable(st.programDir, kPickup, st.counts).finish();
}

}  // namespace kv::demo
