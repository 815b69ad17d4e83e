#include "link/link_glue.h"

#include "link/protocol.h"

namespace kv::link {

bool CreateLink(TLinkComponents& link, const LinkConfig& config, std::string& error) {
  try {
    link.setup = std::make_unique<TICCSetup>();
    link.owned = std::make_unique<TZALlinkHTTP>(config);
    link.wrapper = link.owned.get();
    link.connection = link.owned.get();
    link.ispAccount = link.owned.get();
    link.http2 = link.owned.get();
    link.http3 = link.owned.get();
    link.connected = false;
    if (int c = link.connection->Initialize()) {
      std::string text;
      link.http2->GetLastError(c, text);
      error = std::to_string(c) + ": " + text;
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  } catch (...) {
    error = "Cannot create the data-centre link";
    return false;
  }
}

bool ConnectLink(TLinkComponents& link, std::string& errorText) {
  if (link.connected) return true;
  link.connected = true;
  int mode = kModeDirect;
  if (ReadZALRegistry(kIspKey, "ISPEnabled") == "y") {
    mode = kModeIsp;
  } else if (ReadZALRegistry(kZalnetKey, "ZALNETEnabled") == "y") {
    mode = kModeZalnet;
  }
  int rc = code::kInternal;
  try {
    if (link.connection) rc = link.connection->Connect(mode);
  } catch (...) {
    rc = code::kInternal;
  }
  if (rc == code::kOk) return true;
  link.connected = false;
  std::string text;
  int c = LinkErrorText(link, text);
  errorText = c != 0 ? std::to_string(c) + ": " + text
                     : std::string("999: Failed to connect with ZAL Data Centre");
  return false;
}

bool IsLinkConnected(const TLinkComponents& link) {
  return link.connected;
}

int LinkErrorText(TLinkComponents& link, std::string& text) {
  try {
    int c = 0;
    std::string t;
    if (link.http2) {
      link.http2->GetLastError(c, t);
      if (c == code::kSeeDetail) link.http2->GetLastErrorDetail(c, t);
    }
    if (c != 0) {
      text = t;
      return c;
    }
    c = 0;
    t.clear();
    if (link.connection) link.connection->GetConnectError(c, t);
    if (c != 0) text = t;
    return c;
  } catch (...) {
    text = std::string(CodeText(code::kInternal));
    return code::kInternal;
  }
}

void SetLinkEvents(TLinkComponents& link, ICCNotifyHandler connectionState,
                   ZALlinkNotifyHandler progress) {
  if (!link.wrapper) return;
  link.wrapper->OnICCNotify = std::move(connectionState);
  link.wrapper->OnZALlinkNotify = std::move(progress);
}

void DisconnectLink(TLinkComponents& link) {
  try {
    if (link.connection) link.connection->Disconnect();
  } catch (...) {
  }
  link.connected = false;
  link.setup.reset();
}

}  // namespace kv::link
