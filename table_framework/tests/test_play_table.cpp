// Seat arithmetic, display locations and the play table's creation.
#include "table_framework/tests/session_fixture.h"

using namespace session_test;

namespace {

// With doubleDesk off the numbers pass through unchanged; even seat 5 at a four-seat table is not
// folded back.
TEST(SeatNumbers, WithoutDoubleDeskEverythingStays) {
  ResetTableModeGlobals();
  GetTableModeGlobals().seatCount = 4;
  EXPECT_EQ(GetServerSeatNo(3, 1), 1);
  EXPECT_EQ(GetServerDeskNo(3, 1), 3);
  EXPECT_EQ(GetLocalSeatNo(1, 5), 5);
}

// Two lobby desks form one server desk, so desk 3 becomes 3 / 2 = 1. The odd desk takes the upper
// seats: seat 1 becomes 1 + 4 = 5, and 5 maps back to 1. Seats of an even desk keep their numbers.
TEST(SeatNumbers, DoubleDeskJoinsNeighbouringDesks) {
  ResetTableModeGlobals();
  GetTableModeGlobals().seatCount = 4;
  GetTableModeGlobals().doubleDesk = 1;
  EXPECT_EQ(GetServerSeatNo(3, 1), 5);
  EXPECT_EQ(GetServerSeatNo(2, 1), 1);
  EXPECT_EQ(GetServerDeskNo(3, 1), 1);
  EXPECT_EQ(GetLocalSeatNo(1, 5), 1);
  EXPECT_EQ(GetLocalSeatNo(1, 3), 3);
}

// The test for negatives has to precede the arithmetic: in C++ -1 / 2 is 0, which would turn "no
// desk" into desk 0.
TEST(SeatNumbers, NegativeIsNone) {
  ResetTableModeGlobals();
  for (int dd : {0, 1}) {
    GetTableModeGlobals().doubleDesk = dd;
    EXPECT_EQ(GetServerSeatNo(-1, 1), -1);
    EXPECT_EQ(GetServerSeatNo(1, -1), -1);
    EXPECT_EQ(GetServerDeskNo(-1, 0), -1);
    EXPECT_EQ(GetServerDeskNo(0, -3), -1);
    EXPECT_EQ(GetLocalSeatNo(-1, 0), -1);
    EXPECT_EQ(GetLocalSeatNo(0, -1), -1);
  }
}

class Locations : public SessionFixture {};

// The own seat is location 0 and the others count upwards from it, wrapping after the last seat:
// from seat 2 come seat 3, then seat 0.
TEST_F(Locations, OtherPlayersFollowRoundTheTable) {
  GetTableModeGlobals().seatCount = 4;
  table->me->seatno = 2;
  table->AddPerson(20, "a", "a", 0, kPersonStatusPlaying);
  table->AddPerson(21, "b", "b", 3, kPersonStatusPlaying);
  EXPECT_EQ(table->GetLocFromSeatNo(2), 0);
  EXPECT_EQ(table->GetLocFromSeatNo(3), 1);
  EXPECT_EQ(table->GetLocFromSeatNo(0), 2);
  EXPECT_EQ(table->GetLocFromSeatNo(1), 2);  // empty: the count of the others
}

// The watcher at seat 1 is skipped, so the player at seat 2 gets location 1 and not 2.
TEST_F(Locations, OnlyPlayingPersonsTakeALocation) {
  GetTableModeGlobals().seatCount = 4;
  table->me->seatno = 0;
  table->AddPerson(30, "w", "w", 1, kPersonStatusWatching);  // a watcher of seat 1
  table->AddPerson(31, "p", "p", 2, kPersonStatusPlaying);
  EXPECT_EQ(table->GetLocFromSeatNo(2), 1);
  EXPECT_EQ(table->GetLocFromSeatNo(1), 1);
}

TEST_F(Locations, NeverSixOrMore) {
  SetTableSeatCount(40);
  EXPECT_EQ(GetTableModeGlobals().seatCount, 6);
  SetTableSeatCount(0);
  EXPECT_EQ(GetTableModeGlobals().seatCount, 1);
  SetTableSeatCount(6);
  table->me->seatno = 0;
  // Puts six or seven persons on each seat, so a plain count of players would run far past the
  // last location, 5.
  for (int16_t s = 0; s < 40; ++s) table->AddPerson(100 + s, "x", "x", s % 6, kPersonStatusPlaying);
  for (int16_t s = -2; s < 12; ++s) {
    const int16_t loc = table->GetLocFromSeatNo(s);
    EXPECT_GE(loc, 0);
    EXPECT_LT(loc, 6) << s;
  }
  EXPECT_EQ(table->GetLocFromSeatNo(5), 5);
}

class Creation : public SessionFixture {};

TEST_F(Creation, ShowsTheConnectWaitNoticeOutsideReviewMode) {
  EXPECT_TRUE(table->Create(wnd, wnd));
  ASSERT_EQ(table->notices.size(), 1u);
  EXPECT_EQ(table->notices[0].text, "连接服务器，请稍候..");
  EXPECT_EQ(table->notices[0].ms, 150000u);
  EXPECT_EQ(table->m_pOwnerWnd, wnd);

  auto review = std::make_unique<TestTable>();
  GetTableModeGlobals().reviewMode = 1;
  // The result of the failed creation must come back to the caller.
  review->createOk = FALSE;
  EXPECT_FALSE(review->Create(wnd, wnd));
  EXPECT_TRUE(review->notices.empty());
}

// The session values are shared by all tables, so constructing `fresh` clears them even though the
// fixture's table still exists.
TEST_F(Creation, NewTableClearsTheSessionValues) {
  Login(99, 1234, 5);
  EXPECT_EQ(GetTableSessionState().sendCounter, 1235u);  // counted the login answer
  TestTable fresh;
  EXPECT_EQ(GetTableSessionState().sessionValue, 0u);
  EXPECT_EQ(GetTableSessionState().sendCounter, 0u);
  EXPECT_EQ(fresh.m_bSoundOn, 1);
  EXPECT_EQ(fresh.m_bExpectHeader, 1);
  EXPECT_EQ(fresh.m_crDialog2, 0xFCBF82u);
}

TEST_F(Creation, TheSocketIsACountedReference) {
  const ULONG before = socket.RefCount();
  {
    // The inner scope destroys the table before the last check, which proves that its destructor
    // gives the reference back. Setting the same socket twice must still hold one reference.
    TestTable t;
    t.SetSocket(&socket);
    EXPECT_EQ(socket.RefCount(), before + 1);
    t.SetSocket(&socket);
    EXPECT_EQ(socket.RefCount(), before + 1);
  }
  EXPECT_EQ(socket.RefCount(), before);
}

}  // namespace
