// eodrecover: recovery of an end-of-day close that stopped half-way.
//
//   eodrecover DATADIR            recover when the close journal says a close did not finish
//   eodrecover --check DATADIR    only tell: exit code 0 nothing to do, 1 an unfinished close
//
// Exit codes: 0 done (or nothing to do), 1 an unfinished close (--check), 2 the recovery
// stopped (the lines printed say why), 64 bad arguments.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "endofday/recovery.h"

namespace {

struct PrintLines : kv::endofday::TStatusSink {
  void AddStatus(const std::string& line) override { std::printf("%s\n", line.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Recovers an end-of-day close that stopped half-way"};
  app.set_version_flag("-V,--version", std::string("eodrecover (Korvalin) ") + KV_VERSION);
  std::string dataDir;
  bool check = false;
  app.add_option("datadir", dataDir, "the station's data directory (DataDir)")->required();
  app.add_flag("--check", check, "only tell whether a close is unfinished");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);  // --help and --version end here with 0
    return code == 0 ? 0 : 64;
  }
  if (check) {
    const bool unfinished = kv::endofday::CloseIsUnfinished(dataDir);
    std::printf("%s\n",
                unfinished ? "An unfinished close is waiting for recovery" : "No unfinished close");
    return unfinished ? 1 : 0;
  }
  PrintLines lines;
  std::string error;
  return kv::endofday::RecoverClose(dataDir, lines, error) == 0 ? 0 : 2;
}
