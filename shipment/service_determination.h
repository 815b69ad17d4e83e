// The re-check of a shipment's service before it is rated: Saturday delivery, the fall-back to
// an offered service, and the stored service-level code, zone and zone code. The methods
// RederiveService and ApplyServiceIndex of TShipment live in service_determination.cpp; their
// contracts are in shipment.h.
//
// The fall-back from a service that is not offered, by service index (7, a code without a row,
// stays 7):
//   0 -> 1    1 -> 2 with "IntlSaver", else 3    2 -> 3    3 -> 4    4 -> 5
//   5, 6 -> 2 with "IntlSaver", else 1
// The indexes are walked upwards once, so a chain of services that are not offered is followed
// upwards in one pass (2, 3, 4 not offered: 2 -> 5), while a fall-back downwards from 5 or 6 is
// taken once and not checked again.
#pragma once

namespace kv::shipment {

// The service index that service `index` falls back to when it is not offered.
int FallbackServiceIndex(int index, bool intlSaver);

}  // namespace kv::shipment
