#include "platform/notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/datetime.h"
#include "tests/platform/temp_dir.h"

namespace kv::platform {
namespace {

using test::TempDir;

class Notify : public ::testing::Test {
 protected:
  TempDir dir;
  test::ScopedEnv runDir{"KV_RUN_DIR", dir.path().string()};
};

TEST_F(Notify, TheSenderWaitsUntilTheMessageIsHandled) {
  MessageListener listener;
  ASSERT_TRUE(listener.ok()) << listener.error();
  ASSERT_NE(listener.handle(), 0u);
  EXPECT_TRUE(std::filesystem::exists(windowSocketPath(listener.handle())));

  std::atomic<bool> handled{false};
  std::optional<WindowMessage> received;
  std::thread window([&] {
    received = listener.waitForMessage(5000, [&](const WindowMessage&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      handled = true;
    });
  });
  std::string error;
  const auto start = tickCount();
  const bool sent = sendWindowMessage(listener.handle(), {kCallerDoneMessage, 1, 0}, 5000, &error);
  const bool handledWhenReturned = handled;
  window.join();
  EXPECT_TRUE(sent) << error;
  EXPECT_TRUE(handledWhenReturned);
  EXPECT_GE(tickCount() - start, 140u);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->message, 1027u);
  EXPECT_EQ(received->wparam, 1);
  EXPECT_EQ(received->lparam, 0);
}

TEST_F(Notify, AnotherProcessCanSend) {
  MessageListener listener(123);
  ASSERT_TRUE(listener.ok()) << listener.error();
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(sendWindowMessage(123, {kCallerDoneMessage, 1, -5}) ? 0 : 1);
  }
  const auto msg = listener.waitForMessage(5000);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->lparam, -5);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Notify, NobodyListeningFailsAtOnce) {
  const auto start = tickCount();
  std::string error;
  EXPECT_FALSE(sendWindowMessage(987654, {kCallerDoneMessage, 1, 0}, 5000, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(sendWindowMessage(0, {kCallerDoneMessage, 1, 0}));
  EXPECT_LT(tickCount() - start, 1000u);
}

TEST_F(Notify, ASocketLeftByADeadListenerFailsAtOnceAndIsReplaced) {
  // A listener that died without cleaning up leaves its socket file behind.
  const auto path = windowSocketPath(555);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  const auto start = tickCount();
  EXPECT_FALSE(sendWindowMessage(555, {kCallerDoneMessage, 1, 0}, 5000));
  EXPECT_LT(tickCount() - start, 1000u);

  MessageListener listener(555);
  EXPECT_TRUE(listener.ok()) << listener.error();
}

TEST_F(Notify, AListenerThatDoesNotAnswerTimesOut) {
  MessageListener listener;  // never waits for a message
  ASSERT_TRUE(listener.ok());
  const auto start = tickCount();
  EXPECT_FALSE(sendWindowMessage(listener.handle(), {kCallerDoneMessage, 1, 0}, 300));
  const auto took = tickCount() - start;
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 2000u);
}

TEST_F(Notify, AHandlerSlowerThanTheTimeoutFailsTheSend) {
  MessageListener listener;
  std::thread window([&] {
    listener.waitForMessage(5000, [](const WindowMessage&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
  });
  EXPECT_FALSE(sendWindowMessage(listener.handle(), {kCallerDoneMessage, 1, 0}, 100));
  window.join();
}

TEST_F(Notify, HandlesAreDistinctAndAHandleInUseIsRefused) {
  MessageListener a;
  MessageListener b;
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_NE(a.handle(), b.handle());
  MessageListener again(a.handle());
  EXPECT_FALSE(again.ok());
  EXPECT_FALSE(again.error().empty());
  const auto path = windowSocketPath(b.handle());
  {
    MessageListener gone(4242);
    ASSERT_TRUE(gone.ok());
  }
  EXPECT_FALSE(std::filesystem::exists(windowSocketPath(4242)));  // removed at destruction
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Notify, MalformedMessagesAreDropped) {
  MessageListener listener;
  ASSERT_TRUE(listener.ok());
  std::thread client([&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, windowSocketPath(listener.handle()).c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const char text[] = "hello there\n";
      [[maybe_unused]] const ssize_t n = ::write(fd, text, sizeof text - 1);
    }
    ::close(fd);
  });
  EXPECT_FALSE(listener.waitForMessage(2000));
  client.join();
  EXPECT_FALSE(listener.waitForMessage(0));  // nothing waiting
}

}  // namespace
}  // namespace kv::platform
