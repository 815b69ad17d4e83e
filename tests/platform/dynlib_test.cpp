#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::TempDir;

const std::filesystem::path kLibDir = KV_TESTLIB_DIR;
const std::filesystem::path kLibFile = KV_TESTLIB_FILE;

TEST(DynamicLibrary, TheNamingRule) {
  EXPECT_EQ(libraryFileName("VELMORA.DLL"), "libvelmora.so");
  EXPECT_EQ(libraryFileName("RemoteDB.dll"), "libremotedb.so");
  EXPECT_EQ(libraryFileName("C:\\KV32\\TESSICK.DLL"), "libtessick.so");
  EXPECT_EQ(libraryFileName("plain"), "libplain.so");
  EXPECT_EQ(ordinalSymbolName(12), "kv_ordinal_12");
}

TEST(DynamicLibrary, EntriesByOrdinalAndByName) {
  ASSERT_EQ(kLibFile.filename(), "libkv_testprint.so");
  DynamicLibrary lib("KV_TESTPRINT.DLL", kLibDir);
  ASSERT_TRUE(lib.loaded()) << lib.error();
  EXPECT_EQ(lib.errorCode(), 0);
  EXPECT_EQ(lib.path(), kLibDir / "libkv_testprint.so");

  auto add = lib.entry<int(int, int)>(1);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  auto length = lib.entry<int(const char*)>(12);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("manifest"), 8);
  EXPECT_EQ(lib.ordinal(4), nullptr);  // not exported

  auto open = lib.entry<void(int, const char*)>("RemoteDBOpenFiles");
  auto calls = lib.entry<int()>("RemoteDBCalls");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(calls, nullptr);
  open(10, "/opt/kv");
  EXPECT_EQ(calls(), 11);
  EXPECT_EQ(lib.symbol("RemoteDBEOD"), nullptr);
}

TEST(DynamicLibrary, TheFileNameMatchesWithoutRegardToCase) {
  TempDir dir;
  std::filesystem::copy_file(kLibFile, dir / "LibKV_TestPrint.so");
  DynamicLibrary lib("kv_testprint.dll", dir.path());
  ASSERT_TRUE(lib.loaded()) << lib.error();
  EXPECT_EQ(lib.path(), dir / "LibKV_TestPrint.so");
  EXPECT_NE(lib.ordinal(1), nullptr);
  // A directory in the name is where the file is looked for.
  DynamicLibrary byPath(dir.path().string() + "\\KV_TESTPRINT.DLL");
  EXPECT_TRUE(byPath.loaded()) << byPath.error();
}

TEST(DynamicLibrary, AMissingLibraryIsNotFound) {
  TempDir dir;
  DynamicLibrary lib("NOSUCHLIB.DLL", dir.path());
  EXPECT_FALSE(lib.loaded());
  EXPECT_TRUE(lib.notFound());
  EXPECT_EQ(lib.errorCode(), 2);
  EXPECT_NE(lib.error().find("libnosuchlib.so"), std::string::npos);
  EXPECT_EQ(lib.symbol("x"), nullptr);
  EXPECT_EQ(lib.ordinal(1), nullptr);
}

TEST(DynamicLibrary, AFileThatIsNoLibraryIsAnotherError) {
  TempDir dir;
  test::writeFile(dir / "libbroken.so", "not an ELF file");
  DynamicLibrary lib("BROKEN.DLL", dir.path());
  EXPECT_FALSE(lib.loaded());
  EXPECT_FALSE(lib.notFound());
  EXPECT_EQ(lib.errorCode(), -1);
  EXPECT_FALSE(lib.error().empty());
}

TEST(DynamicLibrary, MovesAndUnloads) {
  DynamicLibrary a("KV_TESTPRINT.DLL", kLibDir);
  ASSERT_TRUE(a.loaded());
  DynamicLibrary b(std::move(a));
  EXPECT_FALSE(a.loaded());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_TRUE(b.loaded());
  DynamicLibrary c;
  EXPECT_FALSE(c.loaded());
  c = std::move(b);
  EXPECT_TRUE(c.loaded());
  c.unload();
  EXPECT_FALSE(c.loaded());
  EXPECT_EQ(c.ordinal(1), nullptr);
}

TEST(DynamicLibrary, TheDefaultDirectoryIsTheProgramDirectory) {
  // The test program has no such library beside it, and the system has none either.
  DynamicLibrary lib("ORRISK.DLL");
  EXPECT_FALSE(lib.loaded());
  EXPECT_TRUE(lib.notFound());
}

}  // namespace
}  // namespace kv::platform
