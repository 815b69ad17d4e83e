#include "platform/version.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/paths.h"
#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::TempDir;
using test::writeFile;

// Markers for test files are put together at run time, so that this program's own bytes hold
// no marker but the one embedded by the build.
std::string marker(const std::string& version) { return std::string("KVVER") + "SION:" + version; }

TEST(FileVersion, OurOwnExecutableAndLibraryCarryTheirs) {
  EXPECT_EQ(getFileVersion(executablePath()), "9.8.7.6");
  EXPECT_EQ(getFileVersion(KV_TESTLIB_FILE), "2.3.4.5");
}

TEST(FileVersion, OtherFilesGiveEmptyText) {
  TempDir dir;
  writeFile(dir / "script", "#!/bin/sh\necho hello\n");
  writeFile(dir / "empty", "");
  writeFile(dir / "bare", std::string("KVVER") + "SION:" + std::string(1, '\0') + "x");
  writeFile(dir / "dots", marker("..") + std::string(1, '\0'));
  writeFile(dir / "toolong", marker("1.2.3.4.5") + std::string(1, '\0'));
  EXPECT_EQ(getFileVersion(dir / "script"), "");
  EXPECT_EQ(getFileVersion(dir / "empty"), "");
  EXPECT_EQ(getFileVersion(dir / "bare"), "");
  EXPECT_EQ(getFileVersion(dir / "dots"), "");
  EXPECT_EQ(getFileVersion(dir / "toolong"), "");
  EXPECT_EQ(getFileVersion(dir / "missing.exe"), "");
  EXPECT_EQ(getFileVersion(dir.path()), "");
}

TEST(FileVersion, TheFirstValidMarkerCounts) {
  TempDir dir;
  writeFile(dir / "two", "junk" + marker("") + "x" + marker("1.2") + std::string(1, '\0') +
                             marker("3.4.5.6"));
  EXPECT_EQ(getFileVersion(dir / "two"), "1.2");
}

TEST(FileVersion, AMarkerAcrossTheReadBoundaryIsFound) {
  TempDir dir;
  for (std::size_t offset : {65536u - 12u, 65536u - 3u, 65536u + 5u, 3 * 65536u - 1u}) {
    std::string content(offset, 'x');
    content += marker("4.0.1.17");
    content.push_back('\0');
    content += std::string(100, 'y');
    writeFile(dir / "big", content);
    EXPECT_EQ(getFileVersion(dir / "big"), "4.0.1.17") << offset;
  }
  std::string endsInVersion(65536u - 10u, 'x');
  endsInVersion += marker("7.7.7.7");  // at the very end of the file, no terminator
  writeFile(dir / "end", endsInVersion);
  EXPECT_EQ(getFileVersion(dir / "end"), "7.7.7.7");
}

TEST(OsVersion, KernelReleaseAndSystemName) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(getOSVersion(), u.release);
  EXPECT_FALSE(getOSName().empty());
}

TEST(OsVersion, ReadingOsRelease) {
  TempDir dir;
  writeFile(dir / "pretty", "NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
                            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  writeFile(dir / "plain", "# comment\nNAME=Alpine\nVERSION='3.19 \\'edge\\''\n");
  writeFile(dir / "nameonly", "NAME=Gentoo\n");
  writeFile(dir / "nothing", "ID=x\n");
  EXPECT_EQ(osNameFromOsRelease(dir / "pretty"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(osNameFromOsRelease(dir / "plain"), "Alpine 3.19 'edge'");
  EXPECT_EQ(osNameFromOsRelease(dir / "nameonly"), "Gentoo");
  EXPECT_EQ(osNameFromOsRelease(dir / "nothing"), "");
  EXPECT_EQ(osNameFromOsRelease(dir / "missing"), "");
}

}  // namespace
}  // namespace kv::platform
