#include "endofday/closeout_queries.h"

#include <string>

#include "station/services.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::endofday {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

long ShipmentIdByTrackNo(std::string_view trackNo, std::string_view shipmentTable) {
  std::string key = trimRight(std::string(trackNo));
  if (key.empty()) return 0;  // a blank key would match the first record by prefix
  station::TEngineUse engine;
  int t = xbase::mOpen(engine.Context(), shipmentTable, "TRACK");
  if (t == 0) return 0;
  long id = 0;
  // A character seek matches a key prefix; only the whole number counts.
  if (xbase::d4seek(t, key) == 0 && trimRight(xbase::fetch(t, "TRACK_NO")) == key) {
    id = xbase::lfetch(t, "SHIPMENTID");
  }
  xbase::d4close(t);
  return id;
}

bool ManifestIsMixed(std::string_view shipmentTable, std::string_view manifest) {
  station::TEngineUse engine;
  int t = xbase::mOpen(engine.Context(), shipmentTable, "shipmentid");
  // The count does not depend on the order: a day table without its index still answers.
  if (t == 0) t = xbase::mOpen(engine.Context(), shipmentTable, "");
  if (t == 0) return false;
  const std::string wanted = trimRight(std::string(manifest));
  long live = 0, returns = 0, otherCarrier = 0;
  for (int rc = xbase::d4top(t); rc == 0; rc = xbase::d4skip(t, 1)) {
    if (xbase::tfetch(t, "VOID")) continue;
    if (trimRight(xbase::fetch(t, "MANI_NUM")) != wanted) continue;
    ++live;
    if (station::ReturnKindFromRs(static_cast<int>(xbase::OptIFetch(t, "RS", 0))) != 0) ++returns;
    if (xbase::OptIFetch(t, "CARRIER", 0) > 1) ++otherCarrier;
  }
  xbase::d4close(t);
  return live != returns && live != otherCarrier;
}

bool IsUnprintable(unsigned char ch) {
  return ch <= 31 || (ch >= 127 && ch <= 191);
}

}  // namespace kv::endofday
