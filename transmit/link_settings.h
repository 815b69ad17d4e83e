// The communication settings of the data-centre link: what the setup dialog edits and what
// Wirepost builds the link from at start.
//
// Where each setting lives (the link and the station's other programs read them there):
//
// - data-centre address: KORVALIN.INI [ASYNC] "HostIP", a host name ("dc.example.net", reached
//   by https) or a base address "https://host[:port][/prefix]";
// - private-network address (connection mode 3): registry "ICC\ZALNET" "ZALNETAddress", as
//   above; empty uses the data-centre address;
// - certificate authority file: registry "ZALlinkHTTP" "CAFile", a PEM file; empty uses the
//   system's store;
// - connection mode: registry "ICC\ISP" "ISPEnabled" and "ICC\ZALNET" "ZALNETEnabled", "y" or
//   "n", read by ConnectLink (ISP first);
// - time-outs: registry "ZALlinkHTTP" "ConnectTimeout" and "StallTimeout", seconds from 1 to
//   600 (30 and 60 when missing or out of range);
// - proxy: KORVALIN.INI [Internet Settings] "Proxy Address" (host, or scheme://host) and
//   "Proxy Port".
//
// Registry values are under "Software\ZAL\" (link/zal_registry.h). The link has no proxy member
// of its own: it honours the proxy of the environment (never for a loopback address), so a
// configured proxy is put into the process's "https_proxy" and "http_proxy" before the link is
// created. With no proxy configured the environment is left as it is. Proxy credentials are not
// accepted: they would be kept in the clear in KORVALIN.INI.
#pragma once

#include <string>
#include <string_view>

#include "link/zal_link.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::transmit {

struct TLinkSettings {
  std::string address;
  std::string privateNetworkAddress;
  std::string caFile;
  int mode = link::kModeDirect;  // 1 direct, 2 ISP, 3 ZALNET
  std::string proxyAddress;
  std::string proxyPort;
  long connectTimeoutSeconds = 30;
  long stallSeconds = 60;
};

inline constexpr std::string_view kZalnetAddressName = "ZALNETAddress";
inline constexpr std::string_view kLinkKey = "ZALlinkHTTP";
inline constexpr std::string_view kCaFileName = "CAFile";
inline constexpr std::string_view kConnectTimeoutName = "ConnectTimeout";
inline constexpr std::string_view kStallTimeoutName = "StallTimeout";
inline constexpr long kMinTimeoutSeconds = 1;
inline constexpr long kMaxTimeoutSeconds = 600;

// Results of the setup dialog (TICCSetup::ShowSetup): saved, or closed without saving.
inline constexpr int kSetupSaved = 0;
inline constexpr int kSetupCancelled = 1;

// Reads the settings from the stores above (the two KORVALIN.INI values through `settings`).
TLinkSettings LoadLinkSettings(station::TSystemSettings& settings);

// Checks the settings; false with a text naming the first bad one. Addresses: https, or http to
// a loopback host only, no user name, password, query or fragment, no blanks; the CA file, when
// given, a readable regular file; the proxy port empty or 1 to 65535 (and given with an address);
// the time-outs in range.
bool ValidateLinkSettings(const TLinkSettings& s, std::string& error);

// The parts of ValidateLinkSettings for the two KORVALIN.INI settings: the data-centre address
// (not empty, and the address checks above), and the proxy address with its port.
bool ValidateDataCentreAddress(std::string_view address, std::string& error);
bool ValidateProxy(std::string_view address, std::string_view port, std::string& error);

// Validates and writes the settings to their stores; false with the reason when invalid or when
// a store cannot be written.
bool SaveLinkSettings(station::TSystemSettings& settings, const TLinkSettings& s,
                      std::string& error);

// The base address the link uses for an address setting: empty stays empty, a text with "://"
// is taken as it is, anything else is a host name reached by https.
std::string DataCentreUrl(std::string_view address);

// The proxy address for the environment ("http://host:port"), empty when none is configured.
std::string ProxyUrl(const TLinkSettings& s);

// Puts ProxyUrl into "https_proxy" and "http_proxy" when it is not empty.
void ApplyProxyEnvironment(const TLinkSettings& s);

// The link's configuration for Wirepost: the settings above, answer files and the link log in
// `programDir` (the programs' directory, a station path), the mailbox credentials in
// "zallink.cred" there.
link::LinkConfig MakeLinkConfig(const TLinkSettings& s, std::string_view programDir);

}  // namespace kv::transmit
