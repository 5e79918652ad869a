// The program itself: started as a child with its control lines on a pipe, stopped by its
// process id.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

#include "table_client/game_messages.h"
#include "tools/table_server/tests/fake_table.h"

// Runs the server program as a child process and checks it from both ends: a FakeTable talks to it
// over a socket, while control lines go in through its stdin and log lines come back through its
// stdout. ServerProcess owns the child and both pipe ends. Each test first reads the "listening"
// line, because the port to connect to is taken from it, and finishes with "quit" and an exit
// status of 0.
extern char** environ;

namespace {

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    const char* dir = std::getenv("TORVANE_GAME_DIR");
    const std::string program = std::string(dir ? dir : ".") + "/table_server";
    int in[2], out[2];
    // A failed pipe leaves m_pid at -1, so Running() reports false.
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the write end of its own stdin, or it would never see end of file
    // there.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These pointers refer to the strings in program and args, which have to stay alive until
    // posix_spawn returns.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's copy of the write end closed, read() in LineStarting can report end of
    // file once the child is gone.
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~ServerProcess() {
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
    // Wait() resets m_pid to -1, so a child that was already reaped is neither signalled nor
    // waited for again.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
  }
  bool Running() const { return m_pid > 0; }
  void Write(const std::string& line) {
    const std::string l = line + "\n";
    ASSERT_EQ(write(m_in, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  // The next stdout line starting with `prefix`; empty when none comes in time.
  std::string LineStarting(const std::string& prefix, int waitMs = 5000) {
    // One deadline covers all the reads, so a stream of other lines cannot extend the wait.
    const int64_t deadline = MonotonicMs() + waitMs;
    for (;;) {
      for (size_t nl; (nl = m_buffer.find('\n')) != std::string::npos;) {
        std::string line = m_buffer.substr(0, nl);
        // Lines that do not match are dropped too, so callers must ask for lines in the order the
        // server prints them. An unfinished line stays in m_buffer for the next read or call.
        m_buffer.erase(0, nl + 1);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) return "";
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return "";
      char buf[1024];
      const ssize_t n = read(m_out, buf, sizeof buf);
      if (n <= 0) return "";
      m_buffer.append(buf, static_cast<size_t>(n));
    }
  }
  // Waits for the child to end by itself; its exit status, or -1.
  int Wait() {
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_pid = -1;
    // A child ended by a signal gives -1, not an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
};

TEST(TableServerProgram, ServesATableAndObeysItsControlLines) {
  ResetTableSessionState();
  ServerProcess server({"--port", "0", "--session-value", "0x5151", "--send-counter", "70"});
  ASSERT_TRUE(server.Running());
  const std::string listening = server.LineStarting("listening ");
  ASSERT_FALSE(listening.empty());
  // Skips the 10 characters of "listening "; text that is no number gives 0, which the next check
  // rejects.
  const int port = std::atoi(listening.c_str() + 10);
  ASSERT_GT(port, 0);

  FakeTable table(static_cast<uint16_t>(port), nullptr);
  ASSERT_TRUE(table.Connected());
  table.EnterTable(31, 0, 2);
  SeenFrame f;
  ASSERT_TRUE(table.ReadCode(3010, f));
  EXPECT_EQ(GetTableSessionState().sessionValue, 0x5151u);
  EXPECT_EQ(GetTableSessionState().sendCounter, 70u);
  ASSERT_TRUE(table.ReadCode(3002, f));
  // The prefix stops before the stamp's value, so a wrong stamp shows up in the comparison instead
  // of as a timeout.
  EXPECT_EQ(server.LineStarting("recv 1 code=3001 length=33 stamp="), "recv 1 code=3001 length=33 stamp=1");

  table.KeepAlive();
  ASSERT_TRUE(table.ReadCode(3011, f));
  EXPECT_TRUE(f.trailerOk);
  // The session's counter of 70 is now in use, so the next stamp is 71. A length of 17 means an
  // empty body.
  EXPECT_EQ(server.LineStarting("recv 1 code=3011"), "recv 1 code=3011 length=17 stamp=71");

  server.Write("3041 31 2");
  ASSERT_TRUE(table.ReadCode(3041, f));
  // The line's second argument, 2, sits at byte 16 of the body.
  EXPECT_EQ(wire::GetU16(f.body.data(), 16), 2);

  server.Write("3999");
  EXPECT_EQ(server.LineStarting("error: "), "error: no writer for code 3999 (use raw)");

  server.Write("drop");
  EXPECT_TRUE(table.ClosedByServer());
  EXPECT_EQ(server.LineStarting("closed 1"), "closed 1 dropped");

  server.Write("quit");
  EXPECT_EQ(server.Wait(), 0);
}

// With the lobby's table the program seats its computer players and plays: the table may
// start, the computers are ready, and a hand is dealt from the game folder's maps.
TEST(TableServerProgram, PlaysTheLobbysTable) {
  ResetTableSessionState();
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  const std::string game = dir ? dir : ".";
  ServerProcess server({"--table", game + "/table.ini", "--pace", "600000", "--seed", "7"});
  ASSERT_TRUE(server.Running());
  const std::string listening = server.LineStarting("listening ");
  ASSERT_FALSE(listening.empty());
  FakeTable table(static_cast<uint16_t>(std::atoi(listening.c_str() + 10)), nullptr);
  table.EnterTable(1001, 1, 0);
  SeenFrame f;
  ASSERT_TRUE(table.ReadCode(3106, f));
  // The local player and the two computers, with the table's names.
  ASSERT_EQ(f.body.size(), 3 * server_body::kPersonRecordSize);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.body.data() + 4), "电脑二");
  EXPECT_EQ(wire::GetU32(f.body.data(), 512), 1001u);
  ASSERT_TRUE(table.ReadCode(601, f));
  // Read takes the very next frame, so the two 602 frames must follow 601 directly, seat 1 before
  // seat 2.
  for (int16_t seat : {1, 2}) {
    ASSERT_TRUE(table.Read(f));
    EXPECT_EQ(f.code, 602);
    EXPECT_EQ(wire::GetI16(f.body.data(), 0), seat);
  }
  CLinkMessage_Start ready;
  ready.seat = 0;
  table.SendRecord(ready);
  ASSERT_TRUE(table.ReadCode(606, f));
  CLinkMessage_MapChoice choice;
  choice.seat = 0;
  // Map numbers start at 0.
  choice.map = 1;
  table.SendRecord(choice);
  ASSERT_TRUE(table.ReadCode(608, f));
  // The second map of map.txt: 11 by 11.
  EXPECT_EQ(wire::GetI16(f.body.data(), 4), 11);
  EXPECT_EQ(wire::GetI16(f.body.data(), 6), 11);
  // Bytes 8 and 9 hold the number of tiles dealt.
  EXPECT_GT(wire::GetI16(f.body.data(), 8), 0);
  server.Write("quit");
  EXPECT_EQ(server.Wait(), 0);
}

}  // namespace
