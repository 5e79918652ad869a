// The tile game on the table-server stand-in: whole hands at one game table, with computer
// players in the seats the table description gives them. It sits on a TableServer through
// its handlers, login and close hooks, timers and table commands.
//
// A hand, as the tables see it:
//   login          3110 avatar list (before 3010, so the table's login answer shows them),
//                  then, after 3010/3106/3002: 601 and a 602 for every ready seat (idle
//                  table, first login of the person), 650 ready states (idle table, the
//                  person was here before), 651 map chooser (map being chosen) or 652 the
//                  boards (hand running); the other tables get 3107 for a watcher, the
//                  snapshot 3106 for a player
//   602 in         602 for that seat to every table (99 when the version is not 14); when
//                  every seated person is ready (computers always are) 606 names the chooser
//   607 in         from the chooser: 608, a random layout of pairs over the chosen map's
//                  tile cells, to every table; the computers start removing pairs
//   611 in         612 to every table, offset 16 the seat's tiles left; an empty board ends
//                  the hand with 640 (ranked by tiles left), then 601 for the next hand
//   621 in         622, the seat's tiles re-arranged, to every table
//   631 / 632 in   to the tables of that seat (631 the sender too, 632 the others)
//   3009 / 3021    to every table as 3819 (the sender too: its own line is not shown locally)
//   3040           to every table (3041 to the sender instead while refusing is set)
//   leaving        3027 for a watcher, 3026 for a player who leaves, 3016 for a player whose
//                  connection ends
// Seats in game messages are the seat numbers of the person records; the messages carry six
// seats, so seats from 6 on never take part in a hand.
//
// A computer removes a pair (any linkable pair, found with the board's own link rule) every
// `paceMs` (give or take a quarter) and re-arranges its tiles when none links. A table with
// no person player starts its hands by itself and the server chooses the map.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board_control/board_model.h"
#include "tools/table_server/table_description.h"
#include "tools/table_server/table_server.h"

struct LinkGameOptions {
  int paceMs = 5000;       // a computer's time for one pair
  int autoStartMs = 3000;  // an idle table without person players starts a hand after this
  int serverChoiceMs = 2000;  // the server chooses the map this long after 606
  std::vector<ServerMap> maps;  // the map dialog's list; empty: one default map
  int16_t desk = 0;        // the game table's desk
  uint32_t seed = 0;       // 0: random
  int tileTypes = 20;      // tile types 0 .. tileTypes - 1
};

class LinkGame {
 public:
  static constexpr int kSeats = 6;  // seats a game message carries
  static constexpr int16_t kClientVersion = 14;
  static constexpr int16_t kVersionMismatch = 99;

  enum class Phase { Idle, Choosing, Playing };

  LinkGame(TableServer& server, LinkGameOptions options);
  LinkGame(const LinkGame&) = delete;
  LinkGame& operator=(const LinkGame&) = delete;

  // Seats the computer players (status 4 in the table model from now on).
  void SeatComputers(const std::vector<ServerPerson>& computers);

  Phase GetPhase() const { return m_phase; }
  // The server's copy of a seat's board, or none outside a hand's seats.
  const LinkBoard* Board(int seat) const;
  int16_t ChooserSeat() const { return m_chooser; }
  // Ends the running hand now (640). False when no hand runs.
  bool EndHand();
  void SetPace(int ms) { m_options.paceMs = ms; }

 private:
  struct Seat {
    bool computer = false;
    uint32_t computerId = 0;
    bool ready = false;   // a person pressed start (computers are ready whenever idle)
    bool inHand = false;  // dealt in the running hand
    LinkBoard board;
    int32_t lastMove = 0;  // the highest move number counted in this hand
    int16_t hints = 0;     // system hints the seat's last move reported
    int16_t helps = 0;     // help requests in this hand
    int16_t arranges = 0;  // re-arrangements in this hand
    int timer = 0;         // a computer's next pair
  };

  // Frames to tables.
  void ToAll(uint16_t code, const std::vector<uint8_t>& body);
  void ToSeat(int seat, uint16_t code, const std::vector<uint8_t>& body, const TableConnection* except = nullptr);
  void ToOthers(const TableConnection& conn, uint16_t code, const std::vector<uint8_t>& body);
  std::vector<TableConnection*> TablesAtDesk();

  // Who is where.
  static bool IsPlayer(const TableConnection& conn) { return conn.watchno < 0; }
  bool SeatValid(int seat) const { return seat >= 0 && seat < kSeats && seat < m_server.Table().SeatCount(); }
  bool PersonPlayerAt(int seat);
  bool AnotherConnection(const TableConnection& conn);

  void OnBeforeLogin(TableConnection& conn);
  void OnAfterLogin(TableConnection& conn);
  void OnClosed(TableConnection& conn);
  void OnLeave(TableConnection& conn, const ReceivedFrame& frame);
  void OnStart(TableConnection& conn, const ReceivedFrame& frame);
  void OnMapChoice(TableConnection& conn, const ReceivedFrame& frame);
  void OnMove(TableConnection& conn, const ReceivedFrame& frame);
  void OnArrange(TableConnection& conn, const ReceivedFrame& frame);
  void OnHelpRequest(TableConnection& conn, const ReceivedFrame& frame);
  void OnFriendHint(TableConnection& conn, const ReceivedFrame& frame);
  void OnChat(TableConnection& conn, const ReceivedFrame& frame);
  void OnMagicAction(TableConnection& conn, const ReceivedFrame& frame);
  bool OnCommand(const std::vector<std::string>& words, std::string& error);

  void MaybeStart();
  void StartHand();
  void Deal(int mapIndex);
  void ScheduleComputer(int seat);
  void ComputerMove(int seat);
  void Arrange(int seat);
  bool ApplyPair(int seat, uint32_t first, uint32_t second);
  void SendPair(int seat, uint32_t first, uint32_t second, int32_t moveNo, int16_t leftRaw);
  void CheckEnd(int seat);
  void SendSnapshotTo(TableConnection& conn);
  std::vector<uint8_t> ReadyStates() const;
  bool SeatReady(int seat) const;
  void SendReadyOfComputers(TableConnection* to);

  TableServer& m_server;
  LinkGameOptions m_options;
  std::mt19937 m_random;
  Phase m_phase = Phase::Idle;
  std::array<Seat, kSeats> m_seats;
  int16_t m_chooser = -1;
  int m_lastChooser = -1;
  int m_chooseTimer = 0;
  int m_autoStartTimer = 0;
  int16_t m_rows = 0;
  int16_t m_cols = 0;
  std::vector<uint32_t> m_seen;  // persons that logged in before (a new login is a return)
  bool m_refuseMagic = false;
  uint16_t m_refuseReason = 0;
};
