// The decision rules and the field encodings of the upload records, each against its table.
#include <gtest/gtest.h>

#include "transmit/upload/upload_fields.h"
#include "transmit/upload/upload_rules.h"

namespace kv::upload {
namespace {

TEST(UploadFields, EveryEncodingKeepsItsWidth) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  auto build = [](auto f) {
    std::string out;
    TRecord r(out);
    f(r);
    return out;
  };
  const Case cases[] = {
      {"text padded", build([](TRecord& r) { r.Text(5, "ABC"); }), "ABC  "},
      {"text cut", build([](TRecord& r) { r.Text(5, "ABCDEFG"); }), "ABCDE"},
      {"empty text", build([](TRecord& r) { r.Text(3, ""); }), "   "},
      {"number truncated", build([](TRecord& r) { r.Number(4, 7.9); }), "0007"},
      {"number too wide keeps the leftmost", build([](TRecord& r) { r.Number(4, 123456); }),
       "1234"},
      {"negative number", build([](TRecord& r) { r.Number(4, -7); }), "00-7"},
      {"signed", build([](TRecord& r) { r.Signed(5, 2, 12.5); }), "+0001250"},
      {"signed negative", build([](TRecord& r) { r.Signed(5, 2, -3); }), "-0000300"},
      {"signed too wide", build([](TRecord& r) { r.Signed(1, 1, 99.9); }), "+99"},
      {"signed rounds", build([](TRecord& r) { r.Signed(6, 1, 12.44); }), "+0000124"},
      {"blank", build([](TRecord& r) { r.Blank(4); }), "    "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(UploadRules, BillingOptionCodes) {
  struct Case {
    const char* option;
    const char* country;
    long carrier;
    const char* code;
  };
  const Case cases[] = {
      {"P/P", "US", 0, "PRE"}, {"PRE", "US", 0, "PRE"}, {"F/C", "CA", 0, "COL"},
      {"CBS", "CA", 0, "CBS"}, {"COL", "CA", 0, "COL"}, {"F/D", "US", 0, "SDT"},
      {"SDT", "US", 0, "SDT"}, {"SDV", "US", 0, "DDP"}, {"DDP", "US", 0, "DDP"},
      {"TPB", "CA", 0, "TPB"}, {"TPB", "US", 1, "TPB"}, {"TPB", "US", 0, "PRE"},
      {"C&F", "US", 0, "C&F"}, {"FOB", "US", 0, "FOB"}, {"XYZ", "US", 0, ""},
      {"", "US", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BillingOptionCode(c.option, c.country, c.carrier), c.code) << c.option;
  }
}

TEST(UploadRules, TelephoneNormalisation) {
  EXPECT_EQ(NormalisePhone("905-555 1234", "CA"), "19055551234");
  EXPECT_EQ(NormalisePhone("1-905-555-1234", "CA"), "19055551234");
  EXPECT_EQ(NormalisePhone("020 7946 0000", "GB"), "02079460000");
  EXPECT_EQ(NormalisePhone("787-555-0100", "PR"), "17875550100");
  EXPECT_EQ(NormalisePhone("340 555 0100", "VI"), "13405550100");
  EXPECT_EQ(NormalisePhone(" - ", "CA"), "");
  EXPECT_EQ(NormalisePhone("", "US"), "");
}

TEST(UploadRules, BillToAndDutyPayer) {
  struct Case {
    const char* what;
    TBillingInput in;
    bool billTo;
    bool duty;
  };
  auto in = [](int f, int d, bool domestic) {
    TBillingInput i;
    i.freight = f;
    i.duties = d;
    i.domestic = domestic;
    return i;
  };
  TBillingInput tpb = in(0, 0, true);
  tpb.thirdPartyOption = true;
  TBillingInput sameAccountsHere = in(3, 3, false);
  sameAccountsHere.sameAccounts = true;
  sameAccountsHere.billToIsConsigneeCountry = true;
  TBillingInput sameAccountsAway = in(3, 3, false);
  sameAccountsAway.sameAccounts = true;
  TBillingInput returnInUnion = in(3, 0, false);
  returnInUnion.returnService = true;
  returnInUnion.sameUnion = true;
  returnInUnion.billToIsConsigneeCountry = true;
  TBillingInput returnOneThree = in(1, 3, false);
  returnOneThree.returnService = true;
  returnOneThree.billToIsConsigneeCountry = true;
  TBillingInput returnThreeOne = in(3, 1, false);
  returnThreeOne.returnService = true;
  returnThreeOne.dutyPayerIsConsigneeCountry = true;
  const Case cases[] = {
      {"domestic TPB with F 0", tpb, true, false},
      {"domestic F 3", in(3, 3, true), true, false},
      {"domestic F 1", in(1, 1, true), false, false},
      {"international F 0 D 0", in(0, 0, false), false, false},
      {"international F 2 D 2", in(2, 2, false), false, false},
      {"international F 1 D 3, no return", in(1, 3, false), false, true},
      {"international F 1 D 1", in(1, 1, false), false, false},
      {"international F 2 D 1", in(2, 1, false), true, true},
      {"F 3 D 3 same accounts, bill-to in the consignee's country", sameAccountsHere, false, true},
      {"F 3 D 3 same accounts, bill-to elsewhere", sameAccountsAway, true, false},
      {"return F 3 D 0 in one union", returnInUnion, false, true},
      {"return F 1 D 3, bill-to in the consignee's country", returnOneThree, true, true},
      {"return F 3 D 1, duty payer in the consignee's country", returnThreeOne, true, false},
  };
  for (const Case& c : cases) {
    TBillingParties p = BillingParties(c.in);
    EXPECT_EQ(p.billTo, c.billTo) << c.what;
    EXPECT_EQ(p.dutyPayer, c.duty) << c.what;
  }
}

TEST(UploadRules, ReturnNoticeAddresses) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReturnNoticeAddresses("a@x;b@y;"), (V{"a@x", "b@y", ""}));
  EXPECT_EQ(ReturnNoticeAddresses("a@x"), (V{"a@x"}));
  EXPECT_EQ(ReturnNoticeAddresses("1;2;3;4;5;6;7"), (V{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(ReturnNoticeAddresses(""), (V{""}));
}

TEST(UploadRules, CodeMappings) {
  EXPECT_EQ(IscCode("AB"), "036");
  EXPECT_EQ(IscCode("TB"), "034");
  EXPECT_EQ(IscCode("BP"), "999");
  EXPECT_EQ(WpwPayerCode(2), "30");
  EXPECT_EQ(WpwPayerCode(3), "40");
  EXPECT_EQ(WpwPayerCode(1), "10");
  EXPECT_EQ(ReturnServiceCode(1), "ALP");
  EXPECT_EQ(ReturnServiceCode(5), "ART");
  EXPECT_EQ(ReturnServiceCode(0), "");
  EXPECT_EQ(BrokerCode("US123"), "123");
  EXPECT_EQ(BrokerCode("ABC99"), "ABC");
  EXPECT_EQ(BrokerCode("US"), "");
  EXPECT_EQ(TwoDigitLevel("1"), "01");
  EXPECT_EQ(TwoDigitLevel(" 11 "), "11");
  EXPECT_EQ(TwoDigitLevel(""), "00");
  EXPECT_EQ(LowByte(259), 3);
  EXPECT_EQ(WithoutLineBreaks("a\r\nb\nc"), "abc");
}

}  // namespace
}  // namespace kv::upload
