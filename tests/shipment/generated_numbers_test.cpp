// A generated station's shipments carry the numbers of the station's own counters: the next
// shipment id and package sequence a program takes follow the last ones given, and every
// small-package tracking number carries the main shipper's sequence with its check character.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "shipment/shipment_numbering.h"
#include "shipment/tracking_numbers.h"
#include "tests/shipment/shipment_test_station.h"
#include "tools/demostation/generator.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::shipment::test {
namespace {

namespace fs = std::filesystem;

// Every value of `field` in a table of `dir`, trimmed.
std::vector<std::string> Values(const std::string& dir, const std::string& table,
                                const std::string& field) {
  std::vector<std::string> out;
  const int cb = xbase::OpenData();
  const int t = xbase::mOpen(cb, dir + "/" + table, "");
  for (int r = xbase::d4top(t); r == 0 && !xbase::d4eof(t); r = xbase::d4skip(t, 1)) {
    out.push_back(ShipmentStation::Trimmed(xbase::f4str(xbase::d4field(t, field))));
  }
  xbase::d4close(t);
  xbase::CloseData(cb);
  return out;
}

TEST(GeneratedNumbers, ContinueWhereTheGeneratorLeftTheCounters) {
  std::string tmpl = (fs::temp_directory_path() / "kvnumbersgen-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  demo::GeneratorOptions options;
  options.dir = (root / "station").string();
  options.shipments = 300;
  demo::GenerationReport report;
  std::string error;
  ASSERT_TRUE(demo::generateStation(options, report, error)) << error;

  std::set<long> ids;
  for (const std::string& id : Values(options.dir, "SHIPMENT", "SHIPMENTID")) {
    EXPECT_TRUE(ids.insert(std::stol(id)).second) << "shipment id " << id << " given twice";
  }
  std::set<long> sequences;
  for (const std::string& track : Values(options.dir, "PACKAGE", "TRACK_NO")) {
    if (track.size() != 18 || track.substr(0, 2) != "7Q") continue;
    EXPECT_EQ(track.back(), CheckDigit(track.substr(0, 17))) << track;
    EXPECT_TRUE(sequences.insert(std::stol(track.substr(10, 7))).second) << track;
  }
  ASSERT_FALSE(ids.empty());
  ASSERT_FALSE(sequences.empty());

  TNumberCounters counters(options.dir);
  EXPECT_EQ(counters.NextShipmentId(), *ids.rbegin() + 1);
  const std::string next = counters.NextPackageSequence();
  ASSERT_FALSE(next.empty()) << counters.ErrorText();
  EXPECT_GT(std::stol(next), *sequences.rbegin());
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kv::shipment::test
