#include "tools/stationinit/station_init.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "endofday/upload_status.h"
#include "platform/registry.h"
#include "station/system_settings.h"
#include "tools/schema/schema.h"
#include "xbase/table.h"

namespace kv::stationinit {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kvstationinit-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StationInit : public ::testing::Test {
 protected:
  bool init(TStationInitOptions options = {}) {
    if (options.dir.empty()) options.dir = station_;
    return InitStation(options, report_, error_);
  }

  TempDir tmp_;
  fs::path station_ = tmp_.path() / "station";
  TStationInitReport report_;
  std::string error_;
};

TEST_F(StationInit, TheSettingsObjectFindsTheNewStationsDirectories) {
  TStationInitOptions options;
  options.dataCentre = "http://127.0.0.1:9";
  ASSERT_TRUE(init(options)) << error_;

  station::TSystemSettings settings((station_ / "KORVALIN.INI").string(), true);
  const fs::path dir = fs::absolute(station_);
  EXPECT_EQ(fs::path(settings.DataDir()).lexically_normal(), dir);
  EXPECT_EQ(fs::path(settings.RatingDir()).lexically_normal(), dir / "ZNRT");
  EXPECT_EQ(fs::path(settings.ExportDir()).lexically_normal(), dir / "EXPORT");
  EXPECT_EQ(settings.Units(), 0);
  EXPECT_EQ(settings.HostIP().Value(), "http://127.0.0.1:9");
  EXPECT_TRUE(fs::is_directory(station_ / "SEND"));
  // The link's connection modes: direct access, in the station's own registry.
  platform::Registry registry(station_ / "registry.ini");
  EXPECT_EQ(registry.readString("Software\\ZAL\\ICC\\ISP", "ISPEnabled").value_or(""), "n");
  EXPECT_EQ(registry.readString("Software\\ZAL\\ICC\\ZALNET", "ZALNETEnabled").value_or(""), "n");
}

TEST_F(StationInit, FrenchMetricStation) {
  TStationInitOptions options;
  options.french = true;
  options.metric = true;
  ASSERT_TRUE(init(options)) << error_;
  station::TSystemSettings settings((station_ / "KORVALIN.INI").string(), true);
  EXPECT_EQ(settings.Units(), 1);
  EXPECT_EQ(settings.Language().Value(), "FR");
}

TEST_F(StationInit, EveryTableIsCreatedEmptyWithItsIndexWhereTheProgramsLook) {
  ASSERT_TRUE(init()) << error_;
  int tables = 0;
  for (const schema::TableSchema* t : schema::allTables()) {
    const fs::path dir = t->place == schema::Place::Rating ? station_ / "ZNRT" : station_;
    auto table = xbase::Table::open((dir / t->name).string());
    ASSERT_NE(table, nullptr) << t->name;
    EXPECT_EQ(table->fields().size(), t->fields.size()) << t->name;
    EXPECT_EQ(table->tagCount(), static_cast<int>(t->tags.size())) << t->name;
    const bool counter = std::string(t->name) == "pldsetup" || std::string(t->name) == "SHIPNO";
    EXPECT_EQ(table->recordCount(), counter ? 1u : 0u) << t->name;
    ++tables;
  }
  EXPECT_EQ(report_.tables, tables);
}

TEST_F(StationInit, TheFirstUploadOfTheNewStationIsNumberOne) {
  ASSERT_TRUE(init()) << error_;
  std::string error;
  EXPECT_EQ(endofday::NextUploadSequence(station_.string(), &error), 1) << error;
}

TEST_F(StationInit, AnEmptyExistingDirectoryIsUsed) {
  fs::create_directories(station_);
  EXPECT_TRUE(init()) << error_;
  EXPECT_TRUE(fs::exists(station_ / "KORVALIN.INI"));
}

TEST_F(StationInit, NothingThatExistsIsWrittenOver) {
  struct Case {
    const char* what;
    bool directory;  // the path is a directory holding a file, else a file itself
  };
  for (const Case& c : {Case{"a directory with a file", true}, Case{"a file", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path target = tmp_.path() / (c.directory ? "dir" : "file");
    const fs::path file = c.directory ? target / "KORVALIN.INI" : target;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[System Settings]\nLanguage=FR\n";
    TStationInitOptions options;
    options.dir = target;
    report_ = {};
    error_.clear();
    EXPECT_FALSE(init(options));
    EXPECT_FALSE(error_.empty());
    EXPECT_EQ(readAll(file), "[System Settings]\nLanguage=FR\n");
    if (c.directory) {
      EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
    }
  }
}

TEST_F(StationInit, InstalledProgramsAreLinkedAndMissingOnesReported) {
  const fs::path bin = tmp_.path() / "bin";
  fs::create_directories(bin);
  for (const char* name : {"dayclose", "wirepost"}) {
    std::ofstream(bin / name) << "#!/bin/sh\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  TStationInitOptions options;
  options.programsDir = bin;
  ASSERT_TRUE(init(options)) << error_;
  EXPECT_EQ(report_.linked.size(), 2u);
  EXPECT_EQ(fs::read_symlink(station_ / "wirepost"), bin / "wirepost");
  EXPECT_EQ(fs::read_symlink(station_ / "dayclose"), bin / "dayclose");
  ASSERT_EQ(report_.missingPrograms.size(), 1u);
  EXPECT_EQ(report_.missingPrograms[0], "fetchvan");
  EXPECT_FALSE(fs::exists(station_ / "fetchvan"));
}

}  // namespace
}  // namespace kv::stationinit
