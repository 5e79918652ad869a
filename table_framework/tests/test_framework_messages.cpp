/*
 * Checks the records that travel as frame bodies, in both directions. Outgoing, a record is filled
 * in host order, Pack writes it with its header and trailer into a frame buffer, and the result is
 * compared with big-endian bytes written by hand. Incoming, NetToHost takes a body and its length
 * and either fills the record or returns false. The counter and session value in the shared
 * session state enter the stamp and the session trailer, so tests set them before packing. The
 * remaining tests cover the table of exempt codes and the notice texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "table_framework/framework_messages.h"
#include "table_framework/tests/protocol_fixture.h"

namespace {

using namespace protocol_test;

class MessagesTest : public ProtocolTest {};

// The -1 in watchno must come out as FF FF, and the unequal bytes of person_id and game_type
// expose a swapped order.
EnterTableMessage SampleEnter() {
  EnterTableMessage m;
  m.person_id = 0x01020304;
  m.desk = 5;
  m.seat = 2;
  m.watchno = -1;
  m.service_type = 7;
  m.game_type = 0x0102;
  m.sub_type = 3;
  return m;
}

// The enter-table frame, written out by hand: 65 bytes, length field 33, and a fixed
// trailer that stays the same whatever the stamp and the session value.
TEST_F(MessagesTest, EnterTableFrameByteForByte) {
  const Bytes body = {0x01, 0x02, 0x03, 0x04, 0x00, 0x05, 0x00, 0x02,
                      0xFF, 0xFF, 0x00, 0x07, 0x01, 0x02, 0x00, 0x03};
  Bytes block = body;
  Append(block, {0xA1, 0xA2, 0xA3, 0xA4, 0x11, 0x22, 0x33, 0x44, 0xB1, 0xB2, 0xB3, 0xB4});
  Bytes trailer = Md5Of(block);
  trailer.push_back(0);

  // Two rounds with different stamps and session values: counter 0 gives stamp 1 and session value
  // 1, counter 500 gives stamp 501 (00 00 01 F5) and session value 1501. The header bytes change,
  // the expected trailer does not.
  for (uint32_t counter : {0u, 500u}) {
    GetTableSessionState().sendCounter = counter;
    GetTableSessionState().sessionValue = counter * 3 + 1;
    const uint32_t stamp = counter + 1;
    const uint8_t s0 = stamp >> 24, s1 = (stamp >> 16) & 0xFF, s2 = (stamp >> 8) & 0xFF, s3 = stamp & 0xFF;

    EnterTableMessage m = SampleEnter();
    TableFrameHeader header(EnterTableMessage::kCode, m.GetSize());
    TableFrameBuffer frame;
    // The header goes in unpacked; the record's Pack stamps it, which is why the stamp is counter
    // + 1.
    m.Pack(frame, &header);

    Bytes expected = {0x0B, 0xB9, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, s0, s1, s2, s3};
    Append(expected, Md5Of({0x0B, 0xB9, 0x00, 0x00, 0x00, 0x21, s0, s1, s2, s3, 'A', 'B', 'C', 'D'}));
    Append(expected, {0, 0, 0, 0});
    Append(expected, body);
    Append(expected, trailer);
    ASSERT_EQ(65u, frame.GetSize());
    EXPECT_EQ(expected, Bytes(frame.GetData(), frame.GetData() + frame.GetSize())) << "counter " << counter;
    EXPECT_EQ(0x01020304u, m.person_id);  // the record stays in host order
  }
}

TEST_F(MessagesTest, OutgoingBodiesAndTrailerForms) {
  LeaveBeforeStartMessage before;
  before.person_id = 9;
  before.seat = 3;
  LeaveTableMessage leave;
  leave.person_id = 0xAABBCCDD;
  leave.seat = 1;
  leave.flag = 1;
  WatcherLeaveMessage watcher;
  watcher.person_id = 77;
  watcher.seat = 4;
  watcher.watchno = 2;
  // The test leaves the last field of this record alone, yet its wire form ends in 00 01: that is
  // the record's default.
  ExitRequestMessage request;
  request.person_id = 12;
  request.seat = 0;
  ExitAnswerMessage answer;
  answer.answer_id = 1;
  answer.answer_seat = 2;
  answer.request_id = 3;
  answer.request_seat = 4;
  answer.refused = 1;

  // One outgoing record: the body from WriteWire, the bytes expected, the trailer form that
  // applies and the call that builds the frame. The std::function lets records of different
  // classes share one list.
  struct Case {
    const char* name;
    Bytes wire;
    Bytes expected;
    bool fixed;
    std::function<void(TableFrameBuffer&, TableFrameHeader*)> pack;
  };
  auto wireOf = [](auto& m) {
    Bytes b(m.GetSize());
    m.WriteWire(b.data());
    return b;
  };
  std::vector<Case> cases = {
      {"3005", wireOf(before), {0, 0, 0, 9, 0, 3, 0, 0}, true,
       [&](TableFrameBuffer& f, TableFrameHeader* h) { before.Pack(f, h); }},
      {"3026", wireOf(leave), {0xAA, 0xBB, 0xCC, 0xDD, 0, 1, 0, 1}, false,
       [&](TableFrameBuffer& f, TableFrameHeader* h) { leave.Pack(f, h); }},
      {"3027", wireOf(watcher), {0, 0, 0, 77, 0, 4, 0, 2, 0, 0, 0, 0}, false,
       [&](TableFrameBuffer& f, TableFrameHeader* h) { watcher.Pack(f, h); }},
      {"3031", wireOf(request), {0, 0, 0, 12, 0, 0, 0, 1}, false,
       [&](TableFrameBuffer& f, TableFrameHeader* h) { request.Pack(f, h); }},
      {"3032", wireOf(answer), {0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 3, 0, 4, 0, 1}, false,
       [&](TableFrameBuffer& f, TableFrameHeader* h) { answer.Pack(f, h); }},
  };
  GetTableSessionState().sessionValue = 0x55;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.wire);
    // Type 0 will do: neither trailer form covers the type, and the header's type is not compared
    // here.
    TableFrameHeader header(0, static_cast<uint32_t>(c.wire.size()));
    TableFrameBuffer frame;
    c.pack(frame, &header);
    ASSERT_EQ(c.wire.size() + 49, frame.GetSize());
    EXPECT_EQ(c.wire, Bytes(frame.GetData() + 32, frame.GetData() + 32 + c.wire.size()));
    const uint8_t* trailer = frame.GetData() + 32 + c.wire.size();
    // Must be read after pack: the counter then equals the stamp just used, which the session
    // trailer needs.
    const uint32_t stamp = GetTableSessionState().sendCounter;
    if (c.fixed)
      EXPECT_TRUE(TableFrameTrailer::VerifyFixed(trailer, c.wire.size(), c.wire.data()));
    else
      EXPECT_TRUE(TableFrameTrailer::Verify(trailer, stamp, c.wire.size(), c.wire.data()));
  }
}

// A note of 300 bytes travels as its first 199 bytes and a zero, the length field 300.
TEST_F(MessagesTest, MagicActionToEverybodyWithLongNote) {
  std::string note(300, '\0');
  // Cycling letters reveal a note that is shifted or cut in the wrong place, and contain no zero
  // that could end it early.
  for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<char>('A' + i % 26);
  MagicActionMessage m;
  m.seat = 3;
  m.action_type = -2;
  m.action_id = 0x0A0B0C0D;
  m.target_id = -1;
  m.to_all = 1;
  m.sender_id = 4242;
  m.value = 6;
  m.SetNote(note.data(), note.size());

  // The wire order is not the order of assignment above: to_all and sender_id (0x1092 = 4242) come
  // before target_id. 28 bytes, two-byte gaps of zeros included, precede the 200-byte note; the
  // last two of them, 0x012C, are the length 300.
  Bytes expected = {0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x01,
                    0x00, 0x00, 0x00, 0x00, 0x10, 0x92, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x06, 0x01, 0x2C};
  Append(expected, Bytes(note.begin(), note.begin() + 199));
  expected.push_back(0);
  ASSERT_EQ(228u, expected.size());

  GetTableSessionState().sendCounter = 6;
  GetTableSessionState().sessionValue = 0x01020304;
  TableFrameHeader header(MagicActionMessage::kCode, m.GetSize());
  TableFrameBuffer frame;
  m.Pack(frame, &header);
  // 32 + 228 + 17 = 277, so the trailer starts at offset 260.
  ASSERT_EQ(277u, frame.GetSize());
  EXPECT_EQ(expected, Bytes(frame.GetData() + 32, frame.GetData() + 260));
  Bytes block = expected;
  Append(block, {0, 0, 0, 7, 0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x03, 0x04});
  Bytes trailer = Md5Of(block);
  trailer.push_back(0);
  EXPECT_EQ(trailer, Bytes(frame.GetData() + 260, frame.GetData() + 277));

  // Received: every field back, the note terminated even when the peer filled all 200.
  Bytes received = expected;
  // Offset 227 is 28 + 199, the last byte of the note; NetToHost has to put a zero in place of the
  // Z, or reading note as a string would run on.
  received[227] = 'Z';
  MagicActionMessage in;
  ASSERT_TRUE(in.NetToHost(received.data(), received.size()));
  EXPECT_EQ(3, in.seat);
  EXPECT_EQ(-2, in.action_type);
  EXPECT_EQ(-1, in.target_id);
  EXPECT_EQ(1, in.to_all);
  EXPECT_EQ(4242, in.sender_id);
  // note_length keeps the peer's 300 although note holds 200 bytes, so it cannot serve as a bound
  // for reading note.
  EXPECT_EQ(300, in.note_length);
  EXPECT_EQ(std::string(note, 0, 199), std::string(in.note));
}

TEST_F(MessagesTest, MagicActionNoteAlwaysEndsWithZeroOnTheWire) {
  MagicActionMessage m;
  std::memset(m.note, 'x', sizeof m.note);  // a caller who filled the field directly
  Bytes wire(228);
  m.WriteWire(wire.data());
  EXPECT_EQ(0, wire[227]);
  // An empty note clears the whole field, so none of the x bytes from above reach the wire.
  m.SetNote(nullptr, 0);
  m.WriteWire(wire.data());
  EXPECT_EQ(Bytes(200, 0), Bytes(wire.begin() + 28, wire.end()));
}

TEST_F(MessagesTest, IncomingRecordsReadEveryField) {
  EnterStateMessage es;
  const Bytes es_b = {0x00, 0x00, 0x30, 0x39, 0x00, 0x02, 0x00, 0x06};
  ASSERT_TRUE(es.NetToHost(es_b.data(), es_b.size()));
  EXPECT_EQ(12345u, es.person_id);
  EXPECT_EQ(2, es.failure);
  EXPECT_EQ(6, es.state);

  StartAbortMessage sa;
  // EE EE after kind is filler: a reader that took kind as four bytes would not get -1.
  const Bytes sa_b = {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xEE, 0xEE, 0x00, 0x00, 0x01, 0x00};
  ASSERT_TRUE(sa.NetToHost(sa_b.data(), sa_b.size()));
  EXPECT_EQ(0, sa.connection_state);
  EXPECT_EQ(-1, sa.kind);
  EXPECT_EQ(256u, sa.person_id);

  SessionStartMessage ss;
  Bytes ss_b(28, 0);
  ss_b[11] = 0x21;              // session value 0x21
  ss_b[16] = 0x01, ss_b[19] = 0x02;  // send counter 0x01000002
  ss_b[27] = 100;               // received stamp 100
  ASSERT_TRUE(ss.NetToHost(ss_b.data(), ss_b.size()));
  EXPECT_EQ(0x21u, ss.session_value);
  EXPECT_EQ(0x01000002u, ss.send_counter);
  EXPECT_EQ(100u, ss.recv_stamp);
  // ApplyToSession passes the record's values on to the shared state, so it has to come before the
  // next Pack.
  ss.ApplyToSession();
  TableFrameHeader next(3011, 0);
  next.Pack();
  next.NetToHost();
  EXPECT_EQ(0x01000003u, next.stamp);  // the next frame sent carries the counter + 1
  EXPECT_EQ(0x21u, GetTableSessionState().sessionValue);

  LeaveTableMessage lt;
  const Bytes lt_b = {0x00, 0x00, 0x04, 0xD2, 0x00, 0x09, 0x00, 0x07};
  ASSERT_TRUE(lt.NetToHost(lt_b.data(), lt_b.size()));
  EXPECT_EQ(1234u, lt.person_id);
  EXPECT_EQ(7, lt.flag);

  ExitAnswerMessage ea;
  const Bytes ea_b = {0, 0, 0, 1, 0, 2, 0xAB, 0xCD, 0, 0, 0, 3, 0, 4, 0, 1};
  ASSERT_TRUE(ea.NetToHost(ea_b.data(), ea_b.size()));
  EXPECT_EQ(1u, ea.answer_id);
  EXPECT_EQ(0xAB, ea.reserved[0]);  // unconverted bytes travel as they are
  Bytes back(16);
  // Reading and writing back must give the same 16 bytes, so both directions agree on the layout.
  ea.WriteWire(back.data());
  EXPECT_EQ(ea_b, back);

  MagicActionFailedMessage mf;
  Bytes mf_b(20, 0);
  mf_b[7] = 5;
  mf_b[17] = 3;
  ASSERT_TRUE(mf.NetToHost(mf_b.data(), mf_b.size()));
  EXPECT_EQ(5u, mf.person_id);
  EXPECT_EQ(3, mf.reason);

  PlayTimeNoticeMessage pt;
  const Bytes pt_b = {0x00, 0x02, 0x00, 0x01, 0, 0, 0, 0};
  ASSERT_TRUE(pt.NetToHost(pt_b.data(), pt_b.size()));
  EXPECT_EQ(2, pt.seat);
  EXPECT_EQ(1, pt.kind);

  FinishHandFirstMessage fh;
  const Bytes fh_b = {0, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 0};
  ASSERT_TRUE(fh.NetToHost(fh_b.data(), fh_b.size()));
  EXPECT_EQ(42u, fh.person_id);
}

TEST_F(MessagesTest, ShortBodyIsRefusedAndRecordUntouched) {
  // Has to be at least as long as the largest record checked below; 3040 alone needs 228 bytes.
  const Bytes body(300, 0x7F);
  auto check = [&](auto record, const char* name) {
    SCOPED_TRACE(name);
    // The copy is compared byte for byte after the two refusals; the accepting call comes last
    // because it overwrites the record.
    const auto before = record;
    EXPECT_FALSE(record.NetToHost(body.data(), record.GetSize() - 1));
    EXPECT_FALSE(record.NetToHost(nullptr, 1000));
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
    EXPECT_TRUE(record.NetToHost(body.data(), record.GetSize()));
  };
  check(EnterStateMessage{}, "3002");
  check(StartAbortMessage{}, "3003");
  check(ConnectRefusedMessage{}, "3004");
  check(SessionStartMessage{}, "3010");
  check(PlayerOfflineMessage{}, "3016");
  check(LeaveTableMessage{}, "3026");
  check(WatcherLeaveMessage{}, "3027");
  check(ExitRequestMessage{}, "3031");
  check(ExitAnswerMessage{}, "3032");
  check(FinishHandFirstMessage{}, "3033");
  check(MagicActionMessage{}, "3040");
  check(MagicActionFailedMessage{}, "3041");
  check(PlayTimeNoticeMessage{}, "3045");
}

TEST(TrailerExemptCodes, TableHoldsTheSessionCodesAndEveryPersonFamily) {
  const std::set<uint16_t> codes(std::begin(kTrailerExemptCodes), std::end(kTrailerExemptCodes));
  // 13 session codes plus 9 families of 4 make 49. As all of these are looked up below, the table
  // can hold no other code.
  EXPECT_EQ(49u, codes.size());
  for (uint16_t c : {3002, 3003, 3004, 3009, 3010, 3011, 3016, 3027, 3033, 3806, 3817, 3819, 3821})
    EXPECT_TRUE(IsTrailerExemptCode(c)) << c;
  for (int k = 0; k < 9; ++k)
    for (int off : {6, 7, 10, 11}) EXPECT_TRUE(IsTrailerExemptCode(static_cast<uint16_t>(3100 + 50 * k + off)));
  // Among these are near misses: 3108 has an offset outside the four, and 3556 would belong to a
  // tenth family.
  for (uint16_t c : {3001, 3005, 3021, 3026, 3031, 3032, 3040, 3041, 3045, 3108, 3550 + 6, 602})
    EXPECT_FALSE(IsTrailerExemptCode(c)) << c;
}

TEST(FrameworkTexts, HandlerTextsByCase) {
  EXPECT_EQ(std::string("小明(xm)进入牌桌"), EnterStateMessage::EntryLine("小明", "xm"));

  StartAbortMessage sa;
  sa.kind = -1;
  EXPECT_EQ(std::string("小明(xm) 退出,结束游戏"), sa.NoticeText("小明", "xm"));
  EXPECT_EQ(std::string("在启动过程中,某个用户退出,结束游戏"), sa.NoticeText(nullptr, nullptr));
  sa.kind = 0;
  EXPECT_EQ(std::string("小明(xm) 没连接上来,结束游戏"), sa.NoticeText("小明", "xm"));
  EXPECT_EQ(std::string("在一定时间内，某个用户没连接上来,结束游戏"), sa.NoticeText(nullptr, nullptr));

  const char* reasons[] = {"动作失败", "动作失败-没有资格", "动作失败-财富不足", "动作失败-频率太高",
                           "动作失败-超出上限", "动作失败", "动作失败", "动作失败"};
  // Reasons 1 to 4 have texts of their own; 0 and 5 to 7 get the general one.
  for (uint16_t r = 0; r < 8; ++r) {
    MagicActionFailedMessage mf;
    mf.reason = r;
    EXPECT_STREQ(reasons[r], mf.ReasonText()) << r;
  }

  PlayTimeNoticeMessage pt;
  pt.kind = 1;
  EXPECT_EQ(std::string("甲(a)游戏时间累计超过3小时,本局赢分将减半"), pt.NoticeText("甲", "a"));
  pt.kind = 2;
  EXPECT_EQ(std::string("甲(a)游戏时间累计超过5小时,本局赢分为0"), pt.NoticeText("甲", "a"));
  // Kind 3 has no text, so the result is an empty string.
  pt.kind = 3;
  EXPECT_EQ(std::string(), pt.NoticeText("甲", "a"));
}

}  // namespace
