/*
 * Builds the bytes the server sends: the functions in server_body each make the body of one
 * message, and BuildServerFrame puts a header before and a trailer after such a body. Nothing here
 * keeps state, so the caller supplies the stamp and the connection's session value and must keep
 * them in step with what the table expects. A body is either a zero-filled buffer with values put
 * at fixed offsets, where the gaps stay zero, or a message record that writes itself through
 * RecordBytes. The two person lists grow with their input and may be empty.
 */
#include "tools/table_server/server_frames.h"

#include "table_framework/framework_messages.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"

// Lays out the code at 0, the length at 4, the stamp at 8 and the header digest at 12, then body
// and trailer. The length counts body and trailer but not the header, so a 10-byte body gives 27.
// A full frame is always built first and a fault shortens it at the end.
std::vector<uint8_t> BuildServerFrame(uint16_t code, uint32_t stamp, uint32_t sessionValue,
                                      const std::vector<uint8_t>& body, const FrameFault& fault) {
  // A wrong length still describes exactly the bytes that follow it: a length that holds a
  // trailer gets a body cut or padded to fit, one below a trailer that many bytes, one past
  // the largest frame the header alone (the sender then ends the connection).
  std::vector<uint8_t> sized = body;
  size_t follow = body.size() + TableFrameTrailer::kSize;
  if (fault.hasLength) {
    if (fault.length > kLargestFaultLength) {
      follow = 0;
    } else if (fault.length >= TableFrameHeader::kTrailerSize) {
      // A length of 30 leaves 13 body bytes: a 20-byte body loses its last 7, a 5-byte one gains 8
      // zeros.
      sized.resize(fault.length - TableFrameHeader::kTrailerSize, 0);
      follow = fault.length;
    } else {
      // The body keeps its size here. With a length of 8, the first 8 bytes after the header go
      // out, taken from the body or, if that is empty, from the trailer.
      follow = fault.length;
    }
  }
  const size_t n = sized.size();
  std::vector<uint8_t> frame(TableFrameHeader::kSize + n + TableFrameTrailer::kSize, 0);
  const uint32_t length = fault.hasLength ? fault.length : static_cast<uint32_t>(n + TableFrameHeader::kTrailerSize);
  wire::PutU16(frame.data(), 0, code);
  wire::PutU32(frame.data(), 4, length);
  wire::PutU32(frame.data(), 8, stamp);
  // The digest covers the length as sent, so a wrong length still comes with a matching header
  // digest and the table meets the length fault alone.
  TableFrameHeader::ComputeDigest(code, length, stamp, frame.data() + 12);
  // An empty vector may have a null data pointer, so nothing is copied for an empty body.
  if (n != 0) wire::PutBytes(frame.data(), TableFrameHeader::kSize, sized.data(), n);
  uint8_t* trailer = frame.data() + TableFrameHeader::kSize + n;
  // Computed over the cut or padded body, so the trailer matches the bytes that really go out.
  TableFrameTrailer::Compute(trailer, stamp, sessionValue, n, sized.data());
  // XOR with a nonzero value is sure to change the byte, whatever the digest was.
  if (fault.badDigest) trailer[0] ^= 0x5A;
  // Never grows the frame: without a fault, or with a length that holds a trailer, the size is
  // already right; otherwise this cuts the tail off.
  frame.resize(TableFrameHeader::kSize + follow);
  return frame;
}

namespace server_body {

std::vector<uint8_t> SessionStart(uint32_t personId, int16_t seat, uint32_t sessionValue, uint32_t sendCounter,
                                  uint32_t recvStamp) {
  std::vector<uint8_t> b(SessionStartMessage::kSize, 0);
  wire::PutU32(b.data(), 0, personId);
  wire::PutI16(b.data(), 4, seat);
  wire::PutU32(b.data(), 8, sessionValue);
  wire::PutU32(b.data(), 16, sendCounter);
  wire::PutU32(b.data(), 24, recvStamp);
  return b;
}

std::vector<uint8_t> EnterState(uint32_t personId, uint16_t failure, uint16_t state) {
  std::vector<uint8_t> b(EnterStateMessage::kSize, 0);
  wire::PutU32(b.data(), 0, personId);
  wire::PutU16(b.data(), 4, failure);
  wire::PutU16(b.data(), 6, state);
  return b;
}

// The first value sits at offset 2; the two bytes before it stay zero.
std::vector<uint8_t> StartAbort(int16_t connectionState, int16_t kind, uint32_t personId) {
  std::vector<uint8_t> b(StartAbortMessage::kSize, 0);
  wire::PutI16(b.data(), 2, connectionState);
  wire::PutI16(b.data(), 4, kind);
  wire::PutU32(b.data(), 8, personId);
  return b;
}

std::vector<uint8_t> ConnectRefused() { return std::vector<uint8_t>(ConnectRefusedMessage::kSize, 0); }

std::vector<uint8_t> PlayerOffline(uint32_t personId) {
  std::vector<uint8_t> b(PlayerOfflineMessage::kSize, 0);
  wire::PutU32(b.data(), 0, personId);
  return b;
}

// The reason travels in the record's `flag` field.
std::vector<uint8_t> LeaveTable(uint32_t personId, int16_t seat, int16_t reason) {
  LeaveTableMessage m;
  m.person_id = personId;
  m.seat = seat;
  m.flag = reason;
  return RecordBytes(m);
}

std::vector<uint8_t> ExitRequest(uint32_t personId, int16_t seat) {
  ExitRequestMessage m;
  m.person_id = personId;
  m.seat = seat;
  return RecordBytes(m);
}

std::vector<uint8_t> ExitAnswer(uint32_t answerId, uint32_t requestId, int16_t refused) {
  ExitAnswerMessage m;
  m.answer_id = answerId;
  m.request_id = requestId;
  m.refused = refused;
  return RecordBytes(m);
}

// The person id goes at offset 4, not at 0 as in EnterState or PlayerOffline.
std::vector<uint8_t> FinishHandFirst(uint32_t personId) {
  std::vector<uint8_t> b(FinishHandFirstMessage::kSize, 0);
  wire::PutU32(b.data(), 4, personId);
  return b;
}

std::vector<uint8_t> MagicActionFailed(uint32_t personId, uint16_t reason) {
  std::vector<uint8_t> b(MagicActionFailedMessage::kSize, 0);
  wire::PutU32(b.data(), 4, personId);
  wire::PutU16(b.data(), 16, reason);
  return b;
}

std::vector<uint8_t> PlayTimeNotice(int16_t seat, uint16_t kind) {
  std::vector<uint8_t> b(PlayTimeNoticeMessage::kSize, 0);
  wire::PutI16(b.data(), 0, seat);
  wire::PutU16(b.data(), 2, kind);
  return b;
}

// Record i starts at i * 256, so the third person begins at 512. The two 34-byte text fields run
// from 4 to 37 and from 38 to 71, right up to the sex at 72, so widening one would overwrite its
// neighbour. No persons give an empty body.
std::vector<uint8_t> PersonSnapshot(const std::vector<ServerPerson>& persons) {
  std::vector<uint8_t> b(persons.size() * kPersonRecordSize, 0);
  for (size_t i = 0; i < persons.size(); ++i) {
    const ServerPerson& p = persons[i];
    uint8_t* r = b.data() + i * kPersonRecordSize;
    wire::PutU32(r, 0, p.id);
    wire::CopyText(reinterpret_cast<char*>(r + 4), 34, p.username.c_str());
    wire::CopyText(reinterpret_cast<char*>(r + 38), 34, p.nickname.c_str());
    wire::PutI16(r, 72, p.sex);
    wire::PutI16(r, 74, p.headpicid);
    wire::PutU16(r, 82, p.forbidtype);
    wire::PutI32(r, 192, p.gamescore);
    wire::PutI32(r, 196, p.winnum);
    wire::PutI32(r, 200, p.losenum);
    wire::PutI32(r, 204, p.equalnum);
    wire::PutI16(r, 216, p.status);
    wire::PutI16(r, 218, p.desk);
    wire::PutI16(r, 220, p.seat);
    wire::PutI16(r, 222, p.watchno);
  }
  return b;
}

std::vector<uint8_t> AvatarList(const std::vector<ServerPerson>& persons) {
  std::vector<uint8_t> b;
  for (const ServerPerson& p : persons) {
    // Persons without a picture take no record, so a record's place says nothing about the
    // person's place in the list; the id ties them together.
    if (p.picture.empty()) continue;
    const size_t at = b.size();
    b.resize(at + kAvatarRecordSize, 0);
    // Taken after the resize, which may move the buffer.
    uint8_t* r = b.data() + at;
    wire::PutU32(r, 0, p.id);
    wire::CopyText(reinterpret_cast<char*>(r + 100), 40, p.picture.c_str());
  }
  return b;
}

std::vector<uint8_t> WatcherLeave(uint32_t personId, int16_t seat, int16_t watchno) {
  WatcherLeaveMessage m;
  m.person_id = personId;
  m.seat = seat;
  m.watchno = watchno;
  return RecordBytes(m);
}

// The name field fills offsets 4 to 37, so the kind follows directly at 38. The last two of the 48
// bytes stay zero.
std::vector<uint8_t> RefereeEnter(uint32_t id, const std::string& username, uint16_t kind, int16_t desk) {
  std::vector<uint8_t> b(48, 0);
  wire::PutU32(b.data(), 0, id);
  wire::CopyText(reinterpret_cast<char*>(b.data() + 4), 34, username.c_str());
  wire::PutU16(b.data(), 38, kind);
  wire::PutI16(b.data(), 40, 5);
  wire::PutI16(b.data(), 42, desk);
  wire::PutI16(b.data(), 44, 0);
  return b;
}

// The id fills the first four bytes; the other four stay zero.
std::vector<uint8_t> RefereeLeave(uint32_t id) {
  std::vector<uint8_t> b(8, 0);
  wire::PutU32(b.data(), 0, id);
  return b;
}

}  // namespace server_body
