// How long the demo-station generator takes for a day of 0 (the reference tables and settings
// alone), 10 000 and 100 000 shipments. Each run writes a fresh station into a temporary
// directory, removed afterwards (outside the timing).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tools/demostation/generator.h"

namespace {

namespace fs = std::filesystem;

void BM_GenerateStation(benchmark::State& state) {
  const long shipments = state.range(0);
  long packages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string tmpl = (fs::temp_directory_path() / "kvdemo-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      state.SkipWithError("no temporary directory");
      break;
    }
    kv::demo::GeneratorOptions options;
    options.dir = tmpl + "/station";
    options.seed = 1;
    options.shipments = shipments;
    options.multiShipper = true;
    kv::demo::GenerationReport report;
    std::string error;
    state.ResumeTiming();

    const bool ok = kv::demo::generateStation(options, report, error);

    state.PauseTiming();
    for (const auto& [table, records] : report.tableRecords) {
      if (fs::path(table).filename() == "PACKAGE") packages = records;
    }
    std::error_code ec;
    fs::remove_all(tmpl, ec);
    if (!ok) state.SkipWithError(error.c_str());
    state.ResumeTiming();
  }
  state.counters["shipments"] = static_cast<double>(shipments);
  state.counters["packages"] = static_cast<double>(packages);
  state.counters["shipments/s"] =
      benchmark::Counter(static_cast<double>(shipments), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateStation)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
