// The link's values under "Software\ZAL\" of the machine registry: "ZALlinkHTTP\Clients\WIREPOST"
// "MailboxID", "ICC\ISP" "ISPEnabled", "ICC\ZALNET" "ZALNETEnabled". The store behind them is
// the platform's registry file unless another store is plugged in (tests use an in-memory one).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kv::link {

struct ZALRegistryBackend {
  // The value of name under "Software\ZAL\" + subkey; empty when the key cannot be opened.
  std::function<std::string(std::string_view subkey, std::string_view name)> read;
  // Writes the value; false when it cannot.
  std::function<bool(std::string_view subkey, std::string_view name, std::string_view value)> write;
};

// Replaces the store (a default-constructed backend restores the built-in one).
void SetZALRegistryBackend(ZALRegistryBackend backend);

std::string ReadZALRegistry(std::string_view subkey, std::string_view name);
bool WriteZALRegistry(std::string_view subkey, std::string_view name, std::string_view value);

inline constexpr std::string_view kLinkClientKey = "ZALlinkHTTP\\Clients\\WIREPOST";
inline constexpr std::string_view kIspKey = "ICC\\ISP";
inline constexpr std::string_view kZalnetKey = "ICC\\ZALNET";

}  // namespace kv::link
