#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kv::platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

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

bool nameExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case; when several do,
// the smallest by byte order, so the choice does not depend on the order readdir gives.
std::optional<std::string> findNoCase(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (equalsNoCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string joinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir).push_back('\\');
  out.append(name);
  return out;
}

std::filesystem::path resolvePath(std::string_view stationPath) {
  std::string_view rest = stationPath;
  // A drive letter ("C:") is dropped; "C:\..." counts from the root, "C:name" from the
  // working directory.
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    rest.remove_prefix(2);
  }
  std::string current;
  if (!rest.empty() && isSeparator(rest.front())) current = "/";

  bool parentExists = true;  // no directory is scanned below a component that is missing
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view comp = rest.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty()) continue;  // doubled (or leading/trailing) separators

    std::string chosen(comp);
    if (parentExists && comp != "." && comp != "..") {
      const std::string exact = current + chosen;
      if (!nameExists(exact)) {
        if (auto found = findNoCase(current, comp)) {
          chosen = *found;
        } else {
          parentExists = false;
        }
      }
    }
    current += chosen;
    current += '/';
  }
  if (current.size() > 1 && current.back() == '/') current.pop_back();
  return std::filesystem::path(current);
}

std::filesystem::path resolveProgram(std::string_view windowsName) {
  std::string_view name = windowsName;
  if (name.size() >= 4 && equalsNoCase(name.substr(name.size() - 4), ".exe")) {
    name.remove_suffix(4);
  }
  return resolvePath(name);
}

std::filesystem::path executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::filesystem::path programDirectory() { return executablePath().parent_path(); }

std::filesystem::path runtimeDirectory() {
  std::filesystem::path dir;
  if (const char* v = std::getenv("KV_RUN_DIR"); v != nullptr && *v != '\0') {
    dir = v;
  } else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x != nullptr && *x != '\0') {
    dir = std::filesystem::path(x) / "korvalin";
  } else {
    dir = "/tmp/korvalin-" + std::to_string(::getuid());
  }
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return dir;
  std::filesystem::create_directories(dir, ec);
  if (ec) return {};
  ::chmod(dir.c_str(), 0700);
  return dir;
}

}  // namespace kv::platform
