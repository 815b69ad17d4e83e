// The close preview: what the next close would do with every shipment of the working tables,
// and why, before it runs. It runs the close's own decision and walk (close_decision.h) on the
// tables as they are and changes nothing: no table is written, no manifest number taken, no lock
// held beyond a read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "endofday/close_decision.h"

namespace kv::endofday {

enum class TPreviewOutcome {
  Closes,                // into the day tables under `manifest`
  Deleted,               // an old error shipment the close removes (auto-delete), no copy
  Archived,              // an ARS shipment the archive step takes, without a manifest
  MovedWithoutManifest,  // a member of a voided consolidation, to the day tables as it is
  StaysOpen,             // with `reason`
};
inline constexpr TPreviewOutcome kPreviewOutcomes[] = {
    TPreviewOutcome::Closes, TPreviewOutcome::Deleted, TPreviewOutcome::Archived,
    TPreviewOutcome::MovedWithoutManifest, TPreviewOutcome::StaysOpen};

struct TPreviewRow {
  long recno = 0;
  long id = 0;
  std::string trackNo, shipperId, consignee;
  TPreviewOutcome outcome = TPreviewOutcome::StaysOpen;
  std::string manifest;                    // Closes: the number it would take
  TStayReason reason = TStayReason::None;  // StaysOpen
  platform::DateTime dueDate = 0;          // StaysOpen for a return not due: its release day
  platform::DateTime newReleaseDate = 0;   // the close moves the release date to this day
  long linkedTo = 0;                       // closes (or goes) along with this shipment id
};

struct TClosePreview {
  bool newShipments = false;      // false: the close would stop at "No new shipments to process"
  std::vector<TPreviewRow> rows;  // in record order
  std::vector<std::string> manifests;  // the numbers the close would take, in order
  std::map<TPreviewOutcome, long> totals;
  std::map<std::string, std::map<TPreviewOutcome, long>> perShipper;
};

// The preview of the close for `config` (today, the settings and the business days as the close
// would have them). False with `error` when the shipment table cannot be read.
bool PreviewClose(const TCloseConfig& config, TClosePreview& preview, std::string& error);

// Texts in the station's language.
std::string OutcomeText(const TCloseConfig& config, TPreviewOutcome outcome);
std::string ReasonText(const TCloseConfig& config, const TPreviewRow& row);
// A short code per outcome for scripts ("closes", "deleted", "archived", "moved", "open").
const char* OutcomeCode(TPreviewOutcome outcome);

// The preview as a text report (one line per shipment, then the totals per outcome and per
// shipper) and as CSV (a header line, one line per shipment).
std::string PreviewReportText(const TCloseConfig& config, const TClosePreview& preview);
std::string PreviewReportCsv(const TCloseConfig& config, const TClosePreview& preview);

// The rows of an outcome (all rows when `outcome` is null), as indexes into preview.rows.
std::vector<size_t> FilterPreview(const TClosePreview& preview, const TPreviewOutcome* outcome);

}  // namespace kv::endofday
