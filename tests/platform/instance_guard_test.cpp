#include "platform/instance_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::TempDir;

TEST(InstanceGuard, TheSecondOfOneNameFindsTheFirst) {
  TempDir dir;
  {
    InstanceGuard first("wirepost", dir.path());
    ASSERT_TRUE(first.acquired()) << first.error();
    InstanceGuard second("wirepost", dir.path());
    EXPECT_EQ(second.state(), InstanceGuard::State::kAlreadyRunning);
    EXPECT_FALSE(second.acquired());
    // A copy under another name is not stopped.
    InstanceGuard other("wirepost-copy", dir.path());
    EXPECT_TRUE(other.acquired());
  }
  InstanceGuard again("wirepost", dir.path());
  EXPECT_TRUE(again.acquired());
}

TEST(InstanceGuard, TheDefaultDirectoryIsTheRuntimeDirectory) {
  TempDir dir;
  test::ScopedEnv runDir("KV_RUN_DIR", (dir / "run").string());
  InstanceGuard guard("dayclose");
  ASSERT_TRUE(guard.acquired()) << guard.error();
  EXPECT_EQ(guard.lockFile(), dir / "run" / "instance-dayclose.lock");
}

TEST(InstanceGuard, AnotherProcessSeesTheLockUntilItIsKilled) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    InstanceGuard holder("wirepost", dir.path());
    const char c = holder.acquired() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
    ::pause();  // killed by the parent: the guard's destructor never runs
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(c, 'y');

  {
    InstanceGuard second("wirepost", dir.path());
    EXPECT_EQ(second.state(), InstanceGuard::State::kAlreadyRunning);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  InstanceGuard after("wirepost", dir.path());
  EXPECT_TRUE(after.acquired()) << "a dead holder must not block: " << after.error();
}

TEST(InstanceGuard, ProgramsStartedByTheHolderDoNotInheritTheLock) {
  TempDir dir;
  test::writeScript(dir / "fetchvan", "sleep 3\n");
  {
    InstanceGuard guard("wirepost", dir.path());
    ASSERT_TRUE(guard.acquired());
    ASSERT_TRUE(openProgram((dir / "Fetchvan.exe").string(), "/P", dir.path().string()));
  }
  InstanceGuard next("wirepost", dir.path());
  EXPECT_TRUE(next.acquired());
}

TEST(InstanceGuard, AnUnusableDirectoryIsAnError) {
  TempDir dir;
  test::writeFile(dir / "file", "x");
  InstanceGuard guard("wirepost", dir / "file");
  EXPECT_EQ(guard.state(), InstanceGuard::State::kError);
  EXPECT_FALSE(guard.error().empty());
}

TEST(InstanceGuard, SlashesInTheNameStayInTheDirectory) {
  TempDir dir;
  InstanceGuard guard("a/b", dir.path());
  ASSERT_TRUE(guard.acquired());
  EXPECT_EQ(guard.lockFile(), dir / "instance-a_b.lock");
}

TEST(InstanceGuard, ExecutableName) {
  EXPECT_EQ(InstanceGuard::executableName(), "kv_platform_tests");
}

}  // namespace
}  // namespace kv::platform
