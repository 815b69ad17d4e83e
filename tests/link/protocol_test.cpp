#include "link/protocol.h"

#include <gtest/gtest.h>

namespace kv::link {
namespace {

TEST(Form, RoundTripsAnyBytes) {
  Form form{{"code", "0"},
            {"text", "Caf\xc3\xa9 & co = 100% + more\r\n"},
            {"empty", ""},
            {"a b", std::string("\0\x01\xff", 3)}};
  std::string encoded = form.encode();
  EXPECT_EQ(encoded.find_first_of(" \r\n"), std::string::npos);
  auto back = Form::decode(encoded);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->items(), form.items());
  EXPECT_EQ(back->getInt("code"), 0);
  EXPECT_EQ(back->get("missing"), std::nullopt);
}

TEST(Form, DecodingIsStrict) {
  for (const char* bad : {"code", "=1", "code=%4", "code=%ZZ", "a=1&&b=2", "a=1&"}) {
    EXPECT_FALSE(Form::decode(bad)) << bad;
  }
  EXPECT_TRUE(Form::decode("")->items().empty());
  EXPECT_EQ(Form::decode("t=a+b")->getOr("t", ""), "a b");
}

TEST(Form, IntegersMustBeWhole) {
  struct Case {
    const char* text;
    std::optional<long long> value;
  } cases[] = {{"n=42", 42},
               {"n=-7", -7},
               {"n=", std::nullopt},
               {"n=4x", std::nullopt},
               {"n=99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(Form::decode(c.text)->getInt("n"), c.value) << c.text;
}

TEST(Names, OnlySafeCharactersWithinTheLimit) {
  EXPECT_TRUE(IsSafeName("ZAL123456", 24));
  EXPECT_TRUE(IsSafeName("PC_COMMISSION_REQ", 24));
  for (const char* bad : {"", "../x", "a/b", "a b", "a.b", "x\n"}) {
    EXPECT_FALSE(IsSafeName(bad, 24)) << bad;
  }
  EXPECT_FALSE(IsSafeName(std::string(25, 'A'), 24));
  EXPECT_TRUE(IsDigits("20240105", 8));
  EXPECT_FALSE(IsDigits("2024010a", 8));
  EXPECT_FALSE(IsDigits("2024010", 8));
}

TEST(Codes, EveryDocumentedCodeHasItsText) {
  for (int c : {3001, 3002, 3003, 3004, 3005, 3006, 3007, 5001, 5002, 5003, 5004, 50510, 3101,
                3102, 3103, 3104, 3105, 3106, 3107, 3108, 7001, 7002, 7003, 7004, 7005,  7006,
                7007, 7008, 7009, 7010, 7011, 7012, 7013, 7014, 7015, 7016, 7017}) {
    EXPECT_NE(CodeText(c), "Unknown error") << c;
  }
}

}  // namespace
}  // namespace kv::link
