// The rating of one shipment as text, pass by pass, for staff who check a charge: the tables
// used or why a pass did not run, the seven service rates, the freight, the accessorial charges,
// the declared-value charge, the extended-area and fuel surcharges, the taxes and the totals,
// and what the shipment's charge fields hold after rating.
#pragma once

#include <string>

#include "shipment/rating.h"

namespace kv::shipment {

class TShipment;

std::string RatingReport(const TShipment& shipment, const TRateOutputs& out);

}  // namespace kv::shipment
