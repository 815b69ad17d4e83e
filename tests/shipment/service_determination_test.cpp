// The re-check of a shipment's service: Saturday delivery, the fall-back chain, and the stored
// code, zone and zone code; zones come from a recording stand-in for Ratecalc.
#include "shipment/service_determination.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "shipment/shipment.h"
#include "station/shipper_info.h"
#include "station/system_settings.h"
#include "tests/shipment/ratecalc_recorder.h"
#include "tests/shipment/shipment_test_station.h"

namespace kv::shipment {
namespace {

using station::TShipperInfo;
using test::RatecalcRecorder;
namespace tables = schema::tables;

TEST(FallbackServiceIndex, Chain) {
  const std::array<int, 8> withoutSaver{1, 3, 3, 4, 5, 1, 1, 7};
  const std::array<int, 8> withSaver{1, 2, 3, 4, 5, 2, 2, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(FallbackServiceIndex(i, false), withoutSaver[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(FallbackServiceIndex(i, true), withSaver[static_cast<size_t>(i)]) << i;
  }
}

class ServiceDeterminationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Service i has the code "2i": rows of type "N" (shipments from the United States) for
    // the carrier-one look-up and the service search, rows of type "D" for the zone code.
    st_.Create(st_.rating, tables::kServices);
    std::vector<test::Row> rows;
    for (int i = 0; i < 7; ++i) {
      const std::string code = "2" + std::to_string(i);
      for (const char* type : {"N", "T"}) {
        rows.push_back({{"SVC_TYPE", type},
                        {"OPTION", std::to_string(i)},
                        {"TRACK_CODE", code},
                        {"SERVICE", "Service " + code},
                        {"DEST", "N"}});
      }
      rows.push_back(
          {{"SVC_TYPE", "D"}, {"OPTION", std::to_string(i)}, {"TRACK_CODE", code}, {"DEST", "D"}});
    }
    st_.Append(st_.rating + "/SERVICES", rows);
    RatecalcRecorder::Install();
  }
  void TearDown() override { RatecalcRecorder::Remove(); }

  // A US shipment on US rates (zones from the stand-in).
  std::unique_ptr<TShipment> Make(const char* code, bool intlSaver = false,
                                  const char* from = "US") {
    station::TSystemSettings& settings = st_.Settings();
    settings.IntlSaver().SetValue(intlSaver);
    auto s = std::make_unique<TShipment>(settings);
    s->CARRIER = 1;
    s->PKG_COUNT = 1;
    s->SRV_LVL = code;
    s->Shipper.SetAddressText(TShipperInfo::kCountry, from);
    s->ShipTo.SetAddressText(TShipperInfo::kCountry, "US");
    s->ShipTo.SetPostalCode("10001");
    return s;
  }

  test::ShipmentStation st_;
};

struct FallbackCase {
  const char* what;
  const char* code;
  bool intlSaver;
  std::array<int, 7> zones;
  const char* expectedCode;
  int expectedZone;
  const char* expectedZoneCode;
};

TEST_F(ServiceDeterminationTest, FallsBackToAnOfferedService) {
  const FallbackCase cases[] = {
      {"offered", "21", false, {1, 2, 3, 4, 5, 6, 7}, "21", 2, "402"},
      {"1 not offered", "21", false, {1, -1, 3, 4, 5, 6, 7}, "23", 4, "304"},
      {"1 and 3 not offered", "21", false, {1, -1, 3, -1, 5, 6, 7}, "24", 5, "205"},
      {"1 not offered, IntlSaver", "21", true, {1, -1, 3, 4, 5, 6, 7}, "22", 3, "503"},
      {"2, 3, 4 not offered", "22", false, {1, 2, -1, -1, -1, 6, 7}, "25", 6, "206"},
      {"0 not offered", "20", false, {-1, 2, 3, 4, 5, 6, 7}, "21", 2, "402"},
      {"5 falls back once, unchecked", "25", false, {1, -1, 3, 4, 5, -1, 7}, "21", -1, "399"},
      {"6 falls back to 2 with IntlSaver", "26", true, {1, 2, 3, 4, 5, 6, -1}, "22", 3, "503"},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 7; ++i) {
      RatecalcRecorder::zones[static_cast<size_t>(i)] =
          c.zones[static_cast<size_t>(i)] < 0 ? -1 : c.zones[static_cast<size_t>(i)];
    }
    auto s = Make(c.code, c.intlSaver);
    s->RederiveService();
    EXPECT_EQ(s->SRV_LVL, c.expectedCode);
    EXPECT_EQ(s->ZONE, c.expectedZone);
    EXPECT_EQ(s->SERV_ZONE, c.expectedZoneCode);
    EXPECT_TRUE(s->IsMatched);
  }
}

TEST_F(ServiceDeterminationTest, ACodeWithoutARowIsKept) {
  RatecalcRecorder::zones = {1, 2, 3, 4, 5, 6, 7};
  auto s = Make("99");
  s->IsMatched = true;
  s->RederiveService();
  EXPECT_EQ(s->SRV_LVL, "99");
  EXPECT_EQ(s->ZONE, -1);
  EXPECT_EQ(s->SERV_ZONE, "000");
  EXPECT_FALSE(s->IsMatched);
}

TEST_F(ServiceDeterminationTest, SaturdayDelivery) {
  RatecalcRecorder::zones = {1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* what;
    const char* from;
    const char* code;
    uint8_t offered;
    bool expected;
  } cases[] = {
      {"offered", "US", "22", 1, true},
      {"not offered", "US", "21", 0, false},
      {"Canada to the US on service 2", "CA", "22", 1, false},
      {"Canada to the US on service 1", "CA", "21", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RatecalcRecorder::saturday = c.offered;
    auto s = Make(c.code, false, c.from);
    s->SAT_DELV = true;
    s->RederiveService();
    EXPECT_EQ(s->SAT_DELV, c.expected);
    EXPECT_EQ(s->SRV_LVL, c.code);
  }
}

TEST_F(ServiceDeterminationTest, ApplyServiceIndex) {
  auto s = Make("21");
  s->ApplyServiceIndex(3);
  EXPECT_EQ(s->SRV_LVL, "23");
  EXPECT_TRUE(s->IsMatched);
  s->ApplyServiceIndex(7);
  EXPECT_EQ(s->SRV_LVL, "23");
  EXPECT_FALSE(s->IsMatched);
}

}  // namespace
}  // namespace kv::shipment
