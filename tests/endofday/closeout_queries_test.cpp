// The close-out queries: a shipment id by tracking number, mixed manifests, unprintable bytes.
#include "endofday/closeout_queries.h"

#include <gtest/gtest.h>

#include "end_of_day_test_station.h"

namespace kv::endofday::test {
namespace {

TEST(CloseoutQueries, ShipmentIdByTrackNo) {
  Station st;
  Ship a;
  a.id = 41;
  a.track = "7Q1234560100000017";
  st.AddShipment(a);
  Ship b;
  b.id = 42;
  b.track = "7Q12345601000000170";  // a longer number that starts with a's
  st.AddShipment(b);
  const std::string table = st.Path("SHIPMENT");
  EXPECT_EQ(ShipmentIdByTrackNo("7Q1234560100000017", table), 41);
  EXPECT_EQ(ShipmentIdByTrackNo("7Q12345601000000170", table), 42);
  EXPECT_EQ(ShipmentIdByTrackNo("7Q12345601", table), 0);  // a prefix is no number
  EXPECT_EQ(ShipmentIdByTrackNo("7Q9999990000000000", table), 0);
  EXPECT_EQ(ShipmentIdByTrackNo("", table), 0);
  EXPECT_EQ(ShipmentIdByTrackNo("7Q1234560100000017", st.Path("NOSUCH")), 0);
}

TEST(CloseoutQueries, ManifestIsMixed) {
  struct Case {
    const char* name;
    std::vector<Ship> ships;
    bool mixed;
  };
  auto ship = [](int rs, int carrier, bool isVoid = false) {
    Ship s;
    s.rs = rs;
    s.carrier = carrier;
    s.isVoid = isVoid;
    return s;
  };
  const Case cases[] = {
      {"AllReturns", {ship(4, 0), ship(3, 0), ship(5, 0)}, false},
      {"TwoOrdinaryOneReturn", {ship(0, 0), ship(0, 0), ship(4, 0)}, true},
      {"OnlyVoid", {ship(0, 0, true), ship(4, 0, true)}, false},
      {"AllOtherCarrier", {ship(0, 2), ship(0, 3)}, false},
      {"OrdinaryAndVoidReturn", {ship(0, 0), ship(4, 0, true)}, true},
      {"Nothing", {}, false},
  };
  for (const Case& c : cases) {
    Station st;
    x::Table::create(st.Path("SHIPNDAY"),
                     {{"SHIPMENTID", 'N', 7, 0, 0},
                      {"RS", 'N', 1, 0, 0},
                      {"CARRIER", 'N', 1, 0, 0},
                      {"VOID", 'L', 1, 0, 0},
                      {"MANI_NUM", 'C', 10, 0, 0}},
                     {{"SHIPMENTID", "SHIPMENTID", ""}});
    int t = st.Open("SHIPNDAY");
    long id = 0;
    for (const Ship& s : c.ships) {
      x::d4appendBlank(t);
      x::ireplace(t, "SHIPMENTID", ++id);
      x::ireplace(t, "RS", s.rs);
      x::ireplace(t, "CARRIER", s.carrier);
      x::treplace(t, "VOID", s.isVoid);
      x::replace(t, "MANI_NUM", "0012345071");
    }
    // A shipment of another manifest never counts.
    x::d4appendBlank(t);
    x::ireplace(t, "SHIPMENTID", 99);
    x::replace(t, "MANI_NUM", "0099999990");
    x::d4close(t);
    EXPECT_EQ(ManifestIsMixed(st.Path("SHIPNDAY"), "0012345071"), c.mixed) << c.name;
  }
}

TEST(CloseoutQueries, IsUnprintable) {
  for (int ch = 0; ch < 256; ++ch) {
    const bool expected = ch <= 31 || (ch >= 127 && ch <= 191);
    EXPECT_EQ(IsUnprintable(static_cast<unsigned char>(ch)), expected) << ch;
  }
  EXPECT_FALSE(IsUnprintable(233));
  EXPECT_TRUE(IsUnprintable(150));
}

}  // namespace
}  // namespace kv::endofday::test
