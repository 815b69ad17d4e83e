// The project's pickup program against Wirepost's pending-pickups grid: requests recorded and
// numbered, cancelled by number or the first pending one, and the requests the table cannot hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/station/station_test_util.h"
#include "tools/fetchvan/pickup_table.h"
#include "transmit/pickup.h"

namespace kv::testing {
namespace {

using fetchvan::CancelPickup;
using fetchvan::RecordPickup;
using fetchvan::TPickupRequest;
using station::test::TempDir;

class Fetchvan : public ::testing::Test {
 protected:
  TPickupRequest request(std::string pickupNo = {}, platform::DateTime day = 0) {
    TPickupRequest r;
    r.readyDate = day == 0 ? today : day;
    r.readyTime = "1430";
    r.pickupNo = std::move(pickupNo);
    r.orderNo = "MAN7";
    r.packages = 2;
    r.envelopes = 1;
    return r;
  }
  std::vector<std::string> listed() {
    transmit::TPickupGrid grid;
    std::string error;
    EXPECT_TRUE(transmit::LoadPickupGrid(dir_.str(), "US", today, grid, error)) << error;
    std::vector<std::string> numbers;
    for (const auto& row : grid.rows) {
      if (!row[2].empty()) numbers.push_back(row[2]);
    }
    return numbers;
  }

  TempDir dir_;
  const platform::DateTime today = platform::encodeDate(2026, 12, 16);
};

TEST_F(Fetchvan, RecordsNumbersAndCancelsWhatTheGridLists) {
  std::string error;
  for (int i = 0; i < 3; ++i) {
    auto r = request();
    ASSERT_TRUE(RecordPickup(dir_.str(), r, error)) << error;
    EXPECT_EQ(r.pickupNo, std::to_string(i + 1));
  }
  auto past = request("", today - 1);
  ASSERT_TRUE(RecordPickup(dir_.str(), past, error)) << error;
  EXPECT_EQ(past.pickupNo, "4");
  EXPECT_EQ(listed(), (std::vector<std::string>{"1", "2", "3"}));

  std::string cancelled;
  ASSERT_TRUE(CancelPickup(dir_.str(), "2", today, cancelled, error)) << error;
  EXPECT_EQ(cancelled, "2");
  EXPECT_EQ(listed(), (std::vector<std::string>{"1", "3"}));
  ASSERT_TRUE(CancelPickup(dir_.str(), "", today, cancelled, error)) << error;
  EXPECT_EQ(cancelled, "1");
  EXPECT_EQ(listed(), std::vector<std::string>{"3"});

  // Neither a cancelled nor a past request can be cancelled.
  EXPECT_FALSE(CancelPickup(dir_.str(), "2", today, cancelled, error));
  EXPECT_FALSE(CancelPickup(dir_.str(), "4", today, cancelled, error));
  EXPECT_FALSE(error.empty());

  // A cancelled request's number can be given again.
  auto again = request("2");
  EXPECT_TRUE(RecordPickup(dir_.str(), again, error)) << error;
  EXPECT_EQ(listed(), (std::vector<std::string>{"3", "2"}));
}

TEST_F(Fetchvan, RefusesWhatTheTableCannotHold) {
  std::string error;
  auto pending = request("P1");
  ASSERT_TRUE(RecordPickup(dir_.str(), pending, error)) << error;
  struct Case {
    const char* name;
    void (*change)(TPickupRequest&);
  };
  const Case cases[] = {
      {"three-digit time", [](TPickupRequest& r) { r.readyTime = "930"; }},
      {"hour 24", [](TPickupRequest& r) { r.readyTime = "2400"; }},
      {"minute 60", [](TPickupRequest& r) { r.readyTime = "1060"; }},
      {"no date", [](TPickupRequest& r) { r.readyDate = -1; }},
      {"long pickup number", [](TPickupRequest& r) { r.pickupNo = "12345678901"; }},
      {"long order number", [](TPickupRequest& r) { r.orderNo = "12345678901"; }},
      {"10000 packages", [](TPickupRequest& r) { r.packages = 10000; }},
      {"negative envelopes", [](TPickupRequest& r) { r.envelopes = -1; }},
      {"pending number", [](TPickupRequest& r) { r.pickupNo = "P1"; }},
  };
  for (const Case& c : cases) {
    auto r = request();
    c.change(r);
    error.clear();
    EXPECT_FALSE(RecordPickup(dir_.str(), r, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  EXPECT_EQ(listed(), std::vector<std::string>{"P1"});
}

TEST_F(Fetchvan, CancellingWithoutATableFails) {
  std::string cancelled, error;
  EXPECT_FALSE(CancelPickup(dir_.str(), "", today, cancelled, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.str()) / "pickup.dbf"));
}

}  // namespace
}  // namespace kv::testing
