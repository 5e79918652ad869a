// The people at one game table as real processes: the table-server stand-in, and for every
// person a lobby stand-in with its own TorvaneTest (its own registry, so its own objects and
// settings). Two players talk through the chat's input line, each table labelling a received
// line from its own record of the sender; a watcher who comes and goes appears in and leaves
// both players' person lists with the watcher lines; the lobby's advert and instant message
// reach the chat; the server's 3027 naming a table's own person ends that table's game and
// its process.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lobby_process.h"
#include "platform/base/text.h"

namespace {

using lobbytest::Child;
using lobbytest::GameDir;

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Texts in this file are the system's code page; the lobby's lines and files are UTF-8.
std::string Utf8(const std::string& cp936) { return platform::Cp936ToUtf8(cp936); }
std::string Local(const std::string& utf8) { return platform::Utf8ToCp936(utf8); }

// A person of the game table, as every description names it.
struct Person {
  int id;
  const char* username;
  const char* nickname;
  int seat;
};
const Person kAnn{2001, "安妮", "Ann", 0};
const Person kBen{2002, "本尼", "Ben", 1};
const Person kCal{2003, "卡尔", "Cal", 1};  // watches Ben's seat

// What a table shows: the chat's lines and the person list's rows (cells).
struct Panes {
  std::vector<std::string> chat;
  std::vector<std::vector<std::string>> persons;
  bool HasLine(const std::string& line) const { return std::count(chat.begin(), chat.end(), line) > 0; }
  int CountLine(const std::string& line) const { return static_cast<int>(std::count(chat.begin(), chat.end(), line)); }
  bool HasLineWith(const std::string& part) const {
    return std::any_of(chat.begin(), chat.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  bool Lists(const Person& p) const {
    return std::any_of(persons.begin(), persons.end(), [&](const std::vector<std::string>& row) {
      return std::find(row.begin(), row.end(), p.username) != row.end();
    });
  }
  std::string Dump() const {
    std::string s = "chat:\n";
    for (const std::string& l : chat) s += "  " + Utf8(l) + "\n";
    s += "persons:\n";
    for (const auto& row : persons) {
      s += " ";
      for (const std::string& c : row) s += " [" + Utf8(c) + "]";
      s += "\n";
    }
    return s;
  }
};

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = row.find('\t', start);
    cells.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

class PeopleAtOneTable : public ::testing::Test {
 protected:
  // One person's table: the lobby stand-in and, through it, its TorvaneTest.
  struct Table {
    Child lobby;
    std::string dir;

    Panes Read() {
      Panes panes;
      lobby.Send("panes");
      if (lobby.WaitFor("panes-begin", 10000).empty()) return panes;
      for (;;) {
        const std::string l = lobby.ReadLine(10000);
        if (l == "panes-end" || l == "<eof>" || l == "<timeout>") break;
        if (l.rfind("chat ", 0) == 0) panes.chat.push_back(Local(l.substr(5)));
        if (l.rfind("person ", 0) == 0) panes.persons.push_back(Cells(Local(l.substr(7))));
      }
      return panes;
    }
    // Reads the panes until `done` holds (bounded); the last reading either way.
    Panes Until(const std::function<bool(const Panes&)>& done, int timeoutMs = 20000) {
      const int64_t end = NowMs() + timeoutMs;
      for (;;) {
        Panes p = Read();
        if (done(p) || NowMs() > end) return p;
        poll(nullptr, 0, 50);
      }
    }
  };

  void SetUp() override {
    char tmpl[] = "/tmp/torvane-people-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The server knows all three; it seats nobody itself, so no hand starts.
    ASSERT_TRUE(server_.Start(GameDir() + "/table_server",
                              {"--port", "0", "--table", Description("server.ini", {kAnn, kBen, kCal}, nullptr)}));
    const std::string listening = server_.WaitFor("listening ");
    ASSERT_FALSE(listening.empty());
    port_ = std::stoi(listening.substr(10));
  }
  void TearDown() override {
    server_.Send("quit");
    server_.Wait(10000);
    const std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  // A table description (UTF-8) of the persons the lobby hands over, the local one `me`.
  std::string Description(const std::string& name, const std::vector<Person>& persons, const Person* me) {
    std::ostringstream t;
    t << "[server]\naddress=127.0.0.1\nport=" << port_ << "\n"
      << "[table]\nseats=2\ndesk=1\nroom=1\n";
    if (me) t << "me=" << me->username << "\n";
    t << "[folders]\ndll_file=lib\\qarnis01.dll\n"
      << "[levels]\nscore_per_level=100\nname0=新手\n";
    int n = 0;
    for (const Person& p : persons)
      t << "[person" << ++n << "]\nid=" << p.id << "\nusername=" << p.username << "\nnickname=" << p.nickname
        << "\nsex=1\nstatus=4\ndeskno=1\nseatno=" << p.seat << "\n";
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << Utf8(t.str());
    return path;
  }

  // Starts the person's lobby with its own registry; answers when the table is shown.
  void Open(Table& table, const Person& me, const std::vector<Person>& persons, std::vector<std::string> extra = {}) {
    table.dir = dir_ + "/" + std::to_string(me.id);
    ASSERT_EQ(system(("mkdir -p '" + table.dir + "'").c_str()), 0);
    setenv("TORVANE_REGISTRY", (table.dir + "/registry").c_str(), 1);
    setenv("TORVANE_SNAPSHOT", (table.dir + "/table.png").c_str(), 1);
    const std::string reg = "'" + GameDir() + "/regsvr' PtbControls.so link.so Pavolet.so >/dev/null";
    ASSERT_EQ(system(reg.c_str()), 0);
    ASSERT_EQ(system(("'" + GameDir() + "/TorvaneTest' -RegServer").c_str()), 0);
    std::vector<std::string> args{"--table", Description(std::to_string(me.id) + ".ini", persons, &me), "--wait"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(table.lobby.Start(GameDir() + "/lobby", args, table.dir + "/table.err"));
    ASSERT_FALSE(table.lobby.WaitFor("created").empty());
    ASSERT_FALSE(table.lobby.WaitFor("shown").empty());
  }

  // The server's lines up to one that holds `part`; the line, or empty.
  std::string ServerSays(const std::string& part) {
    for (;;) {
      const std::string l = server_.ReadLine(30000);
      if (l == "<eof>" || l == "<timeout>") return {};
      if (l.find(part) != std::string::npos) return l;
    }
  }
  // The connection of the table that logs in next, once the server has answered its login.
  int LoggedIn() {
    const std::string l = ServerSays(" code=3001 ");
    if (l.rfind("recv ", 0) != 0) return -1;
    const int conn = std::atoi(l.c_str() + 5);
    return ServerSays("sent " + std::to_string(conn) + " code=3002").empty() ? -1 : conn;
  }

  std::string dir_;
  int port_ = 0;
  Child server_;
};

std::string Line(const char* fmt, const Person& p, const Person* watched = nullptr) {
  char buf[256];
  if (watched)
    std::snprintf(buf, sizeof buf, fmt, p.nickname, p.username, watched->nickname);
  else
    std::snprintf(buf, sizeof buf, fmt, p.nickname, p.username);
  return buf;
}

TEST_F(PeopleAtOneTable, ChatWatcherLobbyMessagesAndTheOwnLeave) {
  Table ann, ben, cal;
  ASSERT_NO_FATAL_FAILURE(Open(ann, kAnn, {kAnn, kBen}));
  const int annConn = LoggedIn();
  ASSERT_GT(annConn, 0);
  ASSERT_NO_FATAL_FAILURE(Open(ben, kBen, {kAnn, kBen}));
  ASSERT_GT(LoggedIn(), 0);

  // Both players are in both lists from the lobby.
  for (Table* t : {&ann, &ben}) {
    const Panes p = t->Until([](const Panes& p) { return p.Lists(kAnn) && p.Lists(kBen); });
    EXPECT_TRUE(p.Lists(kAnn) && p.Lists(kBen)) << p.Dump();
  }

  // Ann types a line into her chat's input line; the server relays it to both tables as 3819.
  // Ben shows it under his own record of Ann, and Ann's table shows the line it gets back, once.
  ann.lobby.Send(Utf8("chat hi 你好"));
  const std::string said = Line("%s(%s)说：", kAnn) + "hi 你好";
  Panes b = ben.Until([&](const Panes& p) { return p.HasLine(said); });
  EXPECT_TRUE(b.HasLine(said)) << Utf8(said) << "\n" << b.Dump();
  Panes a = ann.Until([&](const Panes& p) { return p.HasLine(said); });
  EXPECT_EQ(a.CountLine(said), 1) << a.Dump();

  // Cal watches Ben's seat: both players' lists gain him, both chats say so.
  ASSERT_NO_FATAL_FAILURE(Open(cal, kCal, {kAnn, kBen, kCal}, {"--watch", "1"}));
  ASSERT_GT(LoggedIn(), 0);
  const std::string came = Line("%s(%s[旁观<%s>])进入牌桌", kCal, &kBen);
  for (Table* t : {&ann, &ben}) {
    const Panes p = t->Until([&](const Panes& p) { return p.Lists(kCal) && p.HasLine(came); });
    EXPECT_TRUE(p.Lists(kCal)) << p.Dump();
    EXPECT_TRUE(p.HasLine(came)) << Utf8(came) << "\n" << p.Dump();
  }

  // Cal's lobby lets his table go: he leaves both lists with the leaving line.
  cal.lobby.Send("stop");
  EXPECT_EQ(cal.lobby.WaitFor("table-exit"), "table-exit status=0");
  const std::string gone = Line("%s(%s[旁观<%s>])离开了", kCal, &kBen);
  for (Table* t : {&ann, &ben}) {
    const Panes p = t->Until([&](const Panes& p) { return !p.Lists(kCal) && p.HasLine(gone); });
    EXPECT_FALSE(p.Lists(kCal)) << p.Dump();
    EXPECT_TRUE(p.HasLine(gone)) << Utf8(gone) << "\n" << p.Dump();
    EXPECT_TRUE(p.Lists(kAnn) && p.Lists(kBen)) << p.Dump();
  }

  // The lobby's advert and instant message reach Ben's chat.
  ben.lobby.Send(Utf8("adv 0 - 今晚比赛八点开始"));
  ben.lobby.Send(Utf8("im 9 2002 明天见"));
  b = ben.Until([](const Panes& p) { return p.HasLineWith("今晚比赛八点开始") && p.HasLine("明天见"); });
  EXPECT_TRUE(b.HasLineWith("今晚比赛八点开始")) << b.Dump();
  EXPECT_TRUE(b.HasLine("明天见")) << b.Dump();
  a = ann.Read();
  EXPECT_FALSE(a.HasLine("明天见")) << a.Dump();

  // The server says Ann's own person left (3027): her game ends and her table's process with it.
  server_.Send("@" + std::to_string(annConn) + " 3027");
  EXPECT_EQ(ann.lobby.WaitFor("table-exit"), "table-exit status=0");
  EXPECT_EQ(ann.lobby.Wait(), 0);
  EXPECT_FALSE(ServerSays("closed " + std::to_string(annConn)).empty());

  ben.lobby.Send("stop");
  EXPECT_EQ(ben.lobby.WaitFor("table-exit"), "table-exit status=0");
}

}  // namespace
