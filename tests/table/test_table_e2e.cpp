// The table end to end: the lobby stand-in starts Torvane, Torvane logs in to the table-server
// stand-in (3001 of 65 bytes, 3010 answered with 3011) and keeps the connection alive; the
// leave dialog's "强制退出" before the start sends 3005 and the process ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "lobby_process.h"

namespace {

using lobbytest::Child;
using lobbytest::GameDir;

class TableEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/torvane-table-XXXXXX";
    dir = mkdtemp(tmpl);
    setenv("TORVANE_REGISTRY", (dir + "/registry").c_str(), 1);
    // Torvane on the window system's virtual clock: its keep-alive falls due as soon as it idles.
    setenv("TORVANE_VIRTUAL_CLOCK", "1", 1);
    setenv("TORVANE_SNAPSHOT", (dir + "/table.png").c_str(), 1);
    const std::string reg = "'" + GameDir() + "/regsvr' PtbControls.so link.so Pavolet.so >/dev/null";
    ASSERT_EQ(system(reg.c_str()), 0);
  }
  void TearDown() override {
    unsetenv("TORVANE_VIRTUAL_CLOCK");
    unsetenv("TORVANE_SNAPSHOT");
    const std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  // The default table of the game folder, pointed at the server's port.
  std::string Table(int port) {
    std::ifstream in(GameDir() + "/table.ini");
    std::ostringstream out;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("port=", 0) == 0 && out.str().find("[proxy]") == std::string::npos) l = "port=" + std::to_string(port);
      out << l << "\n";
    }
    const std::string path = dir + "/table.ini";
    std::ofstream(path) << out.str();
    return path;
  }
  std::string dir;
};

// The server's lines up to one that starts with `prefix`; the matching line, or empty.
std::string ServerWait(Child& server, const std::string& prefix, std::vector<std::string>* seen) {
  for (;;) {
    std::string l = server.ReadLine(30000);
    if (l == "<eof>" || l == "<timeout>") return {};
    seen->push_back(l);
    if (l.rfind(prefix, 0) == 0) return l;
  }
}

TEST_F(TableEndToEnd, LoginKeepAliveAndAForcedLeaveBeforeTheStart) {
  Child server;
  ASSERT_TRUE(server.Start(GameDir() + "/table_server", {"--port", "0"}));
  const std::string listening = server.WaitFor("listening ");
  ASSERT_FALSE(listening.empty());
  const int port = std::stoi(listening.substr(10));

  Child lobby;
  ASSERT_EQ(system(("'" + GameDir() + "/TorvaneTest' -RegServer").c_str()), 0);  // the variant that answers "leave"
  ASSERT_TRUE(lobby.Start(GameDir() + "/lobby", {"--table", Table(port), "--wait"}, dir + "/table.err"));
  ASSERT_FALSE(lobby.WaitFor("created").empty());
  ASSERT_FALSE(lobby.WaitFor("shown").empty());

  std::vector<std::string> seen;
  // 3001: header length 33 (a 16-byte body and the trailer), 65 bytes with the header.
  EXPECT_FALSE(ServerWait(server, "recv 1 code=3001 length=33", &seen).empty());
  EXPECT_FALSE(ServerWait(server, "sent 1 code=3010", &seen).empty());
  EXPECT_FALSE(ServerWait(server, "recv 1 code=3011", &seen).empty());  // the login's answer
  EXPECT_FALSE(ServerWait(server, "recv 1 code=3011", &seen).empty());  // a keep-alive
  for (const std::string& l : seen) EXPECT_EQ(l.find("violation"), std::string::npos) << l;

  // "强制退出" before the table has started: 3005, then the table client ends.
  lobby.Send("leave 160");
  EXPECT_FALSE(ServerWait(server, "recv 1 code=3005", &seen).empty()) << [&] {
    std::string all;
    for (const std::string& l : seen) all += l + "\n";
    return all;
  }();
  EXPECT_EQ(lobby.WaitFor("table-exit", 30000), "table-exit status=0");
  EXPECT_EQ(lobby.Wait(), 0);
  server.Send("quit");
}

}  // namespace
