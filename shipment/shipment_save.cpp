// TShipment: SaveShipment, Save and SaveAll.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/value.h"

namespace kv::shipment {

bool TShipment::Save(std::string_view dir, std::string_view shipmentTable) {
  return SaveShipment(dir, shipmentTable, false);
}

bool TShipment::SaveShipment(std::string_view dir, std::string_view shipmentTable, bool endOfDay) {
  error_.clear();
  if (xbase::asciiUpper(shipmentTable) == "SHIPMENT" && !VOID && ConsolMarker && PKG_TYPE != 9 &&
      !CompleteConsolidatedEntry(dir)) {
    return false;
  }
  station::TEngineUse engine;
  const std::string path = detail::TablePath(dir, shipmentTable);
  io::TOpenTable s(engine.Context(), path, "SHIPMENTID", error_);
  if (!s) return false;
  const int t = s.Handle();
  if (!io::SeekLive(t, "SHIPMENTID", SHIPMENTID) && xbase::d4appendBlank(t) != 0) {
    error_ =
        "cannot add a shipment record to " + path + ": " + xbase::code4errorText(engine.Context());
    return false;
  }
  WriteHeader(t, endOfDay);
  SaveAddressBlock(t, Shipper, "sh");
  SaveAddressBlock(t, ShipTo, "st");
  SaveAddressBlock(t, SoldTo, "so");
  SaveAddressBlock(t, BillTo, "bt");
  SaveAddressBlock(t, DutyTo, "dt");
  WriteTotals(t);
  WriteCharges(t);
  WriteOptions(t);
  WriteTail(t);
  if (!s.Close(error_)) return false;
  if (!ARS) SetLastNonArsShipmentId(SHIPMENTID);
  return true;
}

std::string TShipment::TrackNoToWrite(bool endOfDay) const {
  const bool multiShipper = settings_->MultiShipper().Value();
  const bool lead =
      (endOfDay && !multiShipper) || ((CSE || CC) && MultiShipperHV()) || GCC == 1 || GCC == 2;
  if (!TRACK_NO.empty() && lead) return TRACK_NO;
  if (TRANS_TYPE == 2) return TRACK_NO;
  return Packages.empty() ? std::string() : Packages.front()->TRACK_NO;
}

void TShipment::WriteHeader(int t, bool endOfDay) {
  io::PutInt(t, "SHIPMENTID", SHIPMENTID);
  io::OptPutText(t, "ERR_STAT", ERR_STAT);
  io::OptPutText(t, "ERR_CODE", ERR_CODE);
  io::PutText(t, "TRACK_NO", TrackNoToWrite(endOfDay));
  io::PutDate(t, "SHIPDATE", SHIPDATE);
  io::PutTime(t, "SHIPTIME", SHIPTIME);
  io::PutText(t, "WS_ID", WS_ID);
  io::OptPutInt(t, "CARRIER", CARRIER);
  if (CARRIER != 0) {
    io::OptPutText(t, "TRUCK_NO", TRUCK_NO);
    io::OptPutText(t, "FSI_ACCTNO", FSI_ACCTNO);
    if (CARRIER == 2) {
      io::OptPutText(t, "LTL_NO", LTL_NO);
      io::OptPutNum(t, "CLASS", CLASS);
    }
  }
  if (settings_->Reseller().Value() || settings_->MultiShipper().Value()) {
    io::PutText(t, "SHIPPER_ID", Shipper.ShipperId);
  }
}

void TShipment::WriteTotals(int t) {
  io::PutInt(t, "PKG_TYPE", PKG_TYPE);
  io::PutInt(t, "PKG_COUNT", PKG_TYPE == 1 || PKG_TYPE == 2 ? 1 : PKG_COUNT);
  io::PutNum(t, "TOT_WGT", TOT_WGT);
  io::PutNum(t, "TOT_DIM", TOT_DIM);
  io::OptPutNum(t, "BILL_WGT", BILL_WGT);
  io::PutText(t, "SRV_LVL", SRV_LVL);
  io::PutInt(t, "ZONE", ZONE);
  io::PutText(t, "SERV_ZONE", SERV_ZONE);
  io::PutText(t, "BILL_OPT", BILL_OPT);
  io::OptPutInt(t, "BILL_FRT", BILL_FRT);
  io::OptPutInt(t, "BILL_DT", BILL_DT);
}

void TShipment::WriteCharges(int t) {
  io::PutText(t, "COMM_ENTS", COMM_ENTS);
  for (int i = 0; i < detail::kStoredReferences; ++i) {
    io::PutText(t, detail::kReferenceFields[i], References[static_cast<size_t>(i)]);
  }
  for (const auto& [name, member] : detail::kCharges) io::PutNum(t, name, this->*member);
  io::PutNum(t, "ADD_CHARGE", ADD_CHARGE);
  if (settings_->ZALRetail().Value()) {
    io::PutNum(t, "CONS_CHRG", CONS_CHRG);
    if (settings_->AllowEASDiscounts().Value()) io::PutNum(t, "CONS_ADDC", CONS_ADDC);
  }
}

void TShipment::WriteOptions(int t) {
  io::PutFlag(t, "DOCUMENTS", DOCUMENTS);
  io::OptPutFlag(t, "DUTIABLE", DUTIABLE);
  io::PutText(t, "CUSTOMS_D", CUSTOMS_D);
  if (PKG_TYPE != 1 && !DOCUMENTS) {
    io::PutNum(t, "INV_TOTAL", INV_TOTAL);
    io::PutText(t, "INVOICE_NO", INVOICE_NO);
    io::PutText(t, "INV_COMM", INV_COMM);
    io::PutText(t, "TERMS_SALE", TERMS_SALE);
    io::PutText(t, "CURR_TYPE", CURR_TYPE);
    io::PutText(t, "CST_BROKER", CST_BROKER);
    io::OptPutText(t, "DECL_STMT", DECL_STMT);
  }
  io::PutDate(t, "RELE_DATE", RELE_DATE);
  io::PutFlag(t, "SAT_DELV", SAT_DELV);
  io::PutFlag(t, "ADULT_SIG", ADULT_SIG);
  io::OptPutFlag(t, "ARS", ARS);
  io::PutFlag(t, "P_OVERRIDE", P_OVERRIDE);
  io::PutFlag(t, "Q_SHIP", Q_SHIP);
  io::PutFlag(t, "VOID", VOID);
  io::PutText(t, "PALLETID", PALLETID);
  io::PutFlag(t, "ADD_DOC", ADD_DOC);
  io::PutNum(t, "X_COD_AMT", X_COD_AMT);
  io::PutText(t, "X_COD_TRNO", X_COD_TRNO);
  io::OptPutInt(t, "TRANS_TYPE", TRANS_TYPE);
  io::PutNum(t, "DECL_VALUE", DECL_VALUE);
  if (CARRIER == 1) io::OptPutFlag(t, "VRBL_CONF", VRBL_CONF);
  io::OptPutFlag(t, "EXT_A_SCHG", EXT_A_SCHG);
  if (MultiShipperHV()) {
    io::PutFlag(t, "CSE", CSE);
    io::PutFlag(t, "CC", CC);
    io::OptPutFlag(t, "US_DIRECT", US_DIRECT);
  }
}

void TShipment::WriteTail(int t) {
  if (ARS) {
    if (ARS_MASTER <= 0) ARS_MASTER = LastNonArsShipmentId();
    io::PutInt(t, "ARS_MASTER", ARS_MASTER);
  }
  io::OptPutInt(t, "RS", RsFromReturnKind(ReturnKind));
  if (ReturnKind != 0) {
    io::OptPutText(t, "EMAILASN3", EMAILASN3);
    io::OptPutText(t, "EMAILTEXT2", EMAILTEXT2);
    io::PutText(t, "EMAILASN2", EMAILASN2);
  }
  io::OptPutInt(t, "GCC", GCC);
  io::OptPutText(t, "PORT_CODE", PORT_CODE);
  io::PutInt(t, "CONS_ID", CONS_ID);
  io::OptPutFlag(t, "IDG", IDG);
  io::OptPutFlag(t, "CWT", CWT);
  io::OptPutFlag(t, "RES_IND", RES_IND);
  io::OptPutText(t, "ISC_TYPES", ISC_TYPES);
  io::OptPutText(t, "AES", AES);
  io::OptPutFlag(t, "E_INV", E_INV);
  io::OptPutFlag(t, "DVS", DVS);
  io::OptPutFlag(t, "PRO_RESP", PRO_RESP);
}

// ---- SaveAll ---------------------------------------------------------------------------------

bool TShipment::SaveAll(std::string_view dir, std::string_view shipmentTable,
                        std::string_view invoiceTable, std::string_view dangerTable,
                        std::string_view packageTable) {
  if (!SaveShipment(dir, shipmentTable, false)) return false;
  if (!SavePackages(detail::TablePath(dir, packageTable), detail::TablePath(dir, dangerTable))) {
    return false;
  }
  if (PKG_TYPE == 1 || DOCUMENTS) return true;
  return SaveInvoiceLines(detail::TablePath(dir, invoiceTable));
}

// The first PKG_COUNT packages, each over the first record of its PKG_NO or into a new one, and
// line i of each over the i-th DANGER record of its package or into a new one: the same records
// TPackage::Save writes, found in one walk over each table.
bool TShipment::SavePackages(const std::string& packagePath, const std::string& dangerPath) {
  const size_t count = std::min(Packages.size(), static_cast<size_t>(std::max(PKG_COUNT, 0L)));
  bool lines = false;
  for (size_t i = 0; i < count; ++i) {
    TPackage& package = *Packages[i];
    package.SHIPMENTID = SHIPMENTID;
    if (package.PKG_NO < 1) package.PKG_NO = static_cast<long>(i) + 1;
    lines = lines || package.DangerLineCount() > 0;
  }
  station::TEngineUse engine;
  io::TOpenTable p(engine.Context(), packagePath, "SHIPMENTID", error_);
  if (!p || !WritePackageRecords(p.Handle(), count) || !p.Close(error_)) return false;
  if (!lines) return true;
  io::TOpenTable d(engine.Context(), dangerPath, "SHIPMENTID", error_);
  return d && WriteDangerRecords(d.Handle(), count) && d.Close(error_);
}

bool TShipment::WritePackageRecords(int t, size_t count) {
  std::vector<bool> placed(count, false);
  size_t left = count;  // the walk ends when every package has its record
  for (bool on = left > 0 && io::SeekLive(t, "SHIPMENTID", SHIPMENTID); on;
       on = left > 0 && io::NextLive(t, "SHIPMENTID", SHIPMENTID)) {
    const long number = io::Int(t, "PKG_NO");
    for (size_t i = 0; i < count; ++i) {
      if (placed[i] || Packages[i]->PKG_NO != number) continue;
      Packages[i]->WriteFields(t);
      placed[i] = true;
      --left;
    }
  }
  if (left == 0) return true;
  if (!io::BeginAppends(t, error_)) return false;
  for (size_t i = 0; i < count; ++i) {
    if (placed[i]) continue;
    if (!Append(t)) {
      std::string ignored;
      io::EndAppends(t, ignored);  // the batch is given up: the first error stands
      return false;
    }
    Packages[i]->WriteFields(t);
  }
  return io::EndAppends(t, error_);
}

bool TShipment::WriteDangerRecords(int t, size_t count) {
  std::vector<const TPackage*> packages;
  for (size_t i = 0; i < count; ++i) packages.push_back(Packages[i].get());
  return TPackage::SaveDangerLines(t, SHIPMENTID, packages, error_);
}

bool TShipment::Append(int t) {
  if (xbase::d4appendBlank(t) == 0) return true;
  error_ = "cannot add a record: " + xbase::code4errorText(xbase::d4context(t));
  return false;
}

bool TShipment::SaveInvoiceLines(const std::string& invoicePath) {
  station::TEngineUse engine;
  io::TOpenTable inv(engine.Context(), invoicePath, "SHIPMENTID", error_);
  if (!inv) return false;
  if (io::SeekLive(inv.Handle(), "SHIPMENTID", SHIPMENTID)) return true;
  std::erase(InvoiceLines, nullptr);
  if (InvoiceLines.empty()) return inv.Close(error_);
  const bool usFields = CARRIER != 0;
  if (!io::BeginAppends(inv.Handle(), error_)) return false;
  for (const auto& line : InvoiceLines) {
    line->SHIPMENTID = SHIPMENTID;
    line->INVOICE_NO = INVOICE_NO;
    if (!line->Save(inv.Handle(), usFields, error_)) {
      std::string ignored;
      io::EndAppends(inv.Handle(), ignored);  // the batch is given up: the first error stands
      return false;
    }
  }
  return io::EndAppends(inv.Handle(), error_) && inv.Close(error_);
}

}  // namespace kv::shipment
