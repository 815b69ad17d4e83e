// TShipment: the lead number of a combined-shipment entry, found among the open shipments or
// taken from the main shipper's range.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shipment/shipment.h"
#include "shipment/shipment_internal.h"
#include "shipment/shipment_numbering.h"
#include "shipment/table_io.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "xbase/engine.h"

namespace kv::shipment {

namespace {

// The first five characters of a customs-broker code, without trailing blanks.
std::string BrokerPrefix(std::string_view broker) {
  std::string prefix(broker.substr(0, 5));
  while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  return prefix;
}

// What a SHIPMENT record must hold to carry the lead number of the entry a shipment joins.
struct TCseMatch {
  std::string errStat;  // "S" or "" (a blank field)
  std::string shipperId;
  std::string serviceLevel;
  bool cse = false;
  bool byCustomer = false;  // the consignee's customer id must match
  std::string customerId;
  std::string broker;  // first five characters
  std::optional<DateTime> releaseDate;

  bool Matches(int t) const {
    if (io::Trim(io::OptText(t, "ERR_STAT")) != errStat) return false;
    if (io::Trim(io::Text(t, "SHIPPER_ID")) != shipperId) return false;
    if (io::Flag(t, "VOID") || io::Text(t, "SRV_LVL") != serviceLevel) return false;
    if (byCustomer && io::Trim(io::Text(t, "SO_CUSTID")) != customerId) return false;
    if (cse ? !io::Flag(t, "CSE") || BrokerPrefix(io::Text(t, "CST_BROKER")) != broker
            : !io::Flag(t, "CC")) {
      return false;
    }
    return errStat != "S" || io::Date(t, "RELE_DATE") == releaseDate;
  }
};

}  // namespace

std::string TShipment::FindCseLead() {
  error_.clear();
  const station::TShipperInfo* main = settings_->MainShipper();
  TCseMatch m;
  m.errStat = io::Trim(ERR_STAT) == "S" ? "S" : "";
  m.shipperId = io::Trim(Shipper.ShipperId);
  m.serviceLevel = io::Trim(SRV_LVL);
  m.cse = CSE;
  m.byCustomer = !CSE || main == nullptr || main->CseGroupBy == 0;
  m.customerId = io::Trim(SoldTo.AddressText(station::TShipperInfo::kCustomerId));
  m.broker = BrokerPrefix(CST_BROKER);
  m.releaseDate = RELE_DATE;
  station::TEngineUse engine;
  io::TOpenTable s(engine.Context(), detail::TablePath(settings_->DataDir(), "SHIPMENT"), "SHIPPER",
                   error_);
  if (!s) return {};
  const int t = s.Handle();
  for (int rc = xbase::d4seek(t, m.shipperId); rc == 0 || rc == 2; rc = xbase::d4skip(t, 1)) {
    if (xbase::d4eof(t) || io::Trim(io::Text(t, "SHIPPER_ID")) != m.shipperId) break;
    if (xbase::d4deleted(t) == 0 && m.Matches(t)) return io::Text(t, "TRACK_NO");
  }
  return {};
}

std::string TShipment::NextCseLead() {
  TNumberCounters counters(settings_->DataDir());
  std::vector<std::string> warnings;
  const std::string lead = counters.NextCseLead(warnings);
  for (const std::string& text : warnings) {
    if (OnWarning) OnWarning(std::string(kCseWarningCaption), text);
  }
  error_ = counters.ErrorText();
  return lead;
}

}  // namespace kv::shipment
