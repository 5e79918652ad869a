// How the server shares itself between tables: a table that floods is served in turns and
// dropped when it reads nothing, and running out of descriptors rests the listening socket
// instead of spinning on it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include "tools/table_server/tests/fake_table.h"

namespace {

int CountPrefix(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST(Connections, AFloodingTableIsServedInTurnsAndDroppedWhenItReadsNothing) {
  ResetTableSessionState();
  std::vector<std::string> log;
  TableServerOptions o;
  o.sessionValue = 7;
  o.sendCounter = 10;
  o.maxPendingOutput = 64 * 1024;
  TableServer server(o, [&](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(server.Listen());
  FakeTable flood(server.Port(), &server);
  flood.EnterTable(1, 0, 0);
  SeenFrame f;
  ASSERT_TRUE(flood.ReadCode(3002, f));
  FakeTable good(server.Port(), &server);
  good.EnterTable(2, 0, 1);
  ASSERT_TRUE(good.ReadCode(3002, f));

  // Keep-alives (each answered, never read) as fast as the socket takes them.
  TableFrameHeader h(framework_code::kKeepAlive, 0);
  TableFrameBuffer one;
  h.PackEmpty(one);
  std::vector<uint8_t> burst;
  for (int i = 0; i < 4000; ++i) burst.insert(burst.end(), one.GetData(), one.GetData() + one.GetSize());
  // Whole frames in a row, however the socket cuts them.
  size_t queued = 0;
  auto pump = [&] {
    const size_t at = queued % one.GetSize();
    queued += flood.SendSome(burst.data() + at, burst.size() - at);
  };
  for (int i = 0; i < 40; ++i) pump();
  ASSERT_GT(queued, 4 * o.readBudget);

  good.KeepAlive();
  for (int round = 0; round < 50 && CountPrefix(log, "recv 2 code=3011") == 0; ++round) server.RunOnce(0);
  const auto goodLine = std::find_if(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind("recv 2 code=3011", 0) == 0;
  });
  ASSERT_NE(goodLine, log.end());
  // Before the good table's turn came, the flood had at most a round or two of reads.
  const int floodBefore = static_cast<int>(std::count_if(log.begin(), goodLine, [](const std::string& l) {
    return l.rfind("recv 1 code=3011", 0) == 0;
  }));
  EXPECT_LE(floodBefore, static_cast<int>(2 * o.readBudget / one.GetSize() + 2));
  EXPECT_TRUE(good.ReadCode(3011, f));

  // The flood's answers pile up unread until the server gives it up.
  for (int round = 0; round < 20000 && server.FindConnection(1) != nullptr; ++round) {
    server.RunOnce(0);
    pump();
  }
  EXPECT_EQ(server.FindConnection(1), nullptr);
  EXPECT_EQ(CountPrefix(log, "closed 1 overflow"), 1);
  good.KeepAlive();
  EXPECT_TRUE(good.ReadCode(3011, f));
}

TEST(Connections, RunningOutOfDescriptorsRestsTheListenerInsteadOfSpinning) {
  std::vector<std::string> log;
  int64_t now = 1000;
  TableServerOptions o;
  o.acceptBackoffMs = 500;
  o.clock = [&] { return now; };
  TableServer server(o, [&](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(server.Listen());

  // A table waits in the queue while the process has no descriptor left.
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> fillers;
  rlimit low = saved;
  low.rlim_cur = 128;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int fd; (fd = dup(client)) >= 0;) fillers.push_back(fd);

  for (int i = 0; i < 20; ++i) server.RunOnce(0);
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(CountPrefix(log, "accept failed: "), 1) << ::testing::PrintToString(log);

  // Descriptors are free again, but the listener rests until its time is up.
  server.RunOnce(0);
  EXPECT_EQ(CountPrefix(log, "open "), 0);
  now += 500;
  server.RunOnce(0);
  EXPECT_EQ(CountPrefix(log, "open 1"), 1) << ::testing::PrintToString(log);
  close(client);
}

}  // namespace
