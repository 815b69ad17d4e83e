// The export files of the close: the dial-up export "SHP364.NXV" (read by the dial-up sender)
// and the customer export "EXPORT.CSV". Both are appended to by every close; what they hold is
// written from the day tables after the day is archived.
#pragma once

#include <string>
#include <string_view>

#include "endofday/status_sink.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::endofday {

// The package-type word of PKG_TYPE (its low 7 bits): "PKG", "ENV", "PAK", "BOX", "TUB".
const char* PackageTypeWord(long packageType);

// The message of an export file that cannot be opened: the error box (caption "Error" or
// "Erreur") through the sink, and the same text as a status line.
void ReportExportOpenFailure(const std::string& language, TStatusSink& sink,
                             const std::string& path);

// Positions the open table `t` on its first row, walked from the top in its selected order,
// whose `field` text equals `value` with its leading blanks removed (trailing blanks do not
// count on either side). False when no row matches.
bool LocateTruck(int t, std::string_view field, std::string_view value);

// Writes the dial-up export lines of every shipment of the day shipment table to
// `outputDir` + "\SHP364.NXV": per shipment an "H" line, a "P" line per package row and,
// unless it is domestic Canadian, an "I" line per invoice row. `truckDayTable` (a ".dbf" path)
// is read when it exists. With "Quorvane" only Canadian consignees are written. False (with a
// status line, and the error box when the file cannot be opened) when a table cannot be opened
// or the file cannot be opened or written; lines written before a write failure stay.
bool ExportDialUpFile(station::TSystemSettings& settings, TStatusSink& sink,
                      std::string_view shipDayTable, std::string_view packDayTable,
                      std::string_view invDayTable, bool metric, std::string_view outputDir,
                      std::string_view truckDayTable);

// Writes the customer export lines to `outputDir` + "\EXPORT.CSV": a line per package row of
// each shipment (one per shipment with "ShipmentOnly"), voided ones only with "IncludeVoid".
// False as ExportDialUpFile.
bool ExportCsvFile(station::TSystemSettings& settings, TStatusSink& sink,
                   std::string_view shipDayTable, std::string_view packDayTable,
                   std::string_view outputDir);

}  // namespace kv::endofday
