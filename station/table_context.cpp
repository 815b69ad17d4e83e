#include "station/table_context.h"

#include "xbase/tabutil.h"

namespace kv::station {

namespace {
int g_stationEngine = 0;
}  // namespace

void SetStationEngine(int cb) {
  g_stationEngine = cb;
}
int StationEngine() {
  return g_stationEngine;
}

TEngineUse::TEngineUse() : cb_(g_stationEngine) {
  if (cb_ == 0) {
    cb_ = xbase::OpenData();
    own_ = true;
  }
}

TEngineUse::~TEngineUse() {
  if (own_) xbase::CloseData(cb_);
}

}  // namespace kv::station
