// A game table for the hand tests: the server with its game on a clock the test moves, and
// tables that join it and play as the table client does, with the client's own records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "board_control/board_model.h"
#include "table_client/game_messages.h"
#include "tools/table_server/link_game.h"
#include "tools/table_server/tests/fake_table.h"

namespace hand_test {

constexpr int16_t kDesk = 1;

inline ServerPerson Computer(uint32_t id, int16_t seat) {
  ServerPerson p;
  p.id = id;
  p.username = "cpu" + std::to_string(id);
  p.nickname = "c" + std::to_string(id);
  p.seat = seat;
  p.computer = true;
  return p;
}

// A table that keeps its own copy of its board, as the board control does.
struct Player {
  std::unique_ptr<FakeTable> table;
  int16_t seat = 0;
  LinkBoard board;
  int32_t moveNo = 0;

  void Load(const SeenFrame& layout) {
    CLinkMessage_Layout m;
    ASSERT_TRUE(m.NetToHost(layout.body.data(), layout.body.size()));
    std::vector<NodeEntry> cells;
    m.GetCells(cells);
    board.BuildFromEntries(0, m.rows, m.cols, static_cast<int16_t>(cells.size()), cells.data());
  }
  // Removes the first pair that links on the own board and sends it as 611; false when none.
  bool Move(CLinkMessage_Pair* sent = nullptr) {
    LinkPathList pairs;
    board.MatchNum(pairs);
    if (pairs.empty()) return false;
    const NodeEntry a{board.IndexOf(pairs[0].first), pairs[0].first->type};
    const NodeEntry b{board.IndexOf(pairs[0].second), pairs[0].second->type};
    board.ClearPair(&a, &b);
    CLinkMessage_Pair m;
    m.seat = seat;
    m.first = PackNode(a);
    m.second = PackNode(b);
    m.move_no = ++moveNo;
    m.help_num = 0;
    m.left_num = static_cast<int16_t>(board.LeftNum() + 2);
    table->SendRecord(m);
    if (sent) *sent = m;
    return true;
  }
};

struct HandFixture : ::testing::Test {
  int64_t now = 100000;
  std::vector<std::string> log;
  std::unique_ptr<TableServer> server;
  std::unique_ptr<LinkGame> game;
  LinkGameOptions options;

  void Start(const std::vector<ServerPerson>& computers = {}) {
    ResetTableSessionState();
    TableServerOptions so;
    so.sessionValue = 0x5EED;
    so.clock = [this] { return now; };
    server = std::make_unique<TableServer>(so, [this](const std::string& l) { log.push_back(l); });
    ASSERT_TRUE(server->Listen());
    options.desk = kDesk;
    if (options.seed == 0) options.seed = 4242;
    game = std::make_unique<LinkGame>(*server, options);
    game->SeatComputers(computers);
  }
  // A table logs in (watchno -1: a player) and has read its state 3002.
  std::unique_ptr<FakeTable> Join(uint32_t id, int16_t seat, int16_t watchno = -1) {
    auto t = std::make_unique<FakeTable>(server->Port(), server.get());
    t->EnterTable(id, kDesk, seat, watchno);
    SeenFrame f;
    EXPECT_TRUE(t->ReadCode(3002, f));
    return t;
  }
  void Advance(int ms) {
    now += ms;
    server->RunOnce(0);
  }
  int Count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

inline void Ready(FakeTable& t, int16_t seat, int16_t version = 14) {
  CLinkMessage_Start m;
  m.seat = seat;
  m.value = version;
  t.SendRecord(m);
}

inline void ChooseMap(FakeTable& t, int16_t seat, int16_t map) {
  CLinkMessage_MapChoice m;
  m.seat = seat;
  m.map = map;
  t.SendRecord(m);
}

// The next game frame of `code`, skipping frames of the framework (person and chat
// messages); a game frame of another code fails the read.
inline bool ReadGame(FakeTable& t, uint16_t code, SeenFrame& f) {
  while (t.Read(f)) {
    if (f.code == code) return true;
    if (f.code >= 600 && f.code < 700) {
      ADD_FAILURE() << "game frame " << f.code << " while waiting for " << code;
      return false;
    }
  }
  return false;
}

inline CLinkMessage_Pair PairOf(const SeenFrame& f) {
  CLinkMessage_Pair m;
  EXPECT_TRUE(m.NetToHost(f.body.data(), f.body.size()));
  return m;
}

}  // namespace hand_test
