/*
 * Checks the tile game's wire records in both directions: cells packed into 32-bit values,
 * outgoing records turned into big-endian bodies and framed, and received bodies read into
 * host-order fields. Incoming bodies are built with Body at explicit byte offsets and outgoing
 * ones are compared with literal bytes, so a writer and a reader that agree on a wrong layout
 * still fail. Framing takes its stamp from the shared session state, so the tests that check
 * stamps reset that state first. Received records are tested at their exact length and, for
 * several of them, just below it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "table_client/game_messages.h"
#include "table_framework/tests/wire_body.h"

namespace {

using protocol_test::Body;

// The tests call this inside EXPECT_TRUE, so a failed comparison reports only true or false, not
// the two cells.
bool operator==(const NodeEntry& a, const NodeEntry& b) { return a.index == b.index && a.type == b.type; }

TEST(LinkCells, PackAndUnpackSingleCells) {
  struct Case { NodeEntry cell; uint32_t packed; };
  // The index fills the high 16 bits and the type the low 16: 37 is 0x25, so {37, 5} becomes
  // 0x00250005. A negative half must stay in its own 16 bits, as {-1, 5} giving 0xFFFF0005 shows,
  // and 300 keeps its full value 0x012C.
  const Case packs[] = {{{37, 5}, 0x00250005}, {{-1, -1}, 0xFFFFFFFF}, {{0, 0}, 0},
                        {{255, 255}, 0x00FF00FF}, {{-1, 5}, 0xFFFF0005}, {{300, 7}, 0x012C0007}};
  for (const auto& c : packs) EXPECT_EQ(PackNode(c.cell), c.packed) << c.cell.index << "," << c.cell.type;

  struct Back { uint32_t packed; NodeEntry cell; };
  // Unpacking is not the exact inverse. Except for the all-ones value, which gives {-1, -1}, these
  // cases keep only the low byte of each half: 0x1225 gives index 0x25 = 37, 0xFFFF gives 255 and
  // 0xFF10 gives type 16.
  const Back unpacks[] = {{0xFFFFFFFF, {-1, -1}}, {0x12250005, {37, 5}}, {0x00250005, {37, 5}},
                          {0xFFFF0003, {255, 3}}, {0x0000FF10, {0, 16}}, {0, {0, 0}}};
  for (const auto& c : unpacks) EXPECT_TRUE(UnpackNode(c.packed) == c.cell) << std::hex << c.packed;
}

TEST(LinkCells, PackNodesAndUnpackNodes) {
  const std::vector<NodeEntry> cells = {{37, 5}, {-1, -1}, {2, 9}};
  int16_t count = 0;
  uint32_t values[3] = {};
  PackNodes(&count, values, cells);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[0], 0x00250005u);
  EXPECT_EQ(values[1], 0xFFFFFFFFu);
  EXPECT_EQ(values[2], 0x00020009u);

  // One entry is already present, so appending (1 + 3 = 4) can be told from replacing, which would
  // leave 3.
  std::vector<NodeEntry> out = {{1, 1}};
  UnpackNodes(count, values, out);  // appends
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(out[1] == cells[0]);
  EXPECT_TRUE(out[2] == cells[1]);
  EXPECT_TRUE(out[3] == cells[2]);
  // A zero or negative count adds nothing, so the size stays 4.
  UnpackNodes(0, values, out);
  UnpackNodes(-3, values, out);
  EXPECT_EQ(out.size(), 4u);

  // The count still holds 3 here, so this shows that an empty list overwrites it with 0.
  PackNodes(&count, values, {});
  EXPECT_EQ(count, 0);
}

TEST(LinkMessages, MoveFrameCarriesTheBodyWrittenByHand) {
  // The stamp checks below expect 1, which holds only when the send counter starts afresh.
  ResetTableSessionState();
  CLinkMessage_Pair move;
  move.seat = 2;
  move.first = PackNode({37, 5});
  move.second = PackNode({38, 5});
  move.move_no = 1;
  move.help_num = 3;
  move.left_num = 40 + 2;
  // By offset: seat at 0, two zero bytes at 2, the cells at 4 and 8, the move number at 12,
  // help_num at 16 and left_num at 18. 42 is 0x2A.
  const uint8_t expected[20] = {0x00, 0x02, 0x00, 0x00, 0x00, 0x25, 0x00, 0x05, 0x00, 0x26,
                                0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x2A};
  TableFrameHeader header(CLinkMessage_Pair::kCodeOut, move.GetSize());
  TableFrameBuffer frame;
  move.Pack(frame, &header);
  // The 49 extra bytes are a 32-byte header and a 17-byte trailer.
  ASSERT_EQ(frame.GetSize(), 20u + 49u);
  const uint8_t* f = frame.GetData();
  EXPECT_EQ(f[0], 0x02);  // 611
  EXPECT_EQ(f[1], 0x63);
  EXPECT_EQ(f[4] << 24 | f[5] << 16 | f[6] << 8 | f[7], 37);  // body + trailer
  EXPECT_EQ(f[8] << 24 | f[9] << 16 | f[10] << 8 | f[11], 1);  // first stamp
  EXPECT_EQ(std::memcmp(f + 32, expected, 20), 0);
  // The trailer starts at 32 + 20 = 52 and is checked against stamp 1, length 20 and the body.
  // Byte 68 is the last of the frame and is zero.
  EXPECT_TRUE(TableFrameTrailer::Verify(f + 52, 1, 20, f + 32));
  EXPECT_EQ(f[68], 0);
  // The sender keeps its host-order record.
  EXPECT_EQ(move.seat, 2);
  EXPECT_EQ(move.left_num, 42);

  // Without a header of the sender's, the record's own code and size frame it.
  TableFrameBuffer plain;
  move.Pack(plain, nullptr);
  ASSERT_EQ(plain.GetSize(), 20u + 49u);
  EXPECT_EQ(plain.GetData()[0] << 8 | plain.GetData()[1], CLinkMessage_Pair::kCodeOut);
  EXPECT_EQ(std::memcmp(plain.GetData() + 32, expected, 20), 0);
}

TEST(LinkMessages, OutgoingBodies) {
  struct Case { int size; std::vector<uint8_t> bytes; std::vector<uint8_t> expected; };
  std::vector<Case> cases;
  // The buffer is sized from GetSize before WriteWire fills it, so the two must agree for each
  // record type. Fields that a case leaves unset show the record's defaults, such as the 14 in a
  // start message.
  auto add = [&](const auto& rec, std::vector<uint8_t> expected) {
    std::vector<uint8_t> out(size_t(rec.GetSize()));
    rec.WriteWire(out.data());
    cases.push_back({rec.GetSize(), out, expected});
  };
  CLinkMessage_Start start;
  start.seat = 3;
  add(start, {0x00, 0x03, 0x00, 0x0E});  // version 14
  CLinkMessage_MapChoice map;
  map.seat = 1;
  map.map = -1;
  add(map, {0x00, 0x01, 0xFF, 0xFF});
  CLinkMessage_ArrangeRequest arrange;
  arrange.seat = 4;
  add(arrange, {0x00, 0x04, 0x00, 0x01});
  CLinkMessage_HelpRequest help;
  help.seat = 5;
  add(help, {0x00, 0x05, 0x00, 0x01});
  CLinkMessage_FriendHint hint;
  hint.seat = 0;
  hint.first = PackNode({1, 2});
  hint.second = PackNode({-1, -1});
  // Two zero bytes follow the seat, so the cells begin at offset 4 and the record is 2 + 2 + 4 + 4
  // = 12 bytes.
  add(hint, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF});
  for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.size;

  // Every outgoing record is framed with the session trailer and the next stamp.
  ResetTableSessionState();
  // The counter is raised before it is used: 41 here puts 42 in the frame, whose stamp ends at
  // byte 11.
  GetTableSessionState().sendCounter = 41;
  TableFrameHeader header(CLinkMessage_FriendHint::kCode, hint.GetSize());
  TableFrameBuffer frame;
  hint.Pack(frame, &header);
  ASSERT_EQ(frame.GetSize(), 12u + 49u);
  EXPECT_EQ(frame.GetData()[11], 42);
  EXPECT_TRUE(TableFrameTrailer::Verify(frame.GetData() + 44, 42, 12, frame.GetData() + 32));
}

TEST(LinkMessages, ReceivedPairIgnoresOffset18) {
  for (uint16_t junk : {0x0000, 0x1234, 0xFFFF}) {
    Body w(20);
    // The remaining count of a received pair is at offset 16, where an outgoing pair carries
    // help_num. The outgoing count's place, offset 18, must not affect the result.
    w.u16(0, 3).u32(4, 0x00250005).u32(8, 0x00260005).u32(12, 7).u16(16, 96).u16(18, junk);
    CLinkMessage_Pair p;
    ASSERT_TRUE(p.NetToHost(w.b.data(), w.b.size()));
    EXPECT_EQ(p.seat, 3);
    EXPECT_TRUE(UnpackNode(p.first) == (NodeEntry{37, 5}));
    EXPECT_TRUE(UnpackNode(p.second) == (NodeEntry{38, 5}));
    EXPECT_EQ(p.move_no, 7);
    EXPECT_EQ(p.ReportedLeftNum(), 96);
  }
}

TEST(LinkMessages, LayoutAndSnapshotGiveRowsAndColumnsInTheirOwnOrder) {
  // The record is a 12-byte head and room for 250 cells of 4 bytes, 12 + 1000 = 1012. The count at
  // offset 8 decides how many GetCells returns, here two.
  Body layout(1012);
  layout.u16(4, 10).u16(6, 8).u16(8, 2).u32(12, 0x00250005).u32(16, 0xFFFFFFFF);
  CLinkMessage_Layout l;
  ASSERT_TRUE(l.NetToHost(layout.b.data(), layout.b.size()));
  EXPECT_EQ(l.cols, 10);  // offset 4
  EXPECT_EQ(l.rows, 8);   // offset 6
  std::vector<NodeEntry> cells;
  l.GetCells(cells);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(cells[0] == (NodeEntry{37, 5}));
  EXPECT_TRUE(cells[1] == (NodeEntry{-1, -1}));

  Body snap(32);
  // Rows come first here and columns first in the layout, so the two readers cannot share this
  // code.
  snap.u16(4, 8).u16(6, 10).u32(20, 12).u16(24, 1).u16(26, 2).u16(28, 3);
  CLinkMessage_Snapshot s;
  ASSERT_TRUE(s.NetToHost(snap.b.data(), snap.b.size()));
  EXPECT_EQ(s.rows, 8);   // offset 4
  EXPECT_EQ(s.cols, 10);  // offset 6
  EXPECT_EQ(s.last_move_no, 12);
  EXPECT_EQ(s.system_helps, 1);
  EXPECT_EQ(s.help_requests, 2);
  EXPECT_EQ(s.arranges, 3);
}

TEST(LinkMessages, CellCountsAreBoundedByTheRecord) {
  struct Case { int16_t count; size_t length; bool accepted; };
  // The body has room for (1012 - 12) / 4 = 250 cells, so 251 is refused. Negative counts are
  // accepted, and a body one byte short is refused even though its two cells would fit.
  const Case cases[] = {{250, 1012, true}, {251, 1012, false}, {0x7FFF, 1012, false},
                        {0, 1012, true}, {-1, 1012, true}, {2, 1011, false}};
  for (const auto& c : cases) {
    Body w(c.length);
    w.u16(8, uint16_t(c.count));
    CLinkMessage_Layout l;
    l.count = 9;
    EXPECT_EQ(l.NetToHost(w.b.data(), w.b.size()), c.accepted) << c.count << "/" << c.length;
    if (!c.accepted) {
      EXPECT_EQ(l.count, 9);  // refused: untouched
    }

    // The arranged record has a 4-byte head, so its full length is 4 + 1000 = 1004, 8 less than
    // the layout's, and its count is at offset 2.
    Body a(c.length - 8);
    a.u16(0, 1).u16(2, uint16_t(c.count));
    CLinkMessage_Arranged r;
    EXPECT_EQ(r.NetToHost(a.b.data(), a.b.size()), c.accepted) << c.count << "/" << c.length - 8;
  }
  Body a(1004);
  a.u16(0, 2).u16(2, 1).u32(4, 0x00010002);
  CLinkMessage_Arranged r;
  ASSERT_TRUE(r.NetToHost(a.b.data(), a.b.size()));
  std::vector<NodeEntry> cells;
  r.GetCells(cells);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_TRUE(cells[0] == (NodeEntry{1, 2}));
  EXPECT_EQ(r.seat, 2);
}

TEST(LinkMessages, SnapshotCellsFollowSeatOrderOfPlayingSeats) {
  // Counts 0, 30, 0, 28 for seats 0 to 3, seat 2 with a stale count; seats 1 and 3 hold
  // players.
  Body w(32 + 4 * 58);
  w.u16(8 + 2, 30).u16(8 + 6, 28).u16(8 + 4, 0);
  // Each cell's index is its running position in the body and its type is the seat it is meant
  // for, so seat 3 must begin with {30, 3}.
  for (int i = 0; i < 58; ++i) w.u32(32 + 4 * size_t(i), uint32_t(i < 30 ? (i << 16) | 1 : (i << 16) | 3));
  CLinkMessage_Snapshot s;
  ASSERT_TRUE(s.NetToHost(w.b.data(), w.b.size()));
  std::array<std::vector<NodeEntry>, 6> seats;
  ASSERT_TRUE(ReadSnapshotCells(w.b.data(), w.b.size(), s, 0b1010, seats));
  EXPECT_TRUE(seats[0].empty());
  ASSERT_EQ(seats[1].size(), 30u);
  ASSERT_EQ(seats[3].size(), 28u);
  EXPECT_TRUE(seats[1][0] == (NodeEntry{0, 1}));
  EXPECT_TRUE(seats[1][29] == (NodeEntry{29, 1}));
  EXPECT_TRUE(seats[3][0] == (NodeEntry{30, 3}));
  EXPECT_TRUE(seats[3][27] == (NodeEntry{57, 3}));

  // A count for a seat without a player takes no cells.
  Body x(32 + 4 * 2);
  // Seat 0 claims five cells but the body holds two. Mask 0b10 leaves seat 0 out, so the two go to
  // seat 1.
  x.u16(8, 5).u16(10, 2);
  CLinkMessage_Snapshot sx;
  ASSERT_TRUE(sx.NetToHost(x.b.data(), x.b.size()));
  std::array<std::vector<NodeEntry>, 6> two;
  ASSERT_TRUE(ReadSnapshotCells(x.b.data(), x.b.size(), sx, 0b10, two));
  EXPECT_EQ(two[1].size(), 2u);

  // Counts beyond the cells received, or above 250, are refused.
  std::array<std::vector<NodeEntry>, 6> none;
  // Mask 0b11 counts seat 0 too and needs 5 + 2 = 7 cells where two are present. The next call is
  // one byte short of 58 cells. Both must leave the output lists empty.
  EXPECT_FALSE(ReadSnapshotCells(x.b.data(), x.b.size(), sx, 0b11, none));
  EXPECT_FALSE(ReadSnapshotCells(w.b.data(), w.b.size() - 1, s, 0b1010, none));
  for (const auto& v : none) EXPECT_TRUE(v.empty());
  Body big(32);
  // Seat 5's count is at offset 8 + 2 * 5. NetToHost itself refuses 251, before any seat mask is
  // involved.
  big.u16(8 + 10, 251);
  EXPECT_FALSE(s.NetToHost(big.b.data(), big.b.size()));
  EXPECT_FALSE(s.NetToHost(w.b.data(), 31));
}

TEST(LinkMessages, IncomingFixedRecords) {
  Body result(144);
  for (size_t s = 0; s < 6; ++s) {
    // The negative score is stored as two's complement and must come back signed, so hand_score[3]
    // is -3.
    result.u16(12 + 2 * s, uint16_t(10 + s)).u32(24 + 4 * s, uint32_t(-int32_t(s)));
    result.u32(48 + 4 * s, 100 + s).u32(72 + 4 * s, 200 + s).u32(96 + 4 * s, 300 + s).u32(120 + 4 * s, 400 + s);
  }
  CLinkMessage_Result r;
  ASSERT_TRUE(r.NetToHost(result.b.data(), result.b.size()));
  EXPECT_EQ(r.left[5], 15);
  EXPECT_EQ(r.hand_score[3], -3);
  EXPECT_EQ(r.total_score[0], 100);
  EXPECT_EQ(r.won[1], 201);
  EXPECT_EQ(r.lost[2], 302);
  EXPECT_EQ(r.drawn[4], 404);
  EXPECT_FALSE(r.NetToHost(result.b.data(), 143));

  Body ready(14);
  // Seat s has its flag at offset 2 + 2 * s, so offset 12 is seat 5.
  ready.u16(2, 1).u16(12, 1);
  CLinkMessage_ReadyStates rs;
  ASSERT_TRUE(rs.NetToHost(ready.b.data(), ready.b.size()));
  EXPECT_EQ(rs.ready[0], 1);
  EXPECT_EQ(rs.ready[1], 0);
  EXPECT_EQ(rs.ready[5], 1);

  Body four(4);
  // One body serves three records that read different halves: the map chooser is at offset 2,
  // while the hand start takes its chooser from offset 0, where 0xFFFE reads as -2.
  four.u16(0, 0xFFFE).u16(2, 99);
  CLinkMessage_MapChooser mc;
  ASSERT_TRUE(mc.NetToHost(four.b.data(), 4));
  EXPECT_EQ(mc.chooser_seat, 99);
  CLinkMessage_HandStart hs;
  ASSERT_TRUE(hs.NetToHost(four.b.data(), 4));
  EXPECT_EQ(hs.chooser_seat, -2);
  CLinkMessage_Start st;
  ASSERT_TRUE(st.NetToHost(four.b.data(), 4));
  EXPECT_EQ(st.value, CLinkMessage_Start::kVersionMismatch);
  CLinkMessage_HelpRequest hr;
  EXPECT_FALSE(hr.NetToHost(four.b.data(), 3));
  CLinkMessage_EnableStart es;
  EXPECT_FALSE(es.NetToHost(four.b.data(), 4));
  // A null body is refused even with a length of 6.
  EXPECT_FALSE(es.NetToHost(nullptr, 6));
}

}  // namespace
