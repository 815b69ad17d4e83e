// Loading and saving one shipment of a generated station (kvdemo's generator, 10 000 open
// shipments by default): a shipment of three packages with its five address blocks, a
// dangerous-goods line on each package and three invoice lines.
//   kv_shipment_bench [--shipments=N] [--benchmark_filter=...]
//
//   BM_LoadShipment      Load with invoice lines
//   BM_SaveAll           SaveAll of the loaded shipment over its own records, unchanged (the
//                        invoice lines exist, so they are only looked for)
//   BM_SaveAllChanged    the same with a change in the shipment record, in every package and in
//                        every dangerous-goods line, so that all seven records are written
//   BM_SaveShipmentChanged  SaveShipment with the end-of-day flag after a change of the charge,
//                        as the close's consolidation writes a re-rated shipment
//   BM_SaveAllNew        SaveAll of the same shipment under a new id each time: a new record,
//                        three packages, three dangerous-goods lines and three invoice lines
//                        appended
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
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

long gShipments = 10000;

struct Station : kv::bench::GeneratedStation {
  long shipmentId = 0;
  long nextId = 0;

  Station() : GeneratedStation("kvshipmentbench", gShipments) {
    if (!error.empty()) return;
    if (!PickShipment()) settings.reset();
  }

  // A shipment of three packages, not voided, completed with a dangerous-goods line per package
  // and three invoice lines when it has none.
  bool PickShipment() {
    const std::string data = settings->DataDir();
    const int t = kv::xbase::mOpen(engine, kv::xbase::SafeDir(data) + "SHIPMENT", "");
    if (t == 0) return Fail("no SHIPMENT table");
    for (int r = kv::xbase::d4top(t); r == 0 && !kv::xbase::d4eof(t); r = kv::xbase::d4skip(t, 1)) {
      const long id = kv::xbase::lfetch(t, "SHIPMENTID");
      nextId = std::max(nextId, id + 1);
      if (shipmentId == 0 && kv::xbase::lfetch(t, "PKG_COUNT") == 3 &&
          kv::xbase::lfetch(t, "PKG_TYPE") == 0 && !kv::xbase::tfetch(t, "DOCUMENTS")) {
        shipmentId = id;
      }
    }
    kv::xbase::d4close(t);
    if (shipmentId == 0) return Fail("no shipment of three packages");
    TShipment s(*settings);
    if (!Load(s)) return Fail(s.ErrorText());
    for (auto& p : s.Packages) {
      if (p->DangerLineCount() > 0) continue;
      p->SetDangerLineCount(1);
      p->DangerLine(0).IDG_REF_NO = "UN1845";
      p->DangerLine(0).REG_SET = "IATA";
      p->DangerLine(0).HAZ_CL_NO = "9";
    }
    if (s.InvoiceLines.empty()) {
      for (const char* part : {"P-100", "P-200", "P-300"}) {
        s.InvoiceLines.push_back(std::make_unique<kv::shipment::TInvoiceLine>(*settings));
        s.InvoiceLines.back()->PART_NUM = part;
        s.InvoiceLines.back()->NUM_UNITS = 2;
        s.InvoiceLines.back()->UNIT_MEAS = "EA";
        s.InvoiceLines.back()->CTRY_ORG = "CA";
      }
    }
    if (!Save(s)) return Fail(s.ErrorText());
    return true;
  }

  bool Load(TShipment& s) const {
    return s.Load(settings->DataDir(), "SHIPMENT", true, shipmentId, "INVOICE", "DANGER",
                  "PACKAGE");
  }
  bool Save(TShipment& s) const {
    return s.SaveAll(settings->DataDir(), "SHIPMENT", "INVOICE", "DANGER", "PACKAGE");
  }
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
};

Station& TheStation() {
  static Station station;
  return station;
}

bool Ready(benchmark::State& state, Station& st) {
  if (st.settings) return true;
  state.SkipWithError(st.error.c_str());
  return false;
}

void Count(benchmark::State& state, const TShipment& s) {
  long lines = 0;
  for (const auto& p : s.Packages) lines += p->DangerLineCount();
  state.counters["packages"] = static_cast<double>(s.Packages.size());
  state.counters["danger_lines"] = static_cast<double>(lines);
  state.counters["invoice_lines"] = static_cast<double>(s.InvoiceLines.size());
  state.counters["shipments_in_table"] = static_cast<double>(gShipments);
}

void BM_LoadShipment(benchmark::State& state) {
  Station& st = TheStation();
  if (!Ready(state, st)) return;
  TShipment s(*st.settings);
  for (auto _ : state) {
    if (!st.Load(s)) {
      state.SkipWithError(s.ErrorText().c_str());
      return;
    }
  }
  Count(state, s);
}
BENCHMARK(BM_LoadShipment)->Unit(benchmark::kMicrosecond);

void BM_SaveAll(benchmark::State& state) {
  Station& st = TheStation();
  if (!Ready(state, st)) return;
  TShipment s(*st.settings);
  if (!st.Load(s)) {
    state.SkipWithError(s.ErrorText().c_str());
    return;
  }
  for (auto _ : state) {
    if (!st.Save(s)) {
      state.SkipWithError(s.ErrorText().c_str());
      return;
    }
  }
  Count(state, s);
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMicrosecond);

void BM_SaveAllChanged(benchmark::State& state) {
  Station& st = TheStation();
  if (!Ready(state, st)) return;
  TShipment s(*st.settings);
  if (!st.Load(s)) {
    state.SkipWithError(s.ErrorText().c_str());
    return;
  }
  int round = 0;
  for (auto _ : state) {
    ++round;
    s.CHARGE = static_cast<float>(10 + round % 50);
    for (auto& p : s.Packages) {
      p->WGT = 1 + round % 20;
      for (int i = 0; i < p->DangerLineCount(); ++i) {
        p->DangerLine(i).HAZMAT_QTY = std::to_string(round % 90);
      }
    }
    if (!st.Save(s)) {
      state.SkipWithError(s.ErrorText().c_str());
      return;
    }
  }
  Count(state, s);
}
BENCHMARK(BM_SaveAllChanged)->Unit(benchmark::kMicrosecond);

void BM_SaveShipmentChanged(benchmark::State& state) {
  Station& st = TheStation();
  if (!Ready(state, st)) return;
  TShipment s(*st.settings);
  if (!st.Load(s)) {
    state.SkipWithError(s.ErrorText().c_str());
    return;
  }
  int round = 0;
  for (auto _ : state) {
    s.CHARGE = static_cast<float>(10 + ++round % 50);
    if (!s.SaveShipment(st.settings->DataDir(), "SHIPMENT", true)) {
      state.SkipWithError(s.ErrorText().c_str());
      return;
    }
  }
  Count(state, s);
}
BENCHMARK(BM_SaveShipmentChanged)->Unit(benchmark::kMicrosecond);

void BM_SaveAllNew(benchmark::State& state) {
  Station& st = TheStation();
  if (!Ready(state, st)) return;
  TShipment s(*st.settings);
  if (!st.Load(s)) {
    state.SkipWithError(s.ErrorText().c_str());
    return;
  }
  for (auto _ : state) {
    s.SHIPMENTID = st.nextId++;
    for (auto& p : s.Packages) p->SHIPMENTID = s.SHIPMENTID;
    if (!st.Save(s)) {
      state.SkipWithError(s.ErrorText().c_str());
      return;
    }
  }
  Count(state, s);
}
BENCHMARK(BM_SaveAllNew)->Unit(benchmark::kMicrosecond);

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
