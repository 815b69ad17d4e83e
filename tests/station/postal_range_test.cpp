// The postal-code search of the POSTAL table.
#include "station/postal_range.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "station_test_util.h"
#include "tests/station/services_test_tables.h"
#include "xbase/engine.h"
#include "xbase/tabutil.h"

namespace kv::station {
namespace {

TEST(PostalKey, FirstAndLastThreeCharacters) {
  EXPECT_EQ(PostalKey("K1A 0B1"), "K1A0B1");
  EXPECT_EQ(PostalKey("K1A0B1"), "K1A0B1");
  EXPECT_EQ(PostalKey("K1A-0B1"), "K1A0B1");
  EXPECT_EQ(PostalKey("K1"), "K1K1");
  EXPECT_EQ(PostalKey(""), "");
}

class PostalRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakePostal(dir_.str());
    cb_ = xbase::OpenData();
    table_ = xbase::mOpen(cb_, platform::joinPath(dir_.str(), "POSTAL"), "POSTAL_TO");
    ASSERT_NE(table_, 0) << xbase::code4errorText(cb_);
  }
  void TearDown() override {
    xbase::d4close(table_);
    xbase::CloseData(cb_);
  }
  // The POSTAL_COD of the row found, "" when none.
  std::string Find(const std::string& code) {
    if (!FindPostalRange(table_, code)) return "";
    std::string out;
    xbase::RTrim(xbase::fetch(table_, "POSTAL_COD"), out);
    return out;
  }

  test::TempDir dir_;
  int cb_ = 0;
  int table_ = 0;
};

TEST_F(PostalRangeTest, FindsTheRowOfEachCode) {
  struct Case {
    const char* code;
    const char* row;  // POSTAL_COD of the row found, "" for none
  } cases[] = {
      {"K1A 0B1", "K1A0A0"},  // inside a range, with the blank
      {"K1A0B1", "K1A0A0"},   // and without
      {" K1A 0B1 ", "K1A0A0"},
      {"K1A0Z9", "K1A0A0"},   // the upper end itself: an exact hit
      {"K1A0A0", "K1A0A0"},   // the lower end
      {"K1B 2C3", "K1B***"},  // outside every range, through the row of the whole area
      {"K1A 1A1", ""},        // above the K1A range, below the next; no K1A*** row
      {"K2N 1A1", ""},        // the next row's lower end is above the code
      {"Z9Z 9Z9", ""},        // after the last row
      {"", ""},               // an empty code finds nothing
      {"   ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.code), c.row) << "code '" << c.code << "'";
  }
}

TEST_F(PostalRangeTest, LeavesTheTableOnTheRowFound) {
  ASSERT_TRUE(FindPostalRange(table_, "K2P 5A1"));
  EXPECT_EQ(xbase::ifetch(table_, "SLIC"), 500);
  EXPECT_EQ(xbase::ifetch(table_, "DOM_EXR_EA"), 900);
}

TEST(PostalRange, NoTableFindsNothing) {
  EXPECT_FALSE(FindPostalRange(0, "K1A 0B1"));
}

}  // namespace
}  // namespace kv::station
