#include "platform/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace kv::platform {

InstanceGuard::InstanceGuard(std::string_view name, std::filesystem::path runDir) {
  if (runDir.empty()) runDir = runtimeDirectory();
  if (runDir.empty()) {
    error_ = "no run-time directory";
    return;
  }
  std::string fileName = "instance-";
  for (char c : name) fileName.push_back(c == '/' || c == '\0' ? '_' : c);
  fileName += ".lock";
  lockFile_ = runDir / fileName;

  std::error_code ec;
  std::filesystem::create_directories(runDir, ec);
  fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = "cannot open " + lockFile_.string() + ": " + std::strerror(errno);
    return;
  }
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::kAcquired;
    // Note the holder, for people looking at the directory; the lock does not depend on it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
      [[maybe_unused]] const ssize_t n = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
    return;
  }
  if (errno == EWOULDBLOCK) {
    state_ = State::kAlreadyRunning;
  } else {
    error_ = "cannot lock " + lockFile_.string() + ": " + std::strerror(errno);
  }
  ::close(fd_);
  fd_ = -1;
}

InstanceGuard::~InstanceGuard() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
}

std::string InstanceGuard::executableName() { return executablePath().filename().string(); }

}  // namespace kv::platform
