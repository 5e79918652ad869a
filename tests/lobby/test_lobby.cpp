// The lobby stand-in and the table client as two real processes: activation through the
// registry, the settings crossing IStartGame, the invitation's answer coming back, and the
// table client's end once the lobby lets go; registration switches and a start by hand.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "lobby_process.h"
#include "platform/base/text.h"
#include "platform/win/registry.h"

namespace {

using lobbytest::Child;
using lobbytest::GameDir;

std::string g_dir;  // this run's temporary folder

class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/torvane-lobby-XXXXXX";
    g_dir = mkdtemp(tmpl);
    setenv("TORVANE_REGISTRY", (g_dir + "/registry").c_str(), 1);
    // The controls the table window hosts, registered as the main job registers them.
    const std::string reg = "'" + GameDir() + "/regsvr' PtbControls.so link.so Pavolet.so >/dev/null";
    if (system(reg.c_str()) != 0) std::fprintf(stderr, "lobby test: the controls could not be registered\n");
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + g_dir + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
};
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new Env);

std::string WriteTable(const std::string& name, const std::string& text) {
  std::string path = g_dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// A table of three persons (one id repeated, one watcher, a status the table replaces, two
// persons of the same name) and every setting the lobby hands over.
std::string FullTable(int watchStyle, const std::string& extra = "") {
  std::ostringstream t;
  t << "[server]\naddress=127.0.0.1\nport=7010\n"
    << "[proxy]\nuse=1\nsocket_type=2\nneeds_password=1\naddress=10.1.2.3\nport=1080\nuser=puser\npassword=Pw-9731\n"
    << "[table]\nseats=4\ndesk=3\nroom=42\nwatch_style=" << watchStyle << "\ndouble_desk=1\n"
    << "service_type=5\ngame_type=6\nsub_type=7\ncom_info=info\nreview_file=hand.rev\n"
    << "game_adv=http://adv/game\ntable_adv=http://adv/table\npage_url=http://page\nhelp_url=http://help\n"
    << "me=amy\n" << extra
    << "[levels]\nscore_per_level=100\nname0=novice\nname1=adept\n"
    << "[person1]\nid=11\nusername=amy\nstatus=0\ndeskno=3\nseatno=0\n"
    << "[person2]\nid=12\nusername=bob\nstatus=5\ndeskno=3\nseatno=1\n"
    << "[person3]\nid=11\nusername=again\nstatus=4\n"
    << "[person4]\nid=13\nusername=amy\nstatus=4\ndeskno=3\nseatno=2\n";
  return t.str();
}

std::map<std::string, std::string> Settings(Child& lobby) {
  lobby.Send("settings");
  std::map<std::string, std::string> kv;
  if (lobby.WaitFor("settings-begin").empty()) return kv;
  for (;;) {
    std::string l = lobby.ReadLine();
    if (l == "settings-end" || l == "<eof>" || l == "<timeout>") break;
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string k = l.substr(0, eq);
    if (kv.count(k)) kv[k] += ";";
    kv[k] += l.substr(eq + 1);
  }
  return kv;
}

std::string LobbyPath() { return GameDir() + "/lobby"; }
std::string TorvanePath() { return GameDir() + "/Torvane"; }

std::string RegValue(const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != 0) return "<missing>";
  char buf[512] = {};
  DWORD size = sizeof buf, type = 0;
  LSTATUS rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == 0 ? std::string(buf) : "<no value>";
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  Child t;
  if (!t.Start(program, args)) return -2;
  return t.Wait();
}
int RunTorvane(const std::vector<std::string>& args) { return RunProgram(TorvanePath(), args); }

// The lobby, with the test variant of the table registered: it answers the members that read
// the table's settings and press the invitation's button.
bool StartLobby(Child& lobby, const std::vector<std::string>& args, const std::string& err = "") {
  return RunProgram(GameDir() + "/TorvaneTest", {"-RegServer"}) == 0 && lobby.Start(LobbyPath(), args, err);
}

TEST(Lobby, SettingsCrossIStartGameAndTheInvitationsAnswerComesBack) {
  const std::string table = WriteTable("full.ini", FullTable(0));
  const std::string err = g_dir + "/full.err";
  setenv("TORVANE_TRACE", "1", 1);
  Child lobby;
  ASSERT_TRUE(StartLobby(lobby, {"--table", table}, err));
  unsetenv("TORVANE_TRACE");
  std::string created = lobby.WaitFor("created");
  ASSERT_FALSE(created.empty()) << "lobby: " << (lobby.lines().empty() ? "" : lobby.lines().back());
  EXPECT_NE(created, "created pid=0");  // the lobby started the server
  ASSERT_FALSE(lobby.WaitFor("shown").empty());

  auto s = Settings(lobby);
  EXPECT_EQ(s["game_server"], "127.0.0.1:7010");
  EXPECT_EQ(s["proxy"], "10.1.2.3:1080");
  EXPECT_EQ(s["proxy_style"], "1,2,1");
  EXPECT_EQ(s["proxy_user"], "puser");
  EXPECT_EQ(s["proxy_password"], "set");
  // The repeated id 11 is dropped; status 0 becomes 4, the watcher keeps 5.
  EXPECT_EQ(s["persons"], "3");
  EXPECT_EQ(s["person"], "11,amy,4,3,0;12,bob,5,3,1;13,amy,4,3,2");
  EXPECT_EQ(s["me"], "13");  // the last "amy"
  EXPECT_EQ(s["seats"], "4");
  EXPECT_EQ(s["room"], "42");
  EXPECT_EQ(s["types"], "5,6,7");
  EXPECT_EQ(s["player"], "1");
  EXPECT_EQ(s["review"], "0");
  EXPECT_EQ(s["double"], "1");
  EXPECT_EQ(s["cominfo"], "info");
  EXPECT_EQ(s["review_file"], "hand.rev");
  EXPECT_EQ(s["adv"], "http://adv/game,http://adv/table");
  EXPECT_EQ(s["pages"], "http://page,http://help");
  EXPECT_EQ(s["score_per_level"], "100");
  EXPECT_EQ(s["level_name"], "novice;adept");
  EXPECT_NE(s["dll_file"].find("qarnis01.dll"), std::string::npos);
  EXPECT_EQ(s["table_windows"], "1");

  // A second ShowWindow builds nothing.
  lobby.Send("show");
  ASSERT_FALSE(lobby.WaitFor("shown").empty());
  EXPECT_EQ(Settings(lobby)["table_windows"], "1");

  // Lines for the open table's chat cross too (the chat part itself comes with the table window).
  lobby.Send("adv 44 http://adv/line an advert");
  lobby.Send("im 12 13 hello");
  EXPECT_EQ(Settings(lobby)["persons"], "3");

  // The invitation, agreed by the local player, reaches the lobby as (roomno, isagree, joined_id).
  lobby.Send("join carl 5501");
  EXPECT_EQ(Settings(lobby)["join_question"], "5501");
  lobby.Send("accept");
  EXPECT_EQ(lobby.WaitFor("AgreeOrNot"), "AgreeOrNot roomno=42 isagree=1 joined_id=5501 vt=2,2,3");

  // Let go: the server's monitor ends it about a second later, cleanly.
  auto released = std::chrono::steady_clock::now();
  lobby.Send("stop");
  ASSERT_FALSE(lobby.WaitFor("released").empty());
  EXPECT_EQ(lobby.WaitFor("table-exit"), "table-exit status=0");
  auto took = std::chrono::steady_clock::now() - released;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_EQ(lobby.Wait(), 0);

  std::ifstream in(err);
  std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(trace.find("Pw-9731"), std::string::npos);
}

TEST(Lobby, WatchStyleGivesPlayerWatcherAndReview) {
  struct Case {
    int style;
    const char* player;
    const char* review;
  } cases[] = {{0, "1", "0"}, {1, "0", "0"}, {2, "0", "1"}, {3, "1", "0"}};
  for (const Case& c : cases) {
    const std::string table = WriteTable("watch.ini", FullTable(c.style));
    Child lobby;
    ASSERT_TRUE(StartLobby(lobby, {"--table", table}));
    ASSERT_FALSE(lobby.WaitFor("shown").empty()) << c.style;
    auto s = Settings(lobby);
    EXPECT_EQ(s["player"], c.player) << c.style;
    EXPECT_EQ(s["review"], c.review) << c.style;
    lobby.CloseInput();  // the end of input lets the table go too
    EXPECT_EQ(lobby.WaitFor("table-exit"), "table-exit status=0") << c.style;
    EXPECT_EQ(lobby.Wait(), 0);
  }
}

TEST(Lobby, SetMyIdChoosesTheLocalPersonAndATableWithoutOneCloses) {
  {
    const std::string table = WriteTable("byid.ini", FullTable(0, "my_id=12\n"));
    Child lobby;
    ASSERT_TRUE(StartLobby(lobby, {"--table", table}));
    ASSERT_FALSE(lobby.WaitFor("shown").empty());
    EXPECT_EQ(Settings(lobby)["me"], "12");
    lobby.Send("stop");
    EXPECT_EQ(lobby.WaitFor("table-exit"), "table-exit status=0");
  }
  {
    // Nobody is named: the table does not open, and its process ends without the lobby.
    std::string text = FullTable(0);
    text.replace(text.find("me=amy\n"), 7, "me=nobody\n");
    const std::string table = WriteTable("nobody.ini", text);
    Child lobby;
    ASSERT_TRUE(StartLobby(lobby, {"--table", table, "--wait"}));
    EXPECT_EQ(lobby.WaitFor("table-exit", 20000), "table-exit status=0");
    EXPECT_EQ(lobby.Wait(), 0);
  }
}

TEST(Lobby, ALobbyThatDiesLetsTheTableGo) {
  const std::string table = WriteTable("dies.ini", FullTable(0));
  Child lobby;
  ASSERT_TRUE(StartLobby(lobby, {"--table", table}));
  std::string created = lobby.WaitFor("created pid=");
  ASSERT_FALSE(created.empty());
  pid_t server = static_cast<pid_t>(std::stol(created.substr(12)));
  ASSERT_GT(server, 0);
  ASSERT_FALSE(lobby.WaitFor("shown").empty());
  kill(lobby.pid(), SIGKILL);
  lobby.Wait();
  // The server is no child of ours: watch its process entry go (or become a zombie).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
      ended = true;
      break;
    }
    size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
      ended = true;
      break;
    }
    poll(nullptr, 0, 20);
  }
  EXPECT_TRUE(ended);
}

TEST(Lobby, TheTableDescribesItsMethodsAndAnswersNoTestMember) {
  ASSERT_EQ(RunTorvane({"-RegServer"}), 0);
  const std::string table = WriteTable("shipped.ini", FullTable(0));
  Child lobby;
  ASSERT_TRUE(lobby.Start(LobbyPath(), {"--table", table}));
  ASSERT_FALSE(lobby.WaitFor("shown").empty());
  // What a late-binding lobby reads across the process boundary: every method, in order.
  lobby.Send("typeinfo");
  std::vector<std::string> methods;
  for (std::string l = lobby.WaitFor("typeinfo"); l.rfind("typeinfo ", 0) == 0; l = lobby.ReadLine())
    methods.push_back(l);
  ASSERT_EQ(methods.size(), 27u);
  EXPECT_EQ(methods[0], "typeinfo 1 ShowWindow method ShowWindow");
  EXPECT_EQ(methods[19], "typeinfo 20 Join_Team method Join_Team");
  EXPECT_EQ(methods[26], "typeinfo 27 SetPageUrl method SetPageUrl");
  lobby.Send("settings");
  EXPECT_EQ(lobby.WaitFor("error"), "error settings unavailable");
  lobby.Send("stop");
  EXPECT_EQ(lobby.WaitFor("table-exit"), "table-exit status=0");
  EXPECT_EQ(lobby.Wait(), 0);
}

TEST(Lobby, RegistrationSwitchesAndAStartByHand) {
  const std::string clsidKey = "CLSID\\{33A44333-2C24-4785-AFCB-5B2944019A31}";
  EXPECT_EQ(RunTorvane({"-RegServer"}), 0);
  EXPECT_EQ(RegValue("Torvane.StartGame"), "StartGame Class");
  EXPECT_EQ(RegValue("Torvane.StartGame\\CLSID"), "{33A44333-2C24-4785-AFCB-5B2944019A31}");
  EXPECT_EQ(RegValue("Torvane.StartGame\\CurVer"), "Torvane.StartGame.1");
  EXPECT_EQ(RegValue("Torvane.StartGame.1\\CLSID"), "{33A44333-2C24-4785-AFCB-5B2944019A31}");
  EXPECT_EQ(RegValue(clsidKey), "StartGame Class");
  EXPECT_EQ(RegValue(clsidKey + "\\ProgID"), "Torvane.StartGame.1");
  EXPECT_EQ(RegValue(clsidKey + "\\VersionIndependentProgID"), "Torvane.StartGame");
  EXPECT_EQ(RegValue(clsidKey + "\\TypeLib"), "{0A31DED3-5218-4030-898E-A60488AD9670}");
  EXPECT_EQ(RegValue(clsidKey, "AppID"), "{6C79014B-8143-47DB-B41C-BA75D0474C87}");
  EXPECT_NE(RegValue(clsidKey + "\\Programmable"), "<missing>");
  EXPECT_NE(RegValue(clsidKey + "\\LocalServer32").find("Torvane"), std::string::npos);
  EXPECT_NE(RegValue("TypeLib\\{0A31DED3-5218-4030-898E-A60488AD9670}\\1.4"), "<missing>");

  // A switch followed by a further word is no switch: this is a start by hand, which registers.
  EXPECT_EQ(RunTorvane({"/UnregServer", "now"}), 0);
  EXPECT_EQ(RegValue("Torvane.StartGame"), "StartGame Class");

  EXPECT_EQ(RunTorvane({"/unregserver"}), 0);
  EXPECT_EQ(RegValue("Torvane.StartGame"), "<missing>");
  EXPECT_EQ(RegValue("Torvane.StartGame.1"), "<missing>");
  EXPECT_EQ(RegValue(clsidKey), "<missing>");
  EXPECT_EQ(RegValue("TypeLib\\{0A31DED3-5218-4030-898E-A60488AD9670}\\1.4"), "<missing>");
  HKEY clsid = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsid), 0);  // never removed itself
  if (clsid) RegCloseKey(clsid);

  // A start by hand registers and ends.
  EXPECT_EQ(RunTorvane({}), 0);
  EXPECT_EQ(RegValue("Torvane.StartGame"), "StartGame Class");
}

}  // namespace

// The default table: the local player and two computer players; --watch seats the local
// person as a watcher of the seat it names.
TEST(Lobby, TheDefaultTableAndTheWatchSwitch) {
  struct Case {
    std::vector<std::string> args;
    const char* persons;
  } cases[] = {
      {{}, "1001,玩家一,4,1,0;1002,电脑二,4,1,1;1003,电脑三,4,1,2"},
      {{"--watch", "1"}, "1001,玩家一,5,1,1;1002,电脑二,4,1,1;1003,电脑三,4,1,2"},
      {{"--watch"}, "1001,玩家一,5,1,0;1002,电脑二,4,1,1;1003,电脑三,4,1,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<std::string> args{"--table", GameDir() + "/table.ini"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child lobby;
    ASSERT_TRUE(StartLobby(lobby, args));
    ASSERT_FALSE(lobby.WaitFor("shown").empty());
    auto s = Settings(lobby);
    // The settings come as UTF-8, the literals are in the system's code page.
    EXPECT_EQ(platform::Utf8ToCp936(s["person"]), c.persons);
    EXPECT_EQ(s["me"], "1001");
    lobby.Send("stop");
    EXPECT_EQ(lobby.WaitFor("table-exit"), "table-exit status=0");
    EXPECT_EQ(lobby.Wait(), 0);
  }
}
