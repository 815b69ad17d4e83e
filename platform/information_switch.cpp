#include "platform/information_switch.h"

#include <cstdio>
#include <string>

namespace kv::platform {

namespace {

constexpr std::string_view kEnvironment = R"(
Environment:
  KV_PROGRAM_DIR    the station directory
  KV_REGISTRY_FILE  the link's registry file (default: registry.ini of the station directory)
  KV_RUN_DIR        the directory of run-time files (locks, notification sockets)
)";

}  // namespace

bool HandleInformationSwitch(int argc, char** argv, std::string_view program,
                             std::string_view version, std::string_view help, int& exitCode) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  std::string out;
  if (first == "--help" || first == "-h") {
    out.append(help).append(kEnvironment);
  } else if (first == "--version" || first == "-V") {
    out.append(program).append(" (Korvalin) ").append(version).append("\n");
  } else {
    return false;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  exitCode = written && std::fflush(stdout) == 0 ? 0 : 1;
  return true;
}

}  // namespace kv::platform
