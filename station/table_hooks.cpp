#include "station/table_hooks.h"

#include "station/shipper_info.h"
#include "station/table_context.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {

double ReadFirstRecordDouble(const std::string& tablePath, const std::string& field) {
  TEngineUse engine;
  const int t = xbase::mOpen(engine.Context(), tablePath, "");
  if (t == 0) return 0.0;
  double value = 0.0;
  if (xbase::d4top(t) == 0) value = xbase::OptDFetch(t, field, 0.0);
  xbase::d4close(t);
  return value;
}

std::shared_ptr<TShipperInfo> CreateMainShipper(TSystemSettings& settings, bool loadShipper) {
  auto shipper = std::make_shared<TShipperInfo>(false);
  shipper->SetRatingDir(settings.RatingDir());
  if (loadShipper) shipper->LoadStation(settings.StationIni(), settings.ShipperDir());
  return shipper;
}

TSettingsHooks TableSettingsHooks() {
  TSettingsHooks hooks;
  hooks.readFirstRecordDouble = ReadFirstRecordDouble;
  hooks.createMainShipper = CreateMainShipper;
  return hooks;
}

void InstallTableHooks() {
  TSettingsHooks& hooks = DefaultSettingsHooks();
  hooks.readFirstRecordDouble = ReadFirstRecordDouble;
  hooks.createMainShipper = CreateMainShipper;
}

}  // namespace kv::station
