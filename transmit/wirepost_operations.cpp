// The requests this build of Wirepost has. Each action's request is added here as it arrives
// (upload, data-centre requests, tracking, pickups); an operation left empty makes its switch
// and menu item report that the action is not available.
#include "transmit/wirepost_app.h"

namespace kv::transmit {

void InstallOperations(TWirepostOperations& operations) {
  (void)operations;
}

}  // namespace kv::transmit
