// Connecting to the data centre, as every exchange of Wirepost starts: once per run, with the
// station's dial-up account presented for the ISP connection mode.
#pragma once

#include <string>

#include "link/link_glue.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::transmit {

// True when the data-centre connection is open (at once when it already is). Otherwise the
// shipper record of the SHIPPER table in DataDir gives the dial-up account: the first record
// whose MAIN is false when "Borderway" is set, else the first whose MAIN is true; when its
// PLDUSER1 is not empty, SetIspAccount(1, PLDUSER1, PLDPASS1) (a failure is ignored). A missing
// table or record gives no account. Then ConnectLink; false with its error text ("code: text").
bool ConnectDataCentre(link::TLinkComponents& link, station::TSystemSettings& settings,
                       std::string& errorText);

}  // namespace kv::transmit
