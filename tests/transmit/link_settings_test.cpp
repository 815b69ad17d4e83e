// The communication settings: addresses, validation, where they are written and read back, and
// the link configuration made from them.
#include "transmit/link_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "link/zal_registry.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "station/system_settings.h"
#include "tests/station/station_test_util.h"

namespace kv::transmit {
namespace {

using station::test::TempDir;

TEST(LinkSettings, DataCentreUrl) {
  struct Case {
    const char* address;
    const char* url;
  };
  const Case cases[] = {
      {"", ""},
      {"  ", ""},
      {"dc.example.net", "https://dc.example.net"},
      {" dc.example.net:8443 ", "https://dc.example.net:8443"},
      {"https://dc.example.net/zal", "https://dc.example.net/zal"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
  };
  for (const Case& c : cases) EXPECT_EQ(DataCentreUrl(c.address), c.url) << c.address;
}

TEST(LinkSettings, Validation) {
  TempDir dir;
  const std::string ca = (dir / "ca.pem").string();
  station::test::writeFile(ca, "-----BEGIN CERTIFICATE-----\n");
  struct Case {
    const char* name;
    TLinkSettings s;
    const char* error;  // a part of the error text, or null when valid
  };
  auto with = [](auto change) {
    TLinkSettings s;
    s.address = "dc.example.net";
    change(s);
    return s;
  };
  const Case cases[] = {
      {"host name", with([](TLinkSettings&) {}), nullptr},
      {"https with port and prefix",
       with([](TLinkSettings& s) { s.address = "https://dc.example.net:8443/zal"; }), nullptr},
      {"loopback http", with([](TLinkSettings& s) { s.address = "http://127.0.0.1:9000"; }),
       nullptr},
      {"localhost http", with([](TLinkSettings& s) { s.address = "http://localhost"; }), nullptr},
      {"ipv6 loopback", with([](TLinkSettings& s) { s.address = "http://[::1]:80"; }), nullptr},
      {"empty address", with([](TLinkSettings& s) { s.address = ""; }), "empty"},
      {"plain http elsewhere", with([](TLinkSettings& s) { s.address = "http://dc.example.net"; }),
       "plain http"},
      {"other scheme", with([](TLinkSettings& s) { s.address = "ftp://dc.example.net"; }), "https"},
      {"credentials", with([](TLinkSettings& s) { s.address = "https://u:p@dc.example.net"; }),
       "user name"},
      {"query", with([](TLinkSettings& s) { s.address = "https://dc.example.net/?a=1"; }), "query"},
      {"blank inside", with([](TLinkSettings& s) { s.address = "dc example.net"; }), "blanks"},
      {"bad port", with([](TLinkSettings& s) { s.address = "dc.example.net:99999"; }), "port"},
      {"no host", with([](TLinkSettings& s) { s.address = "https://:443"; }), "no host"},
      {"private network checked too",
       with([](TLinkSettings& s) { s.privateNetworkAddress = "http://10.0.0.1"; }),
       "private-network"},
      {"readable CA file", with([&](TLinkSettings& s) { s.caFile = ca; }), nullptr},
      {"missing CA file", with([&](TLinkSettings& s) { s.caFile = ca + ".missing"; }),
       "cannot be read"},
      {"CA file is a directory", with([&](TLinkSettings& s) { s.caFile = dir.str(); }),
       "cannot be read"},
      {"mode out of range", with([](TLinkSettings& s) { s.mode = 4; }), "mode"},
      {"proxy", with([](TLinkSettings& s) {
         s.proxyAddress = "proxy.example.net";
         s.proxyPort = "3128";
       }),
       nullptr},
      {"proxy port without address", with([](TLinkSettings& s) { s.proxyPort = "3128"; }),
       "needs a proxy address"},
      {"proxy port 0", with([](TLinkSettings& s) {
         s.proxyAddress = "p";
         s.proxyPort = "0";
       }),
       "1 to 65535"},
      {"proxy port text", with([](TLinkSettings& s) {
         s.proxyAddress = "p";
         s.proxyPort = "80a";
       }),
       "1 to 65535"},
      {"proxy credentials", with([](TLinkSettings& s) { s.proxyAddress = "u:pw@proxy"; }),
       "user name"},
      {"time-out 0", with([](TLinkSettings& s) { s.connectTimeoutSeconds = 0; }), "Time-outs"},
      {"time-out too long", with([](TLinkSettings& s) { s.stallSeconds = 601; }), "Time-outs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    bool ok = ValidateLinkSettings(c.s, error);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_TRUE(ok) << error;
    }
  }
}

class LinkSettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setRegistryFile(dir_ / "registry.ini");
    settings_ = std::make_unique<station::TSystemSettings>(ini(), false);
  }
  void TearDown() override {
    settings_.reset();
    platform::setRegistryFile({});
  }
  std::string ini() const { return (dir_ / "KORVALIN.INI").string(); }
  std::optional<std::string> reg(const std::string& subkey, const std::string& name) {
    return platform::Registry().readString("Software\\ZAL\\" + subkey, name);
  }

  TempDir dir_;
  std::unique_ptr<station::TSystemSettings> settings_;
};

TEST_F(LinkSettingsStore, DefaultsOfAnEmptyStation) {
  TLinkSettings s = LoadLinkSettings(*settings_);
  EXPECT_EQ(s.address, settings_->HostIP().Value());
  EXPECT_FALSE(s.address.empty());
  EXPECT_EQ(s.mode, link::kModeDirect);
  EXPECT_EQ(s.connectTimeoutSeconds, 30);
  EXPECT_EQ(s.stallSeconds, 60);
  EXPECT_TRUE(s.caFile.empty());
  EXPECT_TRUE(s.proxyAddress.empty());
}

TEST_F(LinkSettingsStore, SavedWhereTheLinkAndTheStationReadThem) {
  const std::string ca = (dir_ / "ca.pem").string();
  station::test::writeFile(ca, "pem");
  TLinkSettings s;
  s.address = " https://dc.example.net/zal ";
  s.privateNetworkAddress = "https://zalnet.example.net";
  s.caFile = ca;
  s.mode = link::kModeZalnet;
  s.proxyAddress = "proxy.example.net";
  s.proxyPort = "3128";
  s.connectTimeoutSeconds = 12;
  s.stallSeconds = 45;
  std::string error;
  ASSERT_TRUE(SaveLinkSettings(*settings_, s, error)) << error;

  platform::ProfileFile file(ini());
  EXPECT_EQ(file.readString("ASYNC", "HostIP", ""), "https://dc.example.net/zal");
  EXPECT_EQ(file.readString("Internet Settings", "Proxy Address", ""), "proxy.example.net");
  EXPECT_EQ(file.readString("Internet Settings", "Proxy Port", ""), "3128");
  EXPECT_EQ(reg("ICC\\ISP", "ISPEnabled"), "n");
  EXPECT_EQ(reg("ICC\\ZALNET", "ZALNETEnabled"), "y");
  EXPECT_EQ(reg("ICC\\ZALNET", "ZALNETAddress"), "https://zalnet.example.net");
  EXPECT_EQ(reg("ZALlinkHTTP", "CAFile"), ca);
  EXPECT_EQ(reg("ZALlinkHTTP", "ConnectTimeout"), "12");
  EXPECT_EQ(reg("ZALlinkHTTP", "StallTimeout"), "45");

  // A new settings object (the next start) reads them back.
  settings_ = std::make_unique<station::TSystemSettings>(ini(), false);
  TLinkSettings back = LoadLinkSettings(*settings_);
  EXPECT_EQ(back.address, "https://dc.example.net/zal");
  EXPECT_EQ(back.privateNetworkAddress, s.privateNetworkAddress);
  EXPECT_EQ(back.caFile, ca);
  EXPECT_EQ(back.mode, link::kModeZalnet);
  EXPECT_EQ(back.proxyAddress, "proxy.example.net");
  EXPECT_EQ(back.proxyPort, "3128");
  EXPECT_EQ(back.connectTimeoutSeconds, 12);
  EXPECT_EQ(back.stallSeconds, 45);

  s.mode = link::kModeIsp;
  ASSERT_TRUE(SaveLinkSettings(*settings_, s, error)) << error;
  EXPECT_EQ(reg("ICC\\ISP", "ISPEnabled"), "y");
  EXPECT_EQ(reg("ICC\\ZALNET", "ZALNETEnabled"), "n");
  EXPECT_EQ(LoadLinkSettings(*settings_).mode, link::kModeIsp);
}

TEST_F(LinkSettingsStore, InvalidSettingsWriteNothing) {
  TLinkSettings s;
  s.address = "http://dc.example.net";
  std::string error;
  EXPECT_FALSE(SaveLinkSettings(*settings_, s, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::ProfileFile(ini()).hasKey("ASYNC", "HostIP"));
  EXPECT_FALSE(reg("ICC\\ISP", "ISPEnabled").has_value());
}

TEST_F(LinkSettingsStore, BadTimeoutsInTheRegistryReadAsDefaults) {
  for (const char* value : {"0", "601", "abc", "-5", ""}) {
    link::WriteZALRegistry(kLinkKey, kConnectTimeoutName, value);
    EXPECT_EQ(LoadLinkSettings(*settings_).connectTimeoutSeconds, 30) << value;
  }
}

TEST(LinkSettings, ConfigAndProxy) {
  TLinkSettings s;
  s.address = "dc.example.net";
  s.connectTimeoutSeconds = 7;
  s.stallSeconds = 9;
  link::LinkConfig c = MakeLinkConfig(s, "/st/kv");
  EXPECT_EQ(c.url, "https://dc.example.net");
  EXPECT_EQ(c.privateNetworkUrl, "");
  EXPECT_EQ(c.workDir, "/st/kv");
  EXPECT_EQ(c.logFile, "/st/kv/zallink.log");
  EXPECT_EQ(c.credentialsFile, "/st/kv/zallink.cred");
  EXPECT_EQ(c.connectTimeoutSeconds, 7);
  EXPECT_EQ(c.stallSeconds, 9);

  EXPECT_EQ(ProxyUrl(s), "");
  s.proxyAddress = "proxy.example.net";
  EXPECT_EQ(ProxyUrl(s), "http://proxy.example.net");
  s.proxyPort = "3128";
  EXPECT_EQ(ProxyUrl(s), "http://proxy.example.net:3128");
  s.proxyAddress = "socks5://proxy.example.net";
  EXPECT_EQ(ProxyUrl(s), "socks5://proxy.example.net:3128");

  ::setenv("https_proxy", "http://before:1", 1);
  ApplyProxyEnvironment(TLinkSettings{});  // none configured: the environment stays
  EXPECT_STREQ(::getenv("https_proxy"), "http://before:1");
  ApplyProxyEnvironment(s);
  EXPECT_STREQ(::getenv("https_proxy"), "socks5://proxy.example.net:3128");
  EXPECT_STREQ(::getenv("http_proxy"), "socks5://proxy.example.net:3128");
  ::unsetenv("https_proxy");
  ::unsetenv("http_proxy");
}

}  // namespace
}  // namespace kv::transmit
