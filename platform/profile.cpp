#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <system_error>

namespace kv::platform {
namespace {

// ---- text helpers --------------------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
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

// ---- the file as lines ---------------------------------------------------------------------

struct Line {
  std::string body;  // without its line end
  std::string eol;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t nl = content.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({content.substr(pos), ""});
      break;
    }
    std::size_t end = nl;
    std::string eol = "\n";
    if (end > pos && content[end - 1] == '\r') {
      --end;
      eol = "\r\n";
    }
    lines.push_back({content.substr(pos, end - pos), eol});
    pos = nl + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines) out.append(l.body).append(l.eol);
  return out;
}

enum class Kind { kOther, kSection, kKey };

struct Parsed {
  Kind kind = Kind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
  std::size_t valueStart = 0;  // offset in the body where the value (after blanks) begins
};

Parsed parseLine(std::string_view body, bool first) {
  if (first && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);  // UTF-8 mark
  Parsed p;
  const std::string_view t = trim(body);
  if (t.empty() || t.front() == ';' || t.front() == '#') return p;
  if (t.front() == '[') {
    const std::size_t close = t.find(']');
    p.kind = Kind::kSection;
    p.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return p;
  }
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return p;
  p.name = trim(body.substr(0, eq));
  if (p.name.empty()) return p;
  p.kind = Kind::kKey;
  std::size_t v = eq + 1;
  while (v < body.size() && isBlank(body[v])) ++v;
  p.valueStart = v;
  p.value = trim(body.substr(v));
  return p;
}

// Index of the first header of `section`, or npos.
std::size_t findSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = parseLine(lines[i].body, i == 0);
    if (p.kind == Kind::kSection && equalsNoCase(p.name, section)) return i;
  }
  return std::string::npos;
}

// One past the last line of the section whose header is at `header`.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && parseLine(lines[i].body, false).kind != Kind::kSection) ++i;
  return i;
}

// A value as the programs see it: trimmed, and one pair of enclosing quotes removed.
std::string unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

std::string preferredEol(const std::string& content) {
  return content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

// ---- numbers -------------------------------------------------------------------------------

std::optional<long> parseInteger(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  } else if (s.size() > 1 && s[0] == '$') {  // the Pascal form of hexadecimal
    s.remove_prefix(1);
    base = 16;
  } else if (s.size() > 1 && s[0] == '+') {
    s.remove_prefix(1);
  }
  if (s.empty() || s[0] == '+' || (base == 16 && s[0] == '-')) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<double> parseDouble(std::string_view s) {
  if (s.size() > 1 && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// ---- locked file access --------------------------------------------------------------------

std::string errnoText(int err) { return std::strerror(err); }

// Takes the lock, waiting for it. A file system without flock() support (some network mounts)
// is used without the lock rather than not at all.
bool lockFd(int fd, int op) {
  while (::flock(fd, op) != 0) {
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
    if (errno != EINTR) return false;
  }
  return true;
}

bool readAll(int fd, std::string& out) {
  out.clear();
  char buf[16384];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
    offset += n;
  }
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done,
                               static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::ftruncate(fd, static_cast<off_t>(data.size())) == 0;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole file under a shared lock: "" when it does not exist, nothing when it cannot be read.
std::optional<std::string> loadShared(const std::filesystem::path& path, std::string& error) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::string();
    error = "cannot open " + path.string() + ": " + errnoText(errno);
    return std::nullopt;
  }
  std::string content;
  if (!lockFd(fd.get(), LOCK_SH) || !readAll(fd.get(), content)) {
    error = "cannot read " + path.string() + ": " + errnoText(errno);
    return std::nullopt;
  }
  return content;
}

// Read-modify-write under an exclusive lock on the file itself. `edit` changes the lines and
// says whether anything changed; the file is rewritten in place only then, so readers (who take
// the shared lock) never see a half-written file. With `create` false a missing file is left
// missing and counts as success.
bool modify(const std::filesystem::path& path, bool create, std::string& error,
            const std::function<bool(std::vector<Line>&, const std::string& eol)>& edit) {
  if (create && path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      error = "cannot create directory " + path.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666));
  if (fd.get() < 0) {
    if (!create && (errno == ENOENT || errno == ENOTDIR)) return true;
    error = "cannot open " + path.string() + " for writing: " + errnoText(errno);
    return false;
  }
  std::string content;
  if (!lockFd(fd.get(), LOCK_EX) || !readAll(fd.get(), content)) {
    error = "cannot read " + path.string() + ": " + errnoText(errno);
    return false;
  }
  std::vector<Line> lines = splitLines(content);
  if (!edit(lines, preferredEol(content))) return true;
  if (!writeAll(fd.get(), joinLines(lines))) {
    error = "cannot write " + path.string() + ": " + errnoText(errno);
    return false;
  }
  return true;
}

bool validName(std::string_view name, bool isKey) {
  if (name.empty()) return false;
  if (name.find_first_of("\r\n") != std::string_view::npos) return false;
  if (isKey) {
    return name.find('=') == std::string_view::npos && name.front() != '[' &&
           name.front() != ';' && name.front() != '#';
  }
  return name.find(']') == std::string_view::npos;
}

}  // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> ProfileFile::read(std::string_view section, std::string_view key) const {
  const auto content = loadShared(path_, lastError_);
  if (!content) return std::nullopt;
  section = trim(section);
  key = trim(key);
  const std::vector<Line> lines = splitLines(*content);
  const std::size_t header = findSection(lines, section);
  if (header == std::string::npos) return std::nullopt;
  const std::size_t end = sectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Parsed p = parseLine(lines[i].body, false);
    if (p.kind == Kind::kKey && equalsNoCase(p.name, key)) return unquote(p.value);
  }
  return std::nullopt;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
  auto v = read(section, key);
  return v ? std::move(*v) : std::string(def);
}

long ProfileFile::readInteger(std::string_view section, std::string_view key, long def) const {
  const auto v = read(section, key);
  if (!v) return def;
  return parseInteger(*v).value_or(def);
}

bool ProfileFile::readBool(std::string_view section, std::string_view key, bool def) const {
  const auto v = read(section, key);
  if (!v) return def;
  const auto n = parseInteger(*v);
  return n ? *n != 0 : def;
}

double ProfileFile::readDouble(std::string_view section, std::string_view key, double def) const {
  const auto v = read(section, key);
  if (!v) return def;
  return parseDouble(*v).value_or(def);
}

bool ProfileFile::hasKey(std::string_view section, std::string_view key) const {
  return read(section, key).has_value();
}

std::vector<std::string> ProfileFile::sections() const {
  std::vector<std::string> out;
  const auto content = loadShared(path_, lastError_);
  if (!content) return out;
  const std::vector<Line> lines = splitLines(*content);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = parseLine(lines[i].body, i == 0);
    if (p.kind != Kind::kSection) continue;
    bool seen = false;
    for (const auto& s : out) seen = seen || equalsNoCase(s, p.name);
    if (!seen) out.emplace_back(p.name);
  }
  return out;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const {
  std::vector<std::string> out;
  const auto content = loadShared(path_, lastError_);
  if (!content) return out;
  const std::vector<Line> lines = splitLines(*content);
  const std::size_t header = findSection(lines, trim(section));
  if (header == std::string::npos) return out;
  const std::size_t end = sectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Parsed p = parseLine(lines[i].body, false);
    if (p.kind != Kind::kKey) continue;
    bool seen = false;
    for (const auto& k : out) seen = seen || equalsNoCase(k, p.name);
    if (!seen) out.emplace_back(p.name);
  }
  return out;
}

bool ProfileFile::writeString(std::string_view section, std::string_view key,
                              std::string_view value) {
  section = trim(section);
  key = trim(key);
  if (!validName(section, false) || !validName(key, true)) {
    lastError_ = "invalid section or key name";
    return false;
  }
  // A value is one line: line breaks inside it become blanks.
  std::string flat(value);
  for (char& c : flat) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::string newLine = std::string(key) + "=" + flat;

  return modify(path_, true, lastError_, [&](std::vector<Line>& lines, const std::string& eol) {
    const std::size_t header = findSection(lines, section);
    if (header == std::string::npos) {
      if (!lines.empty()) {
        if (lines.back().eol.empty()) lines.back().eol = eol;
        if (!trim(lines.back().body).empty()) lines.push_back({"", eol});
      }
      lines.push_back({"[" + std::string(section) + "]", eol});
      lines.push_back({newLine, eol});
      return true;
    }
    const std::size_t end = sectionEnd(lines, header);
    std::size_t lastKey = header;
    for (std::size_t i = header + 1; i < end; ++i) {
      const Parsed p = parseLine(lines[i].body, false);
      if (p.kind != Kind::kKey) continue;
      if (equalsNoCase(p.name, key)) {
        // Keep the line's own spelling of the key and its spacing around "=".
        std::string body = lines[i].body.substr(0, p.valueStart) + flat;
        if (body == lines[i].body) return false;
        lines[i].body = std::move(body);
        return true;
      }
      lastKey = i;
    }
    if (lines[lastKey].eol.empty()) lines[lastKey].eol = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), Line{newLine, eol});
    return true;
  });
}

bool ProfileFile::writeInteger(std::string_view section, std::string_view key, long value) {
  return writeString(section, key, std::to_string(value));
}

bool ProfileFile::writeBool(std::string_view section, std::string_view key, bool value) {
  return writeString(section, key, value ? "1" : "0");
}

bool ProfileFile::eraseKey(std::string_view section, std::string_view key) {
  section = trim(section);
  key = trim(key);
  return modify(path_, false, lastError_, [&](std::vector<Line>& lines, const std::string&) {
    const std::size_t header = findSection(lines, section);
    if (header == std::string::npos) return false;
    bool changed = false;
    std::size_t end = sectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end;) {
      const Parsed p = parseLine(lines[i].body, false);
      if (p.kind == Kind::kKey && equalsNoCase(p.name, key)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        --end;
        changed = true;
      } else {
        ++i;
      }
    }
    return changed;
  });
}

bool ProfileFile::eraseSection(std::string_view section) {
  section = trim(section);
  return modify(path_, false, lastError_, [&](std::vector<Line>& lines, const std::string&) {
    bool changed = false;
    for (std::size_t header = findSection(lines, section); header != std::string::npos;
         header = findSection(lines, section)) {
      const std::size_t end = sectionEnd(lines, header);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                  lines.begin() + static_cast<std::ptrdiff_t>(end));
      changed = true;
    }
    return changed;
  });
}

std::optional<long> parseProfileInteger(std::string_view text) { return parseInteger(trim(text)); }

std::optional<double> parseProfileDouble(std::string_view text) { return parseDouble(trim(text)); }

}  // namespace kv::platform
