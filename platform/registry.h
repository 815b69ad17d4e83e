// The machine registry the programs read their link settings from ("Software\ZAL\..."), kept in
// a profile file of our own in place of HKEY_LOCAL_MACHINE.
//
// Platform layer, registry. Each registry key is one section of the file, named by its full
// path from the root with backslashes ("[Software\ZAL\ICC\ISP]"); each value is one line
// ("ISPEnabled="y""). Key paths may be given with "\" or "/", doubled separators count once, and
// keys and value names match without regard to case, as in the Windows registry. Values are
// text, written in double quotes so that blanks at either end survive; line breaks inside a
// value become blanks. Integers are stored as decimal text. The empty value name (a key's
// default value) is stored as "@". A key exists from the first value written in it or below it
// until eraseKey.
//
// Where the file is: the path given to setRegistryFile(), else $KV_REGISTRY_FILE, else
// $XDG_CONFIG_HOME/korvalin/registry.ini, else $HOME/.config/korvalin/registry.ini. The file
// and its directory are created by the first write; a missing file is an empty registry.
// Reads and writes go through ProfileFile, so they are per value, locked and immediate.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// The registry file in use now (see above for the order of choice).
std::filesystem::path registryFile();
// Overrides the location for this process (tests, tools); an empty path restores the default.
void setRegistryFile(std::filesystem::path file);

class Registry {
 public:
  Registry();  // over registryFile() as it is at construction
  explicit Registry(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // The value, or nothing when the key or value is absent (or the file unreadable).
  std::optional<std::string> readString(std::string_view key, std::string_view name) const;
  // Nothing also when the value is not an integer.
  std::optional<long> readInteger(std::string_view key, std::string_view name) const;
  bool keyExists(std::string_view key) const;
  // Names of the keys directly below `key` (an empty key: the top-level keys), in file order.
  std::vector<std::string> subkeys(std::string_view key) const;
  std::vector<std::string> valueNames(std::string_view key) const;  // "" for the default value

  // Each returns false (with lastError() set) when the file cannot be written or the key or
  // name cannot be stored (an empty key path, a "]" in a key, "=" in a name...).
  bool writeString(std::string_view key, std::string_view name, std::string_view value);
  bool writeInteger(std::string_view key, std::string_view name, long value);
  bool eraseValue(std::string_view key, std::string_view name);
  bool eraseKey(std::string_view key);  // the key with every key below it

  const std::string& lastError() const { return lastError_; }

 private:
  std::filesystem::path file_;
  mutable std::string lastError_;
};

// The link's values: the text of `name` under "Software\ZAL\" + subkey, or empty text when the
// key or the value is missing, as the programs' ReadZALRegistry gives it.
inline constexpr std::string_view kZalRegistryRoot = "Software\\ZAL";
std::string readZalRegistry(std::string_view subkey, std::string_view name);
bool writeZalRegistry(std::string_view subkey, std::string_view name, std::string_view value);

}  // namespace kv::platform
