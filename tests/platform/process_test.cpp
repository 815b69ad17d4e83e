#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/datetime.h"
#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::waitForFile;
using test::writeScript;

TEST(SplitArguments, BlanksSeparateAndQuotesGroup) {
  EXPECT_EQ(splitArguments("/U"), (std::vector<std::string>{"/U"}));
  EXPECT_EQ(splitArguments("  /C   123 "), (std::vector<std::string>{"/C", "123"}));
  EXPECT_EQ(splitArguments("/D \"C:\\Program Files\\x\" y"),
            (std::vector<std::string>{"/D", "C:\\Program Files\\x", "y"}));
  EXPECT_EQ(splitArguments("a\"b c\"d"), (std::vector<std::string>{"ab cd"}));
  EXPECT_EQ(splitArguments("\"\""), (std::vector<std::string>{""}));
  EXPECT_TRUE(splitArguments("").empty());
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir / "Work");
    // The program records where it ran and with what, then ends with code 7.
    writeScript(dir / "wirepost",
                "out=\"$(dirname \"$0\")/ran.txt\"\n"
                "printf '%s|%s|%s\\n' \"$(pwd -P)\" \"$#\" \"$*\" > \"$out.tmp\"\n"
                "mv \"$out.tmp\" \"$out\"\nexit 7\n");
  }
  std::string station(const std::string& rest) const { return dir.path().string() + rest; }
  TempDir dir;
};

TEST_F(Process, RunAndWaitGivesTheExitCode) {
  std::string error;
  const auto code =
      runProgramAndWait(station("\\Wirepost.exe"), "/U", station("\\work"), &error);
  ASSERT_TRUE(code) << error;
  EXPECT_EQ(*code, 7);
  const auto canonical = std::filesystem::canonical(dir / "Work").string();
  EXPECT_EQ(readFile(dir / "ran.txt"), canonical + "|1|/U\n");
}

TEST_F(Process, ArgumentsAsAList) {
  const auto code = runProgramAndWait(station("\\WIREPOST.EXE"),
                                      std::vector<std::string>{"/C", "a b", ""}, {});
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 7);
  const std::string ran = readFile(dir / "ran.txt");
  EXPECT_NE(ran.find("|3|/C a b \n"), std::string::npos) << ran;
}

TEST_F(Process, ASignalGivesOneHundredTwentyEightPlusItsNumber) {
  writeScript(dir / "crash", "kill -TERM $$\nsleep 5\n");
  EXPECT_EQ(runProgramAndWait(station("\\crash"), ""), 128 + 15);
}

TEST_F(Process, WhatCannotStartFails) {
  std::string error;
  EXPECT_FALSE(runProgramAndWait(station("\\missing.exe"), "", {}, &error));
  EXPECT_FALSE(error.empty());
  test::writeFile(dir / "notexec", "data");
  EXPECT_FALSE(runProgramAndWait(station("\\notexec"), ""));
  EXPECT_FALSE(runProgramAndWait(station("\\Work"), ""));  // a directory
  error.clear();
  EXPECT_FALSE(runProgramAndWait(station("\\wirepost"), "", station("\\nowhere"), &error));
  EXPECT_NE(error.find("nowhere"), std::string::npos);
  EXPECT_FALSE(runProgramAndWait("", ""));
  // A script whose interpreter is missing starts no process: exec itself fails.
  test::writeFile(dir / "badinterp", "#!/no/such/interpreter\n");
  std::filesystem::permissions(dir / "badinterp", std::filesystem::perms::owner_all);
  error.clear();
  EXPECT_FALSE(runProgramAndWait(station("\\badinterp"), "", {}, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Process, BareNamesAreFoundInTheWorkingDirectoryThenOnThePath) {
  const auto code = runProgramAndWait("Wirepost.exe", "/X", dir.path().string());
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 7);
  EXPECT_EQ(runProgramAndWait("true", ""), 0);
  EXPECT_EQ(runProgramAndWait("false", ""), 1);
  EXPECT_FALSE(findProgram("true").empty());
  EXPECT_TRUE(findProgram("no-such-program-kv").empty());
}

TEST_F(Process, OpenProgramDoesNotWait) {
  writeScript(dir / "fetchvan",
              "sleep 1\nprintf '%s %s\\n' \"$(pwd -P)\" \"$*\" > \"$(dirname \"$0\")/ok.tmp\"\n"
              "mv \"$(dirname \"$0\")/ok.tmp\" \"$(dirname \"$0\")/ok.txt\"\n");
  const auto start = tickCount();
  std::string error;
  ASSERT_TRUE(openProgram(station("\\Fetchvan.exe"), "/P", station("\\WORK"), &error)) << error;
  EXPECT_LT(tickCount() - start, 800u);
  EXPECT_FALSE(std::filesystem::exists(dir / "ok.txt"));
  // No child of ours is left to reap: the program runs on its own.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  const auto canonical = std::filesystem::canonical(dir / "Work").string();
  EXPECT_EQ(waitForFile(dir / "ok.txt"), canonical + " /P\n");
}

TEST_F(Process, OpenProgramFailures) {
  std::string error;
  EXPECT_FALSE(openProgram(station("\\dialsnd.exe"), "/D", station("\\Work"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(openProgram(station("\\wirepost"), "", station("\\gone"), &error));
  test::writeFile(dir / "badinterp", "#!/no/such/interpreter\n");
  std::filesystem::permissions(dir / "badinterp", std::filesystem::perms::owner_all);
  EXPECT_FALSE(openProgram(station("\\badinterp"), ""));
}

TEST_F(Process, OpenDocumentUsesTheOpener) {
  writeScript(dir / "opener", "printf '%s\\n' \"$1\" > \"$(dirname \"$0\")/opened.txt\"\n");
  test::writeFile(dir / "Work" / "REPORT.TXT", "x");
  {
    test::ScopedEnv opener("KV_OPENER", (dir / "opener").string());
    ASSERT_TRUE(openDocument(station("\\work\\report.txt")));
    EXPECT_EQ(waitForFile(dir / "opened.txt"), (dir / "Work" / "REPORT.TXT").string() + "\n");
  }
  test::ScopedEnv none("KV_OPENER", "no-such-opener-kv");
  std::string error;
  EXPECT_FALSE(openDocument(station("\\work\\report.txt"), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Process, RunAndCaptureReadsTheOutput) {
  writeScript(dir / "talk", "echo \"lang=$LC_ALL arg=$1\"\necho oops >&2\nexit 3\n");
  const auto r = runAndCapture((dir / "talk").string(), {"-e"}, {"LC_ALL=C"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exitCode, 3);
  EXPECT_EQ(r->output, "lang=C arg=-e\n");
  EXPECT_FALSE(runAndCapture((dir / "absent").string(), {}));
}

TEST_F(Process, RunAndCaptureStopsAtTheTimeLimit) {
  writeScript(dir / "hang", "echo started\nexec sleep 20\n");
  const auto start = tickCount();
  const auto r = runAndCapture((dir / "hang").string(), {}, {}, 300);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exitCode, -1);
  EXPECT_EQ(r->output, "started\n");
  EXPECT_LT(tickCount() - start, 3000u);
}

}  // namespace
}  // namespace kv::platform
