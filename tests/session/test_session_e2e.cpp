// A table's session end to end: the socket control "PtbSock" of the stand-in controls module,
// registered in a temporary registry and created by the game manager through COM under the
// table window, its status and data events handed to the play table as the table window does,
// against the table-server stand-in on loopback (on a thread of its own, as a separate server
// would answer) and, for the proxy kinds, a small SOCKS and HTTP CONNECT proxy in between.
// Timers run on the virtual clock, which only the tests move; the sockets are served by the
// window system's loop.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "platform/com/host.h"
#include "platform/controls/tests/test_proxy.h"
#include "table_framework/game_manager.h"
#include "table_framework/tests/session_fixture.h"
#include "tools/table_server/table_server.h"

using namespace session_test;

namespace {

// The game server (and a proxy) on a thread of their own. Everything of theirs is touched
// under one lock: by the thread between its polls, by the test through With.
class Peer {
 public:
  Peer(const TableServerOptions& options, bool withProxy) {
    m_server = std::make_unique<TableServer>(options, [this](const std::string& line) { m_log.push_back(line); });
    if (!m_server->Listen()) m_server.reset();
    if (withProxy) m_proxy = std::make_unique<TestProxy>();
    if (m_server) m_thread = std::thread([this] { Run(); });
  }
  ~Peer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();  // while the log it writes to is still there
    m_proxy.reset();
  }
  bool Listening() const { return m_server != nullptr; }
  uint16_t Port() const { return m_server->Port(); }

  template <class F>
  auto With(F f) {
    std::lock_guard<std::mutex> g(m_mutex);
    return f(*m_server, m_proxy.get(), m_log);
  }
  // One control line of the server; answers what was wrong, empty when it was taken.
  std::string Command(const std::string& line) {
    return With([&](TableServer& s, TestProxy*, auto&) { return s.Command(line); });
  }
  int Count(const std::string& prefix) {
    return With([&](TableServer&, TestProxy*, const std::vector<std::string>& log) {
      return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    });
  }
  std::vector<std::string> Log() {
    return With([](TableServer&, TestProxy*, const std::vector<std::string>& log) { return log; });
  }

 private:
  void Run() {
    while (!m_stop) {
      {
        std::lock_guard<std::mutex> g(m_mutex);
        m_server->RunOnce(0);
        if (m_proxy) m_proxy->Step();
      }
      ::poll(nullptr, 0, 1);
    }
  }

  std::mutex m_mutex;
  std::unique_ptr<TableServer> m_server;
  std::unique_ptr<TestProxy> m_proxy;
  std::vector<std::string> m_log;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The framework's game manager with nothing of a game: it hosts the socket control.
class TestManager : public CPtbPokeGameManager {
 public:
  void LoadTableBitmaps() override {}
};

class EndToEnd : public SessionFixture {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = std::filesystem::temp_directory_path() / ("session_e2e_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(dir);
    setenv("TORVANE_REGISTRY", (dir / "registry.txt").c_str(), 1);
    SessionFixture::SetUp();
    CoInitialize(nullptr);
    const char* game = std::getenv("TORVANE_GAME_DIR");
    ASSERT_EQ(platform::com::RegisterServerModule(std::string(game ? game : ".") + "/PtbControls.so"), S_OK);

    GetTableModeGlobals().seatCount = 4;
    table->me->deskno = 3;
    table->me->seatno = 1;
    table->AddPerson(9, "user9", "nick9", 2, kPersonStatusPlaying, 3);

    // The socket control as the table gets it: created by the game manager under the table
    // window, its events served as the table window serves them.
    manager = std::make_unique<TestManager>();
    manager->CreateSocket(wnd, 4);
    ASSERT_NE(manager->m_pSocket, nullptr);
    ASSERT_TRUE(manager->m_wndSocket);
    HRESULT hr = E_FAIL;
    manager->m_wndSocket->Advise(
        DIID_IPtbSockEvents,
        [this](DISPID id, const DISPPARAMS* p) -> HRESULT {
          if (id == socket_event::kStatus) {
            SHORT status = -1;
            if (FAILED(platform::com::DispArgI2(p, 0, &status, nullptr))) return DISP_E_TYPEMISMATCH;
            statuses.push_back(status);
            Status(status);
          } else if (id == socket_event::kData) {
            intptr_t address = 0;
            LONG length = 0;
            if (FAILED(platform::com::DispArgIntPtr(p, 0, &address, nullptr)) ||
                FAILED(platform::com::DispArgI4(p, 1, &length, nullptr)))
              return DISP_E_TYPEMISMATCH;
            table->OnReceive(wnd, reinterpret_cast<const uint8_t*>(address), length);
          }
          return S_OK;
        },
        &hr);
    ASSERT_EQ(hr, S_OK);
    table->SetSocket(manager->m_pSocket);
  }
  void TearDown() override {
    if (table) table->SetSocket(nullptr);
    manager.reset();
    peer.reset();
    SessionFixture::TearDown();
    CoFreeUnusedLibraries();
    CoUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static TableServerOptions Options() {
    TableServerOptions o;
    o.seatCount = 4;
    o.sessionValue = 0x5EED5EED;
    o.sendCounter = 1000;
    return o;
  }
  void StartPeer(const TableServerOptions& o = Options(), bool withProxy = false) {
    peer = std::make_unique<Peer>(o, withProxy);
    ASSERT_TRUE(peer->Listening());
    table->server.m_nGameServerPort = peer->Port();
  }

  // Serves the window system's loop (the socket control's events) until `done` holds, for at
  // most three seconds of real time. The virtual clock does not move.
  bool Until(const std::function<bool()>& done) {
    const int64_t end = NowMs() + 3000;
    for (;;) {
      platform::win::testing::PumpMessages();
      if (done()) return true;
      if (NowMs() > end) return false;
      ::poll(nullptr, 0, 1);
    }
  }
  // Lets whatever is on its way arrive.
  void Settle(int ms = 30) {
    const int64_t end = NowMs() + ms;
    while (NowMs() < end) {
      platform::win::testing::PumpMessages();
      ::poll(nullptr, 0, 1);
    }
    platform::win::testing::PumpMessages();
  }
  // The table has read every stamped frame the server sent.
  bool Synced() {
    const uint32_t last = peer->With([](TableServer& s, TestProxy*, auto&) { return s.LastStamp(); });
    return table->m_nLastRecvStamp == last;
  }
  int Connections() { return peer->Count("open "); }
  // Connects (connection number `conn` on the server) and waits until the login answer has
  // gone back and the table has read what the server sent after it.
  void ConnectAndLogin(int conn = 1) {
    table->Connect();
    ASSERT_TRUE(Until([&] { return peer->Count("recv " + std::to_string(conn) + " code=3011") >= 1 && Synced(); }))
        << ::testing::PrintToString(peer->Log());
  }
  bool Has(const std::string& line) {
    const auto log = peer->Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  std::filesystem::path dir;
  std::unique_ptr<TestManager> manager;
  std::unique_ptr<Peer> peer;
  std::vector<int> statuses;
};

TEST_F(EndToEnd, ControlIsTheHiddenChildOfTheTableWindow) {
  HWND control = manager->m_wndSocket->Window();
  EXPECT_EQ(GetParent(control), wnd);
  EXPECT_EQ(GetDlgCtrlID(control), static_cast<int>(kSocketControlId));
  EXPECT_FALSE(IsWindowVisible(control));
  char name[16] = {};
  GetWindowTextA(control, name, sizeof name);
  EXPECT_STREQ(name, "PtbSock");
}

TEST_F(EndToEnd, LoginAndKeepAlive) {
  StartPeer();
  ConnectAndLogin();
  // 3001 on status 1 (16-byte body), the login answer 3010 answered by 3011 carrying the
  // counter the server gave + 1.
  EXPECT_EQ(statuses, std::vector<int>{1});
  EXPECT_TRUE(Has("recv 1 code=3001 length=33 stamp=1")) << ::testing::PrintToString(peer->Log());
  EXPECT_TRUE(Has("recv 1 code=3011 length=17 stamp=1001")) << ::testing::PrintToString(peer->Log());
  EXPECT_EQ(GetTableSessionState().sessionValue, 0x5EED5EEDu);
  EXPECT_EQ(table->personCodes, std::vector<uint16_t>{3106});
  // One 3011 of 49 bytes every 30 s with nothing else sent; the server's answers re-arm the
  // watchdog, which therefore never expires.
  for (int i = 0; i < 4; ++i) {
    Advance(30000);
    ASSERT_TRUE(Until([&] { return peer->Count("recv 1 code=3011") == 2 + i && Synced(); })) << i;
  }
  EXPECT_TRUE(Has("recv 1 code=3011 length=17 stamp=1005"));
  Advance(29999);
  Settle();
  EXPECT_EQ(peer->Count("recv 1 code=3011"), 5);
  EXPECT_EQ(table->connects, 1);
  EXPECT_EQ(Connections(), 1);
  EXPECT_EQ(peer->Count("violation"), 0) << ::testing::PrintToString(peer->Log());
  EXPECT_TRUE(table->notices.empty());
}

TEST_F(EndToEnd, ModalLoopServesTheSocketsBeforeTheClockMoves) {
  // A modal loop on the virtual clock, as a dialog open during the login runs one: the
  // socket events are served as they come, before the long retry or the keep-alive armed
  // on the way could fall due.
  StartPeer();
  table->Connect();
  const int64_t end = NowMs() + 3000;
  EXPECT_TRUE(platform::win::RunModalLoop(
      [&] { return (peer->Count("recv 1 code=3011") >= 1 && Synced()) || NowMs() > end; }));
  EXPECT_EQ(peer->Count("recv 1 code=3011"), 1);
  EXPECT_EQ(GetTickCount(), 0u);
  EXPECT_EQ(table->connects, 1);
}

TEST_F(EndToEnd, StampsMustIncreaseExceptZero) {
  TableServerOptions o = Options();
  o.loginEcho = false;
  o.firstStamp = 3;  // the login names 4 as the highest stamp received
  StartPeer(o);
  ConnectAndLogin();
  // The server's answer to the table's 3011 carried 5.
  ASSERT_EQ(table->m_nLastRecvStamp, 5u);
  peer->With([](TableServer& s, TestProxy*, auto&) {
    s.SendUnstamped(*s.FindConnection(1), framework_code::kKeepAlive, {});  // stamp 0
    return 0;
  });
  ASSERT_EQ(peer->Command("3011"), "");  // stamp 6
  ASSERT_TRUE(Until([&] { return table->m_nLastRecvStamp == 6; }));
  Settle();
  EXPECT_TRUE(table->notices.empty());
  EXPECT_EQ(Connections(), 1);

  // 6 once more: a failed attempt, the notice, and a new connection that logs in again.
  ASSERT_EQ(peer->Command("bad-stamp 3011"), "");
  ASSERT_TRUE(Until([&] { return peer->Count("recv 2 code=3011") == 1; })) << ::testing::PrintToString(peer->Log());
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{"网络故障,重连服务器"});
  EXPECT_EQ(table->connects, 2);
  EXPECT_EQ(table->m_nRetryCount, 0);  // the new connection started the count again
  EXPECT_EQ(table->m_bGameOver, 0);
}

TEST_F(EndToEnd, BadDigestOnACheckedCodeReconnects) {
  StartPeer();
  ConnectAndLogin();
  // A wrong digest on an exempt code is taken; on 3026 it is not.
  ASSERT_EQ(peer->Command("bad-digest 3011"), "");
  ASSERT_TRUE(Until([&] { return Synced(); }));
  Settle();
  EXPECT_TRUE(table->notices.empty());
  ASSERT_EQ(peer->Command("bad-digest 3026 9 7"), "");
  ASSERT_TRUE(Until([&] { return Connections() == 2 && peer->Count("recv 2 code=3011") == 1 && Synced(); }))
      << ::testing::PrintToString(peer->Log());
  EXPECT_EQ(table->Texts("modal"), std::vector<std::string>{"网络故障,重连服务器"});
  EXPECT_TRUE(table->Texts("end").empty());
  EXPECT_EQ(table->m_bGameOver, 0);
  // A header length that cannot be a frame is dropped the same way.
  ASSERT_EQ(peer->Command("bad-length=8 3011"), "");
  ASSERT_TRUE(Until([&] { return Connections() == 3 && peer->Count("recv 3 code=3011") == 1; }));
  EXPECT_EQ(peer->Count("violation"), 0) << ::testing::PrintToString(peer->Log());
}

TEST_F(EndToEnd, WatchdogReconnectsThreeTimesAndTheFourthEndsTheGame) {
  StartPeer();
  ConnectAndLogin();
  // A server that goes quiet: the watchdog reconnects, and the connection that succeeds
  // starts the count again.
  ASSERT_EQ(peer->Command("silent on"), "");
  Advance(45000);
  ASSERT_TRUE(Until([&] { return peer->Count("recv 2 code=3011") == 1 && Synced(); }));
  EXPECT_EQ(table->m_nRetryCount, 0);
  EXPECT_EQ(table->connects, 2);

  // A server that is gone: every attempt fails ("游戏服务器连接失败" each time) and the
  // fourth expiry in a row ends the game.
  peer.reset();
  for (int i = 1; i <= 3; ++i) {
    Advance(45000);
    ASSERT_TRUE(Until([&] { return table->Texts("timed").size() == size_t(i); })) << i;
    EXPECT_EQ(table->connects, 2 + i);
    EXPECT_EQ(table->m_nRetryCount, i);
  }
  EXPECT_EQ(table->Texts("timed")[0], "游戏服务器连接失败");
  EXPECT_TRUE(table->Texts("end").empty());
  Advance(45000);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"不能连接服务器，游戏结束"});
  Advance(300000);
  Settle();
  EXPECT_EQ(table->connects, 5);
}

TEST_F(EndToEnd, ProxyKindsReachTheServerThroughTheProxy) {
  StartPeer(Options(), true);
  peer->With([](TableServer&, TestProxy* p, auto&) {
    p->acceptUser = "alice";
    p->acceptPassword = "s3cret";
    return 0;
  });
  struct Case {
    int16_t socketType;
    int32_t needsPassword;
    int socksVersion;  // 0: HTTP CONNECT
    const char* user;
    const char* authorization;  // the HTTP request's Proxy-Authorization, or nullptr
  };
  const Case cases[] = {
      {0, 0, 4, "", nullptr},
      {0, 1, 4, "", nullptr},  // SOCKS4 has no password
      {1, 1, 5, "alice", nullptr},
      {1, 0, 5, "", nullptr},
      {2, 1, 0, "", "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n"},
      {7, 0, 0, "", nullptr},
  };
  int conn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.socketType * 10 + c.needsPassword);
    peer->With([](TableServer&, TestProxy* p, auto&) {
      p->user.clear();
      p->password.clear();
      p->httpRequest.clear();
      p->target.clear();
      p->socksVersion = 0;
      return 0;
    });
    table->server.m_nUseProxy = 1;
    table->server.m_strProxyIp = "127.0.0.1";
    table->server.m_nProxyPort = peer->With([](TableServer&, TestProxy* p, auto&) { return int(p->Port()); });
    table->server.m_nSocketType = c.socketType;
    table->server.m_nProxyNeedsPassword = c.needsPassword;
    table->server.m_strProxyUserName = "alice";
    table->server.m_strProxyPassword = "s3cret";
    ConnectAndLogin(++conn);
    peer->With([&](TableServer&, TestProxy* p, auto&) {
      EXPECT_EQ(p->socksVersion, c.socksVersion);
      EXPECT_EQ(p->user, c.user);
      EXPECT_EQ(p->password, std::string(c.user).empty() ? "" : "s3cret");
      if (c.socksVersion == 0) {
        EXPECT_EQ(p->target, "127.0.0.1:" + std::to_string(table->server.m_nGameServerPort));
        EXPECT_EQ(p->httpRequest.find("Proxy-Authorization") != std::string::npos, c.authorization != nullptr);
        if (c.authorization) {
          EXPECT_NE(p->httpRequest.find(c.authorization), std::string::npos) << p->httpRequest;
        }
      }
      return 0;
    });
  }
  EXPECT_EQ(Connections(), conn);
  EXPECT_EQ(peer->Count("violation"), 0) << ::testing::PrintToString(peer->Log());
}

TEST_F(EndToEnd, FrameworkMessagesShowTheirTexts) {
  StartPeer();
  ConnectAndLogin();
  struct Case {
    const char* line;
    const char* kind;  // what the table shows: a notice kind, or "chat"
    const char* text;
  } cases[] = {
      {"3033 7", "timed", "请你打完这一局再退吧！"},
      {"3033 9", "timed", nullptr},  // only for the local person
      {"3041 7 1", "timed", "动作失败-没有资格"},
      {"3041 7 2", "timed", "动作失败-财富不足"},
      {"3041 7 3", "timed", "动作失败-频率太高"},
      {"3041 7 4", "timed", "动作失败-超出上限"},
      {"3041 7 9", "timed", "动作失败"},
      {"3016 9", "chat", "nick9(user9)已经断线，请等待重连"},
      {"3031 9", "exit", "nick9(user9)要退出,你同意吗?"},
      {"3031 7", "exit", nullptr},  // the local player's own request echoed: nothing asked
      {"3032 9 7 1", "exit", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto shown = [&] { return std::string(c.kind) == "chat" ? table->chat : table->Texts(c.kind); };
    const size_t before = shown().size();
    ASSERT_EQ(peer->Command(c.line), "");
    ASSERT_TRUE(Until([&] { return Synced(); }));
    Settle(5);
    if (!c.text) {
      EXPECT_EQ(shown().size(), before);
      continue;
    }
    ASSERT_EQ(shown().size(), before + 1);
    EXPECT_EQ(shown().back(), c.text);
  }
  // Nothing of it ended the game or the connection.
  EXPECT_EQ(table->m_bGameOver, 0);
  EXPECT_EQ(Connections(), 1);
  EXPECT_TRUE(table->Texts("end").empty());
}

// Messages that end the game, each on a table of its own.
struct EndCase {
  const char* line;
  const char* text;
};

class EndOfGame : public EndToEnd, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfGame, ShowsItsTextAndEndsTheGame) {
  StartPeer();
  ConnectAndLogin();
  ASSERT_EQ(peer->Command(GetParam().line), "");
  ASSERT_TRUE(Until([&] { return table->m_bGameOver == 1; }));
  Settle();
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{GetParam().text});
  EXPECT_EQ(Connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EndOfGame,
    ::testing::Values(EndCase{"3026 9 7", "其他原因，游戏结束"}, EndCase{"3026 9 6", "玄羽管理员结束游戏"},
                      EndCase{"3026 9 3", "经大家许可，user9(nick9)退出游戏"},
                      EndCase{"3026 1234 0", "用户强退，游戏结束,玩家id=1234"},
                      EndCase{"3026 0 9", "裁判员结束该桌游戏，游戏结束"},
                      EndCase{"3003 0 -1 9", "nick9(user9) 退出,结束游戏"},
                      EndCase{"3003 0 0 555", "在一定时间内，某个用户没连接上来,结束游戏"},
                      EndCase{"3004", "不能连接服务器，游戏结束"}));

TEST_F(EndToEnd, ExitVoteSendsExactlyTwoRequests) {
  StartPeer();
  ConnectAndLogin();
  int asked = 0;
  for (int t = 0; t < 150; ++t) {
    if (table->CanRequestExit()) {
      table->RequestExit();
      ++asked;
    }
    Advance(1000);
    Settle(1);
  }
  table->RequestExit();  // a third, past the limit
  ASSERT_TRUE(Until([&] { return peer->Count("recv 1 code=3031") >= 2 && Synced(); }));
  Settle();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(peer->Count("recv 1 code=3031"), 2);
  EXPECT_EQ(peer->Count("violation"), 0) << ::testing::PrintToString(peer->Log());
}

}  // namespace
