#include "platform/notify.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include "platform/datetime.h"
#include "platform/paths.h"

namespace kv::platform {
namespace {

void setError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

bool makeAddress(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  if (s.empty() || s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

int remaining(unsigned long long deadline) {
  const unsigned long long now = tickCount();
  return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Waits for `events` on fd until the deadline; false on timeout or error.
bool waitFor(int fd, short events, unsigned long long deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, remaining(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool sendAll(int fd, const std::string& data, unsigned long long deadline) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// One line (without its "\n"), read until the deadline; nothing on timeout or early close.
std::optional<std::string> readLine(int fd, unsigned long long deadline) {
  std::string line;
  while (line.size() < 256) {
    if (!waitFor(fd, POLLIN, deadline)) return std::nullopt;
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
  return std::nullopt;
}

template <typename T>
bool parseField(std::string_view& rest, T& out) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out);
  if (ec != std::errc() || end == rest.data()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

std::optional<WindowMessage> parseMessage(std::string_view line) {
  WindowMessage m;
  std::string_view rest = line;
  if (!parseField(rest, m.message) || !parseField(rest, m.wparam) ||
      !parseField(rest, m.lparam) || !rest.empty()) {
    return std::nullopt;
  }
  return m;
}

// Connects a non-blocking stream socket to path; the descriptor, or -1 (errno tells why).
int connectTo(const std::filesystem::path& path, unsigned long long deadline) {
  sockaddr_un addr{};
  if (!makeAddress(path, addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    const int err = errno;
    ::close(fd);
    // A full backlog (EAGAIN): the listener is alive but busy; try again until the deadline.
    if ((err != EAGAIN && err != EINTR) || remaining(deadline) == 0) {
      errno = err == EAGAIN ? ETIMEDOUT : err;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::filesystem::path windowSocketPath(std::uint64_t handle) {
  const auto dir = runtimeDirectory();
  if (dir.empty()) return {};
  return dir / ("window-" + std::to_string(handle) + ".sock");
}

bool sendWindowMessage(std::uint64_t handle, const WindowMessage& msg, int timeoutMs,
                       std::string* error) {
  if (handle == 0) {
    setError(error, "no window");
    return false;
  }
  const unsigned long long deadline = tickCount() + static_cast<unsigned long long>(timeoutMs);
  const int fd = connectTo(windowSocketPath(handle), deadline);
  if (fd < 0) {
    setError(error, "window " + std::to_string(handle) + ": " + std::strerror(errno));
    return false;
  }
  const std::string line = std::to_string(msg.message) + " " + std::to_string(msg.wparam) + " " +
                           std::to_string(msg.lparam) + "\n";
  bool ok = sendAll(fd, line, deadline);
  if (ok) {
    const auto answer = readLine(fd, deadline);
    ok = answer && *answer == "ok";
  }
  ::close(fd);
  if (!ok) setError(error, "window " + std::to_string(handle) + " did not answer");
  return ok;
}

MessageListener::MessageListener(std::uint64_t handle) {
  if (handle != 0) {
    bindTo(handle);
    return;
  }
  static std::atomic<unsigned> counter{1};
  const std::uint64_t base = static_cast<std::uint64_t>(::getpid()) * 100;
  for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
    bindTo(base + counter.fetch_add(1) % 100);
  }
}

bool MessageListener::bindTo(std::uint64_t handle) {
  const auto path = windowSocketPath(handle);
  sockaddr_un addr{};
  if (!makeAddress(path, addr)) {
    error_ = "no usable socket path for window " + std::to_string(handle);
    return false;
  }
  // A socket file left by a listener that died is removed; a live one keeps its handle.
  if (std::filesystem::exists(std::filesystem::symlink_status(path))) {
    const int probe = connectTo(path, tickCount());
    if (probe >= 0 || errno == ETIMEDOUT) {  // accepted, or alive with a full backlog
      if (probe >= 0) ::close(probe);
      error_ = "window " + std::to_string(handle) + " is in use";
      return false;
    }
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, 16) != 0) {
    error_ = "cannot listen on " + path.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  handle_ = handle;
  path_ = path;
  error_.clear();
  return true;
}

MessageListener::~MessageListener() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
}

std::optional<WindowMessage> MessageListener::waitForMessage(
    int timeoutMs, const std::function<void(const WindowMessage&)>& handler) {
  if (fd_ < 0) return std::nullopt;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return std::nullopt;
    break;
  }
  const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (conn < 0) return std::nullopt;
  // A sender writes its line at once; one that does not is dropped after a short wait.
  const auto line = readLine(conn, tickCount() + 2000);
  std::optional<WindowMessage> msg = line ? parseMessage(*line) : std::nullopt;
  if (msg) {
    if (handler) handler(*msg);
    sendAll(conn, "ok\n", tickCount() + 1000);
  }
  ::close(conn);
  return msg;
}

}  // namespace kv::platform
