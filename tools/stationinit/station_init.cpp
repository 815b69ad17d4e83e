#include "tools/stationinit/station_init.h"

#include <string_view>
#include <system_error>

#include "link/zal_registry.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "station/system_settings.h"
#include "tools/schema/schema.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::stationinit {

namespace fs = std::filesystem;

namespace {

using station::Setting;

// Writes settings into KORVALIN.INI or KVSystem.ini by their key; the first failure is kept.
class SettingsWriter {
 public:
  explicit SettingsWriter(const fs::path& dir)
      : station_(dir / "KORVALIN.INI"), system_(dir / "KVSystem.ini") {}

  void set(Setting id, std::string_view value) {
    const station::ParamSpec& place = station::kSettingSpecs[static_cast<size_t>(id)];
    platform::ProfileFile& file = place.file == station::ParamFile::System ? system_ : station_;
    if (!file.writeString(place.section, place.key, value) && error_.empty()) {
      error_ = file.path().string() + ": " + file.lastError();
    }
  }
  void set(Setting id, bool value) { set(id, std::string_view(value ? "1" : "0")); }
  void set(Setting id, const char* value) { set(id, std::string_view(value)); }
  void set(Setting id, const std::string& value) { set(id, std::string_view(value)); }

  const std::string& error() const { return error_; }
  const platform::ProfileFile& stationFile() const { return station_; }
  const platform::ProfileFile& systemFile() const { return system_; }

 private:
  platform::ProfileFile station_;
  platform::ProfileFile system_;
  std::string error_;
};

// A directory that may become the station: missing, or an empty directory.
bool usableDirectory(const fs::path& dir, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (ec) {
    error = "cannot look at " + dir.string() + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(status)) {
    error = dir.string() + " exists and is not a directory";
    return false;
  }
  if (!fs::is_empty(dir, ec) || ec) {
    error = dir.string() + " is not empty; a new station needs an empty or new directory";
    return false;
  }
  return true;
}

bool makeDirectories(const fs::path& dir, std::string& error) {
  for (const fs::path& d : {dir, dir / "ZNRT", dir / "SEND", dir / "EXPORT"}) {
    std::error_code ec;
    fs::create_directories(d, ec);
    if (ec) {
      error = "cannot create " + d.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool writeSettings(const TStationInitOptions& o, const fs::path& dir, TStationInitReport& report,
                   std::string& error) {
  SettingsWriter w(dir);
  const std::string d = dir.string();
  w.set(Setting::DataDirectory, d);
  w.set(Setting::RatingDirectory, d + "/ZNRT");
  w.set(Setting::CustomerDirectory, d);
  w.set(Setting::ExportDirectory, d + "/EXPORT");
  w.set(Setting::Borderway, false);
  w.set(Setting::ZALRetail, false);
  w.set(Setting::Mode, "0");
  w.set(Setting::MultiShipper, false);
  w.set(Setting::Reseller, false);
  w.set(Setting::Language, o.french ? "FR" : "US");
  w.set(Setting::UnitsName, o.metric ? "Metric" : "Imperial");
  if (!o.dataCentre.empty()) w.set(Setting::HostIP, o.dataCentre);
  w.set(Setting::ShowUSDirect, false);
  w.set(Setting::ShowCSE_CC, false);
  w.set(Setting::ShowCSE, false);
  w.set(Setting::ShowCC, false);
  w.set(Setting::AdministrationMode, false);
  if (!w.error().empty()) {
    error = "cannot write the settings: " + w.error();
    return false;
  }
  report.files.push_back(w.stationFile().path().string());
  report.files.push_back(w.systemFile().path().string());

  // The registry: direct access to the data centre; the mailbox comes with commissioning.
  const fs::path registryFile = dir / "registry.ini";
  platform::Registry registry(registryFile);
  const std::string root(platform::kZalRegistryRoot);
  if (!registry.writeString(root + "\\" + std::string(link::kIspKey), "ISPEnabled", "n") ||
      !registry.writeString(root + "\\" + std::string(link::kZalnetKey), "ZALNETEnabled", "n")) {
    error = "cannot write " + registryFile.string() + ": " + registry.lastError();
    return false;
  }
  report.files.push_back(registryFile.string());
  return true;
}

// A counter table's one record, at 0 so that the first number taken is 1.
bool startCounter(const fs::path& dir, const char* table, const char* field, std::string& error) {
  const int cb = xbase::OpenData();
  const std::string path = platform::joinPath(dir.string(), table);
  bool ok = false;
  if (const int t = xbase::mOpen(cb, path, ""); t != 0) {
    ok = xbase::d4appendBlank(t) == 0;
    if (ok) xbase::ireplace(t, field, 0);
    ok = ok && xbase::d4flush(t) == 0;
    xbase::d4close(t);
  }
  if (!ok) error = "cannot start the counter " + path + ": " + xbase::code4errorText(cb);
  xbase::CloseData(cb);
  return ok;
}

bool createTables(const fs::path& dir, TStationInitReport& report, std::string& error) {
  for (const schema::TableSchema* table : schema::allTables()) {
    const fs::path where = table->place == schema::Place::Rating ? dir / "ZNRT" : dir;
    if (!schema::createTable(where.string(), *table, schema::Layout::Current, error)) {
      error = "cannot create the table " + std::string(table->name) + ": " + error;
      return false;
    }
    ++report.tables;
  }
  return startCounter(dir, "pldsetup", "SEQNO", error) &&
         startCounter(dir, "SHIPNO", "SHIPMENTID", error);
}

void linkPrograms(const TStationInitOptions& o, const fs::path& dir, TStationInitReport& report) {
  if (o.programsDir.empty()) return;
  for (const std::string& name : CompanionPrograms()) {
    std::error_code ec;
    const fs::path program = o.programsDir / name;
    if (!fs::is_regular_file(program, ec)) {
      report.missingPrograms.push_back(name);
      continue;
    }
    fs::create_symlink(program, dir / name, ec);
    if (ec) {
      report.missingPrograms.push_back(name + " (" + ec.message() + ")");
    } else {
      report.linked.push_back((dir / name).string());
    }
  }
}

}  // namespace

const std::vector<std::string>& CompanionPrograms() {
  static const std::vector<std::string> names{"dayclose", "wirepost", "fetchvan"};
  return names;
}

bool InitStation(const TStationInitOptions& options, TStationInitReport& report,
                 std::string& error) {
  if (options.dir.empty()) {
    error = "no station directory given";
    return false;
  }
  const fs::path dir = fs::absolute(options.dir).lexically_normal();
  const fs::path station = dir.has_filename() ? dir : dir.parent_path();
  if (!usableDirectory(station, error) || !makeDirectories(station, error)) return false;
  if (!writeSettings(options, station, report, error)) return false;
  if (!createTables(station, report, error)) return false;
  linkPrograms(options, station, report);
  return true;
}

}  // namespace kv::stationinit
