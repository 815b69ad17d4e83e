// The glue around the link, with a stand-in link and an in-memory registry.
#include "link/link_glue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/registry.h"

namespace kv::link {
namespace {

class FakeLink : public ILinkConnection, public IZALlinkHTTP2 {
 public:
  int connectResult = 0;
  bool throwOnConnect = false;
  int connectCalls = 0;
  int lastMode = 0;
  int disconnectCalls = 0;
  int lastCode = 0;
  std::string lastText;
  int detailCode = 0;
  std::string detailText;
  int connectCode = 0;
  std::string connectText;

  int Initialize() override { return 0; }
  int Connect(int& mode) override {
    ++connectCalls;
    lastMode = mode;
    if (throwOnConnect) throw std::runtime_error("boom");
    return connectResult;
  }
  int Disconnect() override {
    ++disconnectCalls;
    return 0;
  }
  int GetConnectError(int& c, std::string& t) override {
    c = connectCode;
    t = connectText;
    return 0;
  }
  int GetLastError(int& c, std::string& t) override {
    c = lastCode;
    t = lastText;
    return 0;
  }
  int GetLastErrorDetail(int& c, std::string& t) override {
    c = detailCode;
    t = detailText;
    return 0;
  }
  int GetNamedValue(const std::string&, std::string&) override { return 0; }
  int SetNamedValue(const std::string&, const std::string&) override { return 0; }
  int GetCommVersion(int16_t&, int16_t&) override { return 0; }
  int SetLogging(int) override { return 0; }
  int TrackRequest(int16_t, const std::string&, std::string&, std::string&, int&) override {
    return 0;
  }
  int CommissionRequest(const std::string&, std::string&) override { return 0; }
  int CheckMail(int16_t, int16_t, int16_t, int16_t, int&, std::string&) override { return 0; }
  int ReceiveMessage(int16_t, const std::string&, int16_t, int16_t, int16_t, int&,
                     std::string&) override {
    return 0;
  }
  int AcknowledgeMessage(int16_t, const std::string&, int16_t, int&) override { return 0; }
  int SendMessageFile(int16_t, const std::string&, const std::string&, const std::string&, int16_t,
                      int16_t, const std::string&) override {
    return 0;
  }
  int GetIspAccount(std::string&, std::string&, std::string&) override { return 0; }
};

class GlueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetZALRegistryBackend(ZALRegistryBackend{
        [this](std::string_view key, std::string_view name) {
          auto it = registry.find(std::string(key) + "|" + std::string(name));
          return it == registry.end() ? std::string() : it->second;
        },
        [this](std::string_view key, std::string_view name, std::string_view value) {
          registry[std::string(key) + "|" + std::string(name)] = std::string(value);
          return true;
        }});
    link.connection = &fake;
    link.http2 = &fake;
  }
  void TearDown() override { SetZALRegistryBackend(ZALRegistryBackend{}); }

  std::map<std::string, std::string> registry;
  FakeLink fake;
  TLinkComponents link;
};

TEST_F(GlueTest, ModeFollowsTheRegistry) {
  struct Case {
    const char* isp;
    const char* zalnet;
    int mode;
  } cases[] = {{"", "", 1},   {"y", "", 2},  {"Y", "", 1},  {"", "y", 3},
               {"y", "y", 2}, {"n", "Y", 1}, {"yes", "", 1}};
  for (const auto& c : cases) {
    registry["ICC\\ISP|ISPEnabled"] = c.isp;
    registry["ICC\\ZALNET|ZALNETEnabled"] = c.zalnet;
    link.connected = false;
    std::string error;
    EXPECT_TRUE(ConnectLink(link, error));
    EXPECT_EQ(fake.lastMode, c.mode) << "ISP \"" << c.isp << "\", ZALNET \"" << c.zalnet << "\"";
  }
}

TEST_F(GlueTest, ConnectsOnceButRetriesAfterAFailure) {
  std::string error;
  fake.connectResult = 7002;
  fake.connectCode = 7002;
  fake.connectText = "Cannot reach the data centre";
  EXPECT_FALSE(ConnectLink(link, error));
  EXPECT_FALSE(IsLinkConnected(link));
  EXPECT_EQ(error, "7002: Cannot reach the data centre");
  fake.connectResult = 0;
  EXPECT_TRUE(ConnectLink(link, error));
  EXPECT_TRUE(ConnectLink(link, error));
  EXPECT_EQ(fake.connectCalls, 2);
  EXPECT_TRUE(IsLinkConnected(link));
  DisconnectLink(link);
  EXPECT_FALSE(IsLinkConnected(link));
  EXPECT_EQ(fake.disconnectCalls, 1);
}

TEST_F(GlueTest, ErrorTextPrefersTheRequestErrorAndItsDetail) {
  struct Case {
    int last;
    int detail;
    int connect;
    int code;
    const char* text;
  } cases[] = {
      {3001, 0, 7002, 3001, "last"},
      {50510, 3106, 0, 3106, "detail"},
      {0, 0, 7002, 7002, "connect"},
  };
  for (const auto& c : cases) {
    fake.lastCode = c.last;
    fake.lastText = "last";
    fake.detailCode = c.detail;
    fake.detailText = "detail";
    fake.connectCode = c.connect;
    fake.connectText = "connect";
    std::string text;
    EXPECT_EQ(LinkErrorText(link, text), c.code);
    EXPECT_EQ(text, c.text);
  }
  fake.lastCode = 0;
  fake.connectCode = 0;
  std::string text = "unchanged";
  EXPECT_EQ(LinkErrorText(link, text), 0);
  EXPECT_EQ(text, "unchanged");
}

TEST_F(GlueTest, UnknownFailureGives999AndThrowingLinksDoNotEscape) {
  std::string error;
  fake.connectResult = 1;
  EXPECT_FALSE(ConnectLink(link, error));
  EXPECT_EQ(error, "999: Failed to connect with ZAL Data Centre");
  fake.throwOnConnect = true;
  EXPECT_NO_THROW(EXPECT_FALSE(ConnectLink(link, error)));
}

TEST(Registry, BuiltInStoreIsThePlatformRegistry) {
  SetZALRegistryBackend(ZALRegistryBackend{});
  char pattern[] = "/tmp/kv-reg-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path dir(pattern);
  kv::platform::setRegistryFile(dir / "registry.ini");
  EXPECT_EQ(ReadZALRegistry(kIspKey, "ISPEnabled"), "");
  ASSERT_TRUE(kv::platform::writeZalRegistry(kIspKey, "ISPEnabled", "y"));
  EXPECT_EQ(ReadZALRegistry(kIspKey, "ISPEnabled"), "y");
  EXPECT_TRUE(WriteZALRegistry(kLinkClientKey, "MailboxID", "ZAL42"));
  EXPECT_EQ(kv::platform::readZalRegistry(kLinkClientKey, "MailboxID"), "ZAL42");
  kv::platform::setRegistryFile({});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::link
