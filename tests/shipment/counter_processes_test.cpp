// Two programs taking shipment ids from one SHIPNO at the same time never take the same one.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/shipment/numbering_test_station.h"

extern char** environ;

namespace kv::shipment::test {
namespace {

// Starts the id-taking program with its output in `output`; its process id.
pid_t Start(const std::string& dataDir, long count, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string countText = std::to_string(count);
  std::vector<char*> argv = {const_cast<char*>(KV_TAKE_SHIPMENT_IDS),
                             const_cast<char*>(dataDir.c_str()),
                             const_cast<char*>(countText.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, KV_TAKE_SHIPMENT_IDS, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::vector<long> Ids(const std::string& output) {
  std::vector<long> ids;
  std::ifstream in(output);
  for (long id = 0; in >> id;) ids.push_back(id);
  return ids;
}

TEST(CounterProcesses, TwoProgramsTakingIdsAtOnceNeverTakeTheSameOne) {
  constexpr long kEach = 10000;
  NumberingStation n;
  n.ShipNo(5000);
  const std::string out1 = n.st.data + "/ids1.txt";
  const std::string out2 = n.st.data + "/ids2.txt";
  const pid_t first = Start(n.st.data, kEach, out1);
  const pid_t second = Start(n.st.data, kEach, out2);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::set<long> distinct;
  for (const std::string& output : {out1, out2}) {
    const std::vector<long> ids = Ids(output);
    EXPECT_EQ(static_cast<long>(ids.size()), kEach) << output;
    distinct.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(static_cast<long>(distinct.size()), 2 * kEach);
  EXPECT_EQ(*distinct.begin(), 5001);
  EXPECT_EQ(*distinct.rbegin(), 5000 + 2 * kEach);
  EXPECT_EQ(n.Field("SHIPNO", "SHIPMENTID"), std::to_string(5000 + 2 * kEach));
}

}  // namespace
}  // namespace kv::shipment::test
