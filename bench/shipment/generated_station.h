// A station made by kvdemo's generator in a temporary directory, with its settings (the main
// shipper loaded, as the programs load it) and the station's table engine; removed again when
// the benchmark ends. `error` is set when the station could not be made.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "station/system_settings.h"
#include "station/table_context.h"
#include "station/table_hooks.h"
#include "tools/demostation/generator.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::bench {

struct GeneratedStation {
  std::filesystem::path root;
  std::string dir;
  std::unique_ptr<kv::station::TSystemSettings> settings;
  int engine = 0;
  std::string error;

  GeneratedStation(const char* name, long shipments) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    root = ::mkdtemp(tmpl.data());
    dir = (root / "station").string();
    kv::demo::GeneratorOptions options;
    options.dir = dir;
    options.shipments = shipments;
    kv::demo::GenerationReport report;
    if (!kv::demo::generateStation(options, report, error)) return;
    kv::station::TSettingsOptions so;
    so.hooks = kv::station::TableSettingsHooks();
    settings = std::make_unique<kv::station::TSystemSettings>(dir + "/KORVALIN.INI", true, so);
    engine = kv::xbase::OpenData();
    kv::station::SetStationEngine(engine);
  }
  ~GeneratedStation() {
    kv::station::SetStationEngine(0);
    if (engine != 0) kv::xbase::CloseData(engine);
    settings.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  GeneratedStation(const GeneratedStation&) = delete;
  GeneratedStation& operator=(const GeneratedStation&) = delete;
};

}  // namespace kv::bench
