// Which zone search a shipment takes, the US zones from Ratecalc (with a recording stand-in),
// the shipment as it is described to Ratecalc, and the FSI account.
#include "shipment/zone_determination.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shipment/shipment.h"
#include "station/services.h"
#include "station/shipper_info.h"
#include "tests/shipment/ratecalc_recorder.h"
#include "tests/shipment/shipment_test_station.h"
#include "tests/station/services_test_tables.h"

namespace kv::shipment {
namespace {

using station::TServices;
using station::TShipperInfo;
using test::RatecalcRecorder;
using Zones = std::array<int, 7>;
namespace tables = schema::tables;

Zones ZonesOf(const TServices& s) {
  Zones z{};
  for (int i = 0; i < 7; ++i) z[static_cast<size_t>(i)] = s.Zone(i);
  return z;
}

void SetAddress(TShipperInfo& b, const char* country, const char* postal, const char* city = "",
                const char* province = "") {
  b.SetAddressText(TShipperInfo::kCountry, country);
  b.SetPostalCode(postal);
  b.SetAddressText(TShipperInfo::kCity, city);
  b.SetAddressText(TShipperInfo::kProvince, province);
}

class ZoneDeterminationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st_.Create(st_.data, tables::kFsi);
    st_.Append(
        "FSI",
        {{{"SHIPPER_ID", "SEA1"},
          {"FSI_ACCTNO", "F778"},
          {"NAME", "Harbour Freight Co"},
          {"POSTAL", "98101"},
          {"CITY", "SEATTLE"},
          {"CTRY_CODE", "US"},
          {"PROVINCE", "WA"},
          {"PHONE", "2065550100"},
          {"CLASS", "3.5"}},
         {{"SHIPPER_ID", "OTT1"}, {"POSTAL", "K1A 0B1"}, {"CTRY_CODE", "CA"}, {"PROVINCE", "XX"}}});
    settings_ = &st_.Settings();
    RatecalcRecorder::Install();
    RatecalcRecorder::zones = {1, 2, 3, 4, 5, 6, 7};
  }
  void TearDown() override { RatecalcRecorder::Remove(); }

  // A US-to-US return of two packages (three held) on CARRIER 1.
  std::unique_ptr<TShipment> UsReturn() {
    auto s = std::make_unique<TShipment>(*settings_);
    s->CARRIER = 1;
    s->ReturnKind = 1;
    s->PKG_TYPE = 0;
    s->PKG_COUNT = 2;
    s->BILL_OPT = "PP";
    s->SAT_DELV = true;
    s->CWT = true;
    s->Shipper.ShipperId = "SEA1";
    SetAddress(s->Shipper, "US", "98101", "SEATTLE", "WA");
    SetAddress(s->ShipTo, "US", "10001", "NEW YORK", "NY");
    s->ShipTo.Residential = true;
    for (int i = 0; i < 3; ++i) {
      auto p = std::make_unique<TPackage>(*settings_);
      p->LENGTH = 10;
      p->WIDTH = 8;
      p->HEIGHT = 6.5f;
      p->WGT = 5.5 + i;
      p->DIM_WGT = 3;
      p->ADD_HAND = i == 1;
      p->DEL_CONF = 2;
      p->DeliveryConfirm = i == 0;
      p->COD_AMT = 0;
      p->DECL_VAL = 100;
      s->AppendPackage(std::move(p));
    }
    return s;
  }

  static std::vector<std::string> ZoneQuestions(const char* zip) {
    std::vector<std::string> out;
    for (int i = 0; i < 7; ++i) out.push_back("GetShipmentZone 0 " + std::to_string(i));
    out.push_back(std::string("CheckUSAdditionals ") + zip);
    return out;
  }

  test::ShipmentStation st_;
  station::TSystemSettings* settings_ = nullptr;
};

TEST_F(ZoneDeterminationTest, UsToUsReturnGoesThroughRatecalc) {
  auto s = UsReturn();
  RatecalcRecorder::saturday = 0;
  TServices services(station::TServicesConfig::FromSettings(*settings_));
  EXPECT_TRUE(s->DetermineZones(services));

  std::vector<std::string> expected = {
      "NewSource 0 98101",
      "NewShipment 0 10001|NEW YORK|NY|US|UNITED STATES",
      "ClearPackages 0",
      "SetShipPkgDetails 0 1 PP 1011 1",
      "AddPackage 0 10x8x6.5 5.5 3 00 2 0 100",
      "AddPackage 0 10x8x6.5 6.5 3 01 0 0 100",
      "Calculate 0 usprates",
  };
  for (const std::string& q : ZoneQuestions("10001")) expected.push_back(q);
  EXPECT_EQ(RatecalcRecorder::calls, expected);
  EXPECT_EQ(ZonesOf(services), (Zones{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(services.Available(), 0x7F);
  EXPECT_FALSE(services.SaturdayAvailable());
  // The FSI account of the shipper came with the preparation.
  EXPECT_EQ(s->FsiAccount.AccountNumber, "F778");
}

TEST_F(ZoneDeterminationTest, EnvelopeIsDescribedWithTheEnvelopeDetails) {
  auto s = UsReturn();
  s->PKG_TYPE = 1;
  s->PKG_COUNT = 1;
  s->PrepareRatecalcShipment(0);
  ASSERT_EQ(RatecalcRecorder::calls.size(), 5u);
  EXPECT_EQ(RatecalcRecorder::calls[3], "SetShipENVDetails 0 0 PP 1011 1");
}

TEST_F(ZoneDeterminationTest, UsReturnOnStationRatesMovesTheGroundZones) {
  auto s = UsReturn();
  s->CARRIER = 0;
  TServices services(station::TServicesConfig::FromSettings(*settings_));
  EXPECT_FALSE(s->DetermineZones(services));
  EXPECT_EQ(ZonesOf(services), (Zones{1, 2, 3, 5, 6, 7, 7}));
  EXPECT_TRUE(services.SaturdayAvailable());
}

TEST_F(ZoneDeterminationTest, ShipmentOnUsRatesAsksWithoutPreparing) {
  auto s = UsReturn();
  s->ReturnKind = 0;
  RatecalcRecorder::early = 0;
  TServices services(station::TServicesConfig::FromSettings(*settings_));
  EXPECT_FALSE(s->DetermineZones(services));
  EXPECT_EQ(RatecalcRecorder::calls, ZoneQuestions("10001"));
  EXPECT_EQ(ZonesOf(services), (Zones{-1, 2, 3, 4, 5, 6, 7}));  // no early morning
}

TEST_F(ZoneDeterminationTest, PuertoRicoIsTheUnitedStatesForUsRates) {
  for (int carrier : {0, 1}) {
    RatecalcRecorder::calls.clear();
    auto s = UsReturn();
    s->CARRIER = carrier;
    SetAddress(s->ShipTo, "PR", "00901", "SAN JUAN", "");
    s->PrepareRatecalcShipment(1);
    ASSERT_GE(RatecalcRecorder::calls.size(), 2u);
    EXPECT_EQ(RatecalcRecorder::calls[1], carrier == 0
                                              ? "NewShipment 0 00901|SAN JUAN||PR|UNITED STATES"
                                              : "NewShipment 0 00901|SAN JUAN||US|UNITED STATES");
  }
}

TEST_F(ZoneDeterminationTest, CarrierPackagingLosesTheGroundServices) {
  struct Case {
    int packageType;
    Zones zones;
  } cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7}},     {1, {1, 2, 3, 4, -1, -1, -1}},  {2, {1, 2, 3, 4, -1, -1, -1}},
      {3, {1, 2, 3, -1, -1, -1, -1}}, {4, {1, 2, 3, -1, -1, -1, -1}}, {5, {1, 2, 3, 4, 5, 6, 7}},
  };
  RatecalcRecorder::zones = {1, 2, 3, 4, 5, 6, 7};
  for (const Case& c : cases) {
    TServices services(station::TServicesConfig::FromSettings(*settings_));
    RatecalcZones(services, c.packageType, "10001");
    EXPECT_EQ(ZonesOf(services), c.zones) << c.packageType;
  }
  // A service that Ratecalc does not zone is not offered, whatever zone it wrote.
  RatecalcRecorder::zones = {1, -1, 3, -1, 5, -1, 7};
  TServices services(station::TServicesConfig::FromSettings(*settings_));
  services.SetZone(1, 9);
  RatecalcZones(services, 0, "10001");
  EXPECT_EQ(ZonesOf(services), (Zones{1, -1, 3, -1, 5, -1, 7}));
  EXPECT_EQ(services.Available(), 0b1010101);
}

TEST_F(ZoneDeterminationTest, ReturnsTakeTheZoneSearchOfTheirCountries) {
  station::test::MakeZoneTables(st_.rating);
  auto s = UsReturn();
  SetAddress(s->Shipper, "CA", "K1A 0B1");
  s->Shipper.SetRatingDir(st_.rating);
  TServices services(station::TServicesConfig::FromSettings(*settings_));
  // Canada to the United States: by the shipper's postal code.
  EXPECT_FALSE(s->DetermineZones(services));
  EXPECT_EQ(ZonesOf(services), (Zones{41, 42, -1, 44, 45, 46, 46}));
  // Canada to France: the international tables.
  SetAddress(s->ShipTo, "FR", "13001", "Marseille");
  EXPECT_FALSE(s->DetermineZones(services));
  EXPECT_EQ(ZonesOf(services), (Zones{9, 7, 0, 8, -1, -1, -1}));
  EXPECT_TRUE(RatecalcRecorder::calls.empty());
}

TEST_F(ZoneDeterminationTest, LoadFsiAccount) {
  TShipperInfo block;
  double classValue = -1;
  ASSERT_TRUE(LoadFsiAccount(st_.data, "SEA1", block, &classValue));
  EXPECT_EQ(block.ShipperId, "SEA1");
  EXPECT_EQ(block.AccountNumber, "F778");
  EXPECT_EQ(block.AddressText(TShipperInfo::kName), "Harbour Freight Co");
  EXPECT_EQ(block.PostalCode(), "98101");
  EXPECT_EQ(block.AddressText(TShipperInfo::kCity), "SEATTLE");
  EXPECT_EQ(block.AddressText(TShipperInfo::kProvince), "WA");
  EXPECT_EQ(block.AddressText(TShipperInfo::kTelephone), "2065550100");
  EXPECT_DOUBLE_EQ(classValue, 3.5);

  ASSERT_TRUE(LoadFsiAccount(st_.data, "OTT1", block));
  EXPECT_EQ(block.AddressText(TShipperInfo::kProvince), "ON");  // from the postal code

  for (const char* id : {"", "SEA", "NOPE"}) {
    ASSERT_TRUE(LoadFsiAccount(st_.data, id, block, &classValue)) << id;
    EXPECT_TRUE(block.ShipperId.empty()) << id;
    EXPECT_TRUE(block.AccountNumber.empty()) << id;
    EXPECT_DOUBLE_EQ(classValue, 0) << id;
  }
  EXPECT_TRUE(LoadFsiAccount(st_.rating, "SEA1", block));  // no FSI table there
  EXPECT_TRUE(block.AccountNumber.empty());
}

}  // namespace
}  // namespace kv::shipment
