// The end-of-day close of a generated station, from the new-shipment test to the start of
// Wirepost, which is replaced by a function that returns at once. The second argument switches
// the consolidation and both export files ("Consolidation", "DLSEnable", "CreateFile") off (0)
// or on (1); the dial-up sender the close then starts is replaced as well.
//
// A station is generated once per size and day and kept as a pristine copy under
// $KV_BENCH_CACHE (default: <temp>/kveodbench-cache); each run restores it, outside the measured
// time, into the directory it was generated in (the settings hold absolute paths). The counter
// "copy_ms" is the time to copy the same working tables (SHIPMENT, PACKAGE, DANGER, INVOICE with
// their indexes) once, and "close_per_copy" the close's time as a multiple of it.
//
//   kv_endofday_bench                       1 000, 10 000 and 100 000 shipments, off and on
//   kv_endofday_bench --benchmark_filter=shipments:10000/
//   kv_endofday_bench --benchmark_filter=shipments:10000/ --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true   (one command) off and on repeated in mixed
//                                                      order, so that their medians compare alike
//   KV_BENCH_TRACE=1 kv_endofday_bench ...  also the time of each step on standard error
#include <benchmark/benchmark.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "endofday/end_of_day.h"
#include "endofday/export_files.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "station/system_settings.h"
#include "tools/demostation/generator.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;

fs::path cacheRoot() {
  const char* env = std::getenv("KV_BENCH_CACHE");
  return env && *env ? fs::path(env) : fs::temp_directory_path() / "kveodbench-cache";
}

// The station of `shipments` for today, restored from its pristine copy (generated first when
// there is none). The directory the close runs in, or empty with `error` set.
std::string restoreStation(long shipments, std::string& error) {
  const std::string day = platform::formatDateTime("yyyymmdd", platform::today());
  const fs::path root = cacheRoot() / (day + "-" + std::to_string(shipments));
  const fs::path run = root / "run", pristine = root / "pristine";
  std::error_code ec;
  fs::remove_all(run, ec);
  if (!fs::exists(pristine / "done", ec)) {
    fs::remove_all(pristine, ec);
    demo::GeneratorOptions g;
    g.dir = run.string();
    g.shipments = shipments;
    g.replace = true;
    demo::GenerationReport report;
    if (!demo::generateStation(g, report, error)) return {};
    fs::create_directories(pristine.parent_path(), ec);
    fs::copy(run, pristine, fs::copy_options::recursive, ec);
    if (ec || !std::ofstream(pristine / "done")) {
      error = "cannot keep the station in " + pristine.string() + ": " + ec.message();
      return {};
    }
    return run.string();
  }
  fs::copy(pristine, run, fs::copy_options::recursive, ec);
  fs::remove(run / "done", ec);
  if (ec) {
    error = "cannot restore the station from " + pristine.string() + ": " + ec.message();
    return {};
  }
  return run.string();
}

// Seconds to copy the working tables of `dir` (with their indexes) to a scratch directory.
double copyWorkingTables(const std::string& dir) {
  const fs::path scratch = fs::path(dir).parent_path() / "copy";
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string stem = entry.path().stem().string();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "SHIPMENT" || stem == "PACKAGE" || stem == "DANGER" || stem == "INVOICE") {
      fs::copy_file(entry.path(), scratch / entry.path().filename(), ec);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(scratch, ec);
  return seconds;
}

long countRecords(const std::string& table) {
  int cb = xbase::code4initP();
  int t = xbase::mOpen(cb, table, "");
  long n = t ? xbase::d4recCount(t) : 0;
  xbase::code4close(cb);
  return n;
}

// Wall and CPU seconds of a piece of the close.
struct StepTime {
  double wall = 0, cpu = 0;
};

template <class F>
StepTime timeStep(F&& step) {
  const auto wall = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  step();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
          static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
}

// The consolidation inside the close: from its status line to the next one.
struct ConsolidationClock {
  StepTime time;
  bool running = false;
  std::chrono::steady_clock::time_point wall;
  std::clock_t cpu = 0;

  void Line(const std::string& line) {
    if (running) {
      time = {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
              static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
    }
    running = line == "Consolidating Shipments...";
    wall = std::chrono::steady_clock::now();
    cpu = std::clock();
  }
};

// The two export files written again from the closed day's tables into a scratch directory,
// outside the measured time: counters "<name>_ms" and "<name>_cpu_ms" for them and for the
// consolidation the close ran.
void reportSteps(benchmark::State& state, const std::string& dir,
                 station::TSystemSettings& settings, const StepTime& consolidation) {
  const fs::path scratch = fs::path(dir) / "bench-exports";
  std::error_code ec;
  fs::create_directories(scratch, ec);
  endofday::TNoStatus quiet;
  auto day = [&](const char* name) { return platform::joinPath(dir, name); };
  const StepTime dialUp = timeStep([&] {
    endofday::ExportDialUpFile(settings, quiet, day("SHIPNDAY"), day("PACKNDAY"), day("INVNDAY"),
                               false, scratch.string(), day("TRKNDAY.DBF"));
  });
  const StepTime csv = timeStep([&] {
    endofday::ExportCsvFile(settings, quiet, day("SHIPNDAY"), day("PACKNDAY"), scratch.string());
  });
  fs::remove_all(scratch, ec);
  const std::pair<const char*, StepTime> steps[] = {
      {"consolidation", consolidation}, {"dialup_export", dialUp}, {"csv_export", csv}};
  for (const auto& [name, t] : steps) {
    state.counters[std::string(name) + "_ms"] = t.wall * 1000;
    state.counters[std::string(name) + "_cpu_ms"] = t.cpu * 1000;
  }
}

// With KV_BENCH_TRACE set, each status line and each of the close's named points (in brackets,
// "update:move" left out) goes to standard error with the time since the previous one.
struct TraceSink : endofday::TStatusSink {
  ConsolidationClock* consolidation = nullptr;
  bool on = std::getenv("KV_BENCH_TRACE") != nullptr;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  void AddStatus(const std::string& line) override {
    if (consolidation) consolidation->Line(line);
    Trace(line);
  }
  void Trace(const std::string& line) {
    if (!on) return;
    auto now = std::chrono::steady_clock::now();
    std::fprintf(stderr, "%8.3f s  %s\n", std::chrono::duration<double>(now - last).count(),
                 line.c_str());
    last = now;
  }
  void Point(const std::string& point) {
    if (point != "update:move") Trace("[" + point + "]");
  }
};

void BM_EndOfDay(benchmark::State& state) {
  const long shipments = state.range(0);
  const bool extras = state.range(1) != 0;
  long closed = 0, packages = 0;
  double copySeconds = 0, closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    const std::string dir = restoreStation(shipments, error);
    if (dir.empty()) {
      state.SkipWithError(("generation failed: " + error).c_str());
      return;
    }
    copySeconds = copyWorkingTables(dir);
    const std::string ini = platform::joinPath(dir, "KORVALIN.INI");
    platform::ProfileFile profile(platform::resolvePath(ini));
    profile.writeBool("System Settings", "Consolidation", extras);
    profile.writeBool("System Settings", "DLSEnable", extras);
    profile.writeBool("Export File Options", "CreateFile", extras);
    packages = countRecords(platform::joinPath(dir, "PACKAGE"));
    station::TSystemSettings settings(ini, false);
    TraceSink sink;
    ConsolidationClock consolidation;
    sink.consolidation = &consolidation;
    endofday::TEndOfDayOptions options;
    options.runProgram = [](const std::string&, const std::string&, bool) { return true; };
    if (sink.on) options.checkpoint = [&sink](const std::string& point) { sink.Point(point); };
    endofday::TEndOfDayResult result;
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    endofday::RunEndOfDay(settings, sink, options, &result);
    closeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    closed = countRecords(platform::joinPath(dir, "SHIPNDAY"));
    reportSteps(state, dir, settings, consolidation.time);
    state.ResumeTiming();
  }
  state.counters["shipments"] = static_cast<double>(shipments);
  state.counters["packages"] = static_cast<double>(packages);
  state.counters["closed"] = static_cast<double>(closed);
  state.counters["copy_ms"] = copySeconds * 1000;
  state.counters["close_per_copy"] = copySeconds > 0 ? closeSeconds / copySeconds : 0;
}
// Each size off, then on, one right after the other: the two closes of a size are compared,
// and a machine whose speed drifts over minutes changes both alike.
BENCHMARK(BM_EndOfDay)
    ->ArgNames({"shipments", "consolidation_and_exports"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
