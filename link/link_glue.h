// The glue the transmission program keeps around the link components: creation, connecting once
// per run (mode from the registry), the error text of the last failure, events, and the end.
#pragma once

#include <memory>
#include <string>

#include "link/zal_link.h"
#include "link/zal_registry.h"

namespace kv::link {

// The link components of one program and the interfaces obtained from them. The interface
// pointers may also be set by hand (a test's stand-in for the link).
struct TLinkComponents {
  std::unique_ptr<TZALlinkHTTP> owned;
  std::unique_ptr<TICCSetup> setup;
  TZALlinkHTTP* wrapper = nullptr;  // carries the events
  ILinkConnection* connection = nullptr;
  ILinkIspAccount* ispAccount = nullptr;
  IZALlinkHTTP2* http2 = nullptr;
  IZALlinkHTTP3* http3 = nullptr;
  bool connected = false;
};

// Creates the setup component and the link, initialises the link (loading its stored mailbox
// credentials) and clears the connected flag. False, with the reason, when that fails.
bool CreateLink(TLinkComponents& link, const LinkConfig& config, std::string& error);

// True at once when already connected. Otherwise mode 1, 2 when "ISPEnabled" under "ICC\ISP"
// is "y", else 3 when "ZALNETEnabled" under "ICC\ZALNET" is "y"; then Connect. On failure the
// error text is "code: text" (LinkErrorText), or "999: Failed to connect with ZAL Data Centre"
// when no code is known.
bool ConnectLink(TLinkComponents& link, std::string& errorText);

bool IsLinkConnected(const TLinkComponents& link);

// The code and text of the last failure: the last request error (its detail for 50510), else
// the last connection error. 0 when there is none (text then left as it was).
int LinkErrorText(TLinkComponents& link, std::string& text);

void SetLinkEvents(TLinkComponents& link, ICCNotifyHandler connectionState,
                   ZALlinkNotifyHandler progress);

// Disconnects and releases the setup component.
void DisconnectLink(TLinkComponents& link);

}  // namespace kv::link
