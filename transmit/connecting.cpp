#include "transmit/connecting.h"

#include "platform/paths.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "transmit/upload/isp_account.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::transmit {

namespace {

// The dial-up account of the station's shipper record; false when there is none.
bool dialUpAccount(station::TSystemSettings& settings, std::string& user, std::string& password) {
  station::TEngineUse engine;
  int t = xbase::mOpen(engine.Context(), platform::joinPath(settings.DataDir(), "SHIPPER"), "");
  if (t == 0) return false;
  const bool wantMain = !settings.Borderway().Value();
  bool found = false;
  for (int rc = xbase::d4top(t); rc == 0 && !xbase::d4eof(t); rc = xbase::d4skip(t, 1)) {
    if (xbase::tfetch(t, "MAIN") == wantMain) {
      found = true;
      break;
    }
  }
  if (found) {
    user = xbase::OptFetch(t, "PLDUSER1", "");
    while (!user.empty() && user.back() == ' ') user.pop_back();
    // The password is kept enciphered in the settings (or, from older software, in PLDPASS1).
    upload::ReadIspPassword(settings, t, password);
  }
  xbase::d4close(t);
  return found && !user.empty();
}

}  // namespace

bool ConnectDataCentre(link::TLinkComponents& link, station::TSystemSettings& settings,
                       std::string& errorText) {
  if (!link::IsLinkConnected(link)) {
    std::string user;
    std::string password;
    if (dialUpAccount(settings, user, password) && link.ispAccount) {
      try {
        link.ispAccount->SetIspAccount(1, user, password);
      } catch (...) {
        // A failure to set the account is ignored; connecting reports what follows from it.
      }
    }
  }
  return link::ConnectLink(link, errorText);
}

}  // namespace kv::transmit
