// The close of a generated station with consolidation on: shipments merge, their packages are
// archived under the survivors, and a close stopped inside the consolidation is recovered.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "end_of_day_test_station.h"
#include "endofday/recovery.h"
#include "platform/profile.h"
#include "shipment/shipment.h"
#include "station/table_context.h"
#include "station/table_hooks.h"
#include "tools/demostation/generator.h"
#include "xbase/table.h"

namespace kv::endofday::test {
namespace {

class GeneratedClose : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kveodcons-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    demo::GeneratorOptions g;
    g.dir = dir_.string();
    g.shipments = 150;
    g.seed = 3;
    g.date = platform::dateOf(kClock);
    g.replace = true;
    demo::GenerationReport report;
    std::string error;
    ASSERT_TRUE(demo::generateStation(g, report, error)) << error;
    ini_ = platform::joinPath(g.dir, "KORVALIN.INI");
    platform::ProfileFile(platform::resolvePath(ini_))
        .writeBool("System Settings", "Consolidation", true);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // SHIPMENTID of every live row.
  std::multiset<long> Ids(const std::string& table) const {
    std::multiset<long> ids;
    station::TEngineUse engine;
    int t = x::mOpen(engine.Context(), Path(table), "");
    if (t == 0) return ids;
    for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
      if (!x::d4deleted(t)) ids.insert(x::lfetch(t, "SHIPMENTID"));
    }
    x::d4close(t);
    return ids;
  }

  // Package tracking number -> SHIPMENTID.
  std::map<std::string, long> Packages(const std::string& table) const {
    std::map<std::string, long> out;
    station::TEngineUse engine;
    int t = x::mOpen(engine.Context(), Path(table), "");
    if (t == 0) return out;
    for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
      if (!x::d4deleted(t)) out[x::fetch(t, "TRACK_NO")] = x::lfetch(t, "SHIPMENTID");
    }
    x::d4close(t);
    return out;
  }

  std::filesystem::path dir_;
  std::string ini_;
};

TEST_F(GeneratedClose, MergedShipmentsArchiveTheirPackagesUnderTheSurvivor) {
  const auto before = Packages("PACKAGE");
  station::TSystemSettings settings(ini_, false);
  TStatusLines lines;
  TEndOfDayResult result;
  ASSERT_EQ(RunEndOfDay(settings, lines, testOptions(), &result), kCloseDone)
      << ::testing::PrintToString(lines.lines);
  EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), "Consolidating Shipments..."),
            lines.lines.end());

  const std::string day = "ARCHIVE/202612/";
  const auto archived = Ids(day + "S261215");
  const auto after = Packages(day + "P261215");
  ASSERT_FALSE(after.empty());
  std::set<long> merged;
  for (const auto& [track, id] : after) {
    ASSERT_TRUE(before.count(track)) << track;
    EXPECT_EQ(archived.count(id), 1u) << "package " << track << " of shipment " << id;
    if (before.at(track) != id) merged.insert(before.at(track));
  }
  EXPECT_FALSE(merged.empty()) << "the generated day holds shipments that merge";
  for (long id : merged) EXPECT_EQ(archived.count(id), 0u) << id;
  // The day tables the consolidation rewrote, and their archive, hold every tag whole.
  for (const std::string& table :
       {std::string("SHIPNDAY"), std::string("PACKNDAY"), day + "S261215", day + "P261215"}) {
    auto t = x::Table::open(Path(table));
    EXPECT_EQ(t->checkIndex(), "") << table;
    EXPECT_GT(t->tagCount(), 0) << table;
  }
}

TEST_F(GeneratedClose, ASurvivorCarriesTheChargesOfAllItsPackages) {
  // Published charge of every shipment before the close.
  std::map<long, double> chargeBefore;
  {
    station::TEngineUse engine;
    int t = x::mOpen(engine.Context(), Path("SHIPMENT"), "");
    ASSERT_NE(t, 0);
    for (int rc = x::d4top(t); rc == 0; rc = x::d4skip(t, 1)) {
      chargeBefore[x::lfetch(t, "SHIPMENTID")] = x::dfetch(t, "PUB_CHARGE");
    }
    x::d4close(t);
  }
  const auto before = Packages("PACKAGE");
  // The programs load the main shipper: the services offered depend on its zone table.
  station::InstallTableHooks();
  station::TSystemSettings settings(ini_, true);
  TStatusLines lines;
  ASSERT_EQ(RunEndOfDay(settings, lines, testOptions()), kCloseDone)
      << ::testing::PrintToString(lines.lines);

  std::set<long> survivors;
  for (const auto& [track, id] : Packages("ARCHIVE/202612/P261215")) {
    if (before.at(track) != id) survivors.insert(id);
  }
  ASSERT_FALSE(survivors.empty());
  const std::string archive = Path("ARCHIVE/202612");
  int dearer = 0;
  for (long id : survivors) {
    // What is stored is the rating of the survivor with every package it now holds: rating it
    // again from the archive changes nothing.
    shipment::TShipment s(settings);
    ASSERT_TRUE(s.Load(archive, "S261215", false, id, "", "D261215", "P261215")) << s.ErrorText();
    const float stored = s.PUB_CHARGE;
    const float storedAccount = s.CHARGE;
    ASSERT_TRUE(s.Rerate()) << s.ErrorText();
    EXPECT_FLOAT_EQ(s.PUB_CHARGE, stored) << id;
    EXPECT_FLOAT_EQ(s.CHARGE, storedAccount) << id;
    EXPECT_GE(stored, chargeBefore.at(id) - 0.005) << id;
    if (stored > chargeBefore.at(id) + 0.005) ++dearer;
  }
  EXPECT_GT(dearer, 0) << "more packages cost more";
}

TEST_F(GeneratedClose, ACloseStoppedInsideTheConsolidationIsRecovered) {
  const auto shipmentsBefore = Ids("SHIPMENT");
  const auto packagesBefore = Packages("PACKAGE");
  station::TSystemSettings settings(ini_, false);
  TStatusLines lines;
  TEndOfDayOptions options = testOptions();
  options.checkpoint = [](const std::string& point) {
    if (point == "consolidate:merge") throw std::runtime_error("stopped");
  };
  EXPECT_EQ(RunEndOfDay(settings, lines, options), kCloseError);
  ASSERT_TRUE(CloseIsUnfinished(dir_.string()));

  std::string error;
  ASSERT_EQ(RecoverClose(dir_.string(), lines, error), 0) << error;
  EXPECT_EQ(Ids("SHIPMENT"), shipmentsBefore);
  EXPECT_EQ(Packages("PACKAGE"), packagesBefore);
  EXPECT_TRUE(Ids("ARCHIVE/202612/S261215").empty());
}

}  // namespace
}  // namespace kv::endofday::test
