#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::TempDir;
using test::writeFile;

TEST(JoinPath, DirectoryBackslashName) {
  EXPECT_EQ(joinPath("C:\\KV32", "SHIPMENT"), "C:\\KV32\\SHIPMENT");
  EXPECT_EQ(joinPath("C:\\KV32\\", "x.ini"), "C:\\KV32\\\\x.ini");  // resolves like one
  EXPECT_EQ(joinPath("", "pldstat"), "pldstat");
  EXPECT_EQ(joinPath("/data", ""), "/data\\");
}

class ResolvePath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Data" / "ZNRT");
    writeFile(dir.path() / "Data" / "SHIPNDAY.DBF", "x");
    writeFile(dir.path() / "Data" / "ZNRT" / "prates.dbf", "x");
    writeFile(dir.path() / "wirepost", "#!/bin/sh\n");
  }
  std::string station(const std::string& rest) const { return dir.path().string() + rest; }

  TempDir dir;
};

TEST_F(ResolvePath, FindsATableWhateverTheCaseGiven) {
  EXPECT_EQ(resolvePath(station("\\Data\\shipNday.dbf")), dir.path() / "Data" / "SHIPNDAY.DBF");
  EXPECT_EQ(resolvePath(station("/data/ShipNDay.DBF")), dir.path() / "Data" / "SHIPNDAY.DBF");
  EXPECT_EQ(resolvePath(station("\\DATA\\znrt\\PRATES.DBF")),
            dir.path() / "Data" / "ZNRT" / "prates.dbf");
}

TEST_F(ResolvePath, DoubledAndMixedSeparatorsCountOnce) {
  const auto expected = dir.path() / "Data" / "SHIPNDAY.DBF";
  EXPECT_EQ(resolvePath(station("\\Data\\\\shipnday.dbf")), expected);
  EXPECT_EQ(resolvePath(station("//Data/\\/shipnday.dbf")), expected);
  EXPECT_EQ(resolvePath(joinPath(station("\\data\\"), "SHIPNDAY.DBF")), expected);
  EXPECT_EQ(resolvePath(station("\\Data\\")), dir.path() / "Data");
}

TEST_F(ResolvePath, AnExactMatchWins) {
  writeFile(dir.path() / "Data" / "shipnday.dbf", "lower");
  EXPECT_EQ(resolvePath(station("\\Data\\shipnday.dbf")), dir.path() / "Data" / "shipnday.dbf");
  EXPECT_EQ(resolvePath(station("\\Data\\SHIPNDAY.DBF")), dir.path() / "Data" / "SHIPNDAY.DBF");
  // With no exact match the choice among several is stable: the smallest in byte order.
  EXPECT_EQ(resolvePath(station("\\Data\\ShipNDay.dbf")), dir.path() / "Data" / "SHIPNDAY.DBF");
}

TEST_F(ResolvePath, NewFilesKeepTheirCase) {
  EXPECT_EQ(resolvePath(station("\\Data\\NewTable.DBF")), dir.path() / "Data" / "NewTable.DBF");
  // Below a missing directory nothing is matched.
  EXPECT_EQ(resolvePath(station("\\data\\Backup\\shipment.dbf")),
            dir.path() / "Data" / "Backup" / "shipment.dbf");
}

TEST_F(ResolvePath, NothingIsCachedBetweenCalls) {
  EXPECT_EQ(resolvePath(station("\\data\\later.txt")), dir.path() / "Data" / "later.txt");
  writeFile(dir.path() / "Data" / "LATER.TXT", "x");
  EXPECT_EQ(resolvePath(station("\\data\\later.txt")), dir.path() / "Data" / "LATER.TXT");
  std::filesystem::remove(dir.path() / "Data" / "LATER.TXT");
  EXPECT_EQ(resolvePath(station("\\data\\later.txt")), dir.path() / "Data" / "later.txt");
}

TEST_F(ResolvePath, RelativePathsStayRelative) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(resolvePath("data\\shipnday.dbf"), std::filesystem::path("Data/SHIPNDAY.DBF"));
  EXPECT_EQ(resolvePath(".\\DATA\\..\\Data"), std::filesystem::path("./Data/../Data"));
  EXPECT_EQ(resolvePath("missing.txt"), std::filesystem::path("missing.txt"));
  std::filesystem::current_path(old);
}

TEST_F(ResolvePath, ADriveLetterCountsFromTheRoot) {
  EXPECT_EQ(resolvePath("C:" + station("\\DATA\\shipnday.dbf")),
            dir.path() / "Data" / "SHIPNDAY.DBF");
}

TEST_F(ResolvePath, EmptyAndRoot) {
  EXPECT_EQ(resolvePath(""), std::filesystem::path());
  EXPECT_EQ(resolvePath("\\"), std::filesystem::path("/"));
  EXPECT_EQ(resolvePath("\\\\"), std::filesystem::path("/"));
}

TEST_F(ResolvePath, ProgramNamesDropExe) {
  EXPECT_EQ(resolveProgram(station("\\Wirepost.exe")), dir.path() / "wirepost");
  EXPECT_EQ(resolveProgram(station("\\WIREPOST.EXE")), dir.path() / "wirepost");
  EXPECT_EQ(resolveProgram(station("\\wirepost")), dir.path() / "wirepost");
  EXPECT_EQ(resolveProgram(station("\\Fetchvan.exe")), dir.path() / "Fetchvan");
  EXPECT_EQ(resolveProgram(station("\\\\DATA\\..\\Wirepost.Exe")),
            dir.path() / "Data" / ".." / "wirepost");
}

}  // namespace
}  // namespace kv::platform
