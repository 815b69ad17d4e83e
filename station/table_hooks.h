// What the settings object takes from the table engine: the station's main shipper, loaded at
// start from KORVALIN.INI and the SHIPPER table, and the values read from the first record of a
// table (the dimfact factors). A program installs them once at start, before it builds its
// settings object:
//
//   kv::station::InstallTableHooks();
//   auto settings = std::make_unique<TSystemSettings>(iniPath, true);
//
// or passes TableSettingsHooks() in TSettingsOptions::hooks for one object.
#pragma once

#include <memory>
#include <string>

#include "station/system_settings.h"

namespace kv::station {

// The first record's `field` of the table at `tablePath` (station path without extension),
// as a double. 0 when the table is missing or cannot be opened, when it has no record, and
// when it has no such field.
double ReadFirstRecordDouble(const std::string& tablePath, const std::string& field);

// The main shipper: an empty record whose look-up uses the settings' RatingDir; when
// loadShipper is true it is loaded from the settings' KORVALIN.INI and the SHIPPER table in
// ShipperDir (TShipperInfo::LoadStation). A missing table leaves the KORVALIN.INI values.
std::shared_ptr<TShipperInfo> CreateMainShipper(TSystemSettings& settings, bool loadShipper);

// The two hooks above, as a TSettingsHooks (fileVersion left unset).
TSettingsHooks TableSettingsHooks();

// Sets createMainShipper and readFirstRecordDouble of DefaultSettingsHooks().
void InstallTableHooks();

}  // namespace kv::station
