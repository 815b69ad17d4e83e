// The day manifest of a closed day of a generated station: read from the day table, laid out
// and written as a PDF, as the report library's entry 1 does for the PDF destination. The
// station is generated and closed once (without printing), outside the measured time.
//
//   kv_printlibs_bench                      2 000 and 5 000 shipments
//   QT_QPA_PLATFORM=offscreen is set when there is no display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "endofday/end_of_day.h"
#include "endofday/status_sink.h"
#include "platform/datetime.h"
#include "printlibs/common/day_documents.h"
#include "printlibs/common/print_output.h"
#include "station/system_settings.h"
#include "tools/demostation/generator.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kvprintbench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A closed day of `shipments` shipments of one shipper; its manifest number.
struct ClosedDay {
  TempDir dir;
  std::string manifest;
  std::string error;
  explicit ClosedDay(long shipments) {
    demo::GeneratorOptions g;
    g.dir = (dir.path / "station").string();
    g.shipments = shipments;
    g.date = platform::encodeDate(2026, 12, 15);
    demo::GenerationReport report;
    if (!demo::generateStation(g, report, error)) return;
    station::TSystemSettings settings(g.dir + "/KORVALIN.INI", true);
    endofday::TEndOfDayOptions o;
    o.runProgram = [](const std::string&, const std::string&, bool) { return true; };
    o.printLibraryDir = (dir.path / "no-printing").string();
    endofday::TNoStatus sink;
    endofday::TEndOfDayResult result;
    if (endofday::RunEndOfDay(settings, sink, o, &result) != endofday::kCloseDone ||
        result.manifests.empty()) {
      error = "the close failed";
      return;
    }
    manifest = result.manifests[0];
  }
  std::string Station() const { return (dir.path / "station").string(); }
};

ClosedDay& DayOf(long shipments) {
  static std::map<long, std::unique_ptr<ClosedDay>> days;
  auto& day = days[shipments];
  if (!day) day = std::make_unique<ClosedDay>(shipments);
  return *day;
}

void BM_DayManifestPdf(benchmark::State& state) {
  std::string error;
  if (!printlibs::EnsureGuiApplication(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ClosedDay& day = DayOf(state.range(0));
  if (!day.error.empty()) {
    state.SkipWithError(day.error.c_str());
    return;
  }
  const printlibs::TStationSetup setup =
      printlibs::ReadStationSetup(day.Station() + "/KORVALIN.INI");
  const fs::path pdf = day.dir.path / "manifest.pdf";
  size_t rows = 0;
  for (auto _ : state) {
    printlibs::TDocument doc;
    std::string date;
    if (!printlibs::BuildDayManifest(setup, day.Station() + "/shipNday", day.manifest, false, 1,
                                     doc, date, error) ||
        !printlibs::WritePdf(doc, pdf, false, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    rows = doc.rows.size();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(pdf));
}
BENCHMARK(BM_DayManifestPdf)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reading and layout alone (no PDF), to tell the table reads from the painting.
void BM_DayManifestLayout(benchmark::State& state) {
  ClosedDay& day = DayOf(state.range(0));
  if (!day.error.empty()) {
    state.SkipWithError(day.error.c_str());
    return;
  }
  const printlibs::TStationSetup setup =
      printlibs::ReadStationSetup(day.Station() + "/KORVALIN.INI");
  std::string error, date;
  for (auto _ : state) {
    printlibs::TDocument doc;
    if (!printlibs::BuildDayManifest(setup, day.Station() + "/shipNday", day.manifest, false, 1,
                                     doc, date, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(doc.rows.data());
  }
}
BENCHMARK(BM_DayManifestLayout)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
