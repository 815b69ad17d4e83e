// TShipment: the consolidated-entry records. The CONSOL record of an entry's lead number, the
// completion of a new entry when its parent shipment is saved, and the child shipment that
// carries the entry's importer of record.
#include <memory>
#include <string>

#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"

namespace kv::shipment {

using station::TShipperInfo;

namespace {

// Positions the open CONSOL table (tag "LEAD_TRACK") on the live record of `lead`.
bool SeekLead(int t, std::string_view lead) {
  if (lead.empty()) return false;
  for (int rc = xbase::d4seek(t, lead); rc == 0; rc = xbase::d4seekNext(t, lead)) {
    if (xbase::d4deleted(t) == 0 && io::Trim(io::Text(t, "LEAD_TRACK")) == lead) return true;
  }
  return false;
}

// The parts of an address block that a consolidated-entry child takes from its parent.
void CopyParty(const TShipperInfo& from, TShipperInfo& to) {
  to.AccountNumber = from.AccountNumber;
  for (int i : {TShipperInfo::kCustomerId, TShipperInfo::kTaxId, TShipperInfo::kName,
                TShipperInfo::kContact, TShipperInfo::kTelephone, TShipperInfo::kAddress1,
                TShipperInfo::kAddress2, TShipperInfo::kAddress3, TShipperInfo::kCountry,
                TShipperInfo::kCity, TShipperInfo::kProvince}) {
    to.SetAddressText(i, from.AddressText(i));
  }
  to.SetPostalCode(from.PostalCode());
}

// An address block from the fields of the current gccior record named by `fields`: name,
// contact, phone, address lines 1 to 3, country, postal code, city and province.
void ReadParty(int t, const char* const (&fields)[10], TShipperInfo& to) {
  static constexpr int kTexts[] = {TShipperInfo::kName,      TShipperInfo::kContact,
                                   TShipperInfo::kTelephone, TShipperInfo::kAddress1,
                                   TShipperInfo::kAddress2,  TShipperInfo::kAddress3,
                                   TShipperInfo::kCountry,   TShipperInfo::kPostalCode,
                                   TShipperInfo::kCity,      TShipperInfo::kProvince};
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    to.SetAddressText(kTexts[i], io::Text(t, fields[i]));
  }
  to.SetPostalCode(io::Text(t, fields[7]));
}

constexpr const char* kImporterFields[10] = {"db_name",  "db_contact", "db_phone",   "db_addr1",
                                             "db_addr2", "db_addr3",   "db_country", "db_postal",
                                             "db_city",  "db_prov"};
constexpr const char* kSoldToFields[10] = {"so_name",  "so_contact", "so_phone", "so_addr1",
                                           "so_addr2", "so_addr3",   "so_ctry",  "so_postal",
                                           "so_city",  "so_prov"};

}  // namespace

std::string TShipment::FindConsolTrack(std::string_view leadNumber) {
  error_.clear();
  station::TEngineUse engine;
  io::TOpenTable c(engine.Context(), detail::TablePath(settings_->DataDir(), "CONSOL"),
                   "LEAD_TRACK", error_);
  if (!c || !SeekLead(c.Handle(), leadNumber)) return {};
  return io::Text(c.Handle(), "TRACK_NO");
}

// The CONSOL record of the lead number TRACK_NO in `dir`: a new one for an entry just begun
// (`isVoid`), otherwise the one of that lead, added when it is missing.
bool TShipment::WriteConsolRecord(std::string_view dir, bool isVoid) {
  station::TEngineUse engine;
  io::TOpenTable c(engine.Context(), detail::TablePath(dir, "CONSOL"), "LEAD_TRACK", error_);
  if (!c) return false;
  const int t = c.Handle();
  if ((isVoid || !SeekLead(t, TRACK_NO)) && !Append(t)) return false;
  io::PutText(t, "LEAD_TRACK", TRACK_NO);
  io::PutInt(t, "CONSOL_TYP", GCC);
  io::PutInt(t, "SHIPMENTID", SHIPMENTID);
  io::PutText(t, "TRACK_NO", ConsolTrackNo);
  io::PutFlag(t, "VOID", isVoid);
  return c.Close(error_);
}

bool TShipment::CompleteConsolidatedEntry(std::string_view dir) {
  if (!WriteConsolRecord(dir, false) || !CreateConsolidatedEntry()) return false;
  ConsolMarker = false;
  ParentShipmentId = -1;
  ConsolTrackNo.clear();
  ConsolInvoiceNo.clear();
  ConsolComments.clear();
  ConsolDescription.clear();
  ConsolDeclaration.clear();
  return true;
}

// The importer of record of the parent's WS_ID from gccior; `found` false when it has none.
bool TShipment::TakeImporterOfRecord(const TShipment& parent, bool& found) {
  station::TEngineUse engine;
  io::TOpenTable g(engine.Context(), detail::TablePath(settings_->DataDir(), "gccior"), "ior_id",
                   error_);
  if (!g) return false;
  const int t = g.Handle();
  const std::string id = io::Trim(parent.WS_ID);
  found = !id.empty() && xbase::d4seek(t, id) == 0 && io::Trim(io::Text(t, "ior_id")) == id;
  if (!found) return true;
  ShipTo.SetAddressText(TShipperInfo::kCustomerId, "");
  ShipTo.AccountNumber.clear();
  ShipTo.SetAddressText(TShipperInfo::kTaxId, "");
  ReadParty(t, kImporterFields, ShipTo);
  SoldTo.SetAddressText(TShipperInfo::kCustomerId, "");
  SoldTo.AccountNumber = io::Text(t, "so_acctno");
  SoldTo.SetAddressText(TShipperInfo::kTaxId, io::Text(t, "so_taxid"));
  ReadParty(t, kSoldToFields, SoldTo);
  INVOICE_NO = io::Text(t, "mci_invno");
  COMM_ENTS = io::Text(t, "mci_comnts");
  CUSTOMS_D = io::Text(t, "mci_desc");
  DECL_STMT = io::Text(t, "mci_decl");
  CONS_ID = static_cast<int>(io::Int(t, "db_type"));
  WS_ID = io::Text(t, "ior_id");
  return true;
}

namespace {

// What a consolidated-entry child takes from its parent when no importer of record is looked up:
// the sold-to party and the entry's four texts.
void TakeParentSoldTo(const TShipment& parent, TShipment& child) {
  CopyParty(parent.SoldTo, child.SoldTo);
  child.INVOICE_NO = parent.ConsolInvoiceNo;
  child.COMM_ENTS = parent.ConsolComments;
  child.CUSTOMS_D = parent.ConsolDescription;
  child.DECL_STMT = parent.ConsolDeclaration;
}

// The rest of the child: the parent's billing, service and customs data, and one package of
// weight 1 that carries the entry's tracking number.
void TakeParentEntry(const TShipment& parent, TShipment& child) {
  CopyParty(parent.BillTo, child.BillTo);
  CopyParty(parent.DutyTo, child.DutyTo);
  child.BILL_OPT = parent.BILL_OPT;
  child.BILL_FRT = parent.BILL_FRT;
  child.BILL_DT = parent.BILL_DT;
  child.SRV_LVL = parent.SRV_LVL;
  child.PKG_TYPE = 9;
  child.PKG_COUNT = 1;
  child.TOT_WGT = 1;
  child.BILL_WGT = 1;
  auto package = std::make_unique<TPackage>(parent.Settings());
  package->InitDefaults(true);
  package->WGT = 1;
  package->METRIC = parent.Settings().Units() == 1;
  package->TRACK_NO = parent.ConsolTrackNo;
  child.AppendPackage(std::move(package));
  child.CST_BROKER = parent.CST_BROKER;
  child.GCC = parent.GCC;
  child.PORT_CODE = parent.PORT_CODE;
}

}  // namespace

bool TShipment::CreateConsolidatedEntry() {
  error_.clear();
  TShipment child(*settings_);
  child.Clear();
  child.TRACK_NO = TRACK_NO;
  child.SHIPMENTID = ParentShipmentId;
  bool found = false;
  if (settings_->LookupSoldTo().Value() && !child.TakeImporterOfRecord(*this, found)) {
    error_ = child.ErrorText();
    return false;
  }
  if (!found) TakeParentSoldTo(*this, child);
  TakeParentEntry(*this, child);
  if (child.AssignNumbers(true, child, -1)) {
    child.ERR_STAT = "I";
    const std::string& dir = settings_->DataDir();
    if (child.SaveAll(dir, "SHIPMENT", "INVOICE", "DANGER", "PACKAGE")) return true;
  }
  error_ = "cannot write the consolidated entry " + TRACK_NO + ": " + child.ErrorText();
  return false;
}

}  // namespace kv::shipment
