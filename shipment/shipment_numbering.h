// The station's number counters in the data directory, shared by every program of the station:
//   SHIPNO   (no tag)        SHIPMENTID of its first record: the last shipment id given
//   SHIPPER  (tag "MAIN")    of the main shipper record (key "T"): TRACK_NUM, the last package
//                            sequence given; CSE_TRACK (a number as text), the last combined-
//                            shipment-entry number given, with its range CSE_TRK_ST to
//                            CSE_TRK_EN and its lead letters CSE_LD_LTR
// Each counter is read, advanced and written back under the lock of its one record, which is
// released at once, so two programs numbering at the same time never take the same number.
// Ids and package sequences run from 1 to 9 999 999 and then start again at 1.
//
// TShipment's NextShipmentId, NextPackageSequence and NextCseLead open the tables for one number
// and close them again. A program that takes many numbers in one run (the demo-station
// generator) keeps one TNumberCounters instead: it opens each table at its first use and keeps
// it open until it is destroyed; every number is still taken under the record's lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "station/table_context.h"

namespace kv::shipment {

namespace io {
class TOpenTable;
}

// What NextPackageSequence and NextCseLead answer when the SHIPPER table has no main record.
inline constexpr std::string_view kNoShipper = "No Shipper";

// The warnings that NextCseLead shows the operator (caption and text of a warning box).
inline constexpr std::string_view kCseWarningCaption = "Error ...";
inline constexpr std::string_view kCseRangeLowText =
    "Please contact ZAL Technical Support for additional Combined Shipment Entry tracking "
    "numbers.";
inline constexpr std::string_view kCseRangeEndText =
    "The last Combined Shipment Entry tracking Number has been used.\r"
    "Combined Shipment Entry option is no longer available.\r"
    "Please contact ZAL Technical Support for additional Combined Shipment Entry tracking "
    "numbers.";

class TNumberCounters {
 public:
  // The counters of the data directory `dataDir`; nothing is opened yet.
  explicit TNumberCounters(std::string dataDir);
  ~TNumberCounters();
  TNumberCounters(const TNumberCounters&) = delete;
  TNumberCounters& operator=(const TNumberCounters&) = delete;

  // The next shipment id. A SHIPNO table without records first gets one (under the table's
  // lock, so two programs never add two). 0, with ErrorText set and the counter unchanged, when
  // SHIPNO cannot be opened, its record cannot be locked or the new value cannot be written.
  long NextShipmentId();

  // The next package sequence, seven digits with leading zeros. kNoShipper, with nothing
  // changed, when SHIPPER has no main record; "" with ErrorText set when the table cannot be
  // opened, the record cannot be locked or the new value cannot be written.
  std::string NextPackageSequence();

  // The next combined-shipment-entry lead number: CseLeadNumber of CSE_LD_LTR and the counter
  // CSE_TRACK (0 when it does not hold a number), which is advanced by one. Before it is taken,
  // `warnings` gets kCseRangeLowText when 90 % or more of the range CSE_TRK_ST..CSE_TRK_EN is
  // used (a range without room counts as used up), and kCseRangeEndText when CSE_TRACK is
  // CSE_TRK_EN; the number is given all the same. kNoShipper and "" as NextPackageSequence.
  std::string NextCseLead(std::vector<std::string>& warnings);

  const std::string& ErrorText() const { return error_; }

 private:
  io::TOpenTable* Open(std::unique_ptr<io::TOpenTable>& table, std::string_view name,
                       std::string_view tag);
  bool AddShipNoRecord(int t);
  bool LockMainShipper(int t, bool& found);
  bool LockRecord(int t, long recno);
  bool Unlock(int t);

  station::TEngineUse engine_;
  std::string dataDir_;
  std::unique_ptr<io::TOpenTable> shipNo_;
  std::unique_ptr<io::TOpenTable> shipper_;
  long mainRecord_ = 0;  // the main shipper's record number as last found
  std::string error_;
};

}  // namespace kv::shipment
