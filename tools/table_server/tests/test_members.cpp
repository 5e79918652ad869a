// Several tables at one game table: what each sees of the others' moves, help, chat, magic
// actions and comings and goings, and what a table that comes back in the middle of things
// is told.
#include "tools/table_server/tests/hand_fixture.h"

#include "table_framework/chat_messages.h"
#include "table_framework/framework_messages.h"

using namespace hand_test;

namespace {

struct Members : HandFixture {
  Player a;  // seat 0
  std::unique_ptr<FakeTable> b;  // seat 1
  std::unique_ptr<FakeTable> w;  // watches seat 0
  SeenFrame f;

  // Two players and a watcher of seat 0, a hand dealt to every table.
  void Deal() {
    Start();
    a.table = Join(1001, 0);
    b = Join(1002, 1);
    // A player who comes: the others get the snapshot with him in it.
    ASSERT_TRUE(a.table->ReadCode(3106, f));
    EXPECT_EQ(f.body.size(), 2 * server_body::kPersonRecordSize);
    w = Join(1003, 0, /*watchno=*/0);
    // A watcher who comes: the others get his record alone.
    for (FakeTable* t : {a.table.get(), b.get()}) {
      ASSERT_TRUE(t->ReadCode(3107, f));
      ASSERT_EQ(f.body.size(), server_body::kPersonRecordSize);
      EXPECT_EQ(wire::GetU32(f.body.data(), 0), 1003u);
      EXPECT_EQ(wire::GetI16(f.body.data(), 216), 5);
    }
    Ready(*a.table, 0);
    Ready(*b, 1);
    for (FakeTable* t : {a.table.get(), b.get(), w.get()}) ASSERT_TRUE(t->ReadCode(606, f));
    ChooseMap(*a.table, 0, 0);
    for (FakeTable* t : {b.get(), w.get(), a.table.get()}) ASSERT_TRUE(t->ReadCode(608, f));
    a.Load(f);
  }
};

TEST_F(Members, AMoveReachesEveryTableWithTheSeatsTilesLeft) {
  Deal();
  CLinkMessage_Pair sent;
  ASSERT_TRUE(a.Move(&sent));
  for (FakeTable* t : {a.table.get(), b.get(), w.get()}) {
    ASSERT_TRUE(ReadGame(*t, 612, f));
    const CLinkMessage_Pair p = PairOf(f);
    EXPECT_EQ(p.seat, 0);
    EXPECT_EQ(p.move_no, 1);
    EXPECT_EQ(p.first, sent.first);
    EXPECT_EQ(p.second, sent.second);
    EXPECT_EQ(p.ReportedLeftNum(), 94);
  }
  // A pair that is no pair is still acknowledged (the table waits for it), changes no tile
  // and is reported.
  CLinkMessage_Pair bad = sent;
  bad.move_no = 2;
  a.table->SendRecord(bad);
  for (FakeTable* t : {a.table.get(), b.get(), w.get()}) {
    ASSERT_TRUE(ReadGame(*t, 612, f));
    EXPECT_EQ(PairOf(f).ReportedLeftNum(), 94);
  }
  EXPECT_EQ(Count("violation 1 611 move 2 is not a linkable pair"), 1);
  // A re-arrangement goes to every table; the tables of other seats leave it alone.
  CLinkMessage_ArrangeRequest ask;
  ask.seat = 0;
  a.table->SendRecord(ask);
  for (FakeTable* t : {a.table.get(), b.get(), w.get()}) {
    ASSERT_TRUE(ReadGame(*t, 622, f));
    CLinkMessage_Arranged r;
    ASSERT_TRUE(r.NetToHost(f.body.data(), f.body.size()));
    EXPECT_EQ(r.seat, 0);
    EXPECT_EQ(r.count, 94);
  }
}

TEST_F(Members, HelpGoesBetweenAPlayerAndTheWatchersOfHisSeat) {
  Deal();
  // The request reaches the seat's watcher and comes back to the player, who counts it.
  CLinkMessage_HelpRequest help;
  help.seat = 0;
  a.table->SendRecord(help);
  for (FakeTable* t : {a.table.get(), w.get()}) {
    ASSERT_TRUE(ReadGame(*t, 631, f));
    EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 1}));
  }
  // The watcher's suggestion reaches the player only.
  CLinkMessage_FriendHint hint;
  hint.seat = 0;
  hint.first = 0x00010002;
  hint.second = 0x00030002;
  w->SendRecord(hint);
  ASSERT_TRUE(ReadGame(*a.table, 632, f));
  CLinkMessage_FriendHint got;
  ASSERT_TRUE(got.NetToHost(f.body.data(), f.body.size()));
  EXPECT_EQ(got.seat, 0);
  EXPECT_EQ(got.first, 0x00010002u);
  EXPECT_EQ(got.second, 0x00030002u);
  // A player cannot suggest, a watcher cannot ask.
  b->SendRecord(hint);
  w->SendRecord(help);
  EXPECT_TRUE(b->Quiet(3));
  EXPECT_TRUE(w->Quiet(3));
  EXPECT_TRUE(a.table->Quiet(3));
}

TEST_F(Members, ChatAndMagicActionsReachEveryTable) {
  Deal();
  CPtbChatMessage_InDesk line;
  line.header.person_id = 1002;
  line.header.seat = 1;
  line.header.watchno = -1;
  line.SetText("Bob(bob)说：hi");
  TableFrameBuffer frame;
  line.Pack(frame, nullptr);
  b->SendFrame(frame);
  const std::vector<uint8_t> sentBody(frame.GetData() + 32, frame.GetData() + frame.GetSize() - 17);
  for (FakeTable* t : {a.table.get(), b.get(), w.get()}) {
    ASSERT_TRUE(t->ReadCode(framework_code::kChatFromServer, f));
    EXPECT_EQ(f.body, sentBody);
    EXPECT_TRUE(f.trailerOk);
  }
  // Before the start the fixed-trailer form is relayed the same way.
  CPtbChatMessage_InDesk_OnStart early;
  early.header.person_id = 1003;
  early.SetText("x");
  TableFrameBuffer earlyFrame;
  early.Pack(earlyFrame, nullptr);
  w->SendFrame(earlyFrame);
  ASSERT_TRUE(a.table->ReadCode(framework_code::kChatFromServer, f));
  EXPECT_EQ(f.body.size(), 50u);

  MagicActionMessage action;
  action.seat = 0;
  action.action_type = 2;
  action.action_id = 7;
  action.sender_id = 1003;
  action.target_id = 1001;
  TableFrameBuffer actionFrame;
  action.Pack(actionFrame, nullptr);
  w->SendFrame(actionFrame);
  for (FakeTable* t : {a.table.get(), b.get(), w.get()}) {
    ASSERT_TRUE(t->ReadCode(framework_code::kMagicAction, f));
    ASSERT_EQ(f.body.size(), 228u);
    EXPECT_EQ(wire::GetI32(f.body.data(), 8), 7);
    EXPECT_EQ(wire::GetI32(f.body.data(), 16), 1003);
  }
  // Told to refuse, the server answers the sender with 3041 and relays nothing.
  ASSERT_EQ(server->Command("magic-refuse 3"), "");
  TableFrameBuffer again;
  action.Pack(again, nullptr);
  w->SendFrame(again);
  ASSERT_TRUE(w->ReadCode(framework_code::kMagicActionFailed, f));
  EXPECT_EQ(wire::GetU32(f.body.data(), 4), 1003u);
  EXPECT_EQ(wire::GetU16(f.body.data(), 16), 3);
  EXPECT_TRUE(a.table->Quiet(3));
}

TEST_F(Members, ComingsAndGoingsAreAnnounced) {
  Deal();
  // The watcher goes without a word: the others get his leaving.
  w->Close();
  for (FakeTable* t : {a.table.get(), b.get()}) {
    ASSERT_TRUE(t->ReadCode(framework_code::kWatcherLeave, f));
    EXPECT_EQ(wire::GetU32(f.body.data(), 0), 1003u);
  }
  // A player whose connection ends stays in the hand, shown off line.
  b->Close();
  ASSERT_TRUE(a.table->ReadCode(framework_code::kPlayerOffline, f));
  EXPECT_EQ(wire::GetU32(f.body.data(), 0), 1002u);
  EXPECT_NE(server->Table().Find(1002), nullptr);
  EXPECT_EQ(server->Table().Find(1003), nullptr);

  // Referees and the chat ban, on control lines.
  ASSERT_EQ(server->Command("referee-enter 77 judge 1"), "");
  ASSERT_TRUE(a.table->ReadCode(framework_code::kRefereeEnter, f));
  ASSERT_EQ(f.body.size(), 48u);
  EXPECT_EQ(wire::GetU32(f.body.data(), 0), 77u);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.body.data() + 4), "judge");
  EXPECT_EQ(wire::GetU16(f.body.data(), 38), 1);
  EXPECT_EQ(wire::GetI16(f.body.data(), 42), kDesk);
  ASSERT_EQ(server->Command("referee-leave 77"), "");
  ASSERT_TRUE(a.table->ReadCode(framework_code::kRefereeLeave, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 77, 0, 0, 0, 0}));
  ASSERT_EQ(server->Command("chat-ban 1001 on"), "");
  ASSERT_TRUE(a.table->ReadCode(3106, f));
  EXPECT_EQ(wire::GetU32(f.body.data(), 0), 1001u);
  EXPECT_EQ(wire::GetU16(f.body.data(), 82), 0x8000);
  ASSERT_EQ(server->Command("chat-ban 1001 off"), "");
  ASSERT_TRUE(a.table->ReadCode(3106, f));
  EXPECT_EQ(wire::GetU16(f.body.data(), 82), 0);
  EXPECT_NE(server->Command("chat-ban 4242 on"), "");
  EXPECT_NE(server->Command("referee-enter x judge"), "");

  // A player who says he leaves is announced as leaving, forced or not.
  LeaveTableMessage leave;
  leave.person_id = 1001;
  leave.flag = 1;
  TableFrameBuffer frame;
  leave.Pack(frame, nullptr);
  FakeTable other(server->Port(), server.get());
  other.EnterTable(1004, kDesk, 2);
  ASSERT_TRUE(other.ReadCode(3002, f));
  a.table->SendFrame(frame);
  ASSERT_TRUE(other.ReadCode(framework_code::kLeaveTable, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0x03, 0xE9, 0, 0, 0, 1}));
}

// The avatar list goes before the login answer: the table makes items from it only for
// persons that have none, and the login answer gives everybody else the default.
TEST_F(HandFixture, TheAvatarListComesBeforeTheLoginAnswer) {
  ServerPerson cpu = Computer(2002, 1);
  cpu.picture = "robot.gif";
  ServerPerson me;
  me.id = 1001;
  me.username = "me";
  me.picture = "a_very_long_picture_name_that_is_cut_to_fit_its_field.png";
  Start({cpu});
  server->Table().SetRoster({me});
  FakeTable t(server->Port(), server.get());
  t.EnterTable(1001, kDesk, 0);
  SeenFrame f;
  ASSERT_TRUE(t.Read(f));
  ASSERT_EQ(f.code, 3110);
  EXPECT_EQ(f.stamp, 0u);
  ASSERT_EQ(f.body.size(), 2 * server_body::kAvatarRecordSize);
  EXPECT_EQ(wire::GetU32(f.body.data(), 0), 2002u);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.body.data() + 100), "robot.gif");
  EXPECT_EQ(wire::GetU32(f.body.data(), 176), 1001u);
  const std::string cut(reinterpret_cast<const char*>(f.body.data() + 176 + 100), 39);
  EXPECT_EQ(cut, me.picture.substr(0, 39));
  EXPECT_EQ(f.body[176 + 139], 0);
  ASSERT_TRUE(t.Read(f));
  EXPECT_EQ(f.code, 3010);
  // The snapshot names the roster's person as the roster has it.
  ASSERT_TRUE(t.ReadCode(3106, f));
  ASSERT_EQ(f.body.size(), 2 * server_body::kPersonRecordSize);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.body.data() + 4), "cpu2002");
  EXPECT_STREQ(reinterpret_cast<const char*>(f.body.data() + 256 + 4), "me");
}

TEST_F(HandFixture, ATableThatComesBackIsToldWhereTheHandStands) {
  Start({Computer(2002, 1)});
  SeenFrame f;
  {
    auto first = Join(1001, 0);
    ASSERT_TRUE(ReadGame(*first, 601, f));
  }
  // Back before any hand: reported waiting, then the ready states, the computer's seat ready.
  auto t = std::make_unique<FakeTable>(server->Port(), server.get());
  t->EnterTable(1001, kDesk, 0);
  ASSERT_TRUE(t->ReadCode(3002, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0x03, 0xE9, 0, 0, 0, 2}));
  ASSERT_TRUE(ReadGame(*t, 650, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  Ready(*t, 0);
  ASSERT_TRUE(ReadGame(*t, 602, f));
  ASSERT_TRUE(ReadGame(*t, 606, f));

  // Back while the map is chosen: the chooser.
  t = Join(1001, 0);
  ASSERT_TRUE(ReadGame(*t, 651, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 0}));
  Player me;
  me.table = std::move(t);
  ChooseMap(*me.table, 0, 0);
  ASSERT_TRUE(ReadGame(*me.table, 608, f));
  me.Load(f);
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(me.Move());
    ASSERT_TRUE(ReadGame(*me.table, 612, f));
  }
  CLinkMessage_HelpRequest help;
  me.table->SendRecord(help);
  ASSERT_TRUE(ReadGame(*me.table, 631, f));
  Advance(options.paceMs * 2);  // the computer removes a pair or two
  const int16_t computerLeft = game->Board(1)->LeftNum();
  ASSERT_LT(computerLeft, 96);

  // Back in the hand: every board as the server has it, and the seat's counters.
  auto back = Join(1001, 0);
  ASSERT_TRUE(ReadGame(*back, 652, f));
  CLinkMessage_Snapshot fixed;
  ASSERT_TRUE(fixed.NetToHost(f.body.data(), f.body.size()));
  EXPECT_EQ(fixed.rows, 8);
  EXPECT_EQ(fixed.cols, 12);
  EXPECT_EQ(fixed.counts[0], 90);
  EXPECT_EQ(fixed.counts[1], computerLeft);
  EXPECT_EQ(fixed.counts[2], 0);
  EXPECT_EQ(fixed.last_move_no, 3);
  EXPECT_EQ(fixed.help_requests, 1);
  EXPECT_EQ(fixed.arranges, 0);
  EXPECT_EQ(f.body.size(), 32u + 4u * static_cast<size_t>(90 + computerLeft));
  std::array<std::vector<NodeEntry>, 6> cells;
  ASSERT_TRUE(ReadSnapshotCells(f.body.data(), f.body.size(), fixed, 0b11, cells));
  ASSERT_EQ(cells[0].size(), 90u);
  for (const NodeEntry& e : cells[0]) {
    const CNode* n = me.board.Node(e.index);
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->state, NodeEmpty);
    EXPECT_EQ(n->type, e.type);
  }
  // A move sent again that the server counted changes nothing; the next one counts.
  me.table = std::move(back);
  me.moveNo = 2;
  ASSERT_TRUE(me.Move());  // number 3 again, another pair: not applied
  ASSERT_TRUE(ReadGame(*me.table, 612, f));
  EXPECT_EQ(PairOf(f).ReportedLeftNum(), 90);
  ASSERT_TRUE(me.Move());  // number 4
  ASSERT_TRUE(ReadGame(*me.table, 612, f));
  EXPECT_EQ(PairOf(f).move_no, 4);
  EXPECT_EQ(PairOf(f).ReportedLeftNum(), 88);
}

}  // namespace
