// One running instance per executable name.
//
// Platform layer, single-instance guard. The guard holds an exclusive flock() on the file
// "<runtimeDirectory()>/instance-<name>.lock" (see paths.h; "/" in the name becomes "_") for as
// long as the guard object lives. The lock belongs to the open file, so the system drops it when
// the process ends in any way, a crash or SIGKILL included: a dead holder never blocks a new
// start. The descriptor is close-on-exec, so programs started by the holder do not inherit the
// lock. A second guard for the same name, in another process or in the same one, finds it held.
// The name is by convention the running executable's file name (executableName()), so a copy of
// the program under another name is not stopped. The lock file itself stays in place; only the
// lock matters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::platform {

class InstanceGuard {
 public:
  enum class State {
    kAcquired,        // this is the one instance
    kAlreadyRunning,  // another live guard holds the name
    kError,           // the lock could not be set up (error() tells why)
  };

  // Takes the lock for `name` in `runDir` (empty: runtimeDirectory()). Never blocks.
  explicit InstanceGuard(std::string_view name, std::filesystem::path runDir = {});
  ~InstanceGuard();  // releases the lock
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  State state() const { return state_; }
  bool acquired() const { return state_ == State::kAcquired; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& lockFile() const { return lockFile_; }

  // The file name (without directory) of the running executable.
  static std::string executableName();

 private:
  int fd_ = -1;
  State state_ = State::kError;
  std::string error_;
  std::filesystem::path lockFile_;
};

}  // namespace kv::platform
