// Small queries of the end-of-day close over numbers the station has already given.
#pragma once

#include <string_view>

namespace kv::endofday {

// The SHIPMENTID of the shipment whose tracking number is `trackNo` in the shipment table at
// `shipmentTable` (station path without extension, opened with the tag "TRACK"); 0 when there
// is none, when the number is blank, or when the table cannot be opened.
long ShipmentIdByTrackNo(std::string_view trackNo, std::string_view shipmentTable);

// True when the live (not void) shipments of the day table at `shipmentTable` that carry the
// manifest number `manifest` are neither all returns nor all other-carrier shipments. False
// when none carries it (or the table cannot be opened).
bool ManifestIsMixed(std::string_view shipmentTable, std::string_view manifest);

// True for the character codes that never go into an export file: 0 to 31 and 127 to 191.
bool IsUnprintable(unsigned char ch);

}  // namespace kv::endofday
