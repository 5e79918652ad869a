/*
 * Converts the framework's fixed-size records between host fields and wire bytes. An incoming body
 * goes through NetToHost, which checks the length first and then reads each field at a numeric
 * offset. An outgoing record goes through Pack and the shared PackRecord, which packs the header,
 * has WriteWire fill the body and assembles the frame. The offsets appear in the layout assertions
 * and again in the readers and writers, so a field can only be moved by changing all of them
 * together. Notice texts built from the decoded fields and the table of trailer-exempt codes
 * complete the code.
 */
#include "table_framework/framework_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "table_framework/wire.h"

// ---- layouts ----

static_assert(sizeof(EnterTableMessage) == 16);
// A 4-byte id and six 16-bit fields make 4 + 12 = 16 bytes with no padding. These assertions stop
// the build when a member is moved, since the numeric offsets used for reading and writing would
// not follow it.
static_assert(offsetof(EnterTableMessage, desk) == 4 && offsetof(EnterTableMessage, seat) == 6 &&
              offsetof(EnterTableMessage, watchno) == 8 && offsetof(EnterTableMessage, service_type) == 10 &&
              offsetof(EnterTableMessage, game_type) == 12 && offsetof(EnterTableMessage, sub_type) == 14);
static_assert(sizeof(EnterStateMessage) == 8);
static_assert(offsetof(EnterStateMessage, failure) == 4 && offsetof(EnterStateMessage, state) == 6);
static_assert(sizeof(StartAbortMessage) == 12);
// The two bytes at 6 are kept as a raw member so that the 32-bit id falls on offset 8.
static_assert(offsetof(StartAbortMessage, connection_state) == 2 && offsetof(StartAbortMessage, kind) == 4 &&
              offsetof(StartAbortMessage, person_id) == 8);
static_assert(sizeof(ConnectRefusedMessage) == 8);
static_assert(sizeof(LeaveBeforeStartMessage) == 8);
static_assert(offsetof(LeaveBeforeStartMessage, seat) == 4 && offsetof(LeaveBeforeStartMessage, reserved) == 6);
static_assert(sizeof(SessionStartMessage) == 28);
// Four 32-bit values, and three 16-bit values each followed by two raw bytes, give 16 + 12 = 28.
static_assert(offsetof(SessionStartMessage, session_value) == 8 && offsetof(SessionStartMessage, value3) == 12 &&
              offsetof(SessionStartMessage, send_counter) == 16 && offsetof(SessionStartMessage, value5) == 20 &&
              offsetof(SessionStartMessage, recv_stamp) == 24);
static_assert(sizeof(PlayerOfflineMessage) == 8);
static_assert(sizeof(LeaveTableMessage) == 8);
static_assert(offsetof(LeaveTableMessage, seat) == 4 && offsetof(LeaveTableMessage, flag) == 6);
static_assert(sizeof(WatcherLeaveMessage) == 12);
static_assert(offsetof(WatcherLeaveMessage, watchno) == 6 && offsetof(WatcherLeaveMessage, zero) == 8 &&
              offsetof(WatcherLeaveMessage, reserved) == 10);
static_assert(sizeof(ExitRequestMessage) == 8);
static_assert(offsetof(ExitRequestMessage, value) == 6);
static_assert(sizeof(ExitAnswerMessage) == 16);
static_assert(offsetof(ExitAnswerMessage, answer_seat) == 4 && offsetof(ExitAnswerMessage, reserved) == 6 &&
              offsetof(ExitAnswerMessage, request_id) == 8 && offsetof(ExitAnswerMessage, request_seat) == 12 &&
              offsetof(ExitAnswerMessage, refused) == 14);
static_assert(sizeof(FinishHandFirstMessage) == 12);
static_assert(offsetof(FinishHandFirstMessage, person_id) == 4 && offsetof(FinishHandFirstMessage, unused8) == 8);
static_assert(sizeof(MagicActionMessage) == 228);
// The fixed fields end at 28, where the note text begins.
static_assert(offsetof(MagicActionMessage, action_type) == 4 && offsetof(MagicActionMessage, action_id) == 8 &&
              offsetof(MagicActionMessage, to_all) == 12 && offsetof(MagicActionMessage, sender_id) == 16 &&
              offsetof(MagicActionMessage, target_id) == 20 && offsetof(MagicActionMessage, value) == 24 &&
              offsetof(MagicActionMessage, note_length) == 26 && offsetof(MagicActionMessage, note) == 28);
static_assert(sizeof(MagicActionFailedMessage) == 20);
static_assert(offsetof(MagicActionFailedMessage, person_id) == 4 && offsetof(MagicActionFailedMessage, unused8) == 8 &&
              offsetof(MagicActionFailedMessage, unused12) == 12 && offsetof(MagicActionFailedMessage, reason) == 16);
static_assert(sizeof(PlayTimeNoticeMessage) == 8);
static_assert(offsetof(PlayTimeNoticeMessage, kind) == 2 && offsetof(PlayTimeNoticeMessage, unused4) == 4);

namespace {

// The one send path for the records here; Record supplies kCode, kSize and WriteWire. Without a
// caller's header a local one is built from the record's code and size. A header that is passed in
// is packed in place, so the caller's own object is the one acted on.
template <class Record>
void PackRecord(const Record& record, TableFrameBuffer& out, TableFrameHeader* header, bool fixedForm) {
  TableFrameHeader local(Record::kCode, Record::kSize);
  if (header == nullptr) header = &local;
  header->Pack();
  // The array is not initialised, so WriteWire has to write every one of the kSize bytes, reserved
  // and alignment bytes included; a gap would send whatever the stack held.
  uint8_t body[Record::kSize];
  record.WriteWire(body);
  if (fixedForm)
    out.AssembleFixed(*header, body, sizeof body);
  else
    out.Assemble(*header, body, sizeof body);
}

// Only a minimum: a longer body is accepted and its extra bytes are ignored. The readers call this
// before touching a field, so a refused body leaves the record as it was.
bool Short(const uint8_t* body, size_t length, int size) {
  return body == nullptr || length < static_cast<size_t>(size);
}

std::string Format2(const char* format, const char* a, const char* b) {
  // Text beyond 511 bytes is cut. A null name becomes an empty string because passing null for %s
  // is undefined. The format may hold no conversions other than two %s.
  char buf[512];
  std::snprintf(buf, sizeof buf, format, a ? a : "", b ? b : "");
  return buf;
}

}  // namespace

// ---- trailer-exempt codes ----

const uint16_t kTrailerExemptCodes[kTrailerExemptCodeCount] = {
    3002, 3003, 3004, 3009, 3010, 3011, 3016, 3027, 3033, 3806, 3817, 3819, 3821,
    3106, 3156, 3206, 3256, 3306, 3356, 3406, 3456, 3506,
    3107, 3157, 3207, 3257, 3307, 3357, 3407, 3457, 3507,
    3110, 3160, 3210, 3260, 3310, 3360, 3410, 3460, 3510,
    3111, 3161, 3211, 3261, 3311, 3361, 3411, 3461, 3511,
};

// The table holds 13 single codes and offsets 6, 7, 10 and 11 of nine groups, 49 in all. 3157 is
// found as 3150 + 7; chat code 3021 is not listed, while 3009 and 3819 are. The group part matches
// what IsPersonFamilyCode accepts, so a further group concerns both places.
bool IsTrailerExemptCode(uint16_t code) {
  return std::find(std::begin(kTrailerExemptCodes), std::end(kTrailerExemptCodes), code) !=
         std::end(kTrailerExemptCodes);
}

// ---- 3001 ----

void EnterTableMessage::WriteWire(uint8_t* out) const {
  wire::PutU32(out, 0, person_id);
  wire::PutI16(out, 4, desk);
  wire::PutI16(out, 6, seat);
  wire::PutI16(out, 8, watchno);
  wire::PutI16(out, 10, service_type);
  wire::PutI16(out, 12, game_type);
  wire::PutI16(out, 14, sub_type);
}

void EnterTableMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  // This record and LeaveBeforeStartMessage are assembled in the fixed form; the other records
  // sent from here use the ordinary one.
  PackRecord(*this, out, header, true);
}

// ---- 3002 ----

bool EnterStateMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  person_id = wire::GetU32(body, 0);
  // failure and state are read unsigned: wire bytes FF FF give 65535 and not -1.
  failure = wire::GetU16(body, 4);
  state = wire::GetU16(body, 6);
  return true;
}

std::string EnterStateMessage::EntryLine(const char* nickname, const char* username) {
  // Nickname "A" and username "b" give "A(b)进入牌桌".
  return Format2("%s(%s)进入牌桌", nickname, username);
}

// ---- 3003 ----

bool StartAbortMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  unused0 = wire::GetU16(body, 0);
  connection_state = wire::GetI16(body, 2);
  // Read signed because NoticeText compares it with -1, which arrives as FF FF.
  kind = wire::GetI16(body, 4);
  wire::GetBytes(body, 6, raw6, 2);
  person_id = wire::GetU32(body, 8);
  return true;
}

std::string StartAbortMessage::NoticeText(const char* nickname, const char* username) const {
  // Both names are needed for the personal wording; if one is missing, the text speaks of some
  // user. Kind -1 says the person quit during the start, and any other kind says the person did
  // not connect in time.
  const bool known = nickname != nullptr && username != nullptr;
  if (kind == -1) {
    return known ? Format2("%s(%s) 退出,结束游戏", nickname, username)
                 : std::string("在启动过程中,某个用户退出,结束游戏");
  }
  return known ? Format2("%s(%s) 没连接上来,结束游戏", nickname, username)
               : std::string("在一定时间内，某个用户没连接上来,结束游戏");
}

// ---- 3004 ----

bool ConnectRefusedMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  unused0 = wire::GetU32(body, 0);
  unused4 = wire::GetU16(body, 4);
  wire::GetBytes(body, 6, raw6, 2);
  return true;
}

// ---- 3005 ----

void LeaveBeforeStartMessage::WriteWire(uint8_t* out) const {
  wire::PutU32(out, 0, person_id);
  wire::PutI16(out, 4, seat);
  // The reserved field is written as well, to fill the 8th byte of the body.
  wire::PutU16(out, 6, reserved);
}

void LeaveBeforeStartMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, out, header, true);
}

// ---- 3010 ----

bool SessionStartMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  value0 = wire::GetU32(body, 0);
  value1 = wire::GetU16(body, 4);
  // Bytes between the fields are copied without conversion, here and at 14 and 22; they keep the
  // 32-bit values that follow at multiples of four.
  wire::GetBytes(body, 6, raw6, 2);
  session_value = wire::GetU32(body, 8);
  value3 = wire::GetU16(body, 12);
  wire::GetBytes(body, 14, raw14, 2);
  send_counter = wire::GetU32(body, 16);
  value5 = wire::GetU16(body, 20);
  wire::GetBytes(body, 22, raw22, 2);
  recv_stamp = wire::GetU32(body, 24);
  return true;
}

void SessionStartMessage::ApplyToSession() const {
  // Copies two of the decoded values into the shared session state; recv_stamp and the rest stay
  // in the record. Call it only after NetToHost has returned true, or the session takes over
  // values that no server message supplied.
  TableSessionState& s = GetTableSessionState();
  s.sessionValue = session_value;
  s.sendCounter = send_counter;
}

// ---- 3016 ----

bool PlayerOfflineMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  // The id is the only field the dispatcher uses; the other two are decoded but not consulted
  // there.
  person_id = wire::GetU32(body, 0);
  unused4 = wire::GetU16(body, 4);
  unused6 = wire::GetU16(body, 6);
  return true;
}

// ---- 3026 ----

bool LeaveTableMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  person_id = wire::GetU32(body, 0);
  seat = wire::GetI16(body, 4);
  // The field has two uses: in a message from the server the dispatcher takes it as the leave
  // reason, such as 8 to 11, while LeaveTable sends 0 or 1 to say whether the exit is forced.
  flag = wire::GetI16(body, 6);
  return true;
}

void LeaveTableMessage::WriteWire(uint8_t* out) const {
  wire::PutU32(out, 0, person_id);
  wire::PutI16(out, 4, seat);
  wire::PutI16(out, 6, flag);
}

void LeaveTableMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, out, header, false);
}

// ---- 3027 ----

bool WatcherLeaveMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  person_id = wire::GetU32(body, 0);
  seat = wire::GetI16(body, 4);
  watchno = wire::GetI16(body, 6);
  // The two fields after the watch number are kept as received, so a record that is read and
  // written again yields the same 12 bytes.
  zero = wire::GetU16(body, 8);
  wire::GetBytes(body, 10, reserved, 2);
  return true;
}

void WatcherLeaveMessage::WriteWire(uint8_t* out) const {
  wire::PutU32(out, 0, person_id);
  wire::PutI16(out, 4, seat);
  wire::PutI16(out, 6, watchno);
  wire::PutU16(out, 8, zero);
  // Needed to reach 12 bytes, as the named fields end at offset 10.
  wire::PutBytes(out, 10, reserved, 2);
}

void WatcherLeaveMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, out, header, false);
}

// ---- 3031 ----

bool ExitRequestMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  person_id = wire::GetU32(body, 0);
  seat = wire::GetI16(body, 4);
  // RequestExit sends 1 here; the dispatcher acts on the id alone when such a message arrives.
  value = wire::GetI16(body, 6);
  return true;
}

void ExitRequestMessage::WriteWire(uint8_t* out) const {
  wire::PutU32(out, 0, person_id);
  wire::PutI16(out, 4, seat);
  wire::PutI16(out, 6, value);
}

void ExitRequestMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, out, header, false);
}

// ---- 3032 ----

bool ExitAnswerMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  // The answering person's id and seat come first and the requester's follow from offset 8. Both
  // halves have the same types, so swapping them would compile and still pass the length check.
  answer_id = wire::GetU32(body, 0);
  answer_seat = wire::GetI16(body, 4);
  wire::GetBytes(body, 6, reserved, 2);
  request_id = wire::GetU32(body, 8);
  request_seat = wire::GetI16(body, 12);
  refused = wire::GetI16(body, 14);
  return true;
}

void ExitAnswerMessage::WriteWire(uint8_t* out) const {
  wire::PutU32(out, 0, answer_id);
  wire::PutI16(out, 4, answer_seat);
  // Sent between the two halves so that request_id starts at 8.
  wire::PutBytes(out, 6, reserved, 2);
  wire::PutU32(out, 8, request_id);
  wire::PutI16(out, 12, request_seat);
  wire::PutI16(out, 14, refused);
}

void ExitAnswerMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, out, header, false);
}

// ---- 3033 ----

const char* const FinishHandFirstMessage::kNoticeText = "请你打完这一局再退吧！";

bool FinishHandFirstMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  unused0 = wire::GetU16(body, 0);
  wire::GetBytes(body, 2, raw2, 2);
  // The id stands at offset 4 here, behind a 16-bit value and two raw bytes, and not at the start
  // as in most of the other records.
  person_id = wire::GetU32(body, 4);
  unused8 = wire::GetU16(body, 8);
  wire::GetBytes(body, 10, raw10, 2);
  return true;
}

// ---- 3040 ----

void MagicActionMessage::SetNote(const char* text, size_t length) {
  // The whole field is cleared first because all of it is sent, not just the text; otherwise the
  // rest of a longer earlier note would travel behind a shorter one.
  std::memset(note, 0, sizeof note);
  // At most kNoteSize - 1 bytes are copied, so the cleared last byte remains as the terminating
  // zero. Null text leaves the note empty.
  const size_t n = text == nullptr ? 0 : std::min(length, kNoteSize - 1);
  if (n != 0) std::memcpy(note, text, n);
  note_length = static_cast<uint16_t>(length);
}

bool MagicActionMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  seat = wire::GetI16(body, 0);
  wire::GetBytes(body, 2, align2, 2);
  action_type = wire::GetI32(body, 4);
  action_id = wire::GetI32(body, 8);
  to_all = wire::GetI16(body, 12);
  // The alignment bytes are kept and written back by WriteWire, so they survive a round trip
  // unchanged.
  wire::GetBytes(body, 14, align14, 2);
  sender_id = wire::GetI32(body, 16);
  target_id = wire::GetI32(body, 20);
  value = wire::GetI16(body, 24);
  note_length = wire::GetU16(body, 26);
  wire::GetText(body, 28, note, kNoteSize);
  return true;
}

void MagicActionMessage::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  wire::PutBytes(out, 2, align2, 2);
  wire::PutI32(out, 4, action_type);
  wire::PutI32(out, 8, action_id);
  wire::PutI16(out, 12, to_all);
  wire::PutBytes(out, 14, align14, 2);
  wire::PutI32(out, 16, sender_id);
  wire::PutI32(out, 20, target_id);
  wire::PutI16(out, 24, value);
  wire::PutU16(out, 26, note_length);
  wire::PutBytes(out, 28, note, kNoteSize);
  // Forces the last byte of the note field to zero on the wire, in case the member was filled to
  // the end without going through SetNote.
  out[28 + kNoteSize - 1] = 0;
}

void MagicActionMessage::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, out, header, false);
}

// ---- 3041 ----

bool MagicActionFailedMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  unused0 = wire::GetU16(body, 0);
  wire::GetBytes(body, 2, raw2, 2);
  person_id = wire::GetU32(body, 4);
  unused8 = wire::GetU32(body, 8);
  unused12 = wire::GetU32(body, 12);
  // The reason comes after the id at 4 and two 32-bit values, so it lies at 4 + 4 + 8 = 16.
  reason = wire::GetU16(body, 16);
  wire::GetBytes(body, 18, raw18, 2);
  return true;
}

const char* MagicActionFailedMessage::ReasonText() const {
  // Returns string literals, so the caller has nothing to free and the pointer outlives the
  // message. Reason 2 gives "动作失败-财富不足"; an unlisted one such as 9 gives the plain "动作失败".
  switch (reason) {
    case 1: return "动作失败-没有资格";
    case 2: return "动作失败-财富不足";
    case 3: return "动作失败-频率太高";
    case 4: return "动作失败-超出上限";
    default: return "动作失败";
  }
}

// ---- 3045 ----

bool PlayTimeNoticeMessage::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  // The body has a seat but no person id; the dispatcher finds the player by joining this seat
  // with the local person's desk.
  seat = wire::GetI16(body, 0);
  kind = wire::GetU16(body, 2);
  unused4 = wire::GetU32(body, 4);
  return true;
}

std::string PlayTimeNoticeMessage::NoticeText(const char* nickname, const char* username) const {
  // Kind 1 announces halved winnings after 3 hours and kind 2 none after 5. Any other kind returns
  // an empty string, which is why the dispatcher tests the kind before it shows a notice.
  switch (kind) {
    case 1: return Format2("%s(%s)游戏时间累计超过3小时,本局赢分将减半", nickname, username);
    case 2: return Format2("%s(%s)游戏时间累计超过5小时,本局赢分为0", nickname, username);
    default: return std::string();
  }
}
