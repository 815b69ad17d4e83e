#include "transmit/link_settings.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "link/zal_registry.h"
#include "platform/paths.h"
#include "station/system_settings.h"

namespace kv::transmit {

namespace {

std::string trim(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

long readSeconds(std::string_view name, long def) {
  std::string text = trim(link::ReadZALRegistry(kLinkKey, name));
  if (!allDigits(text) || text.size() > 4) return def;
  long v = std::stol(text);
  return v >= kMinTimeoutSeconds && v <= kMaxTimeoutSeconds ? v : def;
}

bool isLoopbackHost(std::string host) {
  host = lower(host);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host == "localhost" || host == "::1") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

// The checks of an address setting (the link repeats them when it connects).
bool checkAddress(std::string_view what, std::string_view address, std::string& error) {
  if (address.empty()) return true;
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7f) {
      error = std::string(what) + " must not contain blanks or control characters";
      return false;
    }
  }
  std::string url = DataCentreUrl(address);
  size_t sep = url.find("://");
  std::string scheme = lower(url.substr(0, sep));
  std::string rest = url.substr(sep + 3);
  std::string authority = rest.substr(0, rest.find('/'));
  if (rest.find_first_of("?#") != std::string::npos) {
    error = std::string(what) + " must not carry a query or fragment";
    return false;
  }
  if (authority.find('@') != std::string::npos) {
    error = std::string(what) + " must not carry a user name or password";
    return false;
  }
  std::string host = authority;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) {
      error = std::string(what) + " has an unclosed [ in its host";
      return false;
    }
    std::string port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty() && (port[0] != ':' || !allDigits(port.substr(1)))) {
      error = std::string(what) + " has a bad port";
      return false;
    }
  } else if (size_t colon = host.find(':'); colon != std::string::npos) {
    std::string port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (!allDigits(port) || port.size() > 5 || std::stol(port) < 1 || std::stol(port) > 65535) {
      error = std::string(what) + " has a bad port";
      return false;
    }
  }
  if (host.empty()) {
    error = std::string(what) + " has no host";
    return false;
  }
  if (scheme == "https") return true;
  if (scheme == "http") {
    if (isLoopbackHost(host)) return true;
    error = std::string(what) + ": plain http is allowed only to this machine; use https";
    return false;
  }
  error = std::string(what) + " must use https";
  return false;
}

}  // namespace

std::string DataCentreUrl(std::string_view address) {
  std::string a = trim(address);
  if (a.empty() || a.find("://") != std::string::npos) return a;
  return "https://" + a;
}

TLinkSettings LoadLinkSettings(station::TSystemSettings& settings) {
  TLinkSettings s;
  s.address = settings.HostIP().Value();
  s.privateNetworkAddress = link::ReadZALRegistry(link::kZalnetKey, kZalnetAddressName);
  s.caFile = link::ReadZALRegistry(kLinkKey, kCaFileName);
  if (link::ReadZALRegistry(link::kIspKey, "ISPEnabled") == "y") {
    s.mode = link::kModeIsp;
  } else if (link::ReadZALRegistry(link::kZalnetKey, "ZALNETEnabled") == "y") {
    s.mode = link::kModeZalnet;
  } else {
    s.mode = link::kModeDirect;
  }
  s.proxyAddress = settings.ProxyAddress().Value();
  s.proxyPort = settings.ProxyPort().Value();
  s.connectTimeoutSeconds = readSeconds(kConnectTimeoutName, 30);
  s.stallSeconds = readSeconds(kStallTimeoutName, 60);
  return s;
}

bool ValidateDataCentreAddress(std::string_view address, std::string& error) {
  if (trim(address).empty()) {
    error = "The data-centre address is empty";
    return false;
  }
  return checkAddress("The data-centre address", trim(address), error);
}

bool ValidateProxy(std::string_view address, std::string_view port, std::string& error) {
  std::string proxy = trim(address);
  std::string p = trim(port);
  for (unsigned char c : proxy) {
    if (c <= ' ' || c == 0x7f) {
      error = "The proxy address must not contain blanks or control characters";
      return false;
    }
  }
  if (proxy.find('@') != std::string::npos) {
    error = "The proxy address must not carry a user name or password";
    return false;
  }
  if (!p.empty()) {
    if (proxy.empty()) {
      error = "A proxy port needs a proxy address";
      return false;
    }
    if (!allDigits(p) || p.size() > 5 || std::stol(p) < 1 || std::stol(p) > 65535) {
      error = "The proxy port must be a number from 1 to 65535";
      return false;
    }
  }
  return true;
}

bool ValidateLinkSettings(const TLinkSettings& s, std::string& error) {
  if (!ValidateDataCentreAddress(s.address, error)) return false;
  if (!checkAddress("The private-network address", trim(s.privateNetworkAddress), error)) {
    return false;
  }
  std::string ca = trim(s.caFile);
  if (!ca.empty()) {
    std::error_code ec;
    std::filesystem::path path = platform::resolvePath(ca);
    if (!std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), R_OK) != 0) {
      error = "The certificate authority file " + ca + " cannot be read";
      return false;
    }
  }
  if (s.mode < link::kModeDirect || s.mode > link::kModeZalnet) {
    error = "Unknown connection mode " + std::to_string(s.mode);
    return false;
  }
  if (!ValidateProxy(s.proxyAddress, s.proxyPort, error)) return false;
  for (long v : {s.connectTimeoutSeconds, s.stallSeconds}) {
    if (v < kMinTimeoutSeconds || v > kMaxTimeoutSeconds) {
      error = "Time-outs must be from " + std::to_string(kMinTimeoutSeconds) + " to " +
              std::to_string(kMaxTimeoutSeconds) + " seconds";
      return false;
    }
  }
  return true;
}

bool SaveLinkSettings(station::TSystemSettings& settings, const TLinkSettings& s,
                      std::string& error) {
  if (!ValidateLinkSettings(s, error)) return false;
  bool ok = settings.HostIP().SetValue(trim(s.address));
  ok = settings.ProxyAddress().SetValue(trim(s.proxyAddress)) && ok;
  ok = settings.ProxyPort().SetValue(trim(s.proxyPort)) && ok;
  ok =
      link::WriteZALRegistry(link::kZalnetKey, kZalnetAddressName, trim(s.privateNetworkAddress)) &&
      ok;
  ok = link::WriteZALRegistry(kLinkKey, kCaFileName, trim(s.caFile)) && ok;
  ok = link::WriteZALRegistry(link::kIspKey, "ISPEnabled", s.mode == link::kModeIsp ? "y" : "n") &&
       ok;
  ok = link::WriteZALRegistry(link::kZalnetKey, "ZALNETEnabled",
                              s.mode == link::kModeZalnet ? "y" : "n") &&
       ok;
  ok = link::WriteZALRegistry(kLinkKey, kConnectTimeoutName,
                              std::to_string(s.connectTimeoutSeconds)) &&
       ok;
  ok = link::WriteZALRegistry(kLinkKey, kStallTimeoutName, std::to_string(s.stallSeconds)) && ok;
  if (!ok) error = "The communication settings could not all be written";
  return ok;
}

std::string ProxyUrl(const TLinkSettings& s) {
  std::string proxy = trim(s.proxyAddress);
  if (proxy.empty()) return {};
  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  std::string port = trim(s.proxyPort);
  if (!port.empty()) proxy += ":" + port;
  return proxy;
}

void ApplyProxyEnvironment(const TLinkSettings& s) {
  std::string proxy = ProxyUrl(s);
  if (proxy.empty()) return;
  ::setenv("https_proxy", proxy.c_str(), 1);
  ::setenv("http_proxy", proxy.c_str(), 1);
}

link::LinkConfig MakeLinkConfig(const TLinkSettings& s, std::string_view programDir) {
  link::LinkConfig c;
  c.url = DataCentreUrl(s.address);
  c.privateNetworkUrl = DataCentreUrl(s.privateNetworkAddress);
  std::string ca = trim(s.caFile);
  if (!ca.empty()) c.caFile = platform::resolvePath(ca);
  c.workDir = platform::resolvePath(programDir);
  c.logFile = platform::resolvePath(platform::joinPath(programDir, "zallink.log"));
  c.credentialsFile = platform::resolvePath(platform::joinPath(programDir, "zallink.cred"));
  c.connectTimeoutSeconds = s.connectTimeoutSeconds;
  c.stallSeconds = s.stallSeconds;
  return c;
}

}  // namespace kv::transmit
