#include "platform/version.h"

#include <sys/utsname.h>

#include <fstream>
#include <string_view>

namespace kv::platform {
namespace {

// Built from two pieces, so that the scanner's own text is not a marker followed by a version.
const std::string& needle() {
  static const std::string n = std::string("KVVER") + "SION:";
  return n;
}

bool isVersionChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The version after a marker at `pos` in buf, or empty when what follows is not one.
std::string versionAt(std::string_view buf, std::size_t pos) {
  std::size_t end = pos;
  while (end < buf.size() && isVersionChar(buf[end]) && end - pos < 64) ++end;
  const std::string_view v = buf.substr(pos, end - pos);
  if (v.empty() || v.front() == '.' || v.back() == '.' || v.find("..") != std::string_view::npos) {
    return {};
  }
  std::size_t dots = 0;
  for (char c : v) dots += c == '.';
  return dots <= 3 ? std::string(v) : std::string();
}

std::string unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) ++i;  // shell-style escapes
    out.push_back(v[i]);
  }
  return out;
}

}  // namespace

std::string getFileVersion(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string& n = needle();
  constexpr std::size_t kChunk = 1 << 16;
  constexpr std::size_t kKeep = 96;  // a marker and its version may straddle two chunks
  std::string buf;
  std::string chunk(kChunk, '\0');
  for (;;) {
    in.read(chunk.data(), static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    buf.append(chunk.data(), got);
    const bool atEnd = got < kChunk;
    std::size_t from = 0;
    for (;;) {
      const std::size_t pos = buf.find(n, from);
      if (pos == std::string::npos) break;
      const std::size_t vpos = pos + n.size();
      // Wait for more bytes when the version may continue past what is read.
      if (!atEnd && buf.size() - vpos < 70) break;
      if (std::string v = versionAt(buf, vpos); !v.empty()) return v;
      from = pos + 1;
    }
    if (atEnd) break;
    if (buf.size() > kKeep) buf.erase(0, buf.size() - kKeep);
  }
  return {};
}

std::string getOSVersion() {
  utsname u{};
  if (::uname(&u) != 0) return {};
  return u.release;
}

std::string osNameFromOsRelease(const std::filesystem::path& osRelease) {
  std::ifstream in(osRelease);
  std::string line, pretty, name, version;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || line.empty() || line[0] == '#') continue;
    const std::string key = line.substr(0, eq);
    std::string value = unquote(std::string_view(line).substr(eq + 1));
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
    if (key == "VERSION") version = value;
  }
  if (!pretty.empty()) return pretty;
  if (!name.empty()) return version.empty() ? name : name + " " + version;
  return {};
}

std::string getOSName() {
  for (const char* f : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (std::string n = osNameFromOsRelease(f); !n.empty()) return n;
  }
  utsname u{};
  if (::uname(&u) != 0) return {};
  return u.sysname;
}

}  // namespace kv::platform
