// The requests this build of Wirepost has. Each action's request is added here as it arrives
// (upload, data-centre requests, tracking, pickups); an operation left empty makes its switch
// and menu item report that the action is not available.
#include "transmit/pickup.h"
#include "transmit/requests.h"
#include "transmit/upload/upload_driver.h"
#include "transmit/wirepost_app.h"

namespace kv::transmit {

void InstallOperations(TWirepostOperations& operations) {
  // The upload of the closed days (switch /U and "&Upload"): one TUpload, run once.
  operations.upload = [](TWirepostApp& app) {
    upload::TUploadEnvironment env;
    env.settings = app.Settings();
    env.link = &app.Link();
    env.status = [&app](const std::string& line) { app.View().AddStatus(line); };
    if (app.Operations().commission) {
      env.commission = [&app] { return app.Operations().commission(app); };
    }
    upload::TUpload driver(env);
    driver.Run(false);
  };
  // The pickup request and its cancellation (switches /P and /X, "&Pickup", "C&ancel Pickup"):
  // the station's pickup program run around the data-centre connection.
  operations.pickupRequest = [](TWirepostApp& app) { RunPickupRequest(app); };
  operations.pickupCancel = [](TWirepostApp& app) { RunPickupCancel(app); };
  // The data-centre requests (switches /C, /S, /B, the upload's mail check and configuration
  // message, and their menu items).
  operations.commission = [](TWirepostApp& app) { return Commission(RequestContextOf(app)); };
  operations.configMessage = [](TWirepostApp& app) {
    return SendConfigMessage(RequestContextOf(app));
  };
  operations.addShippers = [](TWirepostApp& app) { return AddShippers(RequestContextOf(app)); };
  operations.mailCheck = [](TWirepostApp& app) { return CheckMailbox(RequestContextOf(app)); };
}

}  // namespace kv::transmit
