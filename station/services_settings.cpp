// TServicesConfig from the program's settings object and its main shipper.
#include "station/services.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"

namespace kv::station {

TServicesConfig TServicesConfig::FromSettings(TSystemSettings& settings) {
  TServicesConfig config;
  config.RatingDir = settings.RatingDir();
  config.USSaver = settings.USSaver().Value();
  config.IntlSaver = settings.IntlSaver().Value();
  config.UseTaglessCOD = settings.UseTaglessCOD().Value();
  if (TShipperInfo* station = settings.MainShipper()) {
    config.StationPostalCode = station->PostalCode();
    config.StationZoneTable = station->ZoneTable();
    config.StationRangeLower = station->RangeLower();
    config.StationRangeUpper = station->RangeUpper();
  }
  return config;
}

}  // namespace kv::station
