// Fields of tables opened for the shipment records, found by name in any case; a name the table
// lacks reads the default and is not written.
#include <gtest/gtest.h>

#include <string>

#include "shipment/table_io.h"
#include "tests/xbase/xbase_test_util.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/tabutil.h"

namespace kv::shipment::io {
namespace {

class TableIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Field names as tables hold them: upper case, lower case, one of ten characters, and two
    // that differ only in their last character.
    xbase::Table::create(Path(),
                         {{"SHIPMENTID", 'N', 7, 0, 0},
                          {"emailasn", 'C', 20, 0, 0},
                          {"Class", 'N', 6, 1, 0},
                          {"REFERENCE1", 'C', 10, 0, 0},
                          {"REFERENCE2", 'C', 10, 0, 0}},
                         {});
    auto t = xbase::Table::open(Path());
    t->appendBlank();
    t->setField(0, xbase::Value::num(42));
    t->setField(1, xbase::Value::chars("ASN@EXAMPLE.CA"));
    t->setField(2, xbase::Value::num(77.5));
    t->setField(3, xbase::Value::chars("FIRST"));
    t->setField(4, xbase::Value::chars("SECOND"));
    t->flush();
  }
  std::string Path() const { return dir_.file("T"); }

  xbase::testing::TempDir dir_;
};

TEST_F(TableIoTest, FieldsAreFoundByNameInAnyCase) {
  const int cb = xbase::code4initP();
  std::string error;
  TOpenTable table(cb, Path(), "", error);
  ASSERT_TRUE(table) << error;
  const int t = table.Handle();
  ASSERT_EQ(xbase::d4go(t, 1), 0);
  EXPECT_EQ(Int(t, "SHIPMENTID"), 42);
  EXPECT_EQ(Int(t, "shipmentid"), 42);
  EXPECT_EQ(Text(t, "EMAILASN"), "ASN@EXAMPLE.CA");
  EXPECT_EQ(Text(t, "EmailAsn"), "ASN@EXAMPLE.CA");
  EXPECT_DOUBLE_EQ(Num(t, "class"), 77.5);
  EXPECT_EQ(Text(t, "reference1"), "FIRST");
  EXPECT_EQ(Text(t, "REFERENCE2"), "SECOND");
  // Names the table lacks, among them a prefix, a longer name and one with a NUL.
  for (std::string_view missing : {std::string_view("REFERENCE"), std::string_view("REFERENCE12"),
                                   std::string_view("EMAILASN_OF_THE_SHIPMENT"),
                                   std::string_view("CLASS\0", 6), std::string_view("")}) {
    EXPECT_EQ(OptText(t, missing), "") << missing;
    EXPECT_EQ(OptInt(t, missing, -1), -1) << missing;
  }
  OptPutText(t, "REFERENCE3", "THIRD");  // skipped: no such field
  PutText(t, "Reference2", "CHANGED");
  ASSERT_TRUE(table.Close(error)) << error;

  TOpenTable again(cb, Path(), "", error);
  ASSERT_TRUE(again) << error;
  ASSERT_EQ(xbase::d4go(again.Handle(), 1), 0);
  EXPECT_EQ(Text(again.Handle(), "REFERENCE1"), "FIRST");
  EXPECT_EQ(Text(again.Handle(), "REFERENCE2"), "CHANGED");
  again.Close(error);
  xbase::code4close(cb);
}

}  // namespace
}  // namespace kv::shipment::io
