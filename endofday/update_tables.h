// The update step of the end-of-day close: moves every shipment that is due from the station's
// working tables (SHIPMENT, PACKAGE, DANGER, INVOICE) into the day tables (SHIPNDAY, PACKNDAY,
// DNGRNDAY, INVNDAY) under a manifest number, and repairs what the upload cannot take.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "endofday/status_sink.h"
#include "platform/datetime.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::endofday {

// What the close reads from the settings, read once per run.
struct TCloseConfig {
  std::string dataDir;
  std::string language;  // "FR" chooses the French status lines
  bool multiShipper = false;
  bool noEodGrid = false;
  int mode = 0;  // 0 LT, 1 HV
  bool autoDelete = false;
  int autoDeleteDays = 7;
  bool zalRetail = false;
  bool showGcc = false;
  bool showNacb = false;
  bool borderway = false;
  bool consolidation = true;
  // The settings the close was configured from (consolidation rates its merged shipments with
  // them); null in a configuration made by hand.
  station::TSystemSettings* settings = nullptr;
  // The clock's day (not the close date): error-shipment age and the return-date rule.
  platform::DateTime today = 0;
  // The first business day after `day` for a province and country. Unset: the next Monday to
  // Friday.
  std::function<platform::DateTime(platform::DateTime day, const std::string& province,
                                   const std::string& country)>
      nextBusinessDay;
  // Called before a damaged archive table is set aside and a new one started (its station path
  // with ".dbf"); false (the change could not be recorded for a recovery) leaves the table as it
  // is and fails the archive step.
  std::function<bool(const std::string& archive)> archiveSetAside;
  // Called at the close's named points ("update:move" once per moved shipment, ...); the
  // recovery tests stop the process there.
  std::function<void(const std::string& point)> checkpoint;
  TStatusSink* sink = nullptr;

  static TCloseConfig FromSettings(station::TSystemSettings& settings, TStatusSink& sink);
  void Status(const std::string& line) const;
  std::string Text(std::string_view english, std::string_view french) const;
  void Checkpoint(const std::string& point) const;
  platform::DateTime NextBusinessDay(platform::DateTime day, const std::string& province,
                                     const std::string& country) const;
};

// The manifest number of page `page` of book `book1`: the text of n = book1 * 100 + page
// followed by the digit n mod 7, left-padded with zeros to ten characters (the rightmost ten).
std::string ManifestNumberOf(long book1, long page);

// Takes the next manifest number from the SHIPPER table of `dataDir`: the record of
// `shipperId`, or the station's main shipper record (tag "MAIN", key "T") when there is none.
// Advances PAGE (and at the end of a book swaps BOOK1 and BOOK2) under the record's lock.
// False with `error` set when the record does not exist: no number is taken from another
// shipper's book.
bool NextManifestNumber(std::string_view dataDir, const std::string* shipperId,
                        std::string& manifest, std::string& error);

// The manifest number NextManifestNumber would take now, without taking it (nothing is
// written or locked). False with `error` set as NextManifestNumber.
bool PeekManifestNumber(std::string_view dataDir, const std::string* shipperId,
                        std::string& manifest, std::string& error);

// The return-service date rule for the SHIPMENT record `t` is positioned on: whether the
// shipment closes today. May move RELE_DATE forward and then writes a status line.
bool CheckReturnDate(const TCloseConfig& config, int t);

// Voids day shipments without a tracking number or without package rows and fixes PKG_COUNT.
// Paths are station paths without extension. False when a table cannot be opened or a repair
// cannot be written (the close is then undone).
bool RepairDayTables(const TCloseConfig& config, std::string_view shipDayTable,
                     std::string_view packDayTable);

// The results of the update step.
enum TUpdateResult : int {
  kUpdated = 0,
  // Stopped before changing any working table; the status lines say why.
  kUpdateNotRun = 1,
  // Stopped after changing working tables (a shipment could not be moved whole, or the day
  // tables could not be indexed or repaired): the close must be undone from its backup.
  kUpdateStoppedHalfWay = 2,
};

// The update step. Fills `manifests` and `accounts` (entry i: a manifest number and the account
// of its shipments). A shipment's rows are deleted from the working tables only after the
// shipment and all its rows are written to the day tables: the walk appends the records to the
// day tables in bulk (bulk_move.h), and the moved records are marked deleted in the working
// tables once the walk is over. With `consolidation` on, the day
// tables are consolidated last (consolidation.h); a consolidation that fails stops the step
// half-way.
int UpdateTables(const TCloseConfig& config, std::vector<std::string>& manifests,
                 std::vector<std::string>& accounts, platform::DateTime closeDate);

}  // namespace kv::endofday
