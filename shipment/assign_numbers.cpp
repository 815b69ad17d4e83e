// TShipment: the numbering of a shipment and its packages (ids, lead numbers, tracking
// numbers), through the counters of the data directory.
#include <algorithm>
#include <string>

#include "platform/datetime.h"
#include "shipment/shipment.h"
#include "shipment/shipment_numbering.h"
#include "shipment/table_io.h"
#include "shipment/tracking_numbers.h"
#include "station/services.h"
#include "station/system_settings.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

using station::TServices;
using station::TShipperInfo;

namespace {

bool ConsolidatedEntry(int gcc) {
  return gcc == 1 || gcc == 2;
}

std::string Country(const TShipperInfo& block) {
  return io::Trim(block.AddressText(TShipperInfo::kCountry));
}

}  // namespace

long TShipment::NextShipmentId() {
  TNumberCounters counters(settings_->DataDir());
  const long id = counters.NextShipmentId();
  error_ = counters.ErrorText();
  return id;
}

std::string TShipment::NextPackageSequence() {
  TNumberCounters counters(settings_->DataDir());
  std::string sequence = counters.NextPackageSequence();
  error_ = counters.ErrorText();
  return sequence;
}

bool TShipment::TakeSequence(std::string& sequence) {
  sequence = NextPackageSequence();
  if (sequence == kNoShipper) {
    error_ = "no package sequence: the SHIPPER table of " + settings_->DataDir() +
             " has no main shipper record";
    return false;
  }
  return !sequence.empty();
}

bool TShipment::AssignNumbers(bool renumber, TShipment& owner, int packageNumber) {
  error_.clear();
  const bool all = !renumber && packageNumber == -1;
  bool newLead = false;
  if ((all || packageNumber == 1) && !NumberShipment(newLead)) return false;
  const size_t count = std::min(Packages.size(), static_cast<size_t>(std::max(PKG_COUNT, 0L)));
  for (size_t i = 0; i < count; ++i) {
    TPackage& package = *Packages[i];
    const int number = static_cast<int>(i) + 1;
    package.SHIPMENTID = SHIPMENTID;
    package.PKG_NO = number;
    if ((all || packageNumber == number) && !NumberPackage(owner, package, number, newLead)) {
      return false;
    }
  }
  FinishNumbering(count);
  return true;
}

// The shipment's id and lead number; `newLead` set when a combined-shipment entry found no
// open lead to join.
bool TShipment::NumberShipment(bool& newLead) {
  if (!(ConsolidatedEntry(GCC) && PKG_TYPE == 9)) {
    const long id = NextShipmentId();
    if (id == 0) return false;
    SHIPMENTID = id;
  }
  if (MultiShipperHV() && (CSE || CC)) {
    TRACK_NO = FindCseLead();
    if (!error_.empty()) return false;
    newLead = TRACK_NO.empty();
    if (newLead && CSE) {
      TRACK_NO = NextCseLead();
      if (TRACK_NO == kNoShipper) {
        error_ = "no combined-shipment-entry number: the SHIPPER table of " + settings_->DataDir() +
                 " has no main shipper record";
      }
      if (!error_.empty()) return false;
    }
  }
  if (ConsolidatedEntry(GCC) && TRACK_NO == "*") return StartConsolidatedEntry();
  return true;
}

// A new consolidated entry: the parent's id is kept for the child, the shipment takes a new one,
// and the entry's tracking number and lead number are recorded in CONSOL.
bool TShipment::StartConsolidatedEntry() {
  const long parentId = SHIPMENTID;
  const long id = NextShipmentId();
  std::string sequence;
  if (id == 0 || !TakeSequence(sequence)) return false;
  ConsolMarker = true;
  ParentShipmentId = parentId;
  SHIPMENTID = id;
  ConsolTrackNo = PackageTrackingNumber(0, Shipper.AccountNumber, SRV_LVL, sequence);
  TRACK_NO = xbase::Base26(ConsolTrackNo);
  return WriteConsolRecord(settings_->DataDir(), true);
}

bool TShipment::NumberPackage(TShipment& owner, TPackage& package, int number, bool newLead) {
  const bool multiShipper = settings_->MultiShipper().Value();
  if (ConsolidatedEntry(GCC) && PKG_TYPE == 9) {
    package.TRACK_NO = FindConsolTrack(TRACK_NO);
    return error_.empty();
  }
  if (number == 1 && (CSE || CC) && newLead && multiShipper && !TRACK_NO.empty()) {
    package.TRACK_NO = TRACK_NO;
    return true;
  }
  const TShipperInfo* account = multiShipper ? &owner.Shipper : settings_->MainShipper();
  if (account == nullptr) {
    error_ = "no tracking number: the station has no main shipper";
    return false;
  }
  const std::string code = CARRIER <= 1 ? PackageServiceCode(owner, package, number) : "";
  std::string sequence;
  if (!TakeSequence(sequence)) return false;
  package.TRACK_NO = PackageTrackingNumber(CARRIER, account->AccountNumber, code, sequence);
  return true;
}

// The service code a small-package tracking number carries: the service rows' code for the
// shipment's options and the package's COD and delivery confirmation; SRV_LVL when they have
// none.
std::string TShipment::PackageServiceCode(TShipment& owner, TPackage& package, int number) {
  if (owner.TRANS_TYPE == 2) {
    package.DeliveryConfirm = false;
    package.ADD_HAND = false;
    package.CASH_ONLY = false;
    package.DECL_VAL = 0;
  }
  const bool expressCod = TRANS_TYPE == 2;
  if (expressCod) SRV_LVL = "H5";
  const bool codLead = number == 1 && TRANS_TYPE == 1 && package.COD_AMT == 0;
  const bool cod = package.COD_AMT != 0 || codLead;
  const int confirmation = package.DeliveryConfirm || codLead ? package.DEL_CONF : 0;
  TServices services(station::TServicesConfig::FromSettings(Settings()));
  const int type = TServices::ServiceType(ReturnKind, Country(Shipper), CARRIER, Country(ShipTo));
  services.FindServices(type, SAT_DELV, PRO_RESP, ShipTo.ExchangeCollect.Selected, ReturnKind,
                        expressCod, cod, confirmation);
  const std::string code = services.TrackCode(services.ServiceOption(CARRIER == 1, SRV_LVL));
  return code.empty() ? SRV_LVL : code;
}

void TShipment::FinishNumbering(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    TPackage& package = *Packages[i];
    package.METRIC = settings_->Units() == 1;
    package.VOID = false;
    if (CARRIER > 1) package.OVER_SIZE = false;
    for (int l = 0; l < package.DangerLineCount(); ++l) {
      package.DangerLine(l).SHIPMENTID = package.SHIPMENTID;
      package.DangerLine(l).PKG_NO = package.PKG_NO;
    }
  }
  if (!CSE && !CC && !ConsolidatedEntry(GCC) && MultiShipperHV()) TRACK_NO = "0";
  const platform::DateTime now = platform::now();
  SHIPDATE = platform::dateOf(now);
  SHIPTIME = now;
  PALLETID.clear();
  VOID = false;
  P_OVERRIDE = false;
  Q_SHIP = false;
  if (io::Trim(ERR_STAT) != "S" && ReturnKind == 0) RELE_DATE = platform::dateOf(now);
}

}  // namespace kv::shipment
