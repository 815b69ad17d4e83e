// The end-of-day close of a generated station, from the new-shipment test to the start of
// Wirepost, which is replaced by a function that returns at once. The station is generated
// afresh before each run, outside the measured time. The second argument switches the
// consolidation and both export files ("Consolidation", "DLSEnable", "CreateFile") off (0) or
// on (1); the dial-up sender the close then starts is replaced as well.
//
//   kv_endofday_bench                       1 000, 10 000 and 100 000 shipments, off and on
//   kv_endofday_bench --benchmark_filter=shipments:10000/
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "endofday/end_of_day.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "station/system_settings.h"
#include "tools/demostation/generator.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kveodbench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

long countRecords(const std::string& table) {
  int cb = xbase::code4initP();
  int t = xbase::mOpen(cb, table, "");
  long n = t ? xbase::d4recCount(t) : 0;
  xbase::code4close(cb);
  return n;
}

// With KV_BENCH_TRACE set, each status line goes to standard error with the time since the
// previous one.
struct TraceSink : endofday::TStatusSink {
  bool on = std::getenv("KV_BENCH_TRACE") != nullptr;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  void AddStatus(const std::string& line) override {
    if (!on) return;
    auto now = std::chrono::steady_clock::now();
    std::fprintf(stderr, "%8.3f s  %s\n", std::chrono::duration<double>(now - last).count(),
                 line.c_str());
    last = now;
  }
};

void BM_EndOfDay(benchmark::State& state) {
  const long shipments = state.range(0);
  const bool extras = state.range(1) != 0;
  long closed = 0, packages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TempDir dir;
    demo::GeneratorOptions g;
    g.dir = dir.path.string();
    g.shipments = shipments;
    g.replace = true;
    demo::GenerationReport report;
    std::string error;
    if (!demo::generateStation(g, report, error)) {
      state.SkipWithError(("generation failed: " + error).c_str());
      return;
    }
    const std::string ini = platform::joinPath(g.dir, "KORVALIN.INI");
    platform::ProfileFile profile(platform::resolvePath(ini));
    profile.writeBool("System Settings", "Consolidation", extras);
    profile.writeBool("System Settings", "DLSEnable", extras);
    profile.writeBool("Export File Options", "CreateFile", extras);
    packages = countRecords(platform::joinPath(g.dir, "PACKAGE"));
    station::TSystemSettings settings(ini, false);
    TraceSink sink;
    endofday::TEndOfDayOptions options;
    options.runProgram = [](const std::string&, const std::string&, bool) { return true; };
    endofday::TEndOfDayResult result;
    state.ResumeTiming();

    endofday::RunEndOfDay(settings, sink, options, &result);

    state.PauseTiming();
    closed = countRecords(platform::joinPath(g.dir, "SHIPNDAY"));
    state.ResumeTiming();
  }
  state.counters["shipments"] = static_cast<double>(shipments);
  state.counters["packages"] = static_cast<double>(packages);
  state.counters["closed"] = static_cast<double>(closed);
}
BENCHMARK(BM_EndOfDay)
    ->ArgNames({"shipments", "consolidation_and_exports"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
