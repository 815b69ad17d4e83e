#include "station/msg_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/paths.h"

namespace kv::station {

namespace {

// The decimal digits of |value| with exactly `decimals` digits after the point (no point, no
// sign), rounded half away from zero on the shortest decimal form of the value, so that 0.125
// and 1.005 round up as they read. Locale-free.
std::string fixedDigits(double value, int decimals, bool& hasPoint) {
  char buf[512];
  // Shortest round-trip form in plain notation: e.g. "1.005", "12.5", "1e+300" never occurs.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  std::string text = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
  std::string intPart = text;
  std::string frac;
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    intPart = text.substr(0, dot);
    frac = text.substr(dot + 1);
  }
  const size_t d = static_cast<size_t>(std::max(decimals, 0));
  bool roundUp = frac.size() > d && frac[d] >= '5';
  frac.resize(d, '0');
  std::string digits = intPart + frac;
  if (roundUp) {
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        roundUp = false;
        break;
      }
    }
    if (roundUp) digits.insert(digits.begin(), '1');
  }
  hasPoint = d > 0;
  return digits;
}

bool writeAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

ssize_t readSome(int fd, char* data, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace

// ---- Encodings ----------------------------------------------------------------------------

std::string EncodeField(std::string_view text, int width) {
  const size_t n = static_cast<size_t>(std::max(width, 0));
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string EncodeNumber(int width, double value) {
  const size_t n = static_cast<size_t>(std::max(width, 0));
  double t = std::isfinite(value) ? std::trunc(value) : 0.0;
  if (t == 0.0) t = 0.0;  // no "-0"
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 0);
  std::string text = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
  if (text.size() < n) text.insert(0, n - text.size(), '0');
  text.resize(n);
  return text;
}

std::string EncodeSigned(int integerDigits, int decimals, double value) {
  const size_t total = static_cast<size_t>(std::max(integerDigits, 0) + std::max(decimals, 0) + 1);
  const double v = std::isfinite(value) ? value : 0.0;
  bool hasPoint = false;
  std::string digits = fixedDigits(v, decimals, hasPoint);
  // The formatted field is i+d+1 characters wide including the separator, which is then removed:
  // i+d digits, blanks (here zeros) on the left.
  const size_t width = total - 1;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  std::string out = (v < 0.0 ? "-" : "+") + digits;
  out.resize(total);
  return out;
}

long ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  if (text.empty()) return 0;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const int digit = c - '0';
    if (value > (LONG_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

// ---- TMsg ---------------------------------------------------------------------------------

TMsg::TMsg(std::string_view fileName, bool write, bool overwrite) : fileName_(fileName) {
  const std::string path = platform::resolvePath(fileName_).string();
  if (!write) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return;
  }
  if (overwrite) {
    ::unlink(path.c_str());
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return;
  }
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_END);
}

TMsg::~TMsg() {
  readBuffer_.clear();
  if (fd_ >= 0) ::close(fd_);
}

void TMsg::Write(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  writeAll(fd_, bytes.data(), bytes.size());  // a failed write is lost, as the format allows
}

void TMsg::WriteField(std::string_view text, int width) {
  Write(EncodeField(text, width));
}

void TMsg::WriteNumber(int width, double value) {
  Write(EncodeNumber(width, value));
}

void TMsg::WriteSigned(int integerDigits, int decimals, double value) {
  Write(EncodeSigned(integerDigits, decimals, value));
}

void TMsg::WriteText(std::string_view text) {
  Write(text);
}

void TMsg::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
  ++lineCount_;
}

void TMsg::WriteKeyValue(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  line += "\r\n";
  Write(line);
}

void TMsg::WriteBuffer(const char* buffer) {
  if (buffer != nullptr) Write(std::string_view(buffer, std::strlen(buffer)));
}

// Scans from `start` to the next line feed (or the end). Appends the bytes that are neither CR
// nor LF to *text when given. Returns the offset after the last byte read, and sets atEnd_ when
// the scan reached the end of the file. Leaves the file position there.
int64_t TMsg::LineEndFrom(int64_t start, std::string* text) {
  if (fd_ < 0) {
    atEnd_ = true;
    return start;
  }
  if (::lseek(fd_, start, SEEK_SET) < 0) {
    atEnd_ = true;
    return start;
  }
  char buf[4096];
  int64_t pos = start;
  for (;;) {
    const ssize_t n = readSome(fd_, buf, sizeof buf);
    if (n <= 0) {
      atEnd_ = true;
      return pos;
    }
    const char* end = buf + n;
    const char* lf = std::find(static_cast<const char*>(buf), end, '\n');
    const char* stop = lf == end ? end : lf + 1;
    if (text != nullptr) {
      for (const char* p = buf; p != stop; ++p) {
        if (*p != '\r' && *p != '\n') text->push_back(*p);
      }
    }
    pos += stop - buf;
    if (lf != end) {
      atEnd_ = false;
      ::lseek(fd_, pos, SEEK_SET);  // as if read byte by byte: just past the line feed
      return pos;
    }
  }
}

void TMsg::ReadLine(std::string& text) {
  text.clear();
  position_ = LineEndFrom(position_, &text);
}

std::string TMsg::ReadLine() {
  std::string text;
  ReadLine(text);
  return text;
}

bool TMsg::ReadAt(int64_t offset, int length, std::string& out) {
  out.clear();
  if (fd_ < 0 || length <= 0) return false;
  if (offset >= 0 && ::lseek(fd_, offset, SEEK_SET) < 0) return false;
  const size_t n = static_cast<size_t>(std::min(length, kMaxFieldLength));
  std::string buf(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = readSome(fd_, buf.data() + got, n - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  if (got < n) return false;
  out = std::move(buf);
  return true;
}

std::string TMsg::ReadField(int length) {
  std::string out;
  ReadAt(-1, length, out);  // at the file position
  return out;
}

std::string TMsg::ReadFieldAt(int64_t offset, int length) {
  std::string out;
  if (position_ + offset < 0) return out;
  ReadAt(position_ + offset, length, out);
  return out;
}

void TMsg::Skip(int64_t count) {
  if (count <= 0) {
    const bool keepEnd = atEnd_;
    position_ = LineEndFrom(position_, nullptr);
    atEnd_ = keepEnd;  // only ReadLine sets the end flag
    return;
  }
  position_ += count;
}

void TMsg::SetPosition(int64_t offset) {
  position_ = offset < 0 ? 0 : offset;
  if (fd_ >= 0) ::lseek(fd_, position_, SEEK_SET);
}

int64_t TMsg::GetSize() {
  if (fd_ < 0) return 0;
  struct stat st {};
  const int64_t size = ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  ::lseek(fd_, position_, SEEK_SET);
  return size;
}

const std::string& TMsg::ReadAll() {
  readBuffer_.clear();
  if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
    char buf[65536];
    for (;;) {
      const ssize_t n = readSome(fd_, buf, sizeof buf);
      if (n <= 0) break;
      readBuffer_.append(buf, static_cast<size_t>(n));
    }
    ::lseek(fd_, position_, SEEK_SET);
  }
  return readBuffer_;  // std::string keeps a terminating zero after its bytes
}

// ---- Result files -------------------------------------------------------------------------

bool WriteResultFile(std::string_view programDir, std::string_view fileName,
                     std::string_view line) {
  TMsg msg(platform::joinPath(programDir, fileName), true, true);
  if (!msg.IsOpen()) return false;
  msg.WriteLine(line);
  return true;
}

}  // namespace kv::station
