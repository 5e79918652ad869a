// The tile game's own messages with the game server (codes 601 to 652).
//
// Each record is a plain structure in host order whose fields stand in the order and with
// the widths of its wire layout (pinned below), padding included. Its companions:
//   GetSize()                  the body size
//   NetToHost(body, length)    incoming: reads the big-endian body by explicit offsets; a
//                              body shorter than the record, or a cell count above 250, is
//                              refused (false, record untouched) and never read past
//   WriteWire(out)             outgoing: writes the GetSize() wire bytes
//   Execute(tableWnd, table)   incoming: hands the converted record to the play table's
//                              handler (hand_flow.cpp)
//   Pack(out, header)          outgoing: packs the header (taking the next stamp),
//                              serialises the record and assembles the frame with the
//                              session trailer; the record itself stays in host order
//
// A board cell travels as one 32-bit value: position << 16 | tile, 0xFFFFFFFF for none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board_control/board_records.h"
#include "platform/win/handles.h"
#include "table_framework/table_frame.h"

class CPtbPokeSalonImp;

namespace link_code {
constexpr uint16_t kEnableStart = 601;
constexpr uint16_t kStart = 602;
constexpr uint16_t kHandStart = 606;
constexpr uint16_t kMapChoice = 607;
constexpr uint16_t kLayout = 608;
constexpr uint16_t kPairOut = 611;
constexpr uint16_t kPairIn = 612;
constexpr uint16_t kArrangeRequest = 621;
constexpr uint16_t kArranged = 622;
constexpr uint16_t kHelpRequest = 631;
constexpr uint16_t kFriendHint = 632;
constexpr uint16_t kResult = 640;
constexpr uint16_t kReadyStates = 650;
constexpr uint16_t kMapChooser = 651;
constexpr uint16_t kSnapshot = 652;
}  // namespace link_code

// Cells a layout or an arrangement carries at most.
constexpr int kMaxLinkCells = 250;
constexpr uint32_t kNoCell = 0xFFFFFFFFu;

uint32_t PackNode(const NodeEntry& cell);
NodeEntry UnpackNode(uint32_t value);
// Writes cells.size() into count and one packed value per cell into values, which must
// hold cells.size() values.
void PackNodes(int16_t* count, uint32_t* values, const std::vector<NodeEntry>& cells);
// Appends count entries to out; a count of 0 or less appends nothing.
void UnpackNodes(int16_t count, const uint32_t* values, std::vector<NodeEntry>& out);

// 601, in: the table may start.
struct CLinkMessage_EnableStart {
  static constexpr uint16_t kCode = link_code::kEnableStart;
  static constexpr int kSize = 6;
  uint16_t unused0 = 0;
  uint16_t unused2 = 0;
  uint16_t unused4 = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
};

// 602, out (a player is ready) and in (the server's answer for a seat).
struct CLinkMessage_Start {
  static constexpr uint16_t kCode = link_code::kStart;
  static constexpr int kSize = 4;
  static constexpr int16_t kClientVersion = 14;
  static constexpr int16_t kVersionMismatch = 99;
  int16_t seat = 0;
  int16_t value = kClientVersion;  // out: client version; in: result (99 = version mismatch)

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 606, in: a hand starts.
struct CLinkMessage_HandStart {
  static constexpr uint16_t kCode = link_code::kHandStart;
  static constexpr int kSize = 4;
  int16_t chooser_seat = 0;  // seat that chooses the map
  uint16_t unused2 = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
};

// 607, out: the chooser's map.
struct CLinkMessage_MapChoice {
  static constexpr uint16_t kCode = link_code::kMapChoice;
  static constexpr int kSize = 4;
  int16_t seat = 0;
  int16_t map = 0;  // index in the map list; -1 cancelled; 0 when the time ran out

  int GetSize() const { return kSize; }
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 608, in: the hand's layout, the same for every seat.
struct CLinkMessage_Layout {
  static constexpr uint16_t kCode = link_code::kLayout;
  static constexpr int kSize = 1012;
  uint16_t unused0 = 0;
  uint16_t unused2 = 0;
  int16_t cols = 0;  // given to the boards as the column count
  int16_t rows = 0;  // given to the boards as the row count
  int16_t count = 0;
  uint8_t pad10[2] = {};
  uint32_t cells[kMaxLinkCells] = {};

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
  void GetCells(std::vector<NodeEntry>& out) const { UnpackNodes(count, cells, out); }
};

// 611, out (the local player removed a pair) and 612, in (the server's report of a pair
// removed at a seat).
struct CLinkMessage_Pair {
  static constexpr uint16_t kCodeOut = link_code::kPairOut;
  static constexpr uint16_t kCodeIn = link_code::kPairIn;
  static constexpr int kSize = 20;
  int16_t seat = 0;
  uint8_t pad2[2] = {};
  uint32_t first = kNoCell;   // packed cell
  uint32_t second = kNoCell;  // packed cell
  int32_t move_no = 0;
  // 611: system hints used on the own board; 612: what the table shows as the seat's count
  // of tiles left.
  int16_t help_num = 0;
  // 611: the board's tiles left after the pair + 2; 612: not read (kept unconverted).
  int16_t left_num = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
  int16_t ReportedLeftNum() const { return help_num; }
};

// 621, out: ask for a new arrangement of the own board.
struct CLinkMessage_ArrangeRequest {
  static constexpr uint16_t kCode = link_code::kArrangeRequest;
  static constexpr int kSize = 4;
  int16_t seat = 0;
  int16_t value = 1;

  int GetSize() const { return kSize; }
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 622, in: the new arrangement of a seat's tiles.
struct CLinkMessage_Arranged {
  static constexpr uint16_t kCode = link_code::kArranged;
  static constexpr int kSize = 1004;
  int16_t seat = 0;
  int16_t count = 0;
  uint32_t cells[kMaxLinkCells] = {};

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
  void GetCells(std::vector<NodeEntry>& out) const { UnpackNodes(count, cells, out); }
};

// 631, out and in: a player asks the watchers of the seat for help.
struct CLinkMessage_HelpRequest {
  static constexpr uint16_t kCode = link_code::kHelpRequest;
  static constexpr int kSize = 4;
  int16_t seat = 0;
  int16_t value = 1;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 632, out and in: a watcher's suggestion of a pair for the watched seat.
struct CLinkMessage_FriendHint {
  static constexpr uint16_t kCode = link_code::kFriendHint;
  static constexpr int kSize = 12;
  int16_t seat = 0;
  uint8_t pad2[2] = {};
  uint32_t first = kNoCell;
  uint32_t second = kNoCell;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 640, in: end of the hand; one entry per seat number 0 to 5.
struct CLinkMessage_Result {
  static constexpr uint16_t kCode = link_code::kResult;
  static constexpr int kSize = 144;
  uint16_t unused0[6] = {};
  int16_t left[6] = {};        // tiles left
  int32_t hand_score[6] = {};  // "局分"
  int32_t total_score[6] = {}; // "总分", into gamescore
  int32_t won[6] = {};         // into winnum
  int32_t lost[6] = {};        // into losenum
  int32_t drawn[6] = {};       // into equalnum

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
};

// 650, in: ready states after a reconnection.
struct CLinkMessage_ReadyStates {
  static constexpr uint16_t kCode = link_code::kReadyStates;
  static constexpr int kSize = 14;
  uint16_t unused0 = 0;
  int16_t ready[6] = {};  // 1 = ready

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
};

// 651, in: the seat that chooses the map, after a reconnection.
struct CLinkMessage_MapChooser {
  static constexpr uint16_t kCode = link_code::kMapChooser;
  static constexpr int kSize = 4;
  uint16_t unused0 = 0;
  int16_t chooser_seat = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void Execute(HWND tableWnd, CPtbPokeSalonImp* table) const;
};

// 652, in: the state of every board after a reconnection during a hand. The record is the
// fixed part; the packed cells follow it in the body (ReadSnapshotCells).
struct CLinkMessage_Snapshot {
  static constexpr uint16_t kCode = link_code::kSnapshot;
  static constexpr int kSize = 32;  // the fixed part
  uint16_t unused0 = 0;
  uint16_t unused2 = 0;
  int16_t rows = 0;  // given to the boards as the row count
  int16_t cols = 0;  // given to the boards as the column count
  int16_t counts[6] = {};
  int32_t last_move_no = 0;  // the local player's last move the server has counted
  int16_t system_helps = 0;
  int16_t help_requests = 0;
  int16_t arranges = 0;
  uint8_t pad30[2] = {};

  int GetSize() const { return kSize; }
  // Converts the fixed part; refuses a body shorter than it or a seat count above 250.
  bool NetToHost(const uint8_t* body, size_t length);
};

// The cells of a 652 body whose fixed part is `fixed`: for each seat s (0 to 5) whose bit
// is set in playerSeats and whose count is above 0, in seat order, that many cells. False
// (out untouched) when the body does not hold them all.
bool ReadSnapshotCells(const uint8_t* body, size_t length, const CLinkMessage_Snapshot& fixed,
                       unsigned playerSeats, std::array<std::vector<NodeEntry>, 6>& out);

static_assert(sizeof(CLinkMessage_EnableStart) == 6);
static_assert(sizeof(CLinkMessage_Start) == 4);
static_assert(sizeof(CLinkMessage_HandStart) == 4);
static_assert(sizeof(CLinkMessage_MapChoice) == 4);
static_assert(sizeof(CLinkMessage_Layout) == 1012);
static_assert(offsetof(CLinkMessage_Layout, cols) == 4);
static_assert(offsetof(CLinkMessage_Layout, rows) == 6);
static_assert(offsetof(CLinkMessage_Layout, count) == 8);
static_assert(offsetof(CLinkMessage_Layout, cells) == 12);
static_assert(sizeof(CLinkMessage_Pair) == 20);
static_assert(offsetof(CLinkMessage_Pair, first) == 4);
static_assert(offsetof(CLinkMessage_Pair, second) == 8);
static_assert(offsetof(CLinkMessage_Pair, move_no) == 12);
static_assert(offsetof(CLinkMessage_Pair, help_num) == 16);
static_assert(offsetof(CLinkMessage_Pair, left_num) == 18);
static_assert(sizeof(CLinkMessage_ArrangeRequest) == 4);
static_assert(sizeof(CLinkMessage_Arranged) == 1004);
static_assert(offsetof(CLinkMessage_Arranged, count) == 2);
static_assert(offsetof(CLinkMessage_Arranged, cells) == 4);
static_assert(sizeof(CLinkMessage_HelpRequest) == 4);
static_assert(sizeof(CLinkMessage_FriendHint) == 12);
static_assert(offsetof(CLinkMessage_FriendHint, first) == 4);
static_assert(offsetof(CLinkMessage_FriendHint, second) == 8);
static_assert(sizeof(CLinkMessage_Result) == 144);
static_assert(offsetof(CLinkMessage_Result, left) == 12);
static_assert(offsetof(CLinkMessage_Result, hand_score) == 24);
static_assert(offsetof(CLinkMessage_Result, total_score) == 48);
static_assert(offsetof(CLinkMessage_Result, won) == 72);
static_assert(offsetof(CLinkMessage_Result, lost) == 96);
static_assert(offsetof(CLinkMessage_Result, drawn) == 120);
static_assert(sizeof(CLinkMessage_ReadyStates) == 14);
static_assert(offsetof(CLinkMessage_ReadyStates, ready) == 2);
static_assert(sizeof(CLinkMessage_MapChooser) == 4);
static_assert(sizeof(CLinkMessage_Snapshot) == 32);
static_assert(offsetof(CLinkMessage_Snapshot, rows) == 4);
static_assert(offsetof(CLinkMessage_Snapshot, cols) == 6);
static_assert(offsetof(CLinkMessage_Snapshot, counts) == 8);
static_assert(offsetof(CLinkMessage_Snapshot, last_move_no) == 20);
static_assert(offsetof(CLinkMessage_Snapshot, system_helps) == 24);
static_assert(offsetof(CLinkMessage_Snapshot, help_requests) == 26);
static_assert(offsetof(CLinkMessage_Snapshot, arranges) == 28);
