// Whole hands at one game table, from the start to the ranking: a person against two
// computer players, computers alone under a watcher, and the version check.
#include "tools/table_server/tests/hand_fixture.h"

#include <cstdio>
#include <map>

using namespace hand_test;

namespace {

TEST_F(HandFixture, APersonBeatsTwoComputersInAWholeHand) {
  options.paceMs = 4000;
  Start({Computer(2002, 1), Computer(2003, 2)});
  Player me;
  me.table = Join(1001, 0);
  FakeTable& t = *me.table;
  SeenFrame f;
  // The table may start, and the computers are ready.
  ASSERT_TRUE(ReadGame(t, 601, f));
  EXPECT_EQ(f.body, std::vector<uint8_t>(6, 0));
  for (int16_t seat : {1, 2}) {
    ASSERT_TRUE(ReadGame(t, 602, f));
    EXPECT_EQ(wire::GetI16(f.body.data(), 0), seat);
    EXPECT_NE(wire::GetI16(f.body.data(), 2), 99);
  }
  EXPECT_EQ(game->GetPhase(), LinkGame::Phase::Idle);

  Ready(t, 0);
  ASSERT_TRUE(ReadGame(t, 602, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 1}));
  ASSERT_TRUE(ReadGame(t, 606, f));
  EXPECT_EQ(wire::GetI16(f.body.data(), 0), 0);  // the only person chooses

  ChooseMap(t, 0, 0);
  ASSERT_TRUE(ReadGame(t, 608, f));
  ASSERT_EQ(f.body.size(), 1012u);
  // The default map: 8 rows of 12, every cell a tile, columns at 4 and rows at 6.
  EXPECT_EQ(wire::GetI16(f.body.data(), 4), 12);
  EXPECT_EQ(wire::GetI16(f.body.data(), 6), 8);
  ASSERT_EQ(wire::GetI16(f.body.data(), 8), 96);
  std::map<int, int> types;
  std::vector<int> places;
  for (int i = 0; i < 96; ++i) {
    const NodeEntry e = UnpackNode(wire::GetU32(f.body.data(), 12 + 4 * size_t(i)));
    places.push_back(e.index);
    ++types[e.type];
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
  EXPECT_EQ(places.back(), 95);
  for (auto [type, n] : types) EXPECT_EQ(n % 2, 0) << "type " << type;
  me.Load(f);

  // One pace later each computer has removed one pair of its own board.
  Advance(5000);
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(ReadGame(t, 612, f));
    const CLinkMessage_Pair p = PairOf(f);
    EXPECT_TRUE(p.seat == 1 || p.seat == 2);
    EXPECT_EQ(p.move_no, 1);
    EXPECT_EQ(p.ReportedLeftNum(), 94);
    EXPECT_EQ(UnpackNode(p.first).type, UnpackNode(p.second).type);
    EXPECT_EQ(game->Board(p.seat)->LeftNum(), 94);
  }

  // The person clears the board faster; each move comes back with the tiles left.
  int arranges = 0;
  while (me.board.LeftNum() > 0) {
    CLinkMessage_Pair sent;
    if (!me.Move(&sent)) {
      // Stuck: the server re-arranges the tiles left.
      ASSERT_LT(++arranges, 20);
      CLinkMessage_ArrangeRequest ask;
      ask.seat = 0;
      t.SendRecord(ask);
      ASSERT_TRUE(ReadGame(t, 622, f));
      CLinkMessage_Arranged a;
      ASSERT_TRUE(a.NetToHost(f.body.data(), f.body.size()));
      EXPECT_EQ(a.seat, 0);
      ASSERT_EQ(a.count, me.board.LeftNum());
      std::vector<NodeEntry> cells;
      a.GetCells(cells);
      me.board.Arrange(a.count, cells.data());
      continue;
    }
    ASSERT_TRUE(ReadGame(t, 612, f));
    const CLinkMessage_Pair echo = PairOf(f);
    EXPECT_EQ(echo.seat, 0);
    EXPECT_EQ(echo.move_no, sent.move_no);
    EXPECT_EQ(echo.first, sent.first);
    EXPECT_EQ(echo.second, sent.second);
    EXPECT_EQ(echo.ReportedLeftNum(), me.board.LeftNum());
  }
  ASSERT_TRUE(ReadGame(t, 640, f));
  CLinkMessage_Result r;
  ASSERT_TRUE(r.NetToHost(f.body.data(), f.body.size()));
  EXPECT_EQ(r.left[0], 0);
  EXPECT_EQ(r.left[1], 94);
  EXPECT_EQ(r.left[2], 94);
  EXPECT_EQ(r.left[3], 0);
  EXPECT_EQ(r.hand_score[0], 20);
  EXPECT_EQ(r.hand_score[1], -10);
  EXPECT_EQ(r.won[0], 1);
  EXPECT_EQ(r.lost[1], 1);
  EXPECT_EQ(game->GetPhase(), LinkGame::Phase::Idle);
  // The next hand may start, and the computers are ready for it at once.
  ASSERT_TRUE(ReadGame(t, 601, f));
  for (int16_t seat : {1, 2}) {
    ASSERT_TRUE(ReadGame(t, 602, f));
    EXPECT_EQ(wire::GetI16(f.body.data(), 0), seat);
  }
  EXPECT_EQ(Count("violation 1 611"), 0) << ::testing::PrintToString(log);
}

TEST_F(HandFixture, ComputersPlayAlonePacedByTheClockUnderAWatcher) {
  options.paceMs = 1000;
  options.maps = {ServerMap{"tiny", 2, 4, {1, 1, 1, 1, 1, 1, 1, 1}}};
  Start({Computer(2002, 0), Computer(2003, 1)});
  auto w = Join(1001, 0, /*watchno=*/0);
  SeenFrame f;
  ASSERT_TRUE(ReadGame(*w, 601, f));
  ASSERT_TRUE(ReadGame(*w, 602, f));
  ASSERT_TRUE(ReadGame(*w, 602, f));
  // Nobody presses start: the hand begins by itself and the server chooses the map.
  EXPECT_TRUE(w->Quiet(3));
  Advance(options.autoStartMs);
  ASSERT_TRUE(ReadGame(*w, 606, f));
  Advance(options.serverChoiceMs);
  ASSERT_TRUE(ReadGame(*w, 608, f));
  EXPECT_EQ(wire::GetI16(f.body.data(), 8), 8);

  // Nothing moves before the pace allows it.
  Advance(700);
  EXPECT_TRUE(w->Quiet(3));
  int moves = 0;
  for (int step = 0; step < 40 && game->GetPhase() == LinkGame::Phase::Playing; ++step) Advance(250);
  while (w->Read(f, 200) && f.code != 640) {
    if (f.code == 612) ++moves;
  }
  ASSERT_EQ(f.code, 640);
  CLinkMessage_Result r;
  ASSERT_TRUE(r.NetToHost(f.body.data(), f.body.size()));
  EXPECT_TRUE(r.left[0] == 0 || r.left[1] == 0);
  EXPECT_GE(moves, 4);
}

TEST_F(HandFixture, AWrongVersionIsAnsweredWith99AtEveryTable) {
  Start();
  auto a = Join(1001, 0);
  auto b = Join(1002, 1);
  Ready(*a, 0, 13);
  SeenFrame f;
  for (FakeTable* t : {a.get(), b.get()}) {
    ASSERT_TRUE(t->ReadCode(602, f));
    EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 0, 0, 99}));
  }
  // Not ready, so the hand does not start with the other player.
  Ready(*b, 1);
  ASSERT_TRUE(a->ReadCode(602, f));
  EXPECT_EQ(f.body, (std::vector<uint8_t>{0, 1, 0, 1}));
  EXPECT_EQ(game->GetPhase(), LinkGame::Phase::Idle);
}

TEST_F(HandFixture, EndHandLineRanksTheSeatsAsTheyStand) {
  Start({Computer(2002, 1)});
  Player me;
  me.table = Join(1001, 0);
  Ready(*me.table, 0);
  SeenFrame f;
  ASSERT_TRUE(me.table->ReadCode(606, f));
  EXPECT_EQ(server->Command("end-hand"), "");  // while the map is chosen
  ASSERT_TRUE(me.table->ReadCode(640, f));
  EXPECT_EQ(server->Command("end-hand"), "no hand running");

  Ready(*me.table, 0);
  ASSERT_TRUE(me.table->ReadCode(606, f));
  ChooseMap(*me.table, 0, -1);  // cancelled: the server deals a map of its own
  ASSERT_TRUE(me.table->ReadCode(608, f));
  me.Load(f);
  ASSERT_TRUE(me.Move());
  ASSERT_TRUE(me.table->ReadCode(612, f));
  ASSERT_EQ(server->Command("end-hand"), "");
  ASSERT_TRUE(me.table->ReadCode(640, f));
  CLinkMessage_Result r;
  ASSERT_TRUE(r.NetToHost(f.body.data(), f.body.size()));
  EXPECT_EQ(r.left[0], 94);
  EXPECT_EQ(r.left[1], 96);
  EXPECT_EQ(r.hand_score[0], 10);
  EXPECT_EQ(r.hand_score[1], -10);
}

// The pair line tells a driver one pair that links on a seat's board as the server holds it,
// in cells; playing by its answers alone empties the board.
TEST_F(HandFixture, PairLineNamesAPairThatLinksOnTheSeatsBoard) {
  Start({Computer(2002, 1)});
  Player me;
  me.table = Join(1001, 0);
  EXPECT_EQ(server->Command("pair 0"), "seat 0 plays no hand");
  Ready(*me.table, 0);
  SeenFrame f;
  ASSERT_TRUE(me.table->ReadCode(606, f));
  ChooseMap(*me.table, 0, 0);
  ASSERT_TRUE(me.table->ReadCode(608, f));
  me.Load(f);
  for (const char* bad : {"pair", "pair 6", "pair -1", "pair x", "pair 0 1"})
    EXPECT_EQ(server->Command(bad), "pair <seat>") << bad;
  EXPECT_EQ(server->Command("pair 3"), "seat 3 plays no hand");

  int32_t moveNo = 0;
  for (int turn = 0; turn < 200 && game->GetPhase() == LinkGame::Phase::Playing; ++turn) {
    log.clear();
    ASSERT_EQ(server->Command("pair 0"), "");
    ASSERT_EQ(log.size(), 1u);
    int seat = -1, rows = 0, cols = 0, left = 0;
    char rest[32] = {};
    ASSERT_EQ(std::sscanf(log[0].c_str(), "pair %d %d %d %d %31[^\n]", &seat, &rows, &cols, &left, rest), 5) << log[0];
    EXPECT_EQ(seat, 0);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(cols, 12);
    EXPECT_EQ(left, me.board.LeftNum());
    int a = -1, b = -1;
    if (std::string(rest) == "none") {
      CLinkMessage_ArrangeRequest ask;
      ask.seat = 0;
      me.table->SendRecord(ask);
      ASSERT_TRUE(ReadGame(*me.table, 622, f));
      CLinkMessage_Arranged arranged;
      ASSERT_TRUE(arranged.NetToHost(f.body.data(), f.body.size()));
      std::vector<NodeEntry> cells;
      arranged.GetCells(cells);
      me.board.Arrange(arranged.count, cells.data());
      continue;
    }
    ASSERT_EQ(std::sscanf(rest, "%d %d", &a, &b), 2) << log[0];
    CNode* p = me.board.Node(a);
    CNode* q = me.board.Node(b);
    ASSERT_TRUE(p && q && p != q);
    LinkPath path;
    ASSERT_TRUE(me.board.Link(p, q, path)) << log[0];
    const NodeEntry ea{static_cast<int16_t>(a), p->type}, eb{static_cast<int16_t>(b), q->type};
    me.board.ClearPair(&ea, &eb);
    CLinkMessage_Pair m;
    m.seat = 0;
    m.first = PackNode(ea);
    m.second = PackNode(eb);
    m.move_no = ++moveNo;
    m.left_num = static_cast<int16_t>(me.board.LeftNum() + 2);
    me.table->SendRecord(m);
    ASSERT_TRUE(ReadGame(*me.table, 612, f));
  }
  EXPECT_EQ(me.board.LeftNum(), 0);
  ASSERT_TRUE(ReadGame(*me.table, 640, f));
  EXPECT_EQ(server->Command("pair 0"), "seat 0 plays no hand");
  EXPECT_EQ(Count("violation"), 0);
}

// The maps of the map dialog's list: the same indexes here, entries that cannot be a layout
// left out in both.
TEST(Maps, ReadsTheDialogsListAndSkipsWhatCannotBeALayout) {
  const std::string path = ::testing::TempDir() + "/maps_" + std::to_string(getpid()) + ".txt";
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("[num]\nnum=4\n[0]\nrows=2\ncols=2\nmap=0a1f\n[1]\nrows=20\ncols=20\nmap=1\n"
             "[2]\nrows=1\ncols=3\nname=row\nmap=1x0\n[3]\nrows=2\ncols=2\nmap=0000\n",
             file);
  std::fclose(file);
  const std::vector<ServerMap> maps = ReadMaps(path);
  std::remove(path.c_str());
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0].cells, (std::vector<uint8_t>{0, 10, 1, 15}));
  EXPECT_EQ(maps[0].name, "0");
  // A map with too few tile cells is played on its whole rectangle.
  EXPECT_EQ(maps[1].name, "row");
  EXPECT_EQ(maps[1].cells, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(maps[2].cells, (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_TRUE(ReadMaps(path).empty());
}

// The lobby's default table, as the server reads it: the local player and two computers.
TEST(Description, TheDefaultTableGivesTwoComputerPlayers) {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  TableDescription d;
  std::string error;
  ASSERT_TRUE(ReadTableDescription(std::string(dir ? dir : ".") + "/table.ini", d, &error)) << error;
  EXPECT_EQ(d.seats, 6);
  EXPECT_EQ(d.desk, 1);
  ASSERT_EQ(d.persons.size(), 3u);
  EXPECT_FALSE(d.persons[0].computer);
  EXPECT_EQ(d.persons[0].watchno, -1);
  EXPECT_EQ(d.persons[0].username, "玩家一");  // in the system's code page, as sent
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(d.persons[i].computer);
    EXPECT_EQ(d.persons[i].seat, static_cast<int16_t>(i));
    EXPECT_EQ(d.persons[i].status, 4);
  }
  EXPECT_FALSE(ReadTableDescription("/nonexistent/table.ini", d, &error));
}

}  // namespace
