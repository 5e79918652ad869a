// The hand at the play table, frame by frame: its real controls under a table window, a
// socket control that records every call and delivers exactly what was asked for, and the
// game's frames written out byte by byte.
#include "table_client/tests/hand_table_fixture.h"

using namespace hand_table;
using namespace session_test;

namespace {

NodeEntry Cell(int16_t pos, int16_t tile) { return NodeEntry{pos, tile}; }

std::vector<uint8_t> PairBody(int16_t seat, uint32_t first, uint32_t second, int32_t moveNo, int16_t left) {
  return Cat({U16(uint16_t(seat)), U16(0), U32(first), U32(second), U32(uint32_t(moveNo)), U16(uint16_t(left)), U16(0x7777)});
}

std::vector<uint8_t> SnapshotBody(int16_t rows, int16_t cols, std::array<int16_t, 6> counts, int32_t lastMove,
                                  int16_t hints, int16_t helps, int16_t arranges, int cellValues) {
  std::vector<uint8_t> b = Cat({U16(0), U16(0), U16(uint16_t(rows)), U16(uint16_t(cols))});
  for (int16_t c : counts) b = Cat({b, U16(uint16_t(c))});
  b = Cat({b, U32(uint32_t(lastMove)), U16(uint16_t(hints)), U16(uint16_t(helps)), U16(uint16_t(arranges)), U16(0)});
  for (int i = 0; i < cellValues; ++i) b = Cat({b, U32(uint32_t(i % 96) << 16 | uint32_t(1 + i % 7))});
  return b;
}

class HandFrames : public HandTableFixture {
 protected:
  void TearDown() override {
    if (table_) table_->SetSocket(nullptr);
    HandTableFixture::TearDown();
  }
  // Opens the table on the recording socket and logs in.
  void OpenAndLogin() {
    Open();
    table_->SetSocket(&socket_);
    table_->OnSocketConnected();
    Feed(ServerFrame(framework_code::kSessionStart, 0,
                     Cat({U32(7), U16(1), U16(0), U32(0x5EED), U16(0), U16(0), U32(1000), U16(0), U16(0), U32(100)}), 0));
    socket_.calls.clear();
  }
  bool Feed(const std::vector<uint8_t>& bytes) {
    socket_.inbound.insert(socket_.inbound.end(), bytes.begin(), bytes.end());
    bool once = true;
    while (socket_.pending > 0 && socket_.inbound.size() >= socket_.pending) {
      std::vector<uint8_t> chunk(socket_.inbound.begin(), socket_.inbound.begin() + long(socket_.pending));
      socket_.inbound.erase(socket_.inbound.begin(), socket_.inbound.begin() + long(socket_.pending));
      socket_.pending = 0;
      socket_.receivesThisDelivery = 0;
      table_->OnReceive(wnd_, chunk.data(), static_cast<int32_t>(chunk.size()));
      if (socket_.receivesThisDelivery != 1) once = false;
    }
    return once;
  }
  // A checked frame with the next stamp; true when every delivery asked for exactly one more.
  bool Send(uint16_t code, const std::vector<uint8_t>& body) {
    const uint32_t stamp = ++stamp_;
    return Feed(ServerFrame(code, stamp, body, stamp));
  }
  std::vector<SentFrame> Sent(uint16_t code) const { return socket_.Sent(code); }
  int32_t MoveNoOf(const SentFrame& f) const { return int32_t(wire::GetU32(f.body.data(), 12)); }

  FakeSocket socket_;
  uint32_t stamp_ = 100;
};

// ---- The receive routine -----------------------------------------------------------------------

TEST_F(HandFrames, EveryFrameAsksForExactlyOneMoreAndIgnoredGameMessagesChangeNoBoard) {
  SetMe(AddPerson(1, 0, kPersonStatusPlaying));
  AddPerson(2, 1, kPersonStatusPlaying);
  OpenAndLogin();
  // A header of length 0 keeps the header state.
  ASSERT_TRUE(Feed(ServerFrame(3011, ++stamp_, {}, 0)));
  ASSERT_EQ(socket_.pending, 32u);
  // An unknown code is dropped.
  EXPECT_TRUE(Send(700, Body({1, 2, 3})));
  EXPECT_EQ(socket_.pending, 32u);

  // While the framework says so, a layout is dropped; 650 clears the flag and is handled.
  table_->m_bIgnoreGameMessages = 1;
  const auto layout = Cat({U16(0), U16(0), U16(12), U16(8), U16(2), U16(0), U32(0x00000003), U32(0x00010003),
                           std::vector<uint8_t>(248 * 4, 0xFF)});
  EXPECT_TRUE(Send(608, layout));
  EXPECT_EQ(BoardAt(0).Count("InitCommNodes"), 0);
  EXPECT_TRUE(Send(650, Cat({U16(0), U16(0), U16(1), U16(0), U16(0), U16(0), U16(0)})));
  EXPECT_EQ(table_->m_bIgnoreGameMessages, 0);
  EXPECT_EQ(table_->m_bTableStarted, 1);
  EXPECT_EQ(table_->m_bSeatReady[1], 1);                  // seat 1 ready
  EXPECT_TRUE(table_->m_Buttons.IsButtonEnabled(5));     // the own seat is not: it may start
  EXPECT_TRUE(Send(608, layout));
  ASSERT_EQ(BoardAt(0).Count("InitCommNodes"), 1);
  ASSERT_EQ(BoardAt(1).Count("InitCommNodes"), 1);
  const auto init = BoardAt(1).Of("InitCommNodes")[0];
  EXPECT_EQ(init.a, 8);   // rows: offset 6
  EXPECT_EQ(init.b, 12);  // columns: offset 4
  ASSERT_EQ(init.cells.size(), 2u);
  EXPECT_EQ(init.cells[1].index, 1);
  EXPECT_EQ(table_->m_strSeatText[0].rfind("剩余:2,可消除:", 0), 0u);

  // A body shorter than its record is dropped, and the next header is still asked for.
  EXPECT_TRUE(Send(612, Body({0, 1, 0, 0})));
  EXPECT_EQ(BoardAt(1).Count("ClearNodes"), 0);
  EXPECT_EQ(socket_.pending, 32u);
  // The result ends the hand.
  table_->m_bHandRunning = 1;
  EXPECT_TRUE(Send(640, std::vector<uint8_t>(143, 0)));
  EXPECT_EQ(table_->m_bHandRunning, 1);
  EXPECT_TRUE(Send(640, std::vector<uint8_t>(144, 0)));
  EXPECT_EQ(table_->m_bHandRunning, 0);
}

// ---- Seats from the network ----------------------------------------------------------------------

TEST_F(HandFrames, SeatsOutsideTheTableOrWithoutABoardAreIgnored) {
  GetTableModeGlobals().seatCount = 4;
  SetMe(AddPerson(1, 0, kPersonStatusPlaying));
  AddPerson(2, 2, kPersonStatusPlaying);
  OpenAndLogin();
  ASSERT_EQ(table_->BoardCount(), 2);
  struct Case {
    int16_t seat;
    int board;  // the board that clears the pair, -1 none
  } cases[] = {{-1, -1}, {4, -1}, {7, -1}, {1, -1}, {3, -1}, {2, 1}, {0, 0}};
  for (const Case& c : cases) {
    const int before0 = BoardAt(0).Count("ClearNodes"), before1 = BoardAt(1).Count("ClearNodes");
    EXPECT_TRUE(Send(612, PairBody(c.seat, 0x00050002, 0x00060002, 1, 30)));
    EXPECT_EQ(BoardAt(0).Count("ClearNodes") - before0, c.board == 0 ? 1 : 0) << c.seat;
    EXPECT_EQ(BoardAt(1).Count("ClearNodes") - before1, c.board == 1 ? 1 : 0) << c.seat;
  }
  EXPECT_EQ(table_->m_strSeatText[1], "剩余:30");
  // A re-arrangement or a hint for another seat changes nothing.
  EXPECT_TRUE(Send(622, Cat({U16(2), U16(1), U32(0x00050002), std::vector<uint8_t>(249 * 4, 0)})));
  EXPECT_TRUE(Send(632, Cat({U16(2), U16(0), U32(0x00050002), U32(0x00060002)})));
  EXPECT_TRUE(Send(622, Cat({U16(9), U16(1), U32(0x00050002), std::vector<uint8_t>(249 * 4, 0)})));
  EXPECT_EQ(BoardAt(0).Count("ArrangeNodes"), 0);
  EXPECT_EQ(BoardAt(0).Count("HelpByFriend"), 0);
}

// ---- Resumption ----------------------------------------------------------------------------------

TEST_F(HandFrames, AResumptionReadsCellsOfPlayingSeatsOnlyAndResendsWhatTheServerMissed) {
  GetTableModeGlobals().seatCount = 4;
  SetMe(AddPerson(1, 1, kPersonStatusPlaying));
  AddPerson(2, 3, kPersonStatusPlaying);
  AddPerson(3, 2, kPersonStatusWatching);  // a watcher's seat holds no player
  OpenAndLogin();
  for (int16_t i = 0; i < 3; ++i) RaisePlay(kFirstBoardId, Cell(i, 4), Cell(int16_t(i + 10), 4), int16_t(60 - 2 * i), 5);
  ASSERT_EQ(table_->m_PendingMoves.size(), 3u);
  socket_.calls.clear();

  // One cell short of the 58 the playing seats need: dropped, nothing changes.
  EXPECT_TRUE(Send(652, SnapshotBody(8, 12, {0, 30, 4, 28, 0, 0}, 1, 2, 3, 1, 57)));
  EXPECT_EQ(BoardAt(0).Count("InitCommNodes"), 0);
  EXPECT_TRUE(Sent(611).empty());
  EXPECT_EQ(socket_.pending, 32u);

  // Seat 2's count is not read: the 30 cells of seat 1, then the 28 of seat 3.
  EXPECT_TRUE(Send(652, SnapshotBody(8, 12, {0, 30, 4, 28, 0, 0}, 1, 2, 3, 1, 58)));
  ASSERT_EQ(BoardAt(0).Count("InitCommNodes"), 1);
  ASSERT_EQ(BoardAt(1).Count("InitCommNodes"), 1);
  const auto own = BoardAt(0).Of("InitCommNodes")[0];
  const auto other = BoardAt(1).Of("InitCommNodes")[0];
  EXPECT_EQ(own.n, 30);
  EXPECT_EQ(own.a, 8);  // rows: offset 4 here
  EXPECT_EQ(own.b, 12);
  EXPECT_EQ(other.n, 28);
  EXPECT_EQ(other.cells[0].index, 30);  // the 31st value
  EXPECT_EQ(table_->m_strSeatText[1], "剩余:28");
  EXPECT_EQ(BoardAt(0).Of("SetSystemHelpNum").back().a, 2);
  EXPECT_EQ(table_->m_nFriendHelps, 3);
  EXPECT_EQ(table_->m_nArranges, 1);
  EXPECT_EQ(table_->m_bHandRunning, 1);

  // Moves 2 and 3 go again with their numbers, stay pending, and the next move is number 4.
  const auto resent = Sent(611);
  ASSERT_EQ(resent.size(), 2u);
  EXPECT_EQ(MoveNoOf(resent[0]), 2);
  EXPECT_EQ(MoveNoOf(resent[1]), 3);
  const auto cleared = BoardAt(0).Of("ClearNodes");
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0].cells[0].index, 1);
  EXPECT_EQ(cleared[1].cells[1].index, 12);
  ASSERT_EQ(table_->m_PendingMoves.size(), 2u);
  RaisePlay(kFirstBoardId, Cell(40, 6), Cell(41, 6), 50, 3);
  EXPECT_EQ(MoveNoOf(Sent(611).back()), 4);
  // A 612 for number 2 removes only that one.
  EXPECT_TRUE(Send(612, PairBody(1, 0x00010004, 0x000B0004, 2, 56)));
  ASSERT_EQ(table_->m_PendingMoves.size(), 2u);
  EXPECT_EQ(table_->m_PendingMoves[0].move_no, 3);
}

// ---- The own board's events ----------------------------------------------------------------------

TEST_F(HandFrames, OnlyTheOwnBoardsEventsReachThePlayTable) {
  SetMe(AddPerson(1, 0, kPersonStatusPlaying));
  AddPerson(2, 1, kPersonStatusPlaying);
  OpenAndLogin();
  RaisePlay(kFirstBoardId + 1, Cell(1, 2), Cell(2, 2), 10, 1);
  EXPECT_TRUE(Sent(611).empty());
  EXPECT_TRUE(table_->m_PendingMoves.empty());
  RaisePlay(kFirstBoardId, Cell(37, 5), Cell(38, 5), 10, 1);
  const auto sent = Sent(611);
  ASSERT_EQ(sent.size(), 1u);
  const auto& b = sent[0].body;
  ASSERT_EQ(b.size(), 20u);
  EXPECT_EQ(wire::GetU16(b.data(), 0), 0);
  EXPECT_EQ(wire::GetU32(b.data(), 4), 0x00250005u);
  EXPECT_EQ(wire::GetU32(b.data(), 8), 0x00260005u);
  EXPECT_EQ(MoveNoOf(sent[0]), 1);
  EXPECT_EQ(wire::GetU16(b.data(), 18), 12);  // leftnum + 2
  EXPECT_EQ(table_->m_strSeatText[0], "剩余:10,可消除:1");
  // A player makes no suggestions.
  RaiseWatch(Cell(1, 2), Cell(2, 2));
  EXPECT_TRUE(Sent(632).empty());
}

// ---- Watchers --------------------------------------------------------------------------------------

TEST_F(HandFrames, AWatcherHearsTheHelpRequestAndSuggestsButNeverPlays) {
  AddPerson(2, 0, kPersonStatusPlaying);
  SetMe(AddPerson(1, 0, kPersonStatusWatching));
  OpenAndLogin();
  EXPECT_TRUE(Send(631, Cat({U16(0), U16(1)})));
  ASSERT_EQ(table_->chat.size(), 1u);
  EXPECT_EQ(table_->chat[0], "nick2(user2)请求帮助");
  EXPECT_EQ(table_->chatColours[0], 255u);
  EXPECT_EQ(table_->sounds, std::vector<std::string>{"IDW_SHUN"});
  EXPECT_TRUE(Send(632, Cat({U16(0), U16(0), U32(0x00250005), U32(0x00300005)})));
  ASSERT_EQ(BoardAt(0).Count("HelpByFriend"), 1);
  EXPECT_EQ(BoardAt(0).Of("HelpByFriend")[0].cells[1].index, 0x30);

  RaiseWatch(Cell(3, 1), Cell(4, 1));
  const auto hint = Sent(632);
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_EQ(wire::GetU32(hint[0].body.data(), 4), 0x00030001u);
  // Nothing a player sends goes from a watcher, and the start and help buttons stay off.
  RaisePlay(kFirstBoardId, Cell(1, 2), Cell(2, 2), 10, 1);
  table_->SendStart();
  table_->SendHelpRequest();
  table_->SendArrange();
  table_->SendMapChoice(0);
  for (uint16_t code : {611, 602, 631, 621, 607}) EXPECT_TRUE(Sent(code).empty()) << code;
  EXPECT_TRUE(Send(601, Body({0, 0, 0, 0, 0, 0})));
  EXPECT_FALSE(table_->m_Buttons.IsButtonEnabled(5));
  EXPECT_TRUE(Send(606, Cat({U16(0), U16(0)})));
  EXPECT_FALSE(table_->m_Buttons.IsButtonEnabled(1));
  // A watcher waits while the watched player chooses, with the chooser's names.
  ASSERT_NE(table_->Notices().GetWaitNotice(), nullptr);
}

// ---- The version check -------------------------------------------------------------------------

class VersionMismatch : public HandFrames, public ::testing::WithParamInterface<bool> {};

TEST_P(VersionMismatch, EndsTheGameWithOrWithoutTheNames) {
  const bool named = GetParam();
  SetMe(AddPerson(1, 0, kPersonStatusPlaying));
  if (named) AddPerson(2, 1, kPersonStatusPlaying);
  OpenAndLogin();
  EXPECT_TRUE(Send(602, Cat({U16(1), U16(99)})));
  EXPECT_EQ(table_->m_bGameOver, 1);
  EXPECT_EQ(table_->ends, std::vector<std::string>{named ? "nick2(user2)版本不对，游戏结束" : "版本不对，游戏结束"});
  EXPECT_EQ(Sent(framework_code::kLeaveTable).size(), 1u);
  EXPECT_GE(socket_.Count(socket_dispid::kClose), 1);
  // A timer that still reaches the table is killed.
  EXPECT_TRUE(table_->OnTimer(wnd_, table_timer::kKeepAlive));
  EXPECT_TRUE(Sent(framework_code::kKeepAlive).empty());
}
INSTANTIATE_TEST_SUITE_P(Names, VersionMismatch, ::testing::Bool());

// ---- Buttons and limits ------------------------------------------------------------------------

TEST_F(HandFrames, HelpAndReArrangementStopAtSixAndReArrangementWaitsForEveryMove) {
  SetMe(AddPerson(1, 0, kPersonStatusPlaying));
  AddPerson(2, 1, kPersonStatusPlaying);
  AddPerson(3, 0, kPersonStatusWatching);
  OpenAndLogin();
  EXPECT_TRUE(Send(606, Cat({U16(1), U16(0)})));
  EXPECT_TRUE(table_->m_Buttons.IsButtonEnabled(1));  // a watcher sits on the own seat
  EXPECT_TRUE(table_->m_Buttons.IsButtonEnabled(3));

  for (int i = 0; i < 8; ++i) Press(1);
  EXPECT_EQ(Sent(631).size(), 6u);
  EXPECT_FALSE(table_->m_Buttons.IsButtonEnabled(1));
  // The server's copies do not count twice.
  EXPECT_TRUE(Send(631, Cat({U16(0), U16(1)})));
  EXPECT_EQ(table_->m_nFriendHelps, 6);

  // Two moves; their 612s come back in the other order.
  RaisePlay(kFirstBoardId, Cell(1, 2), Cell(2, 2), 20, 3);
  RaisePlay(kFirstBoardId, Cell(3, 2), Cell(4, 2), 18, 2);
  EXPECT_TRUE(Send(612, PairBody(0, 0x00030002, 0x00040002, 2, 18)));
  Press(3);
  EXPECT_EQ(table_->timed, std::vector<std::string>{"对不起,网络拥挤,请稍候重排"});
  EXPECT_TRUE(Sent(621).empty());
  EXPECT_TRUE(Send(612, PairBody(0, 0x00010002, 0x00020002, 1, 20)));
  EXPECT_TRUE(table_->m_PendingMoves.empty());

  // Arranged with no cells: the own board is unlocked all the same.
  Press(3);
  ASSERT_EQ(Sent(621).size(), 1u);
  EXPECT_EQ(BoardAt(0).Count("GameOver"), 1);
  ASSERT_NE(table_->Notices().GetWaitNotice(), nullptr);
  EXPECT_TRUE(Send(622, Cat({U16(0), U16(0), std::vector<uint8_t>(250 * 4, 0)})));
  EXPECT_EQ(table_->Notices().GetWaitNotice(), nullptr);
  EXPECT_EQ(BoardAt(0).Of("StartMouse").back().a, 1);
  // Unanswered, the board unlocks when the wait runs out.
  Press(3);
  const int unlocks = BoardAt(0).Count("StartMouse");
  platform::win::testing::AdvanceClock(90000);
  EXPECT_EQ(BoardAt(0).Count("StartMouse"), unlocks + 1);
  for (int i = 0; i < 6; ++i) Press(3);
  EXPECT_EQ(Sent(621).size(), 6u);
  EXPECT_FALSE(table_->m_Buttons.IsButtonEnabled(3));
}

TEST_F(HandFrames, TheHandClockStopsAtTenMinutes) {
  SetMe(AddPerson(1, 0, kPersonStatusPlaying));
  OpenAndLogin();
  table_->StartHand(-1);
  for (int i = 0; i < 700; ++i) platform::win::testing::AdvanceClock(1000);
  EXPECT_EQ(table_->m_nClock, 600);
}

}  // namespace
