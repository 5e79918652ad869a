// Two play tables at one game table of the table-server stand-in, each with its own socket
// control and its own table window, timers on the virtual clock: after the login every playing
// seat shows its avatar, and a magic action sent at one table reaches the other through the
// server as its chat line and a pop-up at the target's location that hides after 7 s (a second
// action there within the 7 s reuses the window).
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "table_client/tests/hand_table_fixture.h"
#include "tools/table_server/link_game.h"
#include "tools/table_server/table_server.h"

using namespace hand_table;
namespace wt = platform::win::testing;

namespace {

int64_t RealMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The game server on a thread of its own; touched under one lock.
class Server {
 public:
  explicit Server(int16_t desk) {
    TableServerOptions o;
    o.seatCount = 3;
    m_server = std::make_unique<TableServer>(o, [](const std::string&) {});
    if (!m_server->Listen()) return;
    LinkGameOptions g;
    g.desk = desk;
    m_game = std::make_unique<LinkGame>(*m_server, g);
    m_thread = std::thread([this] {
      while (!m_stop) {
        {
          std::lock_guard<std::mutex> l(m_mutex);
          m_server->RunOnce(0);
        }
        ::poll(nullptr, 0, 1);
      }
    });
  }
  ~Server() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    m_game.reset();
  }
  bool Listening() const { return m_thread.joinable(); }
  uint16_t Port() const { return m_server->Port(); }

 private:
  std::mutex m_mutex;
  std::unique_ptr<TableServer> m_server;
  std::unique_ptr<LinkGame> m_game;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A play table that is its own person among the shared persons of the game table, noting the
// chat control's magic-action lines.
class ActionTable : public TestLinkSalon {
 public:
  PersonRecord* GetMe() override { return self; }
  void ChatControlCommand(intptr_t value) override {
    const auto* line = reinterpret_cast<const char*>(value) + 16;
    lines.emplace_back(line, strnlen(line, 512));
    TestLinkSalon::ChatControlCommand(value);
  }
  // The session state (session value, send counter, stamps) is one per process, as a table
  // client runs one table; each table here keeps its own and puts it in place while it works.
  template <class F>
  void As(F f) {
    std::swap(GetTableSessionState(), session);
    f();
    std::swap(GetTableSessionState(), session);
  }
  PersonRecord* self = nullptr;
  std::vector<std::string> lines;
  TableSessionState session = GetTableSessionState();
};

class Manager : public CPtbPokeGameManager {
 public:
  void LoadTableBitmaps() override {}
};

std::map<HWND, ActionTable*>& Tables() {
  static std::map<HWND, ActionTable*> tables;
  return tables;
}

LRESULT CALLBACK TableWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    auto it = Tables().find(hwnd);
    if (it != Tables().end()) {
      ActionTable* t = it->second;
      t->As([&] { t->OnTimer(hwnd, static_cast<UINT>(wp)); });
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// One table client: its window, its socket control and its play table.
struct Client {
  HWND wnd = nullptr;
  std::unique_ptr<ActionTable> table;
  std::unique_ptr<Manager> manager;

  void Open(PersonRecord* me) {
    wnd = CreateWindowExA(0, "ActionTestTable", "table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                          nullptr, nullptr, nullptr);
    table = std::make_unique<ActionTable>();
    table->self = me;
    Tables()[wnd] = table.get();
    ASSERT_TRUE(table->Create(wnd, wnd));
    table->Move(5, 30, 724, 728);
    manager = std::make_unique<Manager>();
    manager->CreateSocket(wnd, 3);
    ASSERT_TRUE(manager->m_wndSocket);
    HRESULT hr = E_FAIL;
    manager->m_wndSocket->Advise(
        DIID_IPtbSockEvents,
        [this](DISPID event, const DISPPARAMS* p) -> HRESULT {
          if (event == socket_event::kStatus) {
            SHORT status = -1;
            platform::com::DispArgI2(p, 0, &status, nullptr);
            if (status == 1) table->As([&] { table->OnSocketConnected(); });
            if (status == 0) table->As([&] { table->OnSocketConnectFailed(); });
          } else if (event == socket_event::kData) {
            intptr_t address = 0;
            LONG length = 0;
            platform::com::DispArgIntPtr(p, 0, &address, nullptr);
            platform::com::DispArgI4(p, 1, &length, nullptr);
            table->As([&] { table->OnReceive(wnd, reinterpret_cast<const uint8_t*>(address), length); });
          }
          return S_OK;
        },
        &hr);
    ASSERT_EQ(hr, S_OK);
    table->SetSocket(manager->m_pSocket);
    table->As([&] { table->Connect(); });
  }
  void Close() {
    if (!table) return;
    table->SetSocket(nullptr);
    manager.reset();
    Tables().erase(wnd);
    table.reset();
    if (wnd) DestroyWindow(wnd);
    wnd = nullptr;
  }
};

class ActionsEndToEnd : public HandTableFixture {
 protected:
  void SetUp() override {
    HandTableFixture::SetUp();
    GetTableModeGlobals().seatCount = 3;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &TableWndProc;
      wc.lpszClassName = "ActionTestTable";
      RegisterClassA(&wc);
      registered = true;
    }
    server_ = std::make_unique<Server>(kDesk);
    ASSERT_TRUE(server_->Listening());
    first_ = AddPerson(1, 0, kPersonStatusPlaying);
    second_ = AddPerson(2, 1, kPersonStatusPlaying);
    SetMe(first_);
    // The configuration folder (the actions' catalogue) sits beside the game module.
    theApp.Settings().m_strDllFileName = platform::ToWindowsPath(GameFolder()) + "\\lib\\qarnis01.dll";
    auto& c = theApp.Settings().m_Connection;
    c.m_strGameServerIp = "127.0.0.1";
    c.m_nGameServerPort = server_->Port();
  }
  void TearDown() override {
    a_.Close();
    b_.Close();
    server_.reset();
    theApp.Settings().m_strDllFileName.clear();
    HandTableFixture::TearDown();
  }
  static bool Until(const std::function<bool()>& done) {
    const int64_t end = RealMs() + 5000;
    for (;;) {
      wt::PumpMessages();
      if (done()) return true;
      if (RealMs() > end) return false;
      ::poll(nullptr, 0, 1);
    }
  }
  // Moves the virtual clock in steps of a second, letting the answers to the keep-alives in.
  static void Advance(int ms) {
    for (int t = 0; t < ms; t += 1000) {
      wt::AdvanceClock(std::min(1000, ms - t));
      const int64_t end = RealMs() + 3;
      while (RealMs() < end) {
        wt::PumpMessages();
        ::poll(nullptr, 0, 1);
      }
    }
  }
  static bool Showing(ActionTable& t, int L) {
    CFlashWnd* w = t.FlashWnd(L);
    return w && w->GetHostWindow() && IsWindowVisible(w->GetHostWindow());
  }

  std::unique_ptr<Server> server_;
  PersonRecord* first_ = nullptr;
  PersonRecord* second_ = nullptr;
  Client a_, b_;
};

TEST_F(ActionsEndToEnd, AvatarsAfterTheLoginAndAMagicActionRelayedToTheOtherTable) {
  a_.Open(first_);
  ASSERT_TRUE(Until([&] { return a_.table->m_bTableStarted == 1; }));
  b_.Open(second_);
  ASSERT_TRUE(Until([&] { return b_.table->m_bTableStarted == 1; }));

  // Each table shows the other playing seat's avatar in a window beside that seat's board.
  for (Client* c : {&a_, &b_}) {
    const int16_t otherSeat = c == &a_ ? 1 : 0;
    const int16_t L = c->table->GetLocFromSeatNo(otherSeat);
    ASSERT_TRUE(Until([&] { return c->table->m_pAvatarWnd[size_t(L)] != nullptr; })) << L;
    EXPECT_NE(c->table->m_pAvatarWnd[size_t(L)]->GetItem(), nullptr);
    EXPECT_EQ(GetParent(c->table->m_pAvatarWnd[size_t(L)]->m_hWnd), c->table->m_wndLinkTable.m_hWnd);
  }

  // Table A sends the rainbow to person 2: table B writes the line and plays it at the seat
  // of its own person.
  CActionItem* rainbow = a_.table->m_ActionManager.FindItem(0, 4);
  ASSERT_NE(rainbow, nullptr);
  a_.table->As([&] { a_.table->SendMagicAction(2, 0, 0, 4, "你好"); });
  ASSERT_TRUE(Until([&] { return !b_.table->lines.empty(); }));
  EXPECT_NE(b_.table->lines[0].find("nick1(user1) 给 nick2(user2)发送了一个魔法动作"), std::string::npos)
      << b_.table->lines[0];
  EXPECT_NE(b_.table->lines[0].find("附言：你好"), std::string::npos);
  const int target = b_.table->GetLocFromSeatNo(1);
  ASSERT_TRUE(Showing(*b_.table, target)) << target;
  for (int L = 0; L < kMaxLocations; ++L) {
    if (L != target) {
      EXPECT_FALSE(Showing(*b_.table, L)) << L;
    }
  }
  EXPECT_NE(b_.table->FlashWnd(target)->LoadedMovie().find("rainbow.gif"), std::string::npos);

  // A second action there within the 7 s: the same window, the new movie, 7 s from now.
  Advance(5000);
  ASSERT_TRUE(Showing(*b_.table, target));
  HWND first = b_.table->FlashWnd(target)->GetHostWindow();
  a_.table->As([&] { a_.table->SendMagicAction(2, 0, 0, 2, nullptr); });
  ASSERT_TRUE(Until([&] { return b_.table->lines.size() >= 2; }))
      << a_.table->m_bTableStarted << " " << a_.table->lines.size() << " " << b_.table->m_bTableStarted << " "
      << a_.table->m_bGameOver << " " << b_.table->m_bGameOver;
  EXPECT_EQ(b_.table->FlashWnd(target)->GetHostWindow(), first);
  EXPECT_NE(b_.table->FlashWnd(target)->LoadedMovie().find("flower.gif"), std::string::npos);
  Advance(6900);
  EXPECT_TRUE(Showing(*b_.table, target));
  Advance(200);
  EXPECT_FALSE(Showing(*b_.table, target));
}

}  // namespace
