// Table-engine benchmarks on a 200 000-record table with a numeric and an 18-character tag,
// opened shared the way the station's programs open tables.
//   kv_xbase_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

using namespace kv::xbase;

namespace {

constexpr int kRecords = 200000;

std::string trackNo(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "7QA1B2C301%07ld%c", (i * 7919) % 10000000,
                static_cast<char>('0' + i % 10));
  return buf;
}

struct Workspace {
  std::filesystem::path dir;
  std::string table;
  int cb = 0;
  Workspace() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    table = (dir / "SHIPMENT").string();
    cb = OpenData();
  }
  ~Workspace() {
    CloseData(cb);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void create() {
    Table::create(table,
                  {{"SHIPMENTID", 'N', 10, 0, 0},
                   {"TRACK_NO", 'C', 18, 0, 0},
                   {"ST_NAME", 'C', 35, 0, 0},
                   {"WGT", 'N', 9, 2, 0}},
                  {{"SHIPMENTID", "SHIPMENTID", "", false, false},
                   {"TRACK", "TRACK_NO", "", false, false}});
  }
};

Workspace& filled() {
  static Workspace* ws = [] {
    auto* w = new Workspace();
    w->create();
    int t = mOpen(w->cb, w->table, "");
    for (long i = 1; i <= kRecords; ++i) {
      d4appendBlank(t);
      ireplace(t, "SHIPMENTID", (i * 104729) % 1000003);
      replace(t, "TRACK_NO", trackNo(i));
      replace(t, "ST_NAME", "Consignee name");
      d4flush(t);
    }
    d4close(t);
    return w;
  }();
  return *ws;
}

void BM_AppendWithTwoTags(benchmark::State& state) {
  Workspace ws;
  ws.create();
  int t = mOpen(ws.cb, ws.table, "");
  long i = 0;
  for (auto _ : state) {
    ++i;
    d4appendBlank(t);
    ireplace(t, "SHIPMENTID", (i * 104729) % 1000003);
    replace(t, "TRACK_NO", trackNo(i));
    replace(t, "ST_NAME", "Consignee name");
    d4flush(t);
  }
  d4close(t);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendWithTwoTags)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

void BM_SeekNumeric(benchmark::State& state) {
  Workspace& ws = filled();
  int t = mOpen(ws.cb, ws.table, "SHIPMENTID");
  std::mt19937 rng(1);
  long found = 0;
  for (auto _ : state) {
    long i = 1 + static_cast<long>(rng() % kRecords);
    found += d4seekDouble(t, static_cast<double>((i * 104729) % 1000003)) == 0;
  }
  d4close(t);
  if (found != state.iterations()) state.SkipWithError("a seek missed");
}
BENCHMARK(BM_SeekNumeric)->Unit(benchmark::kMicrosecond);

void BM_SeekCharacter(benchmark::State& state) {
  Workspace& ws = filled();
  int t = mOpen(ws.cb, ws.table, "TRACK");
  std::mt19937 rng(2);
  long found = 0;
  for (auto _ : state) {
    long i = 1 + static_cast<long>(rng() % kRecords);
    found += d4seek(t, trackNo(i)) == 0;
  }
  d4close(t);
  if (found != state.iterations()) state.SkipWithError("a seek missed");
}
BENCHMARK(BM_SeekCharacter)->Unit(benchmark::kMicrosecond);

void BM_WalkTag(benchmark::State& state) {
  Workspace& ws = filled();
  int t = mOpen(ws.cb, ws.table, "TRACK");
  long records = 0;
  for (auto _ : state) {
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) ++records;
  }
  d4close(t);
  state.SetItemsProcessed(records);
  state.counters["us_per_record"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkTag)->Unit(benchmark::kMillisecond);

void BM_WarmOpenSelectSeekClose(benchmark::State& state) {
  Workspace& ws = filled();
  d4close(mOpen(ws.cb, ws.table, ""));
  std::mt19937 rng(3);
  long found = 0;
  for (auto _ : state) {
    int t = mOpen(ws.cb, ws.table, "SHIPMENTID");
    long i = 1 + static_cast<long>(rng() % kRecords);
    found += d4seekDouble(t, static_cast<double>((i * 104729) % 1000003)) == 0;
    d4close(t);
  }
  if (found != state.iterations()) state.SkipWithError("a seek missed");
}
BENCHMARK(BM_WarmOpenSelectSeekClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
