#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/datetime.h"
#include "platform/paths.h"

extern char** environ;

namespace kv::platform {
namespace {

bool isExecutableFile(const std::filesystem::path& p) {
  struct stat st {};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(p.c_str(), X_OK) == 0;
}

std::filesystem::path searchPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t end = dirs.find(':', pos);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string dir(dirs.substr(pos, end - pos));
    const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / std::string(name);
    if (isExecutableFile(candidate)) return candidate;
    pos = end + 1;
  }
  return {};
}

void setError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

struct Spawn {
  std::string exe;
  std::vector<std::string> argv;
  std::string cwd;                    // empty: ours
  std::vector<std::string> extraEnv;  // NAME=value entries that replace or add
  bool detached = false;
  bool stdinNull = false;
  int stdoutFd = -1;  // -1: inherited
  bool stderrNull = false;
};

std::vector<std::string> buildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void childFail(int errPipe) {
  const int err = errno;
  [[maybe_unused]] const ssize_t n = ::write(errPipe, &err, sizeof err);
  ::_exit(127);
}

[[noreturn]] void runChild(const Spawn& s, char* const* argv, char* const* envp, int errPipe) {
  if (s.detached) {
    if (::setsid() < 0) childFail(errPipe);
    const pid_t grandchild = ::fork();
    if (grandchild < 0) childFail(errPipe);
    if (grandchild > 0) ::_exit(0);  // the grandchild is adopted by init, which reaps it
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGCHLD, SIG_DFL);
  if (s.stdinNull || s.stderrNull) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) childFail(errPipe);
    if (s.stdinNull && ::dup2(null, 0) < 0) childFail(errPipe);
    if (s.stderrNull && ::dup2(null, 2) < 0) childFail(errPipe);
    if (null > 2) ::close(null);
  }
  if (s.stdoutFd >= 0 && ::dup2(s.stdoutFd, 1) < 0) childFail(errPipe);
  if (!s.cwd.empty() && ::chdir(s.cwd.c_str()) != 0) childFail(errPipe);
  ::execve(s.exe.c_str(), argv, envp);
  childFail(errPipe);
}

// Starts the child; its pid (for a detached start: 0) when it was executed, -1 otherwise.
pid_t spawn(const Spawn& s, std::string* error) {
  std::vector<char*> argv;
  for (const auto& a : s.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> env = buildEnvironment(s.extraEnv);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    setError(error, std::string("pipe: ") + std::strerror(errno));
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    setError(error, std::string("fork: ") + std::strerror(errno));
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(errPipe[0]);
    runChild(s, argv.data(), envp.data(), errPipe[1]);
  }
  ::close(errPipe[1]);
  // End of file here means the program was executed (the pipe closes on exec); otherwise the
  // child sends the errno of the step that failed.
  int childErrno = 0;
  ssize_t n;
  do {
    n = ::read(errPipe[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  ::close(errPipe[0]);

  if (s.detached) {  // reap the intermediate child, which exits at once
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (n > 0) {
    if (!s.detached) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    setError(error, "cannot start " + s.exe + ": " + std::strerror(childErrno));
    return -1;
  }
  return s.detached ? 0 : pid;
}

int waitExitCode(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The program, its arguments and working directory as a spawn; false when there is no program
// or no such directory.
bool prepare(std::string_view program, const std::vector<std::string>& arguments,
             std::string_view workingDir, Spawn& s, std::string* error) {
  const std::filesystem::path exe = findProgram(program, workingDir);
  if (exe.empty()) {
    setError(error, "no program " + std::string(program));
    return false;
  }
  s.exe = exe.string();
  s.argv.push_back(exe.filename().string());
  s.argv.insert(s.argv.end(), arguments.begin(), arguments.end());
  if (!workingDir.empty()) {
    s.cwd = resolvePath(workingDir).string();
    if (!std::filesystem::is_directory(s.cwd)) {
      setError(error, "no directory " + std::string(workingDir));
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> splitArguments(std::string_view commandLine) {
  std::vector<std::string> out;
  std::string current;
  bool inQuotes = false;
  bool have = false;
  for (char c : commandLine) {
    if (c == '"') {
      inQuotes = !inQuotes;
      have = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (have) out.push_back(current);
      current.clear();
      have = false;
    } else {
      current.push_back(c);
      have = true;
    }
  }
  if (have) out.push_back(current);
  return out;
}

std::filesystem::path findProgram(std::string_view program, std::string_view workingDir) {
  if (program.empty()) return {};
  // Always an absolute path: the child changes its directory before it executes the program.
  auto absolute = [](const std::filesystem::path& p) {
    std::error_code ec;
    auto a = std::filesystem::absolute(p, ec);
    return ec ? std::filesystem::path() : a;
  };
  if (program.find_first_of("\\/") != std::string_view::npos) {
    const auto p = resolveProgram(program);
    return isExecutableFile(p) ? absolute(p) : std::filesystem::path();
  }
  const auto local = resolveProgram(workingDir.empty() ? std::string(program)
                                                       : joinPath(workingDir, program));
  if (isExecutableFile(local)) return absolute(local);
  const auto found = searchPath(resolveProgram(program).string());
  return found.empty() ? found : absolute(found);
}

bool openProgram(std::string_view program, const std::vector<std::string>& arguments,
                 std::string_view workingDir, std::string* error) {
  Spawn s;
  if (!prepare(program, arguments, workingDir, s, error)) return false;
  s.detached = true;
  s.stdinNull = true;
  return spawn(s, error) == 0;
}

bool openProgram(std::string_view program, std::string_view arguments,
                 std::string_view workingDir, std::string* error) {
  return openProgram(program, splitArguments(arguments), workingDir, error);
}

std::optional<int> runProgramAndWait(std::string_view program,
                                     const std::vector<std::string>& arguments,
                                     std::string_view workingDir, std::string* error) {
  Spawn s;
  if (!prepare(program, arguments, workingDir, s, error)) return std::nullopt;
  const pid_t pid = spawn(s, error);
  if (pid <= 0) return std::nullopt;
  return waitExitCode(pid);
}

std::optional<int> runProgramAndWait(std::string_view program, std::string_view arguments,
                                     std::string_view workingDir, std::string* error) {
  return runProgramAndWait(program, splitArguments(arguments), workingDir, error);
}

bool openDocument(std::string_view path, std::string* error) {
  const char* opener = std::getenv("KV_OPENER");
  const std::string openerName = opener != nullptr && *opener != '\0' ? opener : "xdg-open";
  Spawn s;
  if (!prepare(openerName, {resolvePath(path).string()}, {}, s, error)) return false;
  s.detached = true;
  s.stdinNull = true;
  return spawn(s, error) == 0;
}

std::optional<CaptureResult> runAndCapture(std::string_view program,
                                           const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& extraEnvironment,
                                           int timeoutMs) {
  Spawn s;
  if (!prepare(program, arguments, {}, s, nullptr)) return std::nullopt;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  s.stdinNull = true;
  s.stderrNull = true;
  s.stdoutFd = out[1];
  s.extraEnv = extraEnvironment;
  const pid_t pid = spawn(s, nullptr);
  ::close(out[1]);
  if (pid <= 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  CaptureResult result;
  const unsigned long long deadline = tickCount() + static_cast<unsigned long long>(timeoutMs);
  bool timedOut = false;
  for (;;) {
    const unsigned long long nowMs = tickCount();
    if (nowMs >= deadline) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(deadline - nowMs));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) {
      timedOut = rc == 0;
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  const int code = waitExitCode(pid);
  result.exitCode = timedOut ? -1 : code;
  return result;
}

}  // namespace kv::platform
