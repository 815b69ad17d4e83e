// What the ratings of many shipments in a row share, for as long as their caller keeps it (the
// consolidation rates every survivor with one): the rating directory's answers (which tables
// exist and the path of each), the Canadian large-package values, and the rate and
// additional-charges tables, each opened at its first use and kept open until the session ends.
// The rating directory must not change while a session lives. A rating without a session
// (TShipment::Rerate(), RateShipment) looks at the directory and opens its tables afresh.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shipment/billable_weight.h"
#include "shipment/rating_tables.h"
#include "station/table_context.h"

namespace kv::station {
class TServices;
class TSystemSettings;
}  // namespace kv::station

namespace kv::shipment {

namespace io {
class TOpenTable;
}

class TRatingSession {
 public:
  // Nothing is read yet; Start reads the Canadian large-package values.
  explicit TRatingSession(station::TSystemSettings& settings);
  ~TRatingSession();  // closes the tables it kept open
  TRatingSession(const TRatingSession&) = delete;
  TRatingSession& operator=(const TRatingSession&) = delete;

  // Reads the Canadian large-package values (TOSRate::LoadCanadianRates). False with `error`
  // set when their table exists and cannot be opened; the session must not be used then.
  bool Start(std::string& error);

  const TRatingTables& Tables() const { return tables_; }
  const TOSRate& CanadianRates() const { return canadianRates_; }

  // The zones of the shipment search `query` (the text of its inputs) found last, when they
  // were kept by Keep for the same query; nullptr otherwise.
  const station::TServices* Zones(std::string_view query) const;
  void KeepZones(std::string query, const station::TServices& services);

  // The open table `table` of the rating directory with `tag` selected, opened at its first
  // request; 0 with `error` set when it cannot be opened (asked again at the next request).
  int Table(std::string_view table, std::string_view tag, std::string& error);

 private:
  station::TSystemSettings& settings_;
  TRatingTables tables_;
  TOSRate canadianRates_;
  station::TEngineUse engine_;
  std::map<std::string, std::unique_ptr<io::TOpenTable>, std::less<>> open_;  // by name
  std::string zonesQuery_;
  std::unique_ptr<station::TServices> zones_;
};

}  // namespace kv::shipment
