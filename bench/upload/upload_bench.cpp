// Building the upload file of a large day: a station generated with kvdemo's generator (10 000
// open shipments by default), its day archived as the close leaves it, then the day's file
// built (build only, nothing sent) again and again.
//   kv_upload_bench [--shipments=N] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/table_hooks.h"
#include "tests/upload/upload_demo_day.h"
#include "transmit/upload/upload_driver.h"

namespace {

long gShipments = 10000;

struct Station {
  std::filesystem::path dir;
  kv::platform::DateTime day = 0;
  std::unique_ptr<kv::station::TSystemSettings> settings;
  long packages = 0;
  std::string error;

  Station() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvuploadbench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    day = kv::platform::today();
    if (!kv::upload::test::GenerateArchivedDay(dir.string(), gShipments, day, "0001234566", 1,
                                               error)) {
      return;
    }
    kv::station::TSettingsOptions options;
    options.hooks = kv::station::TableSettingsHooks();
    settings = std::make_unique<kv::station::TSystemSettings>((dir / "KORVALIN.INI").string(), true,
                                                              options);
    const int cb = kv::xbase::OpenData();
    const std::string p = kv::xbase::GetTransDir(dir.string(), day) + "P" +
                          kv::platform::formatDateTime("yymmdd", day);
    if (const int t = kv::xbase::mOpen(cb, p, "")) {
      packages = kv::xbase::d4recCount(t);
      kv::xbase::d4close(t);
    }
    kv::xbase::CloseData(cb);
  }
  ~Station() {
    settings.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Station& TheStation() {
  static Station station;
  return station;
}

void BM_BuildUploadFile(benchmark::State& state) {
  Station& st = TheStation();
  if (!st.settings) {
    state.SkipWithError(st.error.c_str());
    return;
  }
  kv::upload::TUploadEnvironment env;
  env.settings = st.settings.get();
  int result = 0;
  for (auto _ : state) {
    kv::upload::TUpload upload(env);
    std::string message;
    result = upload.BuildAndSendDay("0001234566", "1", st.day, false, true, message);
    benchmark::DoNotOptimize(result);
  }
  kv::upload::TUpload upload(env);
  const auto file = kv::platform::resolvePath(upload.UploadFilePath("1"));
  state.counters["shipments"] = static_cast<double>(gShipments);
  state.counters["packages"] = static_cast<double>(st.packages);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
  if (result != kv::upload::kUploadBuildOnly) state.SkipWithError("the day was not built");
}
BENCHMARK(BM_BuildUploadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--shipments=", 12) == 0) gShipments = std::atol(argv[i] + 12);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
