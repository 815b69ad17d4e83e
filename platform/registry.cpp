#include "platform/registry.h"

#include <cstdlib>
#include <mutex>

#include "platform/profile.h"

namespace kv::platform {
namespace {

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}

std::filesystem::path& overridePath() {
  static std::filesystem::path p;
  return p;
}

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// "Software//ZAL\ICC\" -> "Software\ZAL\ICC": backslashes, single, none at either end, and
// each component trimmed of blanks.
std::string normalizeKey(std::string_view key) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= key.size()) {
    std::size_t end = key.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = key.size();
    std::string_view comp = key.substr(pos, end - pos);
    while (!comp.empty() && (comp.front() == ' ' || comp.front() == '\t')) comp.remove_prefix(1);
    while (!comp.empty() && (comp.back() == ' ' || comp.back() == '\t')) comp.remove_suffix(1);
    if (!comp.empty()) {
      if (!out.empty()) out.push_back('\\');
      out.append(comp);
    }
    pos = end + 1;
  }
  return out;
}

std::string storedName(std::string_view name) { return name.empty() ? "@" : std::string(name); }

// Whether `section` (a key path as the file spells it) lies below `parent`; `rest` gets the
// part after the parent and its separator.
bool isBelow(const std::string& section, const std::string& parent, std::string& rest) {
  if (parent.empty()) {
    rest = section;
    return !section.empty();
  }
  if (section.size() <= parent.size() + 1) return false;
  if (!equalsNoCase(std::string_view(section).substr(0, parent.size()), parent)) return false;
  if (section[parent.size()] != '\\') return false;
  rest = section.substr(parent.size() + 1);
  return true;
}

}  // namespace

std::filesystem::path registryFile() {
  {
    std::lock_guard<std::mutex> lock(overrideMutex());
    if (!overridePath().empty()) return overridePath();
  }
  if (const char* f = env("KV_REGISTRY_FILE")) return f;
  if (const char* x = env("XDG_CONFIG_HOME")) {
    return std::filesystem::path(x) / "korvalin" / "registry.ini";
  }
  if (const char* h = env("HOME")) {
    return std::filesystem::path(h) / ".config" / "korvalin" / "registry.ini";
  }
  return std::filesystem::path("/etc/korvalin/registry.ini");
}

void setRegistryFile(std::filesystem::path file) {
  std::lock_guard<std::mutex> lock(overrideMutex());
  overridePath() = std::move(file);
}

Registry::Registry() : file_(registryFile()) {}
Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> Registry::readString(std::string_view key,
                                                std::string_view name) const {
  const std::string k = normalizeKey(key);
  if (k.empty()) return std::nullopt;
  ProfileFile ini(file_);
  auto v = ini.read(k, storedName(name));
  if (!v && !ini.lastError().empty()) lastError_ = ini.lastError();
  return v;
}

std::optional<long> Registry::readInteger(std::string_view key, std::string_view name) const {
  const auto v = readString(key, name);
  return v ? parseProfileInteger(*v) : std::nullopt;
}

bool Registry::keyExists(std::string_view key) const {
  const std::string k = normalizeKey(key);
  if (k.empty()) return true;  // the root
  std::string rest;
  for (const std::string& s : ProfileFile(file_).sections()) {
    const std::string n = normalizeKey(s);
    if (equalsNoCase(n, k) || isBelow(n, k, rest)) return true;
  }
  return false;
}

std::vector<std::string> Registry::subkeys(std::string_view key) const {
  const std::string k = normalizeKey(key);
  std::vector<std::string> out;
  std::string rest;
  for (const std::string& s : ProfileFile(file_).sections()) {
    if (!isBelow(normalizeKey(s), k, rest)) continue;
    const std::string child = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (const auto& o : out) seen = seen || equalsNoCase(o, child);
    if (!seen) out.push_back(child);
  }
  return out;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const {
  const std::string k = normalizeKey(key);
  if (k.empty()) return {};
  std::vector<std::string> out = ProfileFile(file_).keys(k);
  for (auto& n : out) {
    if (n == "@") n.clear();
  }
  return out;
}

bool Registry::writeString(std::string_view key, std::string_view name, std::string_view value) {
  const std::string k = normalizeKey(key);
  if (k.empty()) {
    lastError_ = "no key given";
    return false;
  }
  ProfileFile ini(file_);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted.append("\"").append(value).append("\"");
  if (!ini.writeString(k, storedName(name), quoted)) {
    lastError_ = ini.lastError();
    return false;
  }
  return true;
}

bool Registry::writeInteger(std::string_view key, std::string_view name, long value) {
  return writeString(key, name, std::to_string(value));
}

bool Registry::eraseValue(std::string_view key, std::string_view name) {
  const std::string k = normalizeKey(key);
  if (k.empty()) return true;
  ProfileFile ini(file_);
  if (!ini.eraseKey(k, storedName(name))) {
    lastError_ = ini.lastError();
    return false;
  }
  return true;
}

bool Registry::eraseKey(std::string_view key) {
  const std::string k = normalizeKey(key);
  if (k.empty()) {
    lastError_ = "the root cannot be erased";
    return false;
  }
  ProfileFile ini(file_);
  std::string rest;
  for (const std::string& s : ini.sections()) {
    const std::string n = normalizeKey(s);
    if (!equalsNoCase(n, k) && !isBelow(n, k, rest)) continue;
    if (!ini.eraseSection(s)) {
      lastError_ = ini.lastError();
      return false;
    }
  }
  return true;
}

std::string readZalRegistry(std::string_view subkey, std::string_view name) {
  const std::string key = std::string(kZalRegistryRoot) + "\\" + std::string(subkey);
  return Registry().readString(key, name).value_or(std::string());
}

bool writeZalRegistry(std::string_view subkey, std::string_view name, std::string_view value) {
  const std::string key = std::string(kZalRegistryRoot) + "\\" + std::string(subkey);
  return Registry().writeString(key, name, value);
}

}  // namespace kv::platform
