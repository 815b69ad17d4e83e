#include "shipment/package.h"

#include <algorithm>
#include <string>

#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"

namespace kv::shipment {

namespace {

// The descriptive texts of a dangerous-goods line, in the order they are read and written.
constexpr std::pair<const char*, std::string TIDGReference::*> kDangerTexts[] = {
    {"IDG_REF_NO", &TIDGReference::IDG_REF_NO}, {"REG_SET", &TIDGReference::REG_SET},
    {"REP_QTY", &TIDGReference::REP_QTY},       {"HAZMAT_NAM", &TIDGReference::HAZMAT_NAM},
    {"TECH_NAME", &TIDGReference::TECH_NAME},   {"HAZ_CL_NO", &TIDGReference::HAZ_CL_NO},
    {"SUB_RSK_CL", &TIDGReference::SUB_RSK_CL}, {"HAZMAT_ID", &TIDGReference::HAZMAT_ID},
    {"ADR_ITM_NO", &TIDGReference::ADR_ITM_NO}, {"PACK_GR_NO", &TIDGReference::PACK_GR_NO},
    {"ADR_PK_LET", &TIDGReference::ADR_PK_LET}, {"HAZMAT_DSC", &TIDGReference::HAZMAT_DSC},
    {"HAZMAT_QTY", &TIDGReference::HAZMAT_QTY}, {"HAZMAT_UNT", &TIDGReference::HAZMAT_UNT},
    {"HAZMAT_P_T", &TIDGReference::HAZMAT_P_T}, {"HAZMAT_P_I", &TIDGReference::HAZMAT_P_I},
    {"TRANS_MODE", &TIDGReference::TRANS_MODE}, {"LABEL_REQ", &TIDGReference::LABEL_REQ},
    {"EMERG_PHON", &TIDGReference::EMERG_PHON},
};

constexpr const char* kReferenceFields[] = {"REFERENCE1", "REFERENCE2", "REFERENCE3", "REFERENCE4"};

}  // namespace

// ---- TIDGReference ---------------------------------------------------------------------------

void TIDGReference::Clear() {
  EXT_SRC = false;
  for (const auto& [name, member] : kDangerTexts) (this->*member).clear();
  ERPCONTACT.clear();
}

void TIDGReference::Load(int t) {
  SHIPMENTID = io::Int(t, "SHIPMENTID");
  PKG_NO = io::Int(t, "PKG_NO");
  EXT_SRC = io::OptFlag(t, "EXT_SRC");
  for (const auto& [name, member] : kDangerTexts) this->*member = io::Text(t, name);
  ERPCONTACT = io::OptText(t, "ERPCONTACT");
}

void TIDGReference::Save(int t) const {
  io::PutInt(t, "SHIPMENTID", SHIPMENTID);
  io::PutInt(t, "PKG_NO", PKG_NO);
  io::OptPutFlag(t, "EXT_SRC", EXT_SRC);
  for (const auto& [name, member] : kDangerTexts) io::PutText(t, name, this->*member);
  io::OptPutText(t, "ERPCONTACT", ERPCONTACT);
}

// ---- TPackage --------------------------------------------------------------------------------

TPackage::TPackage(station::TSystemSettings& settings) : settings_(&settings) {}

void TPackage::SetDangerLineCount(int n) {
  n = std::clamp(n, 0, kMaxDangerLines);
  for (int i = 0; i < kMaxDangerLines; ++i) {
    auto& line = danger_[static_cast<size_t>(i)];
    if (i >= n) {
      line.reset();
    } else if (!line) {
      line = std::make_unique<TIDGReference>();
    }
  }
  dangerCount_ = n;
}

void TPackage::ResetDeliveryConfirm(bool forceSignature) {
  if (forceSignature && settings_->ForceSR().Value()) {
    DeliveryConfirm = true;
    DEL_CONF = 2;
    return;
  }
  DeliveryConfirm = settings_->DeliveryConfAlwaysOn().Value();
  DEL_CONF = DeliveryConfirm ? settings_->DefaultDeliveryConf().Value() + 1 : 0;
}

void TPackage::InitDefaults(bool forceSignature) {
  LENGTH = WIDTH = HEIGHT = 0;
  WGT = DIM_WGT = DECL_VAL = COD_AMT = DG_QVALUE = 0;
  OVER_SIZE = ADD_HAND = CASH_ONLY = COS = VOID = DG_EXEMPT = false;
  DG_P_TYPE = CARTONS = SKIDS = NUMCARTONS = CartonSequence = 0;
  BOX_NO.clear();
  for (std::string& r : REFERENCE) r.clear();
  SetDangerLineCount(0);
  ResetDeliveryConfirm(forceSignature);
  if (settings_->DryIce().Value() && settings_->DefaultToDryIce().Value()) {
    DRY_ICE = true;
    DRYICE_WGT = settings_->DefaultDryIceWeight().Value();
    DRYICE_UNT = settings_->DefaultDryIceUnit().Value();
  } else {
    DRY_ICE = false;
    DRYICE_WGT = 0;
    DRYICE_UNT = 1;
  }
}

bool TPackage::Load(int t, std::string_view dangerPath, bool forceSignature, std::string& error) {
  LoadFields(t, forceSignature);
  SetDangerLineCount(0);
  dangerRecordsRead_ = 0;
  station::TEngineUse engine;
  io::TOpenTable d(engine.Context(), dangerPath, "SHIPMENTID", error);
  if (!d) {
    if (io::TableFileExists(dangerPath)) return false;
    error.clear();
    return true;
  }
  LoadDangerLines(d.Handle(), SHIPMENTID, {this});
  return d.Close(error);
}

void TPackage::Load(int t, int dangerTable, bool forceSignature) {
  LoadFields(t, forceSignature);
  SetDangerLineCount(0);
  if (dangerTable != 0) LoadDangerLines(dangerTable, SHIPMENTID, {this});
}

void TPackage::LoadFields(int t, bool forceSignature) {
  SHIPMENTID = io::Int(t, "SHIPMENTID");
  PKG_NO = io::Int(t, "PKG_NO");
  TRACK_NO = io::Text(t, "TRACK_NO");
  BOX_NO = io::Text(t, "BOX_NO");
  LENGTH = static_cast<float>(io::Num(t, "LENGTH"));
  WIDTH = static_cast<float>(io::Num(t, "WIDTH"));
  HEIGHT = static_cast<float>(io::Num(t, "HEIGHT"));
  WGT = io::Num(t, "WGT");
  DIM_WGT = io::Num(t, "DIM_WGT");
  METRIC = io::Flag(t, "METRIC");
  OVER_SIZE = io::Flag(t, "OVER_SIZE");
  ADD_HAND = io::Flag(t, "ADD_HAND");
  DECL_VAL = io::Num(t, "DECL_VAL");
  COD_AMT = io::Num(t, "COD_AMT");
  CASH_ONLY = io::Flag(t, "CASH_ONLY");

  if (forceSignature && settings_->ForceSR().Value()) {
    DeliveryConfirm = true;
    DEL_CONF = 2;
  } else {
    DEL_CONF = static_cast<int>(io::OptInt(t, "DEL_CONF"));
    DeliveryConfirm = DEL_CONF != 0;
    if (io::Trim(io::OptText(t, "DEL_CONF")).empty()) {
      DEL_CONF = settings_->DefaultDeliveryConf().Value() + 1;
    }
  }

  COS = io::OptFlag(t, "COS");
  VOID = io::Flag(t, "VOID");
  for (size_t i = 0; i < REFERENCE.size(); ++i) REFERENCE[i] = io::OptText(t, kReferenceFields[i]);
  SHIP_REF1 = io::OptText(t, "SHIP_REF1");
  SHIP_REF2 = io::OptText(t, "SHIP_REF2");
  CARTONS = io::OptInt(t, "CARTONS");
  SKIDS = io::OptInt(t, "SKIDS");
  NUMCARTONS = io::OptInt(t, "NUMCARTONS");
  DG_EXEMPT = io::OptFlag(t, "DG_EXEMPT");
  DG_P_TYPE = io::OptInt(t, "DG_P_TYPE");
  DG_QVALUE = io::OptNum(t, "DG_QVALUE");
  DRY_ICE = io::OptFlag(t, "DRY_ICE");
  DRYICE_WGT = io::OptNum(t, "DRYICE_WGT");
  DRYICE_UNT = io::OptInt(t, "DRYICE_UNT", 1);
}

void TPackage::LoadDangerLines(int t, long shipmentId, const std::vector<TPackage*>& packages) {
  for (TPackage* p : packages) {
    p->SetDangerLineCount(0);
    p->dangerRecordsRead_ = 0;
  }
  for (bool on = io::SeekLive(t, "SHIPMENTID", shipmentId); on;
       on = io::NextLive(t, "SHIPMENTID", shipmentId)) {
    const long number = io::Int(t, "PKG_NO");
    for (TPackage* p : packages) {
      if (p->PKG_NO != number) continue;
      p->SetDangerLineCount(p->dangerCount_ + 1);
      p->DangerLine(p->dangerCount_ - 1).Load(t);
      ++p->dangerRecordsRead_;
    }
  }
}

int TPackage::LineForRecord(int k) const {
  const bool lastHoldsALaterRecord =
      dangerCount_ == kMaxDangerLines && dangerRecordsRead_ > kMaxDangerLines;
  if (!lastHoldsALaterRecord) return k < dangerCount_ ? k : -1;
  if (k < kMaxDangerLines - 1) return k;
  return k == dangerRecordsRead_ - 1 ? kMaxDangerLines - 1 : -1;
}

bool TPackage::SaveDangerLines(int t, long shipmentId, const std::vector<const TPackage*>& packages,
                               std::string& error) {
  std::vector<std::array<bool, kMaxDangerLines>> written(packages.size(), {false, false, false});
  std::vector<int> met(packages.size(), 0);
  int left = 0;  // the walk ends when every line has its record
  for (const TPackage* p : packages) left += p->dangerCount_;
  for (bool on = left > 0 && io::SeekLive(t, "SHIPMENTID", shipmentId); on;
       on = left > 0 && io::NextLive(t, "SHIPMENTID", shipmentId)) {
    const long number = io::Int(t, "PKG_NO");
    for (size_t i = 0; i < packages.size(); ++i) {
      if (packages[i]->PKG_NO != number) continue;
      const int line = packages[i]->LineForRecord(met[i]++);
      if (line < 0) continue;
      packages[i]->WriteDangerLine(t, line);
      if (!written[i][static_cast<size_t>(line)]) --left;
      written[i][static_cast<size_t>(line)] = true;
    }
  }
  if (left == 0) return true;
  if (!io::BeginAppends(t, error)) return false;
  for (size_t i = 0; i < packages.size(); ++i) {
    for (int line = 0; line < packages[i]->dangerCount_; ++line) {
      if (written[i][static_cast<size_t>(line)]) continue;
      if (xbase::d4appendBlank(t) != 0) {
        error =
            "cannot add a dangerous-goods record: " + xbase::code4errorText(xbase::d4context(t));
        std::string ignored;
        io::EndAppends(t, ignored);  // the batch is given up: the first error stands
        return false;
      }
      packages[i]->WriteDangerLine(t, line);
    }
  }
  return io::EndAppends(t, error);
}

void TPackage::WriteFields(int t) const {
  io::PutInt(t, "SHIPMENTID", SHIPMENTID);
  io::PutInt(t, "PKG_NO", PKG_NO);
  io::PutText(t, "TRACK_NO", TRACK_NO);
  io::PutText(t, "BOX_NO", BOX_NO);
  io::PutFlag(t, "METRIC", METRIC);
  io::PutNum(t, "LENGTH", LENGTH);
  io::PutNum(t, "WIDTH", WIDTH);
  io::PutNum(t, "HEIGHT", HEIGHT);
  io::PutNum(t, "WGT", WGT);
  io::PutNum(t, "DIM_WGT", DIM_WGT);
  io::PutFlag(t, "OVER_SIZE", OVER_SIZE);
  io::PutFlag(t, "VOID", VOID);
  io::PutFlag(t, "ADD_HAND", ADD_HAND);
  io::PutNum(t, "DECL_VAL", DECL_VAL);
  io::PutNum(t, "COD_AMT", COD_AMT);
  io::PutFlag(t, "CASH_ONLY", CASH_ONLY);
  io::OptPutInt(t, "DEL_CONF", DeliveryConfirm ? DEL_CONF : 0);
  io::OptPutFlag(t, "COS", COS);
  io::OptPutText(t, "SHIP_REF1", SHIP_REF1);
  io::OptPutText(t, "SHIP_REF2", SHIP_REF2);
  for (size_t i = 0; i < 3; ++i) io::OptPutText(t, kReferenceFields[i], REFERENCE[i]);
  if (CARTONS >= 1 && CartonSequence >= 1) {
    io::OptPutText(t, kReferenceFields[3], std::to_string(CartonSequence));
  } else {
    io::OptPutText(t, kReferenceFields[3], REFERENCE[3]);
  }
  io::OptPutInt(t, "CARTONS", CARTONS);
  io::OptPutInt(t, "SKIDS", SKIDS);
  io::OptPutInt(t, "NUMCARTONS", NUMCARTONS);
  io::OptPutFlag(t, "DG_EXEMPT", DG_EXEMPT);
  io::OptPutInt(t, "DG_P_TYPE", DG_P_TYPE);
  io::OptPutNum(t, "DG_QVALUE", DG_QVALUE);
  io::OptPutFlag(t, "DRY_ICE", DRY_ICE);
  io::OptPutNum(t, "DRYICE_WGT", DRYICE_WGT);
  io::OptPutInt(t, "DRYICE_UNT", DRYICE_UNT);
}

bool TPackage::Save(std::string_view packagePath, std::string_view dangerPath,
                    std::string& error) const {
  station::TEngineUse engine;
  io::TOpenTable p(engine.Context(), packagePath, "SHIPMENTID", error);
  if (!p) return false;
  if (!Save(p.Handle(), 0, error) || !p.Close(error)) return false;
  if (dangerCount_ == 0) return true;
  io::TOpenTable d(engine.Context(), dangerPath, "SHIPMENTID", error);
  if (!d) return false;
  return SaveDangerLines(d.Handle(), SHIPMENTID, {this}, error) && d.Close(error);
}

bool TPackage::Save(int packageTable, int dangerTable, std::string& error) const {
  const int h = packageTable;
  bool found = io::SeekLive(h, "SHIPMENTID", SHIPMENTID);
  while (found && io::Int(h, "PKG_NO") != PKG_NO) found = io::NextLive(h, "SHIPMENTID", SHIPMENTID);
  if (!found && xbase::d4appendBlank(h) != 0) {
    error = "cannot add a package record: " + xbase::code4errorText(xbase::d4context(h));
    return false;
  }
  WriteFields(h);
  return dangerTable == 0 || dangerCount_ == 0 ||
         SaveDangerLines(dangerTable, SHIPMENTID, {this}, error);
}

void TPackage::WriteDangerLine(int t, int i) const {
  TIDGReference line = DangerLine(i);
  line.SHIPMENTID = SHIPMENTID;
  line.PKG_NO = PKG_NO;
  line.Save(t);
}

}  // namespace kv::shipment
