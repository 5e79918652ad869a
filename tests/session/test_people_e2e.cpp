// Two tables at one game table of the table-server stand-in, each with its own socket
// control: a watcher who logs in appears at the player's table with the watcher line, a line
// typed at one table is shown at the other under the label that table builds from its own
// record of the sender, and a watcher whose connection ends leaves the player's table.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/com/host.h"
#include "platform/controls/tests/test_proxy.h"
#include "table_framework/chat_part.h"
#include "table_framework/person_handlers.h"
#include "table_framework/tests/session_fixture.h"
#include "tools/table_server/link_game.h"
#include "tools/table_server/table_server.h"

using namespace session_test;

namespace {

// The game server on a thread of its own; touched under one lock.
class Server {
 public:
  explicit Server(const TableServerOptions& o) {
    m_server = std::make_unique<TableServer>(o, [](const std::string&) {});
    m_game = std::make_unique<LinkGame>(*m_server, LinkGameOptions{});
    if (!m_server->Listen()) m_server.reset();
    if (m_server) m_thread = std::thread([this] {
        while (!m_stop) {
          {
            std::lock_guard<std::mutex> g(m_mutex);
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
  bool Listening() const { return m_server != nullptr; }
  uint16_t Port() const { return m_server->Port(); }

 private:
  std::mutex m_mutex;
  std::unique_ptr<TableServer> m_server;
  std::unique_ptr<LinkGame> m_game;  // the game table's rules: relays, comings and goings
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class PeopleTable;

// The chat part without a control: it shows into a list.
class ListChat : public CPtbChatImp {
 public:
  explicit ListChat(PeopleTable& t) : m_table(t) {}
  BOOL CreateControl(HWND) override { return FALSE; }
  ChatSkinValues GetSkinValues() override { return {}; }
  PersonRecord* GetMe() override;
  PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) override;
  PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) override;
  PersonRecord* FindPersonById(int32_t id) override;
  void ShowInstantMessage(const ChatTextStyle&, const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;

 private:
  PeopleTable& m_table;
};

// A table with the person messages and the chat part of a real table.
class PeopleTable : public TestTable {
 public:
  PeopleTable() : chatPart(*this) {}
  void HandlePersonMessage(uint16_t code, int32_t frameLength, const uint8_t* body, int32_t) override {
    PersonTableAccess access;
    access.persons = &persons;
    access.retired = &retired;
    HandlePersonFrame(*this, access, code, body, frameLength > 17 ? static_cast<size_t>(frameLength - 17) : 0);
  }
  void HandleCheckedFrame(uint16_t code, uint32_t length, const uint8_t* body, int32_t eventLength) override {
    if (DispatchFrameworkMessage(static_cast<int16_t>(code), static_cast<int32_t>(length), m_pTableWnd, body,
                                 eventLength))
      return;
    if (chatPart.OnNetMessage(static_cast<int16_t>(code), static_cast<int32_t>(length), m_pTableWnd, body,
                              static_cast<int32_t>(length) - 17))
      return;
    ArmNextHeader();
  }
  ListChat chatPart;
  PersonList retired;
};

PersonRecord* ListChat::GetMe() { return m_table.me; }
PersonRecord* ListChat::FindPersonBySeat(int16_t s, int16_t st) { return m_table.FindPersonBySeat(s, st); }
PersonRecord* ListChat::FindPersonByDeskSeat(int16_t d, int16_t s, int16_t st) {
  return m_table.FindPersonByDeskSeat(d, s, st);
}
PersonRecord* ListChat::FindPersonById(int32_t id) { return m_table.FindPersonById(id); }

class Manager : public CPtbPokeGameManager {
 public:
  void LoadTableBitmaps() override {}
};

// One table client: its window, its socket control and the play table the events go to.
struct Client {
  HWND wnd = nullptr;
  std::unique_ptr<PeopleTable> table;
  std::unique_ptr<Manager> manager;

  void Open(uint32_t id, const char* user, const char* nick, int16_t seat, int16_t status, int16_t watchno,
            uint16_t port) {
    wnd = CreateWindowExA(0, "Static", "table", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    table = std::make_unique<PeopleTable>();
    table->m_pTableWnd = wnd;
    table->server.m_strGameServerIp = "127.0.0.1";
    table->server.m_nGameServerPort = port;
    table->me = table->AddPerson(id, user, nick, seat, status, 0);
    table->me->watchno = watchno;
    manager = std::make_unique<Manager>();
    manager->CreateSocket(wnd, 4);
    HRESULT hr = E_FAIL;
    manager->m_wndSocket->Advise(
        DIID_IPtbSockEvents,
        [this](DISPID event, const DISPPARAMS* p) -> HRESULT {
          if (event == socket_event::kStatus) {
            SHORT status = -1;
            platform::com::DispArgI2(p, 0, &status, nullptr);
            if (status == 1) table->OnSocketConnected();
            if (status == 0) table->OnSocketConnectFailed();
          } else if (event == socket_event::kData) {
            intptr_t address = 0;
            LONG length = 0;
            platform::com::DispArgIntPtr(p, 0, &address, nullptr);
            platform::com::DispArgI4(p, 1, &length, nullptr);
            table->OnReceive(wnd, reinterpret_cast<const uint8_t*>(address), length);
          }
          return S_OK;
        },
        &hr);
    table->SetSocket(manager->m_pSocket);
    table->chatPart.SetSocket(manager->m_pSocket);
    table->Connect();
  }
  void Close() {
    if (!table) return;
    table->chatPart.SetSocket(nullptr);
    table->SetSocket(nullptr);
    manager.reset();
    table.reset();
  }
};

class PeopleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    ResetTableModeGlobals();
    GetTableModeGlobals().seatCount = 4;
    dir_ = std::filesystem::temp_directory_path() / ("people_e2e_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    setenv("TORVANE_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
    CoInitialize(nullptr);
    const char* game = std::getenv("TORVANE_GAME_DIR");
    ASSERT_EQ(platform::com::RegisterServerModule(std::string(game ? game : ".") + "/PtbControls.so"), S_OK);
    TableServerOptions o;
    o.seatCount = 4;
    server_ = std::make_unique<Server>(o);
    ASSERT_TRUE(server_->Listening());
  }
  void TearDown() override {
    player_.Close();
    watcher_.Close();
    server_.reset();
    CoFreeUnusedLibraries();
    CoUninitialize();
    platform::win::testing::ResetWindowSystem();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static bool Until(const std::function<bool()>& done) {
    const int64_t end = NowMs() + 3000;
    for (;;) {
      platform::win::testing::PumpMessages();
      if (done()) return true;
      if (NowMs() > end) return false;
      ::poll(nullptr, 0, 1);
    }
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::filesystem::path dir_;
  std::unique_ptr<Server> server_;
  Client player_, watcher_;
};

TEST_F(PeopleEndToEnd, AWatcherComesTalksAndGoes) {
  player_.Open(7, "user7", "nick7", 1, kPersonStatusPlaying, -1, server_->Port());
  ASSERT_TRUE(Until([&] { return player_.table->m_nLastRecvStamp > 0; }))
      << player_.table->notices.size() << " " << player_.table->m_bGameOver << " " << player_.table->connects;
  watcher_.Open(8, "user8", "nick8", 1, kPersonStatusWatching, 0, server_->Port());
  // The player's table hears of the watcher (3107) and writes the watcher line.
  ASSERT_TRUE(Until([&] { return player_.table->FindPersonById(8) != nullptr; }))
      << watcher_.table->m_nLastRecvStamp << " persons " << player_.table->persons.size() << " w "
      << watcher_.table->persons.size() << " " << ::testing::PrintToString(player_.table->chat);
  ASSERT_TRUE(Until([&] { return Has(player_.table->chat, "nick8(user8[旁观<nick7>])进入牌桌"); }))
      << ::testing::PrintToString(player_.table->chat);
  // The watcher's table has the player from its snapshot.
  ASSERT_TRUE(Until([&] { return watcher_.table->FindPersonById(7) != nullptr; }));

  // A line typed at the watcher's table reaches both, each labelled by its receiver.
  watcher_.table->chatPart.SendChat(ChatTextStyle(), 0, "加油");
  ASSERT_TRUE(Until([&] { return !player_.table->chatPart.lines.empty() && !watcher_.table->chatPart.lines.empty(); }));
  EXPECT_EQ(player_.table->chatPart.lines[0], "nick8(user8[旁观<nick7>])说：加油");
  player_.table->chatPart.SendChat(ChatTextStyle(), 0, "谢谢");
  ASSERT_TRUE(Until([&] { return watcher_.table->chatPart.lines.size() >= 2; }));
  EXPECT_EQ(watcher_.table->chatPart.lines[1], "nick7(user7)说：谢谢");

  // The watcher's connection ends: the player's table lets him go with the leaving line.
  watcher_.Close();
  ASSERT_TRUE(Until([&] { return player_.table->FindPersonById(8) == nullptr; }));
  EXPECT_TRUE(Has(player_.table->chat, "nick8(user8[旁观<nick7>])离开了"));
  EXPECT_EQ(player_.table->retired.size(), 1u);
}

}  // namespace
