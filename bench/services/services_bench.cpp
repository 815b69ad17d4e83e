// One shipment's zone and service lookups: FindZones followed by FindServices, on the small
// reference tables of the services tests, for a Canadian, a US and an international
// destination. Each lookup opens and closes its tables, as the shipment model does; the
// program's engine context is published (as Wirepost and Dayclose do), except in the
// PrivateContext run, where every operation opens a context of its own.
//   kv_services_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "station/services.h"
#include "station/table_context.h"
#include "tests/station/services_test_tables.h"
#include "xbase/tabutil.h"

using namespace kv::station;

namespace {

struct Workspace {
  std::filesystem::path dir;
  int cb = 0;
  Workspace() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvservices-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    test::MakeZoneTables(dir.string());
    test::MakeServices(dir.string(), {{"D", 0, "Early", "07", 0},
                                      {"D", 1, "Express", "01", 1},
                                      {"D", 1, "Express Saturday", "21", 1, {{"SAT_DEL", "T"}}},
                                      {"D", 2, "Saver", "02", 2},
                                      {"D", 3, "Expedited", "03", 3},
                                      {"D", 5, "Standard", "11", 5},
                                      {"D", 5, "Standard return", "61", 5, {{"RS_PRL", "T"}}},
                                      {"D", 6, "Economy", "16", 6},
                                      {"T", 1, "Express", "41", 1},
                                      {"T", 3, "Expedited", "43", 3},
                                      {"T", 5, "Standard", "45", 5},
                                      {"I", 0, "Early", "50", 0},
                                      {"I", 1, "Express", "51", 1},
                                      {"I", 3, "Expedited", "53", 3}});
    cb = kv::xbase::OpenData();
  }
  ~Workspace() {
    kv::xbase::CloseData(cb);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  TServicesConfig Config() const {
    TServicesConfig c;
    c.RatingDir = dir.string();
    c.StationPostalCode = "K1A 0B1";
    c.StationZoneTable = 5;
    c.StationRangeUpper = 300;
    return c;
  }
};

Workspace& Space() {
  static Workspace w;
  return w;
}

void Lookup(benchmark::State& state, const char* country, const char* postal, const char* city,
            int serviceType, bool publish) {
  Workspace& w = Space();
  SetStationEngine(publish ? w.cb : 0);
  const TServicesConfig config = w.Config();
  for (auto _ : state) {
    TServices s(config);
    s.FindZones(country, postal, 0, "", city);
    s.FindServices(serviceType, false, false, false, 0, false, false, 0);
    benchmark::DoNotOptimize(s.Zone(1));
    benchmark::DoNotOptimize(s.TrackCode(1));
  }
  SetStationEngine(0);
}

void BM_Canada(benchmark::State& state) {
  Lookup(state, "CA", "K1A 0B1", "", 0, true);
}
void BM_UnitedStates(benchmark::State& state) {
  Lookup(state, "US", "10001", "", 1, true);
}
void BM_International(benchmark::State& state) {
  Lookup(state, "FR", "13001", "MARSEILLE", 2, true);
}
void BM_CanadaPrivateContext(benchmark::State& state) {
  Lookup(state, "CA", "K1A 0B1", "", 0, false);
}

}  // namespace

BENCHMARK(BM_Canada);
BENCHMARK(BM_UnitedStates);
BENCHMARK(BM_International);
BENCHMARK(BM_CanadaPrivateContext);

BENCHMARK_MAIN();
