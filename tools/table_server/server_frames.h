// Frames in the server's direction: the same header and trailer as the table's, built
// with the server's own stamp and the connection's session value (the table's send state
// is never touched), plus the bodies the server sends, written by explicit offsets or by their
// records' own writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a frame deliberately breaks the rules (tests of the table's checks).
struct FrameFault {
  bool badDigest = false;      // trailer digest with one byte flipped
  bool hasLength = false;      // header length field replaced by `length`
  uint32_t length = 0;
};

// Largest wrong length that is followed by as many bytes; above it only the header goes.
constexpr uint32_t kLargestFaultLength = 1u << 20;

// Header (code, body + 17, stamp, header digest), body, session-form trailer over the body
// with this stamp and session value. With a wrong length the bytes after the header are as
// many as it says (see the definition).
std::vector<uint8_t> BuildServerFrame(uint16_t code, uint32_t stamp, uint32_t sessionValue,
                                      const std::vector<uint8_t>& body, const FrameFault& fault = {});

// A person of the table as the server describes it in its snapshot (256-byte layout).
struct ServerPerson {
  uint32_t id = 0;
  std::string username;
  std::string nickname;
  int16_t status = 0;  // 4 playing, 5 watching
  int16_t desk = 0;
  int16_t seat = 0;
  int16_t watchno = 0;
  int16_t sex = 1;
  int16_t headpicid = 0;
  uint16_t forbidtype = 0;  // bit 15: may not chat
  int32_t gamescore = 0;
  int32_t winnum = 0;
  int32_t losenum = 0;
  int32_t equalnum = 0;
  std::string picture;  // avatar picture file name; empty: none
  bool computer = false;  // played by the server
};

// The wire bytes of a record that writes itself: its kSize bytes by its WriteWire.
template <class Record>
std::vector<uint8_t> RecordBytes(const Record& m) {
  std::vector<uint8_t> b(Record::kSize);
  m.WriteWire(b.data());
  return b;
}

namespace server_body {
// 3010: session value at 8, send counter at 16, the stamp the table takes as its highest
// received one at 24; the person id and seat fill the first two values.
std::vector<uint8_t> SessionStart(uint32_t personId, int16_t seat, uint32_t sessionValue, uint32_t sendCounter,
                                  uint32_t recvStamp);
std::vector<uint8_t> EnterState(uint32_t personId, uint16_t failure, uint16_t state);                // 3002
std::vector<uint8_t> StartAbort(int16_t connectionState, int16_t kind, uint32_t personId);           // 3003
std::vector<uint8_t> ConnectRefused();                                                              // 3004
std::vector<uint8_t> PlayerOffline(uint32_t personId);                                              // 3016
std::vector<uint8_t> LeaveTable(uint32_t personId, int16_t seat, int16_t reason);                   // 3026
std::vector<uint8_t> ExitRequest(uint32_t personId, int16_t seat);                                  // 3031
std::vector<uint8_t> ExitAnswer(uint32_t answerId, uint32_t requestId, int16_t refused);            // 3032
std::vector<uint8_t> FinishHandFirst(uint32_t personId);                                            // 3033
std::vector<uint8_t> MagicActionFailed(uint32_t personId, uint16_t reason);                         // 3041
std::vector<uint8_t> PlayTimeNotice(int16_t seat, uint16_t kind);                                   // 3045
// 3106: one 256-byte record per person; 3107 (a watcher enters) is one of them.
std::vector<uint8_t> PersonSnapshot(const std::vector<ServerPerson>& persons);
constexpr size_t kPersonRecordSize = 256;
// 3110: one 176-byte record per person with a picture (id at 0, file name at 100).
std::vector<uint8_t> AvatarList(const std::vector<ServerPerson>& persons);
constexpr size_t kAvatarRecordSize = 176;
std::vector<uint8_t> WatcherLeave(uint32_t personId, int16_t seat, int16_t watchno);  // 3027
// 3817: a referee enters (kind 1 chief, else deputy).
std::vector<uint8_t> RefereeEnter(uint32_t id, const std::string& username, uint16_t kind, int16_t desk);
std::vector<uint8_t> RefereeLeave(uint32_t id);  // 3821
}  // namespace server_body
