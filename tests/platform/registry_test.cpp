#include "platform/registry.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::readFile;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { setRegistryFile(dir / "registry.ini"); }
  void TearDown() override { setRegistryFile({}); }
  TempDir dir;
};

TEST_F(RegistryTest, TheLocationIsChosenInOrder) {
  setRegistryFile({});
  ScopedEnv home("HOME", "/home/clerk");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv file("KV_REGISTRY_FILE", nullptr);
    EXPECT_EQ(registryFile(), "/home/clerk/.config/korvalin/registry.ini");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    ScopedEnv file("KV_REGISTRY_FILE", nullptr);
    EXPECT_EQ(registryFile(), "/cfg/korvalin/registry.ini");
    ScopedEnv file2("KV_REGISTRY_FILE", "/elsewhere/reg.ini");
    EXPECT_EQ(registryFile(), "/elsewhere/reg.ini");
    setRegistryFile("/set/by/call.ini");
    EXPECT_EQ(registryFile(), "/set/by/call.ini");
    EXPECT_EQ(Registry().file(), "/set/by/call.ini");
  }
}

TEST_F(RegistryTest, AMissingFileIsAnEmptyRegistry) {
  EXPECT_EQ(readZalRegistry("ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID"), "");
  Registry reg;
  EXPECT_FALSE(reg.readString("Software\\ZAL\\ICC\\ISP", "ISPEnabled"));
  EXPECT_FALSE(reg.keyExists("Software\\ZAL"));
  EXPECT_TRUE(reg.subkeys("Software").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "registry.ini"));
}

TEST_F(RegistryTest, ZalValuesWriteAndReadBack) {
  ASSERT_TRUE(writeZalRegistry("ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID", "MB0042"));
  ASSERT_TRUE(writeZalRegistry("ICC\\ISP", "ISPEnabled", "y"));
  EXPECT_EQ(readZalRegistry("ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID"), "MB0042");
  EXPECT_EQ(readZalRegistry("icc\\isp", "ispenabled"), "y");
  EXPECT_EQ(readZalRegistry("ICC\\ZALNET", "ZALNETEnabled"), "");
  EXPECT_EQ(readFile(dir / "registry.ini"),
            "[Software\\ZAL\\ZALlinkHTTP\\Clients\\WIREPOST]\nMailboxID=\"MB0042\"\n\n"
            "[Software\\ZAL\\ICC\\ISP]\nISPEnabled=\"y\"\n");
}

TEST_F(RegistryTest, KeyPathsAreNormalised) {
  Registry reg;
  ASSERT_TRUE(reg.writeString("/Software//ZAL/ICC\\ZALNET\\", "ZALNETEnabled", "y"));
  EXPECT_EQ(reg.readString("SOFTWARE\\zal\\icc\\zalnet", "ZALNETENABLED"), "y");
  EXPECT_EQ(reg.readString(" Software \\ ZAL \\ICC\\ZALNET", "ZALNETEnabled"), "y");
}

TEST_F(RegistryTest, ValuesKeepTheirBlanksAndQuotes) {
  Registry reg;
  ASSERT_TRUE(reg.writeString("K", "padded", "  two blanks  "));
  ASSERT_TRUE(reg.writeString("K", "quoted", "\"in quotes\""));
  ASSERT_TRUE(reg.writeString("K", "empty", ""));
  ASSERT_TRUE(reg.writeString("K", "bytes", "Montr\xE9" "al"));
  EXPECT_EQ(reg.readString("K", "padded"), "  two blanks  ");
  EXPECT_EQ(reg.readString("K", "quoted"), "\"in quotes\"");
  EXPECT_EQ(reg.readString("K", "empty"), "");
  EXPECT_EQ(reg.readString("K", "bytes"), "Montr\xE9" "al");
}

TEST_F(RegistryTest, AHandWrittenFileReads) {
  writeFile(dir / "registry.ini",
            "; set up by the installer\n[Software\\ZAL\\ICC\\ISP]\nISPEnabled = y\n");
  EXPECT_EQ(readZalRegistry("ICC\\ISP", "ISPEnabled"), "y");
}

TEST_F(RegistryTest, Integers) {
  Registry reg;
  ASSERT_TRUE(reg.writeInteger("K", "n", -42));
  ASSERT_TRUE(reg.writeString("K", "hex", "0x10"));
  ASSERT_TRUE(reg.writeString("K", "text", "y"));
  EXPECT_EQ(reg.readInteger("K", "n"), -42);
  EXPECT_EQ(reg.readInteger("K", "hex"), 16);
  EXPECT_FALSE(reg.readInteger("K", "text"));
  EXPECT_FALSE(reg.readInteger("K", "absent"));
  EXPECT_EQ(reg.readString("K", "n"), "-42");
}

TEST_F(RegistryTest, DefaultValueAndListings) {
  Registry reg;
  ASSERT_TRUE(reg.writeString("Software\\ZAL\\ICC", "", "default"));
  ASSERT_TRUE(reg.writeString("Software\\ZAL\\ICC\\ISP", "ISPEnabled", "y"));
  ASSERT_TRUE(reg.writeString("Software\\ZAL\\ICC\\ZALNET", "ZALNETEnabled", "n"));
  ASSERT_TRUE(reg.writeString("Software\\ZAL\\ZALlinkHTTP\\Clients\\WIREPOST", "MailboxID", "1"));
  ASSERT_TRUE(reg.writeString("Software\\Other", "x", "1"));
  EXPECT_EQ(reg.readString("Software\\ZAL\\ICC", ""), "default");
  EXPECT_EQ(reg.valueNames("software\\zal\\icc"), (std::vector<std::string>{""}));
  EXPECT_EQ(reg.subkeys("Software"), (std::vector<std::string>{"ZAL", "Other"}));
  EXPECT_EQ(reg.subkeys("software\\zal"), (std::vector<std::string>{"ICC", "ZALlinkHTTP"}));
  EXPECT_EQ(reg.subkeys("Software\\ZAL\\ICC"), (std::vector<std::string>{"ISP", "ZALNET"}));
  EXPECT_EQ(reg.subkeys(""), (std::vector<std::string>{"Software"}));
  EXPECT_TRUE(reg.keyExists("Software\\ZAL\\ZALlinkHTTP"));  // only a key below holds values
  EXPECT_FALSE(reg.keyExists("Software\\ZA"));
}

TEST_F(RegistryTest, EraseValueAndKey) {
  Registry reg;
  ASSERT_TRUE(reg.writeString("A\\ICC\\ISP", "v", "1"));
  ASSERT_TRUE(reg.writeString("A\\ICC\\ISP", "w", "2"));
  ASSERT_TRUE(reg.writeString("A\\ICC\\ISP\\Deeper", "d", "3"));
  ASSERT_TRUE(reg.writeString("A\\ICC\\ISP2", "s", "4"));
  ASSERT_TRUE(reg.eraseValue("a\\icc\\isp", "V"));
  EXPECT_FALSE(reg.readString("A\\ICC\\ISP", "v"));
  EXPECT_EQ(reg.readString("A\\ICC\\ISP", "w"), "2");
  ASSERT_TRUE(reg.eraseKey("A\\ICC\\ISP"));
  EXPECT_FALSE(reg.keyExists("A\\ICC\\ISP"));
  EXPECT_FALSE(reg.keyExists("A\\ICC\\ISP\\Deeper"));
  EXPECT_EQ(reg.readString("A\\ICC\\ISP2", "s"), "4");  // a sibling with a longer name stays
  EXPECT_FALSE(reg.eraseKey(""));
  EXPECT_TRUE(reg.eraseValue("Nothing", "here"));
}

TEST_F(RegistryTest, WritesThatCannotBeStoredFail) {
  Registry reg;
  EXPECT_FALSE(reg.writeString("", "name", "v"));
  EXPECT_FALSE(reg.writeString("Key", "a=b", "v"));
  EXPECT_FALSE(reg.lastError().empty());
  writeFile(dir / "plain", "x");
  Registry blocked(dir / "plain" / "registry.ini");
  EXPECT_FALSE(blocked.writeString("Key", "name", "v"));
  EXPECT_FALSE(blocked.lastError().empty());
  EXPECT_FALSE(blocked.readString("Key", "name"));
}

}  // namespace
}  // namespace kv::platform
