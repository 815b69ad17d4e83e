#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

class Profile : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& content) {
    const auto p = dir / "KORVALIN.INI";
    writeFile(p, content);
    return p;
  }
  TempDir dir;
};

TEST_F(Profile, AMissingFileReadsEmpty) {
  ProfileFile ini(dir / "none.ini");
  EXPECT_FALSE(ini.read("System Settings", "Mode"));
  EXPECT_EQ(ini.readString("System Settings", "Mode", "dflt"), "dflt");
  EXPECT_EQ(ini.readInteger("System Settings", "Mode", 7), 7);
  EXPECT_TRUE(ini.readBool("System Settings", "Mode", true));
  EXPECT_DOUBLE_EQ(ini.readDouble("System Settings", "Mode", 1.5), 1.5);
  EXPECT_FALSE(ini.hasKey("System Settings", "Mode"));
  EXPECT_TRUE(ini.sections().empty());
  EXPECT_TRUE(ini.keys("System Settings").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST_F(Profile, TheFirstWriteCreatesTheFileAndItsDirectory) {
  const auto path = dir / "sub" / "deeper" / "KVSystem.ini";
  ProfileFile ini(path);
  ASSERT_TRUE(ini.writeBool("System Settings", "Administration Mode", true)) << ini.lastError();
  EXPECT_EQ(readFile(path), "[System Settings]\nAdministration Mode=1\n");
  EXPECT_TRUE(ini.readBool("system settings", "administration mode", false));
}

TEST_F(Profile, SectionsAndKeysMatchWithoutRegardToCase) {
  ProfileFile ini(file("[System Settings]\nMode=1\n"));
  EXPECT_EQ(ini.read("System settings", "MODE"), "1");
  EXPECT_EQ(ini.read("SYSTEM SETTINGS", "mode"), "1");
  ASSERT_TRUE(ini.writeInteger("system SETTINGS", "mOdE", 0));
  EXPECT_EQ(readFile(ini.path()), "[System Settings]\nMode=0\n");  // the file's spelling stays
}

TEST_F(Profile, ValuesAreTrimmedAndQuotesRemoved) {
  ProfileFile ini(file("[A]\n  Name =   Reference 1  \nQ=\"quoted value\"\nS=' x '\nE=\n"
                       "  [ B ]  \nk\t=\tv\t\nOne=\"\n"));
  EXPECT_EQ(ini.read("A", "Name"), "Reference 1");
  EXPECT_EQ(ini.read("A", " name "), "Reference 1");
  EXPECT_EQ(ini.read("A", "Q"), "quoted value");
  EXPECT_EQ(ini.read("A", "S"), " x ");
  EXPECT_EQ(ini.read("A", "E"), "");
  EXPECT_EQ(ini.readString("A", "E", "dflt"), "");  // present but empty is not absent
  EXPECT_EQ(ini.read("B", "k"), "v");
  EXPECT_EQ(ini.read("B", "One"), "\"");
}

TEST_F(Profile, IntegersDecimalOrHex) {
  ProfileFile ini(file("[N]\na=42\nb=-17\nc=0x1F\nd=0XfF\ne=+5\nf=$10\n"
                       "g=12abc\nh=\ni=abc\nj=0x\nk=1.5\nl=99999999999999999999999\nm= 7 \n"
                       "n=-0x10\no=0x-1\n"));
  EXPECT_EQ(ini.readInteger("N", "a", 0), 42);
  EXPECT_EQ(ini.readInteger("N", "b", 0), -17);
  EXPECT_EQ(ini.readInteger("N", "c", 0), 31);
  EXPECT_EQ(ini.readInteger("N", "d", 0), 255);
  EXPECT_EQ(ini.readInteger("N", "e", 0), 5);
  EXPECT_EQ(ini.readInteger("N", "f", 0), 16);
  EXPECT_EQ(ini.readInteger("N", "m", 0), 7);
  for (const char* malformed : {"g", "h", "i", "j", "k", "l", "n", "o", "absent"}) {
    EXPECT_EQ(ini.readInteger("N", malformed, -3), -3) << malformed;
  }
}

TEST_F(Profile, BooleansAreIntegers) {
  ProfileFile ini(file("[B]\none=1\nzero=0\ntwo=2\nneg=-1\nhex=0x0\nyes=yes\ntrue=true\nempty=\n"));
  EXPECT_TRUE(ini.readBool("B", "one", false));
  EXPECT_FALSE(ini.readBool("B", "zero", true));
  EXPECT_TRUE(ini.readBool("B", "two", false));
  EXPECT_TRUE(ini.readBool("B", "neg", false));
  EXPECT_FALSE(ini.readBool("B", "hex", true));
  EXPECT_TRUE(ini.readBool("B", "yes", true));  // malformed: the default
  EXPECT_FALSE(ini.readBool("B", "yes", false));
  EXPECT_FALSE(ini.readBool("B", "true", false));
  EXPECT_TRUE(ini.readBool("B", "empty", true));
  EXPECT_FALSE(ini.readBool("B", "absent", false));
  ASSERT_TRUE(ini.writeBool("B", "one", false));
  ASSERT_TRUE(ini.writeBool("B", "zero", true));
  EXPECT_EQ(ini.read("B", "one"), "0");
  EXPECT_EQ(ini.read("B", "zero"), "1");
}

TEST_F(Profile, Doubles) {
  ProfileFile ini(file("[D]\na=1.25\nb=-3\nc=1,5\nd=abc\ne=.5\nf=1e3\ng=nan\nh=inf\ni=+2.5\n"));
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "a", 0), 1.25);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "b", 0), -3);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "c", 9), 9);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "d", 9), 9);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "e", 0), 0.5);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "f", 0), 1000);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "g", 9), 9);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "h", 9), 9);
  EXPECT_DOUBLE_EQ(ini.readDouble("D", "i", 0), 2.5);
}

TEST_F(Profile, AWriteChangesOnlyItsOwnLine) {
  const std::string before =
      "; station settings\r\n"
      "[System Settings]\r\n"
      "Mode = 1   ; edition\r\n"
      "Borderway=0\r\n"
      "\r\n"
      "; printers below\r\n"
      "[Printer Setup]\r\n"
      "EodPrinter=Windows Default\r\n"
      "odd line without equals\r\n";
  ProfileFile ini(file(before));
  ASSERT_TRUE(ini.writeString("system settings", "borderway", "1"));
  std::string expected = before;
  expected.replace(expected.find("Borderway=0"), 11, "Borderway=1");
  EXPECT_EQ(readFile(ini.path()), expected);

  // The spacing around "=" of the line stays; the whole old value is replaced.
  ASSERT_TRUE(ini.writeInteger("System Settings", "Mode", 0));
  expected.replace(expected.find("Mode = 1   ; edition"), 20, "Mode = 0");
  EXPECT_EQ(readFile(ini.path()), expected);
}

TEST_F(Profile, ANewKeyGoesAfterTheLastKeyOfItsSection) {
  ProfileFile ini(file("[A]\nx=1\n\n; about B\n[B]\ny=2\n"));
  ASSERT_TRUE(ini.writeString("A", "New", "v"));
  EXPECT_EQ(readFile(ini.path()), "[A]\nx=1\nNew=v\n\n; about B\n[B]\ny=2\n");
  ASSERT_TRUE(ini.writeString("Empty", "k", "v"));
  ASSERT_TRUE(ini.writeString("EMPTY", "k2", "v2"));
  EXPECT_EQ(readFile(ini.path()),
            "[A]\nx=1\nNew=v\n\n; about B\n[B]\ny=2\n\n[Empty]\nk=v\nk2=v2\n");
}

TEST_F(Profile, NewLinesFollowTheFileLineEnds) {
  ProfileFile ini(file("[A]\r\nx=1"));  // Windows line ends, no line end at the close
  ASSERT_TRUE(ini.writeString("A", "y", "2"));
  ASSERT_TRUE(ini.writeString("B", "z", "3"));
  EXPECT_EQ(readFile(ini.path()), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
}

TEST_F(Profile, AnUnchangedValueLeavesTheFileAlone) {
  ProfileFile ini(file("[A]\nx=1\n"));
  struct stat before {};
  ASSERT_EQ(::stat(ini.path().c_str(), &before), 0);
  ::usleep(20000);
  ASSERT_TRUE(ini.writeString("A", "x", "1"));
  struct stat after {};
  ASSERT_EQ(::stat(ini.path().c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

TEST_F(Profile, TheFirstOfDuplicateSectionsAndKeysCounts) {
  ProfileFile ini(file("[A]\nk=first\nk=second\n[B]\n[a]\nk=third\nz=1\n"));
  EXPECT_EQ(ini.read("A", "k"), "first");
  EXPECT_FALSE(ini.read("A", "z"));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ini.keys("a"), (std::vector<std::string>{"k"}));
}

TEST_F(Profile, ListsSectionsAndKeysInFileOrder) {
  ProfileFile ini(file("top=ignored\n[One]\nb=1\na=2\nB=3\n; c=4\nnoequals\n=5\n[Two]\n"));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(ini.keys("one"), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(ini.keys("Two").empty());
  EXPECT_TRUE(ini.keys("Three").empty());
  EXPECT_FALSE(ini.read("One", "c"));  // comment lines hold no keys
}

TEST_F(Profile, EraseKeyAndSection) {
  ProfileFile ini(file("[A]\nx=1\ny=2\n[B]\nz=3\n; note\n[C]\nw=4\n"));
  ASSERT_TRUE(ini.eraseKey("a", "X"));
  EXPECT_EQ(readFile(ini.path()), "[A]\ny=2\n[B]\nz=3\n; note\n[C]\nw=4\n");
  ASSERT_TRUE(ini.eraseSection("b"));
  EXPECT_EQ(readFile(ini.path()), "[A]\ny=2\n[C]\nw=4\n");
  ASSERT_TRUE(ini.eraseKey("A", "absent"));
  ASSERT_TRUE(ini.eraseSection("absent"));
  EXPECT_EQ(readFile(ini.path()), "[A]\ny=2\n[C]\nw=4\n");
}

TEST_F(Profile, EraseOnAMissingFileCreatesNothing) {
  ProfileFile ini(dir / "none.ini");
  EXPECT_TRUE(ini.eraseKey("A", "x"));
  EXPECT_TRUE(ini.eraseSection("A"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST_F(Profile, Windows1252BytesAreCarriedAsTheyAre) {
  ProfileFile ini(file("[Shipper Information]\nCity=Montr\xE9" "al\n"));
  EXPECT_EQ(ini.read("Shipper Information", "City"), "Montr\xE9" "al");
  ASSERT_TRUE(ini.writeString("Shipper Information", "Name", "Caf\xE9 \x80"));
  EXPECT_EQ(readFile(ini.path()), "[Shipper Information]\nCity=Montr\xE9" "al\nName=Caf\xE9 \x80\n");
}

TEST_F(Profile, AByteOrderMarkIsIgnored) {
  ProfileFile ini(file("\xEF\xBB\xBF[A]\nx=1\n"));
  EXPECT_EQ(ini.read("A", "x"), "1");
  ASSERT_TRUE(ini.writeString("A", "y", "2"));
  EXPECT_EQ(readFile(ini.path()), "\xEF\xBB\xBF[A]\nx=1\ny=2\n");
}

TEST_F(Profile, LineBreaksInAValueBecomeBlanks) {
  ProfileFile ini(dir / "a.ini");
  ASSERT_TRUE(ini.writeString("A", "x", "one\r\ntwo\nthree"));
  EXPECT_EQ(ini.read("A", "x"), "one  two three");
  EXPECT_EQ(ini.keys("A").size(), 1u);
}

TEST_F(Profile, InvalidNamesAreRefused) {
  ProfileFile ini(dir / "a.ini");
  EXPECT_FALSE(ini.writeString("A", "k=x", "v"));
  EXPECT_FALSE(ini.lastError().empty());
  EXPECT_FALSE(ini.writeString("A", "", "v"));
  EXPECT_FALSE(ini.writeString("A", ";k", "v"));
  EXPECT_FALSE(ini.writeString("A]", "k", "v"));
  EXPECT_FALSE(ini.writeString("", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.ini"));
}

TEST_F(Profile, AnUnreadableFileReadsAsDefaults) {
  // A directory where the file should be cannot be read, not even by root.
  std::filesystem::create_directory(dir / "KORVALIN.INI");
  ProfileFile ini(dir / "KORVALIN.INI");
  EXPECT_FALSE(ini.read("A", "x"));
  EXPECT_FALSE(ini.lastError().empty());
  EXPECT_EQ(ini.readInteger("A", "x", 5), 5);
  EXPECT_TRUE(ini.sections().empty());
  EXPECT_FALSE(ini.writeString("A", "x", "1"));
  EXPECT_NE(ini.lastError().find("KORVALIN.INI"), std::string::npos);
}

TEST_F(Profile, AFileWithoutReadPermission) {
  const auto path = file("[A]\nx=1\n");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // for "nobody"
  std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  const int rc = test::runUnprivileged([&] {
    ProfileFile ini(path);
    if (ini.read("A", "x")) return 1;
    if (ini.readInteger("A", "x", 9) != 9) return 2;
    if (ini.lastError().empty()) return 3;
    if (ini.writeString("A", "x", "2")) return 4;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST_F(Profile, AWriteBelowAFileFails) {
  writeFile(dir / "plain", "x");
  ProfileFile ini(dir / "plain" / "a.ini");
  EXPECT_FALSE(ini.read("A", "x"));  // reads as missing
  EXPECT_FALSE(ini.writeString("A", "x", "1"));
  EXPECT_FALSE(ini.lastError().empty());
}

TEST_F(Profile, TwoProcessesWritingDifferentKeysLoseNothing) {
  const auto path = dir / "shared.ini";
  ProfileFile(path).writeString("Keep", "me", "yes");
  constexpr int kWrites = 150;
  auto writer = [&](const std::string& prefix) {
    ProfileFile ini(path);
    for (int i = 0; i < kWrites; ++i) {
      // Both writers also touch one section, in alternating order, to collide often.
      const std::string section = i % 2 == 0 ? "Common" : prefix;
      if (!ini.writeInteger(section, prefix + std::to_string(i), i)) return 1;
    }
    return 0;
  };
  const pid_t child = ::fork();
  if (child == 0) ::_exit(writer("child"));
  const int parentResult = writer("parent");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(parentResult, 0);

  ProfileFile ini(path);
  EXPECT_EQ(ini.read("Keep", "me"), "yes");
  for (const std::string prefix : {"child", "parent"}) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string section = i % 2 == 0 ? "Common" : prefix;
      EXPECT_EQ(ini.readInteger(section, prefix + std::to_string(i), -1), i) << prefix << i;
    }
  }
  EXPECT_EQ(ini.keys("Common").size(), static_cast<std::size_t>(kWrites));
}

TEST_F(Profile, ThreadsWithTheirOwnObjectsLoseNothing) {
  const auto path = dir / "threads.ini";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&path, t] {
      ProfileFile ini(path);
      for (int i = 0; i < 50; ++i) ini.writeInteger("S", "t" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ProfileFile(path).keys("S").size(), 200u);
}

}  // namespace
}  // namespace kv::platform
