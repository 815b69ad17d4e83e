// The dcserver program itself: its first line, its maintenance commands, and how it stops.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/dcserver/server_fixture.h"
#include "tests/dcserver/test_certificate.h"

extern char** environ;

namespace kv::testing {
namespace {

const std::string kProgram = std::string(KV_BINARY_DIR) + "/tools/dcserver/dcserver";

// A child process with its standard input and output on pipes.
struct Child {
  pid_t pid = -1;
  int in = -1;   // our end of its standard input
  int out = -1;  // our end of its standard output

  bool start(const std::vector<std::string>& args) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
    return rc == 0;
  }

  std::string readLine() {
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  void closeInput(const std::string& text) {
    if (!text.empty()) (void)!write(in, text.data(), text.size());
    close(in);
    in = -1;
  }

  // The exit status, waiting at most about a minute; -1 when it had to be killed.
  int wait() {
    for (int i = 0; i < 1200; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
  }

  ~Child() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("kv-dcbin-"); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

int portOf(const std::string& line) {
  const std::string prefix = "listening 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return std::stoi(line.substr(prefix.size()));
}

TEST_F(ProgramTest, ServesUntilSignalled) {
  for (int signal : {SIGTERM, SIGINT}) {
    Child server;
    ASSERT_TRUE(server.start({"--data", dir_.string(), "--port", "0", "--idle-exit", "60"}));
    int port = portOf(server.readLine());
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post("/v1/connect?mode=1", "", "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_NE(res->get_header_value("ZAL-Result").find("code=0"), std::string::npos);
    kill(server.pid, signal);
    EXPECT_EQ(server.wait(), 0);
  }
}

TEST_F(ProgramTest, ServesHttpsWithTheGivenCertificate) {
  TestCertificate ca, cert;
  ASSERT_TRUE(MakeTestCertificates(dir_, "dc", "IP:127.0.0.1", ca, cert));
  Child server;
  ASSERT_TRUE(server.start({"--data", (dir_ / "data").string(), "--port", "0", "--idle-exit", "60",
                            "--cert", cert.certFile.string(), "--key", cert.keyFile.string()}));
  const int port = portOf(server.readLine());
  ASSERT_GT(port, 0);
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(ca.certFile.c_str());
  client.enable_server_certificate_verification(true);
  auto res = client.Post("/v1/connect?mode=1", "", "application/octet-stream");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_NE(res->get_header_value("ZAL-Result").find("code=0"), std::string::npos);
  kill(server.pid, SIGTERM);
  EXPECT_EQ(server.wait(), 0);

  // A key that does not load is refused at start.
  Child bad;
  ASSERT_TRUE(bad.start({"--data", (dir_ / "data").string(), "--cert", cert.certFile.string(),
                         "--key", cert.certFile.string()}));
  bad.closeInput("");
  EXPECT_NE(bad.wait(), 0);
}

TEST_F(ProgramTest, StopsByItselfWhenIdle) {
  Child server;
  ASSERT_TRUE(server.start({"--data", dir_.string(), "--idle-exit", "1"}));
  EXPECT_GT(portOf(server.readLine()), 0);
  EXPECT_EQ(server.wait(), 0);
}

TEST_F(ProgramTest, MaintenanceCommandsTakeSecretsFromStandardInput) {
  Child add;
  ASSERT_TRUE(add.start({"--data", dir_.string(), "add-mailbox", "ZAL42"}));
  add.closeInput("S3cret-Box-42\n");
  EXPECT_EQ(add.wait(), 0);
  Child pw;
  ASSERT_TRUE(pw.start({"--data", dir_.string(), "set-commission-password"}));
  pw.closeInput("K9QZ7\n");
  EXPECT_EQ(pw.wait(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "mailboxes/ZAL42/account"));
  EXPECT_FALSE(AnyFileHolds(dir_, "S3cret-Box-42"));
  EXPECT_FALSE(AnyFileHolds(dir_, "K9QZ7"));

  Child bad;
  ASSERT_TRUE(bad.start({"--data", dir_.string(), "add-mailbox", "../etc"}));
  bad.closeInput("x\n");
  EXPECT_NE(bad.wait(), 0);
  Child badFault;
  ASSERT_TRUE(badFault.start({"--data", dir_.string(), "--fail", "upload=explode"}));
  badFault.closeInput("");
  EXPECT_NE(badFault.wait(), 0);
}

}  // namespace
}  // namespace kv::testing
