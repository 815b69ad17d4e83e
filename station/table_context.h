// The engine context in which the station's records open their tables.
//
// Each program opens one engine context at start (OpenData) and closes it at exit (CloseData);
// it publishes it here with SetStationEngine so that the shipper record, the texts and the other
// station code open their tables in it. Code that runs without a published context (tools,
// tests, a program before its start-up) still works: TEngineUse then opens a private context
// for the one operation and closes it, with every table left open in it, when it ends.
#pragma once

namespace kv::station {

// Publishes the program's engine context (0 withdraws it). Not owned: the program closes it.
void SetStationEngine(int cb);
// The published context, 0 when none.
int StationEngine();

// The context for one operation: the published one, or a private one for its lifetime.
class TEngineUse {
 public:
  TEngineUse();
  ~TEngineUse();
  TEngineUse(const TEngineUse&) = delete;
  TEngineUse& operator=(const TEngineUse&) = delete;

  int Context() const { return cb_; }

 private:
  int cb_ = 0;
  bool own_ = false;
};

}  // namespace kv::station
