// Whole hands end to end: the play table with its real controls under a table window, its
// socket control "PtbSock" created through COM and served as the table window serves it,
// against the table-server stand-in with a computer player (on a thread of its own, its clock
// moved by the test). The table's timers run on the virtual clock; the own board's pairs are
// found with the board's own link rule on a copy of what the board was given.
#include <poll.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "board_control/board_model.h"
#include "platform/display/display.h"
#include "table_client/tests/hand_table_fixture.h"
#include "tools/table_server/link_game.h"
#include "tools/table_server/tests/fake_table.h"

using namespace hand_table;

namespace {

int64_t RealMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The game server on its own thread; the test reaches it under the lock, and holding the lock
// (Hold) stops it between two rounds.
class Peer {
 public:
  explicit Peer(const std::vector<ServerPerson>& computers) {
    TableServerOptions o;
    o.seatCount = 3;
    o.sessionValue = 0x5EED5EED;
    o.sendCounter = 1000;
    o.clock = [this] { return now.load(); };
    server = std::make_unique<TableServer>(o, [this](const std::string& line) { log.push_back(line); });
    if (!server->Listen()) return;
    LinkGameOptions g;
    g.desk = 1;
    g.seed = 77;
    g.paceMs = 1000;
    game = std::make_unique<LinkGame>(*server, g);
    game->SeatComputers(computers);
    thread = std::thread([this] {
      while (!stop) {
        {
          std::lock_guard<std::mutex> l(mutex);
          server->RunOnce(0);
        }
        ::poll(nullptr, 0, 1);
      }
    });
  }
  ~Peer() {
    stop = true;
    if (thread.joinable()) thread.join();
    game.reset();
    server.reset();
  }
  std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(mutex); }
  int Count(const std::string& prefix) {
    auto l = Hold();
    int n = 0;
    for (const auto& line : log) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  std::string Command(const std::string& line) {
    auto l = Hold();
    return server->Command(line);
  }
  void AdvanceClock(int ms) { now += ms; }

  std::atomic<int64_t> now{1000000};
  std::mutex mutex;
  std::unique_ptr<TableServer> server;
  std::unique_ptr<LinkGame> game;
  std::vector<std::string> log;
  std::atomic<bool> stop{false};
  std::thread thread;
};

class TestManager : public CPtbPokeGameManager {
 public:
  void LoadTableBitmaps() override {}
};

class HandEndToEnd : public HandTableFixture {
 protected:
  void SetUp() override {
    HandTableFixture::SetUp();
    GetTableModeGlobals().seatCount = 3;
    ServerPerson cpu;
    cpu.id = 2;
    cpu.username = "cpu2";
    cpu.nickname = "c2";
    cpu.status = kPersonStatusPlaying;
    cpu.desk = kDesk;
    cpu.seat = 1;
    cpu.computer = true;
    peer_ = std::make_unique<Peer>(std::vector<ServerPerson>{cpu});
    ASSERT_TRUE(peer_->thread.joinable());
    SetMe(AddPerson(1, 0, kPersonStatusPlaying));
    AddPerson(2, 1, kPersonStatusPlaying);
    auto& c = theApp.Settings().m_Connection;
    c.m_strGameServerIp = "127.0.0.1";
    c.m_nGameServerPort = peer_->server->Port();
  }
  void TearDown() override {
    if (table_) table_->SetSocket(nullptr);
    manager_.reset();
    peer_.reset();
    HandTableFixture::TearDown();
  }

  // The table, its socket served as the table window serves it, connected and logged in.
  void OpenAndConnect() {
    Open();
    manager_ = std::make_unique<TestManager>();
    manager_->CreateSocket(wnd_, 3);
    ASSERT_TRUE(manager_->m_wndSocket);
    HRESULT hr = E_FAIL;
    manager_->m_wndSocket->Advise(
        DIID_IPtbSockEvents,
        [this](DISPID id, const DISPPARAMS* p) -> HRESULT {
          if (id == socket_event::kStatus) {
            SHORT status = -1;
            platform::com::DispArgI2(p, 0, &status, nullptr);
            if (status == 1) table_->OnSocketConnected();
            if (status == 0) table_->OnSocketConnectFailed();
            if (status == 5) table_->ForgetPendingMoves();
          } else if (id == socket_event::kData) {
            intptr_t address = 0;
            LONG length = 0;
            platform::com::DispArgIntPtr(p, 0, &address, nullptr);
            platform::com::DispArgI4(p, 1, &length, nullptr);
            table_->OnReceive(wnd_, reinterpret_cast<const uint8_t*>(address), length);
          }
          return S_OK;
        },
        &hr);
    ASSERT_EQ(hr, S_OK);
    table_->SetSocket(manager_->m_pSocket);
    table_->Connect();
    ASSERT_TRUE(Until([&] { return table_->m_Buttons.IsButtonEnabled(5); })) << "601 never came";
  }

  // Serves the loop until done, for at most five seconds of real time.
  bool Until(const std::function<bool()>& done) {
    const int64_t end = RealMs() + 5000;
    for (;;) {
      platform::win::testing::PumpMessages();
      if (done()) return true;
      if (RealMs() > end) return false;
      ::poll(nullptr, 0, 1);
    }
  }
  void Settle(int ms = 20) {
    const int64_t end = RealMs() + ms;
    while (RealMs() < end) {
      platform::win::testing::PumpMessages();
      ::poll(nullptr, 0, 1);
    }
  }
  // Moves the table's clock in steps of a second, letting the answers to its keep-alives in.
  void AdvanceTable(int ms) {
    for (int t = 0; t < ms; t += 1000) {
      platform::win::testing::AdvanceClock(1000);
      Settle(3);
    }
  }

  // Ready, and the map chosen by letting the dialog's time run out; the copy of the own board
  // built from the layout.
  void StartAHand() {
    Press(5);
    ASSERT_FALSE(table_->m_Buttons.IsButtonEnabled(5));
    ASSERT_TRUE(Until([&] { return table_->GetMapDialog() && table_->GetMapDialog()->IsShowing(); }))
        << "no 606 naming this seat";
    AdvanceTable(60000);
    ASSERT_FALSE(table_->GetMapDialog()->IsShowing());
    ASSERT_EQ(table_->mapChoices, std::vector<int32_t>{0});  // the time ran out
    ASSERT_TRUE(Until([&] { return BoardAt(0).Count("InitCommNodes") == 1; })) << "no 608";
    const auto layout = BoardAt(0).Of("InitCommNodes")[0];
    mirror_.BuildFromEntries(0, int16_t(layout.a), int16_t(layout.b), int16_t(layout.n), layout.cells.data());
    ASSERT_GT(mirror_.LeftNum(), 0);
  }
  // The own board removes a linkable pair as the user would, re-arranging first when none
  // links; false when the board is empty.
  bool PlayOnePair() {
    LinkPathList pairs;
    while (mirror_.LeftNum() > 0 && mirror_.MatchNum(pairs) == 0) {
      const int before = BoardAt(0).Count("ArrangeNodes");
      Press(3);
      if (!Until([&] { return BoardAt(0).Count("ArrangeNodes") > before; })) return false;
      const auto a = BoardAt(0).Of("ArrangeNodes").back();
      mirror_.Arrange(int16_t(a.n), a.cells.data());
    }
    if (pairs.empty()) return false;
    const NodeEntry a{mirror_.IndexOf(pairs[0].first), pairs[0].first->type};
    const NodeEntry b{mirror_.IndexOf(pairs[0].second), pairs[0].second->type};
    mirror_.ClearPair(&a, &b);
    RaisePlay(kFirstBoardId, a, b, mirror_.LeftNum(), mirror_.MatchNum());
    return true;
  }

  // The table window as it is now, to be looked at.
  void Snapshot(const std::string& name) {
    RedrawWindow(wnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    platform::win::testing::PumpMessages();
    const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
    EXPECT_TRUE(platform::display::SnapshotWindowToPNG(wnd_, std::string(out ? out : ".") + "/" + name));
  }

  std::unique_ptr<Peer> peer_;
  std::unique_ptr<TestManager> manager_;
  LinkBoard mirror_;
};

// ---- A whole hand ------------------------------------------------------------------------------

TEST_F(HandEndToEnd, AWholeHandFromTheStartToTheRankingOnEveryBoard) {
  OpenAndConnect();
  EXPECT_EQ(table_->m_bTableStarted, 1);
  ASSERT_TRUE(Until([&] { return table_->m_bSeatReady[1] == 1; })) << "the computer's 602";
  StartAHand();
  EXPECT_EQ(peer_->Count("recv 1 code=607"), 1);
  EXPECT_EQ(BoardAt(1).Count("InitCommNodes"), 1);
  EXPECT_EQ(table_->m_bHandRunning, 1);

  // The first move: pending until its 612; a re-arrangement meanwhile is refused.
  ASSERT_TRUE(PlayOnePair());
  ASSERT_EQ(table_->m_PendingMoves.size(), 1u);
  Press(3);
  EXPECT_EQ(table_->timed, std::vector<std::string>{"对不起,网络拥挤,请稍候重排"});
  EXPECT_EQ(peer_->Count("recv 1 code=621"), 0);
  ASSERT_TRUE(Until([&] { return table_->m_PendingMoves.empty(); }));
  EXPECT_EQ(BoardAt(0).Count("ClearNodes"), 1);
  Press(3);
  ASSERT_TRUE(Until([&] { return BoardAt(0).Count("ArrangeNodes") == 1; })) << "no 622";
  {
    const auto a = BoardAt(0).Of("ArrangeNodes").back();
    mirror_.Arrange(int16_t(a.n), a.cells.data());
  }
  EXPECT_EQ(peer_->Count("recv 1 code=621"), 1);

  // The rest of the hand, the computer taking its time.
  int moves = 1;
  while (table_->m_bHandRunning) {
    ASSERT_TRUE(PlayOnePair()) << "stuck after " << moves << " moves";
    ++moves;
    ASSERT_TRUE(Until([&] { return table_->m_PendingMoves.empty() || !table_->m_bHandRunning; }))
        << "move " << moves << " never acknowledged";
    peer_->AdvanceClock(250);
    if (moves == 20) Snapshot("hand_running.png");
  }
  EXPECT_EQ(BoardAt(0).Count("ClearNodes"), moves);
  EXPECT_EQ(mirror_.LeftNum(), 0);
  // The computer's pairs cleared its board here, and its count of tiles is shown.
  EXPECT_GT(BoardAt(1).Count("ClearNodes"), 0);
  EXPECT_EQ(table_->m_strSeatText[1].rfind("剩余:", 0), 0u);
  // The result ended the hand: the own board takes no more input.
  EXPECT_EQ(peer_->Count("sent 1 code=640"), 1);
  ASSERT_FALSE(BoardAt(0).calls.empty());
  EXPECT_EQ(BoardAt(0).calls.back().name, "GameOver");
  // The ranking list in the own board's place.
  ASSERT_TRUE(table_->m_wndRanking);
  EXPECT_TRUE(IsWindowVisible(table_->m_wndRanking->Window()));
  EXPECT_FALSE(IsWindowVisible(table_->BoardWindow(0)));
  EXPECT_EQ(table_->m_strSeatText[0], "剩余:0");
  EXPECT_EQ(peer_->Count("violation"), 0);
  // The next hand may be started.
  ASSERT_TRUE(Until([&] { return table_->m_Buttons.IsButtonEnabled(5); })) << "no 601 after the hand";
  Snapshot("hand_over.png");
}

// ---- Resumption --------------------------------------------------------------------------------

TEST_F(HandEndToEnd, ADroppedConnectionResumesTheHandAndResendsTheMovesTheServerMissed) {
  OpenAndConnect();
  StartAHand();
  ASSERT_TRUE(PlayOnePair());
  ASSERT_TRUE(Until([&] { return table_->m_PendingMoves.empty(); }));
  const int clearedBefore = BoardAt(0).Count("ClearNodes");
  {
    // Moves 2 and 3 never reach the server: its end of the connection goes away unread
    // after the table, hearing nothing for 45 s, has started a new connection.
    auto hold = peer_->Hold();
    ASSERT_TRUE(PlayOnePair());
    ASSERT_TRUE(PlayOnePair());
    Settle();
    platform::win::testing::AdvanceClock(table_timer::kWatchdogMs);
    Settle();
    TableConnection* old = peer_->server->FindConnection(1);
    ASSERT_NE(old, nullptr);
    peer_->server->Drop(*old);
  }
  ASSERT_EQ(table_->m_PendingMoves.size(), 2u);
  ASSERT_TRUE(Until([&] { return peer_->Count("recv 2 code=611") == 2; })) << "moves not resent";
  // They were cleared on the resumed board again and stay pending until their 612s.
  EXPECT_EQ(BoardAt(0).Count("InitCommNodes"), 2);
  ASSERT_TRUE(Until([&] { return table_->m_PendingMoves.empty(); }));
  EXPECT_GE(BoardAt(0).Count("ClearNodes"), clearedBefore + 4);
  EXPECT_EQ(table_->m_bIgnoreGameMessages, 0);
  EXPECT_EQ(table_->m_bHandRunning, 1);

  // The next move is number 4, which the server counts.
  ASSERT_TRUE(PlayOnePair());
  ASSERT_EQ(table_->m_PendingMoves.size(), 1u);
  EXPECT_EQ(table_->m_PendingMoves[0].move_no, 4);
  ASSERT_TRUE(Until([&] { return table_->m_PendingMoves.empty(); })) << "move 4 not acknowledged";
  {
    auto hold = peer_->Hold();
    EXPECT_EQ(peer_->game->Board(0)->LeftNum(), mirror_.LeftNum());
  }
}

// ---- Friend help ----------------------------------------------------------------------------------

TEST_F(HandEndToEnd, AWatchersSuggestionMarksThePlayersBoardAndHelpRequestsStopAtSix) {
  OpenAndConnect();
  EXPECT_FALSE(table_->m_Buttons.IsButtonEnabled(1));
  // A watcher of the own seat comes (the person list learns of him with the 3107).
  FakeTable watcher(peer_->server->Port(), nullptr);
  ASSERT_TRUE(watcher.Connected());
  watcher.EnterTable(3, kDesk, 0, 1);
  SeenFrame f;
  ASSERT_TRUE(watcher.ReadCode(3002, f));
  AddPerson(3, 0, kPersonStatusWatching);
  ASSERT_TRUE(Until([&] { return table_->m_Buttons.IsButtonEnabled(1); })) << "3107 did not switch button 1";
  StartAHand();
  EXPECT_TRUE(table_->m_Buttons.IsButtonEnabled(1));

  // The request reaches the watcher with the player's seat.
  Press(1);
  Settle();
  ASSERT_TRUE(watcher.ReadCode(631, f));
  EXPECT_EQ(wire::GetU16(f.body.data(), 0), 0);

  // The watcher's suggestion marks the player's own board.
  CLinkMessage_FriendHint hint;
  hint.seat = 0;
  hint.first = PackNode(NodeEntry{3, 1});
  hint.second = PackNode(NodeEntry{4, 1});
  watcher.SendRecord(hint);
  ASSERT_TRUE(Until([&] { return BoardAt(0).Count("HelpByFriend") == 1; })) << "632 not relayed";
  const auto marked = BoardAt(0).Of("HelpByFriend")[0];
  EXPECT_EQ(marked.cells[0].index, 3);
  EXPECT_EQ(marked.cells[1].index, 4);

  // Six requests in a hand, however often the button is pressed.
  for (int i = 0; i < 8; ++i) Press(1);
  Settle(50);
  EXPECT_FALSE(table_->m_Buttons.IsButtonEnabled(1));
  ASSERT_TRUE(Until([&] { return peer_->Count("recv 1 code=631") >= 6; }));
  Settle(50);
  EXPECT_EQ(peer_->Count("recv 1 code=631"), 6);
}

// ---- The version check ---------------------------------------------------------------------------

TEST_F(HandEndToEnd, TheServersVersionRefusalEndsTheGame) {
  OpenAndConnect();
  EXPECT_EQ(peer_->Command("@1 raw 602 00010063"), "");
  ASSERT_TRUE(Until([&] { return table_->m_bGameOver == 1; }));
  // Seat 1 as the server's person snapshot names it (it replaces the lobby's record at login).
  EXPECT_EQ(table_->ends, std::vector<std::string>{"c2(cpu2)版本不对，游戏结束"});
  ASSERT_TRUE(Until([&] { return peer_->Count("closed 1") == 1; }));
  EXPECT_EQ(peer_->Count("recv 1 code=3026"), 1);
}

}  // namespace
