// Rating one shipment of three packages of a generated station (kvdemo's generator), with the
// rate tables opened and closed by each operation as the close does it:
//   kv_rating_bench [--shipments=N] [--benchmark_filter=...]
//
//   BM_Rerate/<country>  Rerate of an open shipment of three customer packages to a consignee in
//                        that country ("CA", "US" or another): the large-package values, the
//                        zones, the weights and the three passes with their accessorials,
//                        surcharges and taxes
//   BM_Weights/CA        ComputeBillableWeight of the same shipment alone, for comparison: the
//                        part of every rating that recomputes the weights (its own zone search,
//                        the divisors and the large-package table per package)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/shipment/generated_station.h"
#include "shipment/shipment.h"
#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/table_hooks.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace {

namespace fs = std::filesystem;
using kv::shipment::TShipment;

long gShipments = 2000;

struct Station : kv::bench::GeneratedStation {
  std::map<std::string, long> shipmentByRegion;  // "CA", "US", "other"

  Station() : GeneratedStation("kvratingbench", gShipments) {
    if (!error.empty()) return;
    PickShipments();
  }

  // The first open shipment of three customer packages, not a return, to each kind of
  // destination.
  void PickShipments() {
    const int t =
        kv::xbase::mOpen(engine, kv::xbase::SafeDir(settings->DataDir()) + "SHIPMENT", "");
    if (t == 0) {
      error = "no SHIPMENT table";
      return;
    }
    for (int r = kv::xbase::d4top(t); r == 0 && !kv::xbase::d4eof(t); r = kv::xbase::d4skip(t, 1)) {
      if (kv::xbase::lfetch(t, "PKG_COUNT") != 3 || kv::xbase::lfetch(t, "PKG_TYPE") != 0 ||
          kv::xbase::tfetch(t, "VOID") || kv::xbase::lfetch(t, "RS") != 0) {
        continue;
      }
      std::string country = kv::xbase::fetch(t, "ST_COUNTRY");
      if (country != "CA" && country != "US") country = "other";
      shipmentByRegion.emplace(country, kv::xbase::lfetch(t, "SHIPMENTID"));
    }
    kv::xbase::d4close(t);
  }

  bool Load(TShipment& s, long id) const {
    return s.Load(settings->DataDir(), "SHIPMENT", false, id, "INVOICE", "DANGER", "PACKAGE");
  }
};

Station& TheStation() {
  static Station station;
  return station;
}

void BM_Rerate(benchmark::State& state, const char* region) {
  Station& st = TheStation();
  if (!st.settings) {
    state.SkipWithError(st.error.c_str());
    return;
  }
  auto it = st.shipmentByRegion.find(region);
  if (it == st.shipmentByRegion.end()) {
    state.SkipWithError("no shipment of three packages to that destination");
    return;
  }
  TShipment s(*st.settings);
  if (!st.Load(s, it->second)) {
    state.SkipWithError(s.ErrorText().c_str());
    return;
  }
  for (auto _ : state) {
    if (!s.Rerate()) {
      state.SkipWithError(s.ErrorText().c_str());
      return;
    }
  }
  state.counters["packages"] = static_cast<double>(s.Packages.size());
  state.counters["charge"] = s.CHARGE;
  state.counters["published"] = s.PUB_CHARGE;
}
BENCHMARK_CAPTURE(BM_Rerate, CA, "CA")->Unit(benchmark::kMicrosecond);

void BM_Weights(benchmark::State& state, const char* region) {
  Station& st = TheStation();
  auto it = st.shipmentByRegion.find(region);
  if (!st.settings || it == st.shipmentByRegion.end()) {
    state.SkipWithError("no station or no shipment");
    return;
  }
  TShipment s(*st.settings);
  if (!st.Load(s, it->second)) {
    state.SkipWithError(s.ErrorText().c_str());
    return;
  }
  for (auto _ : state) s.ComputeBillableWeight();
  state.counters["packages"] = static_cast<double>(s.Packages.size());
}
BENCHMARK_CAPTURE(BM_Weights, CA, "CA")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Rerate, US, "US")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Rerate, other, "other")->Unit(benchmark::kMicrosecond);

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
