// Rating of a shipment from the station's rate tables.
#include "shipment/shipment.h"

namespace kv::shipment {

// Not built yet: the charges stay as they are.
bool TShipment::Rerate() { return true; }

}  // namespace kv::shipment
