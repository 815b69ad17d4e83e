// What the close does with one SHIPMENT record, and the walk that asks it for every record.
//
// The update step (update_tables.cpp) and the close preview (close_preview.cpp) both run this
// code: the update step moves what it decides, the preview only records it. Nothing here writes
// a table.
#pragma once

#include <functional>
#include <string>

#include "endofday/update_tables.h"
#include "platform/datetime.h"

namespace kv::endofday {

// A field's text as the close compares it: without leading and trailing blanks (and trailing
// NULs).
std::string Trimmed(std::string text);

// The fields of a SHIPMENT record the decision reads.
struct TShipmentFacts {
  long recno = 0;
  long id = 0;
  bool ars = false;
  long gcc = 0;
  long carrier = 0;
  int returnKind = 0;  // of RS; 0 none
  std::string errStat;
  bool isVoid = false;
  long transType = 0;
  platform::DateTime shipDate = 0;
  platform::DateTime releDate = 0;
  std::string province, country;  // SH_PROV, SH_COUNTRY
  std::string consignee;          // ST_NAME
  std::string trackNo;            // TRACK_NO
  std::string linkedTrack;        // X_COD_TRNO
  std::string shipperId, account;
};

// Reads the facts of the record table `t` stands on (trimmed texts; optional fields absent in
// older tables read as empty or 0).
TShipmentFacts ReadShipmentFacts(int t);

// Why a record stays in the working tables.
enum class TStayReason {
  None,
  ErrorStatus,          // ERR_STAT "E" or "I", not old enough for auto-delete (or it is off)
  OtherStatus,          // another ERR_STAT the station must clear
  ReturnNotDue,         // a return whose release date is not reached (see TDecision::dueDate)
  AwaitsLinkedCod,      // an express-COD shipment (TRANS_TYPE 2) that closes with its partner
  OtherCarrier,         // another carrier's shipment without a return kind
  Ars,                  // the archive step takes it, not the update step
  ConsolidationMember,  // GCC 1 or 2
  NoManifestBook,       // no shipper record (or main record) to take a manifest number from
  NoNewShipments,       // due, but the close has nothing new and does not run (preview only)
  CloseWouldStop,       // a working table is damaged and the close stops (preview only)
};

// The decision for one record.
struct TDecision {
  bool take = false;   // the update step moves it (copies when `copy`, else only deletes)
  bool copy = false;   // false: an error shipment is deleted without a copy
  bool error = false;  // ERR_STAT "E" or "I"
  TStayReason reason = TStayReason::None;  // when !take
  // The return-date rule: the release date the record gets before it closes (0: unchanged), and
  // for a return that is not due, the day it will be.
  platform::DateTime newReleaseDate = 0;
  platform::DateTime dueDate = 0;
  // The tracking number of the shipment that closes with this one (empty: none).
  std::string linkedTrack;
};

// The return-date rule for a return of `kind` released on `release`: whether it closes today
// and the release date it gets (0 when unchanged). Kinds 1 to 3 close on or after the release
// day and move an earlier release to today; kinds 4 and 5 close when the release is at the
// latest the next business day and move an earlier release to that day.
struct TReturnDate {
  bool closes = false;
  platform::DateTime moveTo = 0;
  platform::DateTime dueDate = 0;  // when it does not close: the first close day that takes it
};
TReturnDate ReturnDateRule(const TCloseConfig& config, int kind, platform::DateTime release,
                           const std::string& province, const std::string& country);

// The decision of the update step for one record (its rules are in update_tables.h).
TDecision DecideShipment(const TCloseConfig& config, const TShipmentFacts& facts);

// What the walk asks of its user.
class TCloseWalkActions {
 public:
  enum class Outcome { Moved, StaysOpen, Failed };
  virtual ~TCloseWalkActions() = default;
  // True when the record was moved by an earlier call (the walk passes over it).
  virtual bool Gone(long recno) const = 0;
  // The record the table stands on is due: move it (copy false: delete it only). `linkedFrom`
  // is the id of the shipment it closes with, 0 for a record decided on its own.
  virtual Outcome Take(const TShipmentFacts& facts, const TDecision& decision, long linkedFrom) = 0;
  // The record stays in the working tables.
  virtual void Stays(const TShipmentFacts& facts, const TDecision& decision) = 0;
};

// The update step's walk over SHIPMENT (handle `t`, tags "TRACK" and "SHIPMENTID"): every live
// record in record order is decided and taken or left; a shipment that closes takes its linked
// shipment along. False when a Take failed (the walk stops there). The table is left in record
// order.
bool WalkShipments(const TCloseConfig& config, int t, TCloseWalkActions& actions);

}  // namespace kv::endofday
