// TShipment: construction, Clear and Load.
#include "shipment/shipment.h"

#include <optional>
#include <string>

#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

namespace {

float Single(double value) {
  return static_cast<float>(value);
}

}  // namespace

TShipment::TShipment(station::TSystemSettings& settings)
    : BoxLookup(settings.DataDir()), settings_(&settings) {
  for (station::TShipperInfo* block : {&Shipper, &ShipTo, &SoldTo, &BillTo, &DutyTo, &FsiAccount}) {
    block->SetRatingDir(settings.RatingDir());
  }
}

TShipment::~TShipment() = default;

bool TShipment::MultiShipperHV() const {
  return settings_->IsHV() && settings_->MultiShipper().Value();
}

void TShipment::AppendPackage(std::unique_ptr<TPackage> package) {
  if (package) Packages.push_back(std::move(package));
}

std::string TShipment::Reference(int i) const {
  return i >= 0 && i < static_cast<int>(References.size()) ? References[static_cast<size_t>(i)]
                                                           : std::string();
}

void TShipment::SetReference(int i, std::string_view text) {
  if (i >= 0 && i < static_cast<int>(References.size())) {
    References[static_cast<size_t>(i)] = std::string(text);
  }
}

void TShipment::Clear() {
  Packages.clear();
  InvoiceLines.clear();
  for (station::TShipperInfo* block : {&Shipper, &ShipTo, &SoldTo, &BillTo, &DutyTo, &FsiAccount}) {
    block->Reset();
  }
  BoxLookup = TBoxInfo(settings_->DataDir());
  static_cast<TShipmentData&>(*this) = TShipmentData{};
  PKG_TYPE = settings_->DefaultPackageType().Value();
  SRV_LVL = "00";
  PALLETID = std::string(1, '\0');
  ParentShipmentId = -1;
}

// ---- Load ------------------------------------------------------------------------------------

bool TShipment::Load(std::string_view dir, std::string_view shipmentTable, bool withInvoiceLines,
                     long shipmentId, std::string_view invoiceTable, std::string_view dangerTable,
                     std::string_view packageTable) {
  error_.clear();
  station::TEngineUse engine;
  const int cb = engine.Context();
  // Every table is opened before anything changes, so a failure leaves the shipment as it was.
  io::TOpenTable s(cb, detail::TablePath(dir, shipmentTable), "SHIPMENTID", error_);
  if (!s) return false;
  const int t = s.Handle();
  if (!io::SeekLive(t, "SHIPMENTID", shipmentId)) {
    error_ = "shipment " + std::to_string(shipmentId) + " is not in " +
             detail::TablePath(dir, shipmentTable);
    return false;
  }
  io::TOpenTable p(cb, detail::TablePath(dir, packageTable), "SHIPMENTID", error_);
  if (!p) return false;
  std::optional<io::TOpenTable> inv;
  if (withInvoiceLines) {
    inv.emplace(cb, detail::TablePath(dir, invoiceTable), "SHIPMENTID", error_);
    if (!*inv) return false;
  }

  SHIPMENTID = shipmentId;
  LoadHeader(t);
  LoadAddressBlock(t, Shipper, "sh");
  LoadAddressBlock(t, ShipTo, "st");
  LoadAddressBlock(t, SoldTo, "so");
  LoadAddressBlock(t, BillTo, "bt");
  LoadAddressBlock(t, DutyTo, "dt");
  LoadTotals(t);
  LoadCharges(t);
  LoadOptions(t);
  const bool packagesRead = LoadPackages(p.Handle(), detail::TablePath(dir, dangerTable));
  if (inv) {
    LoadInvoiceLines(inv->Handle());
  } else {
    TRACK_NO = io::Text(t, "TRACK_NO");
  }
  LoadTail(t);
  return packagesRead;
}

void TShipment::LoadHeader(int t) {
  CLASS = Single(io::OptNum(t, "CLASS"));
  CARRIER = static_cast<int>(io::OptInt(t, "CARRIER"));
  ERR_STAT = io::OptText(t, "ERR_STAT");
  ERR_CODE = io::OptText(t, "ERR_CODE");
  TRUCK_NO = io::OptText(t, "TRUCK_NO");
  FSI_ACCTNO = io::OptText(t, "FSI_ACCTNO");
  SHIPDATE = io::Date(t, "SHIPDATE");
  SHIPTIME = io::Time(t, "SHIPTIME");
  WS_ID = io::Text(t, "WS_ID");
}

void TShipment::LoadTotals(int t) {
  PKG_TYPE = static_cast<int>(io::Int(t, "PKG_TYPE"));
  PKG_COUNT = io::Int(t, "PKG_COUNT");
  TOT_WGT = io::Num(t, "TOT_WGT");
  TOT_DIM = io::Num(t, "TOT_DIM");
  BILL_WGT = io::OptNum(t, "BILL_WGT");
  SRV_LVL = detail::PadServiceLevel(io::Trim(io::Text(t, "SRV_LVL")));
  SERV_ZONE = io::Text(t, "SERV_ZONE");
  ZONE = static_cast<int>(io::Int(t, "ZONE"));
  BILL_OPT = io::Text(t, "BILL_OPT");
  BILL_FRT = static_cast<int>(io::OptInt(t, "BILL_FRT"));
  BILL_DT = static_cast<int>(io::OptInt(t, "BILL_DT"));
  if ((BILL_FRT == 0 && BILL_DT == 0) || (io::Trim(BILL_OPT) == "DDP" && BILL_DT == 0)) {
    NormalizeBillOption();
  }
}

void TShipment::LoadCharges(int t) {
  COMM_ENTS = io::Text(t, "COMM_ENTS");
  for (int i = 0; i < detail::kStoredReferences; ++i) {
    References[static_cast<size_t>(i)] = io::Text(t, detail::kReferenceFields[i]);
  }
  for (const auto& [name, member] : detail::kCharges) this->*member = Single(io::Num(t, name));
  ADD_CHARGE = Single(io::Num(t, "ADD_CHARGE"));
  if (settings_->ZALRetail().Value()) {
    CONS_CHRG = Single(io::Num(t, "CONS_CHRG"));
    if (settings_->AllowEASDiscounts().Value()) CONS_ADDC = Single(io::Num(t, "CONS_ADDC"));
  }
}

void TShipment::LoadOptions(int t) {
  DOCUMENTS = io::Flag(t, "DOCUMENTS");
  DUTIABLE = io::OptFlag(t, "DUTIABLE");
  INVOICE_NO = io::Text(t, "INVOICE_NO");
  INV_TOTAL = io::Num(t, "INV_TOTAL");
  INV_COMM = io::Text(t, "INV_COMM");
  TERMS_SALE = io::Text(t, "TERMS_SALE");
  CURR_TYPE = io::Text(t, "CURR_TYPE");
  CUSTOMS_D = io::Text(t, "CUSTOMS_D");
  CST_BROKER = io::Text(t, "CST_BROKER");
  SAT_DELV = io::Flag(t, "SAT_DELV");
  NTFENABLE = io::OptFlag(t, "NTFENABLE");
  ADULT_SIG = io::Flag(t, "ADULT_SIG");
  ARS = io::OptFlag(t, "ARS");
  P_OVERRIDE = io::Flag(t, "P_OVERRIDE");
  Q_SHIP = io::Flag(t, "Q_SHIP");
  VOID = io::Flag(t, "VOID");
  PALLETID = io::Text(t, "PALLETID");
  ADD_DOC = io::Flag(t, "ADD_DOC");
  X_COD_AMT = Single(io::Num(t, "X_COD_AMT"));
  X_COD_TRNO = io::Text(t, "X_COD_TRNO");
  DECL_VALUE = Single(io::Num(t, "DECL_VALUE"));
  RELE_DATE = io::Date(t, "RELE_DATE");
  ARS_MASTER = io::Int(t, "ARS_MASTER");
  LTL_NO = io::OptText(t, "LTL_NO");
  VRBL_CONF = CARRIER == 1 && io::OptFlag(t, "VRBL_CONF");
  EXT_A_SCHG = io::OptFlag(t, "EXT_A_SCHG");
  if (MultiShipperHV()) {
    CSE = io::Flag(t, "CSE");
    CC = io::Flag(t, "CC");
    US_DIRECT = io::OptFlag(t, "US_DIRECT");
  }
}

bool TShipment::LoadPackages(int t, const std::string& dangerPath) {
  Packages.clear();
  const bool forceSignature = CARRIER == 0;
  for (bool on = io::SeekLive(t, "SHIPMENTID", SHIPMENTID); on;
       on = io::NextLive(t, "SHIPMENTID", SHIPMENTID)) {
    auto package = std::make_unique<TPackage>(*settings_);
    package->Load(t, 0, forceSignature);
    TakeBoxDimensions(*package);
    Packages.push_back(std::move(package));
  }
  const bool linesRead = LoadDangerLines(dangerPath);
  while (static_cast<long>(Packages.size()) < PKG_COUNT) {
    auto package = std::make_unique<TPackage>(*settings_);
    package->InitDefaults(forceSignature);
    Packages.push_back(std::move(package));
  }
  return linesRead;
}

// The dangerous-goods lines of every package read, in one walk over the shipment's DANGER
// records: each record goes to the packages of its PKG_NO as TPackage::Load would put it there.
// A missing DANGER table means no lines; one that is there but cannot be opened is an error.
bool TShipment::LoadDangerLines(const std::string& dangerPath) {
  if (Packages.empty()) return true;
  station::TEngineUse engine;
  std::string error;
  io::TOpenTable danger(engine.Context(), dangerPath, "SHIPMENTID", error);
  if (!danger) {
    if (!io::TableFileExists(dangerPath)) return true;
    error_ = error;
    return false;
  }
  std::vector<TPackage*> packages;
  for (const auto& package : Packages) packages.push_back(package.get());
  TPackage::LoadDangerLines(danger.Handle(), SHIPMENTID, packages);
  return true;
}

void TShipment::TakeBoxDimensions(TPackage& package) {
  const std::string box = io::Trim(package.BOX_NO);
  if (box.empty()) return;
  if (package.LENGTH != 0 && package.WIDTH != 0 && package.HEIGHT != 0) return;
  if (!BoxLookup.LookupBox(box)) return;
  package.LENGTH = Single(BoxLookup.LENGTH);
  package.WIDTH = Single(BoxLookup.WIDTH);
  package.HEIGHT = Single(BoxLookup.HEIGHT);
}

void TShipment::LoadInvoiceLines(int t) {
  InvoiceLines.clear();
  if (!io::SeekLive(t, "SHIPMENTID", SHIPMENTID)) return;
  station::TEngineUse engine;
  const std::string rating = xbase::SafeDir(settings_->RatingDir());
  std::string ignored;  // a missing look-up table gives empty texts
  io::TOpenTable country(engine.Context(), rating + "COUNTRY", "CODE", ignored);
  io::TOpenTable unit(engine.Context(), rating + "U_OF_M", "CODE", ignored);
  TInvoiceLookups lookups{country.Handle(), unit.Handle(), {}, {}};
  const bool usFields = CARRIER != 0;
  do {
    auto line = std::make_unique<TInvoiceLine>(*settings_);
    line->Load(t, usFields, lookups);
    InvoiceLines.push_back(std::move(line));
  } while (io::NextLive(t, "SHIPMENTID", SHIPMENTID));
}

void TShipment::LoadTail(int t) {
  ReturnKind = ReturnKindFromRs(static_cast<int>(io::OptInt(t, "RS")));
  if (ReturnKind != 0) {
    EMAILASN3 = io::OptText(t, "EMAILASN3");
    EMAILTEXT2 = io::OptText(t, "EMAILTEXT2");
    EMAILASN2 = io::Text(t, "EMAILASN2");
  }
  DECL_STMT = io::OptText(t, "DECL_STMT");
  GCC = static_cast<int>(io::OptInt(t, "GCC"));
  PORT_CODE = io::OptText(t, "PORT_CODE");
  CONS_ID = static_cast<int>(io::Int(t, "CONS_ID"));
  IDG = io::OptFlag(t, "IDG");
  CWT = io::OptFlag(t, "CWT");
  RES_IND = io::OptFlag(t, "RES_IND");
  ISC_TYPES = io::OptText(t, "ISC_TYPES");
  AES = io::OptText(t, "AES");
  E_INV = io::OptFlag(t, "E_INV");
  DVS = io::OptFlag(t, "DVS");
  PRO_RESP = io::OptFlag(t, "PRO_RESP");
  TRANS_TYPE = static_cast<int>(io::OptInt(t, "TRANS_TYPE"));
}

}  // namespace kv::shipment
