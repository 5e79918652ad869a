// The framework's message records exchanged with the game server (codes 3001 to 3045).
//
// Each record is a plain structure in host order whose fields stand in the order and with
// the widths of the wire layout (pinned below). Its companions:
//   GetSize()                     the body size, a constant
//   NetToHost(body, length)       incoming: reads the big-endian body by explicit offsets;
//                                 a body shorter than the record is refused (false, record
//                                 untouched) and never read past
//   WriteWire(out)                outgoing: writes the GetSize() wire bytes
//   Pack(out, header)             outgoing: packs the header (taking the next stamp),
//                                 serialises the record and assembles the frame with the
//                                 record's trailer form; the record itself stays in host
//                                 order
// Fields marked "carried" are not read by the table; "raw" bytes travel unconverted.
// The chat bodies (3009, 3021, 3819) are in chat_messages.h; persons, snapshots and
// avatar lists in the person message files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "table_framework/table_frame.h"

namespace framework_code {
constexpr uint16_t kEnterTable = 3001;
constexpr uint16_t kEnterState = 3002;
constexpr uint16_t kStartAbort = 3003;
constexpr uint16_t kConnectRefused = 3004;
constexpr uint16_t kLeaveBeforeStart = 3005;
constexpr uint16_t kChatOnStart = 3009;
constexpr uint16_t kSessionStart = 3010;
constexpr uint16_t kKeepAlive = 3011;
constexpr uint16_t kPlayerOffline = 3016;
constexpr uint16_t kChatInDesk = 3021;
constexpr uint16_t kLeaveTable = 3026;
constexpr uint16_t kWatcherLeave = 3027;
constexpr uint16_t kExitRequest = 3031;
constexpr uint16_t kExitAnswer = 3032;
constexpr uint16_t kFinishHandFirst = 3033;
constexpr uint16_t kMagicAction = 3040;
constexpr uint16_t kMagicActionFailed = 3041;
constexpr uint16_t kPlayTimeNotice = 3045;
constexpr uint16_t kRefereeList = 3806;
constexpr uint16_t kRefereeEnter = 3817;
constexpr uint16_t kChatFromServer = 3819;
constexpr uint16_t kRefereeLeave = 3821;
// Person families: group base b = 3100 + 50k, k = 0..8.
constexpr uint16_t kPersonGroupFirst = 3100;
constexpr uint16_t kPersonGroupStep = 50;
constexpr int kPersonGroupCount = 9;
constexpr uint16_t kPersonListOffset = 6;    // b + 6 snapshot of the table's persons
constexpr uint16_t kWatcherEnterOffset = 7;  // b + 7
constexpr uint16_t kAvatarListOffset = 10;   // b + 10
constexpr uint16_t kAvatarRecordOffset = 11; // b + 11
}  // namespace framework_code

// The codes whose trailer digest the receiving side does not check.
constexpr size_t kTrailerExemptCodeCount = 49;
extern const uint16_t kTrailerExemptCodes[kTrailerExemptCodeCount];
bool IsTrailerExemptCode(uint16_t code);

// 3001, out, fixed trailer: sent once per connection.
struct EnterTableMessage {
  static constexpr uint16_t kCode = framework_code::kEnterTable;
  static constexpr int kSize = 16;
  uint32_t person_id = 0;  // local person
  int16_t desk = 0;        // server desk number
  int16_t seat = 0;        // server seat number
  int16_t watchno = 0;     // local watch number
  int16_t service_type = 0;
  int16_t game_type = 0;
  int16_t sub_type = 0;

  int GetSize() const { return kSize; }
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3002, in: a person's state at the table.
struct EnterStateMessage {
  static constexpr uint16_t kCode = framework_code::kEnterState;
  static constexpr int kSize = 8;
  uint32_t person_id = 0;
  uint16_t failure = 0;  // 1 or 2: the game ends for a network failure
  uint16_t state = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  // "%s(%s)进入牌桌" with nickname and user name.
  static std::string EntryLine(const char* nickname, const char* username);
};

// 3003, in: starting the table failed.
struct StartAbortMessage {
  static constexpr uint16_t kCode = framework_code::kStartAbort;
  static constexpr int kSize = 12;
  uint16_t unused0 = 0;          // carried
  int16_t connection_state = 0;  // nonzero: handed to the connection-state reaction
  int16_t kind = 0;              // -1: a person quit; any other value: a person did not connect
  uint8_t raw6[2] = {};
  uint32_t person_id = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  // The end-of-game text; `nickname`/`username` null when the person is unknown.
  std::string NoticeText(const char* nickname, const char* username) const;
};

// 3004, in: only its arrival counts.
struct ConnectRefusedMessage {
  static constexpr uint16_t kCode = framework_code::kConnectRefused;
  static constexpr int kSize = 8;
  uint32_t unused0 = 0;
  uint16_t unused4 = 0;
  uint8_t raw6[2] = {};

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
};

// 3005, out, fixed trailer: a player leaves before the start.
struct LeaveBeforeStartMessage {
  static constexpr uint16_t kCode = framework_code::kLeaveBeforeStart;
  static constexpr int kSize = 8;
  uint32_t person_id = 0;
  int16_t seat = 0;  // server seat number
  uint16_t reserved = 0;

  int GetSize() const { return kSize; }
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3010, in: the server opens the session. All seven numbered fields are converted.
struct SessionStartMessage {
  static constexpr uint16_t kCode = framework_code::kSessionStart;
  static constexpr int kSize = 28;
  uint32_t value0 = 0;
  uint16_t value1 = 0;
  uint8_t raw6[2] = {};
  uint32_t session_value = 0;  // becomes TableSessionState::sessionValue
  uint16_t value3 = 0;
  uint8_t raw14[2] = {};
  uint32_t send_counter = 0;  // becomes TableSessionState::sendCounter
  uint16_t value5 = 0;
  uint8_t raw22[2] = {};
  uint32_t recv_stamp = 0;  // becomes the play table's highest received stamp

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  // Sets sessionValue and sendCounter of the process-wide session state.
  void ApplyToSession() const;
};

// 3016, in: a person went offline.
struct PlayerOfflineMessage {
  static constexpr uint16_t kCode = framework_code::kPlayerOffline;
  static constexpr int kSize = 8;
  uint32_t person_id = 0;
  uint16_t unused4 = 0;
  uint16_t unused6 = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
};

// 3026, in and out (session trailer). Out: local id, server seat, force flag (0/1).
// In: person id, carried value, reason 0..11.
struct LeaveTableMessage {
  static constexpr uint16_t kCode = framework_code::kLeaveTable;
  static constexpr int kSize = 8;
  uint32_t person_id = 0;
  int16_t seat = 0;
  int16_t flag = 0;  // out: force flag; in: reason

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3027, in and out (session trailer): a watcher leaves.
struct WatcherLeaveMessage {
  static constexpr uint16_t kCode = framework_code::kWatcherLeave;
  static constexpr int kSize = 12;
  uint32_t person_id = 0;
  int16_t seat = 0;     // server seat number
  int16_t watchno = 0;  // watch number
  uint16_t zero = 0;    // sent as 0
  uint8_t reserved[2] = {};

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3031, in and out (session trailer): an exit request.
struct ExitRequestMessage {
  static constexpr uint16_t kCode = framework_code::kExitRequest;
  static constexpr int kSize = 8;
  uint32_t person_id = 0;
  int16_t seat = 0;   // out: server seat number
  int16_t value = 1;  // out: 1

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3032, in and out (session trailer): the answer to an exit request. The two seats are
// those the persons' records hold, without the server conversion.
struct ExitAnswerMessage {
  static constexpr uint16_t kCode = framework_code::kExitAnswer;
  static constexpr int kSize = 16;
  uint32_t answer_id = 0;
  int16_t answer_seat = 0;
  uint8_t reserved[2] = {};  // raw
  uint32_t request_id = 0;
  int16_t request_seat = 0;
  int16_t refused = 0;  // 0 agrees, 1 refuses

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3033, in: the server refuses to let the local player leave now.
struct FinishHandFirstMessage {
  static constexpr uint16_t kCode = framework_code::kFinishHandFirst;
  static constexpr int kSize = 12;
  static const char* const kNoticeText;  // "请你打完这一局再退吧！"
  uint16_t unused0 = 0;
  uint8_t raw2[2] = {};
  uint32_t person_id = 0;
  uint16_t unused8 = 0;
  uint8_t raw10[2] = {};

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
};

// 3040, in and out (session trailer): a magic action. The seat is sent as GetMySeat
// gives it, without the server conversion.
struct MagicActionMessage {
  static constexpr uint16_t kCode = framework_code::kMagicAction;
  static constexpr int kSize = 228;
  static constexpr size_t kNoteSize = 200;
  int16_t seat = 0;
  uint8_t align2[2] = {};  // raw
  int32_t action_type = 0;
  int32_t action_id = 0;
  int16_t to_all = 0;  // 1 when the target is -1
  uint8_t align14[2] = {};  // raw
  int32_t sender_id = 0;
  int32_t target_id = 0;  // -1: everybody
  int16_t value = 0;
  uint16_t note_length = 0;  // the note's length before the cut
  char note[kNoteSize] = {};

  int GetSize() const { return kSize; }
  // Sets the note: at most 199 of its `length` bytes and a zero, the rest of the field
  // cleared; note_length keeps `length`.
  void SetNote(const char* text, size_t length);
  // Incoming: the note's last byte is forced to zero.
  bool NetToHost(const uint8_t* body, size_t length);
  // Outgoing: the note always ends with a zero on the wire.
  void WriteWire(uint8_t* out) const;
  void Pack(TableFrameBuffer& out, TableFrameHeader* header) const;
};

// 3041, in: a magic action failed.
struct MagicActionFailedMessage {
  static constexpr uint16_t kCode = framework_code::kMagicActionFailed;
  static constexpr int kSize = 20;
  uint16_t unused0 = 0;
  uint8_t raw2[2] = {};
  uint32_t person_id = 0;
  uint32_t unused8 = 0;
  uint32_t unused12 = 0;
  uint16_t reason = 0;
  uint8_t raw18[2] = {};

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  // "动作失败-…" by reason; "动作失败" for an unknown reason.
  const char* ReasonText() const;
};

// 3045, in: the server's play-time notice about the player at a seat of the local desk.
struct PlayTimeNoticeMessage {
  static constexpr uint16_t kCode = framework_code::kPlayTimeNotice;
  static constexpr int kSize = 8;
  int16_t seat = 0;  // looked up as it comes
  uint16_t kind = 0;  // 1: over 3 hours; 2: over 5 hours
  uint32_t unused4 = 0;

  int GetSize() const { return kSize; }
  bool NetToHost(const uint8_t* body, size_t length);
  // The chat text for kinds 1 and 2 (nickname, user name); empty for any other kind.
  std::string NoticeText(const char* nickname, const char* username) const;
};
