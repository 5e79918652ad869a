#include "tools/table_server/server_frames.h"

#include "table_framework/framework_messages.h"
#include "table_framework/table_frame.h"
#include "table_framework/wire.h"

std::vector<uint8_t> BuildServerFrame(uint16_t code, uint32_t stamp, uint32_t sessionValue,
                                      const std::vector<uint8_t>& body, const FrameFault& fault) {
  const size_t n = body.size();
  std::vector<uint8_t> frame(TableFrameHeader::kSize + n + TableFrameTrailer::kSize, 0);
  const uint32_t length = fault.hasLength ? fault.length : static_cast<uint32_t>(n + TableFrameHeader::kTrailerSize);
  wire::PutU16(frame.data(), 0, code);
  wire::PutU32(frame.data(), 4, length);
  wire::PutU32(frame.data(), 8, stamp);
  TableFrameHeader::ComputeDigest(code, length, stamp, frame.data() + 12);
  if (n != 0) wire::PutBytes(frame.data(), TableFrameHeader::kSize, body.data(), n);
  uint8_t* trailer = frame.data() + TableFrameHeader::kSize + n;
  TableFrameTrailer::Compute(trailer, stamp, sessionValue, n, body.data());
  if (fault.badDigest) trailer[0] ^= 0x5A;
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

std::vector<uint8_t> LeaveTable(uint32_t personId, int16_t seat, int16_t reason) {
  LeaveTableMessage m;
  m.person_id = personId;
  m.seat = seat;
  m.flag = reason;
  std::vector<uint8_t> b(LeaveTableMessage::kSize);
  m.WriteWire(b.data());
  return b;
}

std::vector<uint8_t> ExitRequest(uint32_t personId, int16_t seat) {
  ExitRequestMessage m;
  m.person_id = personId;
  m.seat = seat;
  std::vector<uint8_t> b(ExitRequestMessage::kSize);
  m.WriteWire(b.data());
  return b;
}

std::vector<uint8_t> ExitAnswer(uint32_t answerId, uint32_t requestId, int16_t refused) {
  ExitAnswerMessage m;
  m.answer_id = answerId;
  m.request_id = requestId;
  m.refused = refused;
  std::vector<uint8_t> b(ExitAnswerMessage::kSize);
  m.WriteWire(b.data());
  return b;
}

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
    wire::PutI16(r, 216, p.status);
    wire::PutI16(r, 218, p.desk);
    wire::PutI16(r, 220, p.seat);
    wire::PutI16(r, 222, p.watchno);
  }
  return b;
}

}  // namespace server_body
