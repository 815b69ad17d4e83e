// TNumberCounters: the shipment-id, package-sequence and combined-shipment-entry counters.
#include "shipment/shipment_numbering.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "shipment/shipment_internal.h"
#include "shipment/table_io.h"
#include "shipment/tracking_numbers.h"
#include "xbase/engine.h"

namespace kv::shipment {

namespace {

// The number a text field holds; 0 when it holds anything but a (signed) whole number.
long long TextNumber(std::string_view text) {
  const std::string trimmed = io::Trim(text);
  if (trimmed.empty()) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(trimmed.c_str(), &end, 10);
  return *end == '\0' ? value : 0;
}

}  // namespace

TNumberCounters::TNumberCounters(std::string dataDir) : dataDir_(std::move(dataDir)) {}

TNumberCounters::~TNumberCounters() = default;

io::TOpenTable* TNumberCounters::Open(std::unique_ptr<io::TOpenTable>& table, std::string_view name,
                                      std::string_view tag) {
  if (table) return table.get();
  auto opened = std::make_unique<io::TOpenTable>(engine_.Context(),
                                                 detail::TablePath(dataDir_, name), tag, error_);
  if (!*opened) return nullptr;
  table = std::move(opened);
  return table.get();
}

bool TNumberCounters::LockRecord(int t, long recno) {
  const int rc = xbase::d4lock(t, recno);
  if (rc == 0) return true;
  error_ = "cannot lock the counter record of " + std::string(dataDir_) + ": " +
           (rc == 1 ? std::string("another program holds it")
                    : xbase::code4errorText(engine_.Context()));
  xbase::d4unlock(t);
  return false;
}

bool TNumberCounters::Unlock(int t) {
  if (xbase::d4unlock(t) == 0) return true;
  error_ =
      "cannot write the counter in " + dataDir_ + ": " + xbase::code4errorText(engine_.Context());
  return false;
}

// Adds the first record to an empty SHIPNO, under the file lock so that two programs that find
// it empty at once add one record between them.
bool TNumberCounters::AddShipNoRecord(int t) {
  if (xbase::d4lockFile(t) != 0) {
    error_ = "cannot lock " + shipNo_->Path() + ": " + xbase::code4errorText(engine_.Context());
    xbase::d4unlock(t);
    return false;
  }
  if (xbase::d4recCountDo(t) < 1 && xbase::d4appendBlank(t) != 0) {
    error_ = "cannot add the counter record to " + shipNo_->Path() + ": " +
             xbase::code4errorText(engine_.Context());
    xbase::d4unlock(t);
    return false;
  }
  return Unlock(t);
}

long TNumberCounters::NextShipmentId() {
  error_.clear();
  io::TOpenTable* table = Open(shipNo_, "SHIPNO", "");
  if (!table) return 0;
  const int t = table->Handle();
  if (!LockRecord(t, 1)) return 0;
  if (xbase::d4go(t, 1) != 0) {
    // An empty SHIPNO: its record is added first.
    xbase::d4unlock(t);
    if (!AddShipNoRecord(t) || !LockRecord(t, 1)) return 0;
    xbase::d4go(t, 1);
  }
  const long id = NextCounterValue(io::Int(t, "SHIPMENTID"));
  io::PutInt(t, "SHIPMENTID", id);
  return Unlock(t) ? id : 0;
}

// Locks the main shipper record and reads it afresh; `found` false (nothing locked) when there
// is none. The record number found by the first seek is tried first on later calls, and kept as
// long as it still holds the main record.
bool TNumberCounters::LockMainShipper(int t, bool& found) {
  found = false;
  if (mainRecord_ > 0) {
    if (!LockRecord(t, mainRecord_)) return false;
    if (xbase::d4go(t, mainRecord_) == 0 && xbase::d4deleted(t) == 0 && io::Flag(t, "MAIN")) {
      found = true;
      return true;
    }
    xbase::d4unlock(t);
    mainRecord_ = 0;
  }
  const int rc = xbase::d4seek(t, "t");
  if (rc < 0) {
    error_ = "cannot read " + shipper_->Path() + ": " + xbase::code4errorText(engine_.Context());
    return false;
  }
  if (rc != 0) return true;
  const long recno = xbase::d4recNo(t);
  if (!LockRecord(t, recno)) return false;
  xbase::d4go(t, recno);
  mainRecord_ = recno;
  found = true;
  return true;
}

std::string TNumberCounters::NextPackageSequence() {
  error_.clear();
  io::TOpenTable* table = Open(shipper_, "SHIPPER", "main");
  bool found = false;
  if (!table || !LockMainShipper(table->Handle(), found)) return {};
  if (!found) return std::string(kNoShipper);
  const int t = table->Handle();
  const long sequence = NextCounterValue(io::Int(t, "TRACK_NUM"));
  io::PutInt(t, "TRACK_NUM", sequence);
  return Unlock(t) ? FormatPackageSequence(sequence) : std::string();
}

std::string TNumberCounters::NextCseLead(std::vector<std::string>& warnings) {
  error_.clear();
  io::TOpenTable* table = Open(shipper_, "SHIPPER", "main");
  bool found = false;
  if (!table || !LockMainShipper(table->Handle(), found)) return {};
  if (!found) return std::string(kNoShipper);
  const int t = table->Handle();
  const long long counter = TextNumber(io::Text(t, "CSE_TRACK"));
  const double first = io::Num(t, "CSE_TRK_ST");
  const double last = io::Num(t, "CSE_TRK_EN");
  const double used = static_cast<double>(counter);
  if (last <= first || (used - first) / (last - first) >= 0.9) {
    warnings.emplace_back(kCseRangeLowText);
  }
  if (last == used) warnings.emplace_back(kCseRangeEndText);
  const std::string letters = io::Text(t, "CSE_LD_LTR");
  io::PutText(t, "CSE_TRACK", std::to_string(counter + 1));
  return Unlock(t) ? CseLeadNumber(letters, counter) : std::string();
}

}  // namespace kv::shipment
