// The framework's message dispatcher and the table's reactions to its messages: the
// connection state, players leaving or going offline, the exit request and vote, and the
// leave messages the table sends.
#include "table_framework/dispatch.h"

#include <cstdio>

#include "table_framework/framework_messages.h"
#include "table_framework/play_table.h"

using namespace framework_code;

// Splits the distance from the first group into group number and offset. For 3157 the distance is
// 57, giving group 1 and offset 7, which is accepted; 3550 gives group 9, one past the last, and
// is refused. On refusal `offset` is not written.
bool IsPersonFamilyCode(uint16_t code, uint16_t* offset) {
  if (code < kPersonGroupFirst) return false;
  const int rel = code - kPersonGroupFirst;
  if (rel / kPersonGroupStep >= kPersonGroupCount) return false;
  const uint16_t off = static_cast<uint16_t>(rel % kPersonGroupStep);
  if (off != kPersonListOffset && off != kWatcherEnterOffset && off != kAvatarListOffset &&
      off != kAvatarRecordOffset)
    return false;
  if (offset) *offset = off;
  return true;
}

namespace {
constexpr uint32_t kLeftLineColour = 0x8000;
constexpr uint32_t kOfflineLineColour = 0xFF;
constexpr uint32_t kTimedNoticeMs = 4000;
constexpr uint32_t kExitQuestionMs = 4000;
}  // namespace

// ---- Dispatch ------------------------------------------------------------------------------

BOOL CPtbPokeSalonImp::DispatchFrameworkMessage(int16_t type, int32_t frameLength, HWND, const uint8_t* body,
                                                int32_t eventLength) {
  // TRUE tells the caller the message was taken here. FALSE hands it back, and on those paths no
  // next header has been asked for.
  const uint16_t code = static_cast<uint16_t>(type);
  // frameLength includes the trailer. A frame no longer than the trailer gives 0, so the
  // subtraction cannot wrap to a huge size and the record readers refuse the body.
  const size_t bodyLength =
      frameLength > static_cast<int32_t>(TableFrameTrailer::kSize) ? frameLength - TableFrameTrailer::kSize : 0;

  // Every message taken asks for the next header once it has been handled (the exit answer
  // before); the table ignores a body that does not parse.
  switch (code) {
    case kKeepAlive:
      break;

    case kEnterState: {
      EnterStateMessage m;
      if (m.NetToHost(body, bodyLength)) {
        if (IsMe(m.person_id) && (m.state == 4 || m.state == 6)) SetTableTimer(table_timer::kRetry, table_timer::kRetryMs);
        OnEnterState(m);
      }
      break;
    }

    case kWatcherLeave: {
      WatcherLeaveMessage m;
      if (m.NetToHost(body, bodyLength)) OnPersonLeaving(m.person_id, code, frameLength, body, eventLength);
      break;
    }

    case kPlayerOffline: {
      PlayerOfflineMessage m;
      if (m.NetToHost(body, bodyLength)) OnPlayerOffline(static_cast<int32_t>(m.person_id));
      break;
    }

    case kStartAbort: {
      // Done before the body is read, so even an unreadable abort message ends the retries.
      StopRetryTimers();
      RestartWatchdog();
      // Set once connection state 2 has been reached; from then on a start abort is handed back as
      // not taken.
      if (m_bIgnoreGameMessages) return FALSE;
      StartAbortMessage m;
      if (m.NetToHost(body, bodyLength)) {
        // A nonzero state is a connection report and the person field is not consulted. With zero
        // the game ends; if the person is not on record, both names go in as null and the notice
        // uses its wording without names.
        if (m.connection_state != 0) {
          OnConnectionState(m.connection_state);
        } else {
          PersonRecord* p = FindPersonById(static_cast<int32_t>(m.person_id));
          EndGameWithNotice(p ? m.NoticeText(p->nickname, p->username) : m.NoticeText(nullptr, nullptr));
        }
      }
      break;
    }

    case kExitRequest: {
      ExitRequestMessage m;
      if (m.NetToHost(body, bodyLength)) OnExitRequest(static_cast<int32_t>(m.person_id));
      break;
    }

    case kExitAnswer: {
      ArmNextHeader();
      ExitAnswerMessage m;
      if (m.NetToHost(body, bodyLength)) OnExitAnswer();
      // Returns directly because the next header was already requested above; falling through to
      // the common exit would ask twice.
      return TRUE;
    }

    case kLeaveTable: {
      LeaveTableMessage m;
      if (m.NetToHost(body, bodyLength)) OnPlayerLeft(static_cast<int32_t>(m.person_id), m.flag);
      break;
    }

    case kFinishHandFirst: {
      FinishHandFirstMessage m;
      if (m.NetToHost(body, bodyLength) && IsMe(m.person_id))
        ShowTimedNotice(FinishHandFirstMessage::kNoticeText, kTimedNoticeMs);
      break;
    }

    case kConnectRefused:
      // The code alone decides here; the body is not read.
      GameOverCannotConnect();
      break;

    case kSessionStart: {
      SessionStartMessage m;
      if (!m.NetToHost(body, bodyLength)) {
        // A login answer too short to read: answering it would send the old session values.
        OutputDebugStringA("session: login answer too short, refused\n");
        break;
      }
      // The session values must be in place before SendKeepAlive, which would otherwise go out
      // with the previous ones.
      SetSessionValues(m);
      OnSessionStarted(m);
      SendKeepAlive();
      RestartWatchdog();
      RestartKeepAlive();
      break;
    }

    case kMagicAction:
      // Taken here: the receive routine asks for nothing more.
      HandleMagicAction(body, bodyLength);
      break;

    case kMagicActionFailed: {
      MagicActionFailedMessage m;
      if (m.NetToHost(body, bodyLength) && IsMe(m.person_id)) ShowTimedNotice(m.ReasonText(), kTimedNoticeMs);
      break;
    }

    case kRefereeList:
      StopRetryTimers();
      HandlePersonMessage(code, frameLength, body, eventLength);
      break;

    case kRefereeEnter:
      HandlePersonMessage(code, frameLength, body, eventLength);
      break;

    case kRefereeLeave: {
      RefereeLeaveMessage m{};
      if (m.NetToHost(body, bodyLength)) OnPersonLeaving(m.id, code, frameLength, body, eventLength);
      break;
    }

    case kPlayTimeNotice: {
      PlayTimeNoticeMessage m;
      // Other kinds have no notice text. The message names only a seat, so the local person's desk
      // completes the lookup.
      if (m.NetToHost(body, bodyLength) && (m.kind == 1 || m.kind == 2)) {
        PersonRecord* me = GetMe();
        PersonRecord* p = me ? FindPersonByDeskSeat(me->deskno, m.seat, kPersonStatusPlaying) : nullptr;
        if (p) ShowPlayTimeNotice(m.NoticeText(p->nickname, p->username));
      }
      break;
    }

    default: {
      uint16_t offset = 0;
      if (!IsPersonFamilyCode(code, &offset)) return FALSE;
      // The arrival of a whole list ends the retries; the other two offsets leave the timers
      // running.
      if (offset == kPersonListOffset || offset == kAvatarListOffset) StopRetryTimers();
      // The avatar list is handled twice: by its own reader first, then by the general person
      // handler like the rest of the family.
      if (offset == kAvatarListOffset) OnAvatarList(body, bodyLength);
      HandlePersonMessage(code, frameLength, body, eventLength);
      break;
    }
  }
  ArmNextHeader();
  return TRUE;
}

bool CPtbPokeSalonImp::IsMe(uint32_t id) {
  // Without a local record the answer is false for any id, so branches meant for the local person
  // are not taken.
  PersonRecord* me = GetMe();
  return me && me->id == id;
}

void CPtbPokeSalonImp::OnPersonLeaving(uint32_t id, uint16_t code, int32_t frameLength, const uint8_t* body,
                                       int32_t eventLength) {
  // Serves both the watcher and the referee leave messages. The raw body travels along because the
  // general handler takes the undecoded message.
  if (IsMe(id))
    EndGameAndCloseTable();
  else
    HandlePersonMessage(code, frameLength, body, eventLength);
}

void CPtbPokeSalonImp::OnEnterState(const EnterStateMessage& m) {
  // These two failures end the game through connection state 0 and the state field is ignored.
  // Other failure values do not stop the handling below.
  if (m.failure == 1 || m.failure == 2) {
    OnConnectionState(0);
    return;
  }
  PersonRecord* me = GetMe();
  const bool local = me && me->id == m.person_id;
  if (m.state >= 3 && m.state <= 6 && m_bConnectWaitOpen) CloseConnectWaitNotice();
  if (m.state == 1 || m.state == 3 || m.state == 5) KillTableTimer(table_timer::kLongRetry);
  // For the local person OnConnectionState closes the wait notice and starts the ignoring of start
  // aborts. For someone else only the sound is played and the notice closed.
  if (m.state == 2) {
    if (local) {
      OnConnectionState(2);
      m_bReconnecting = 0;
    } else {
      PlaySound("IDW_ONLINE");
      if (m_bConnectWaitOpen) CloseConnectWaitNotice();
    }
  }
  // States 3 and 5 add no entry line, nor does an id without a record. The local person's own
  // entry is shown too.
  if (PersonRecord* p = FindPersonById(static_cast<int32_t>(m.person_id)); p && m.state != 3 && m.state != 5) {
    ChatTextStyle style;
    ShowChatLine(style, EnterStateMessage::EntryLine(p->nickname, p->username).c_str());
  }
  // Only the local person's state moves this flag, which later chooses between the player and the
  // watcher way of leaving: an own state of 4 sets it to 0, so RequestExit then leaves at once
  // without a vote.
  if (local) GetTableModeGlobals().isPlayer = (m.state == 1 || m.state == 2) ? 1 : 0;
}

// ---- Reactions -----------------------------------------------------------------------------

void CPtbPokeSalonImp::OnConnectionState(int16_t state) {
  // Values other than 0 and 2 do no more than close the wait notice.
  if (m_bConnectWaitOpen) CloseConnectWaitNotice();
  if (state == 0) {
    EndGameWithNotice(table_text::kNetworkGameOver);
  } else if (state == 2) {
    m_bIgnoreGameMessages = 1;
  }
}

void CPtbPokeSalonImp::OnPlayerLeft(int32_t id, int16_t reason) {
  PersonRecord* p = FindPersonById(id);
  // The order of these tests matters. Anyone with playing status, the local person included, ends
  // the game with a notice; the local person without that status just closes the table; another
  // known person only gets a line in the chat.
  if (p && p->status == kPersonStatusPlaying) {
    EndGameWithNotice(PlayerLeftText(reason, p->username, p->nickname));
    return;
  }
  PersonRecord* me = GetMe();
  // Compares records and not ids, so both lookups have to return the same object for the local
  // person.
  if (p && me && p == me) {
    EndGameAndCloseTable();
    return;
  }
  if (p) {
    ShowColouredLine(FormatTableText(table_text::kLeftLine, p->nickname, p->username), kLeftLineColour);
    return;
  }
  // Reached only when the id has no record. A positive id is named by its number; otherwise
  // reasons 8 to 11 have a text that needs no names. Id 0 with reason 9 uses PlayerLeftText, while
  // id 0 with reason 3 gives the general text.
  m_bGameOver = 1;
  StopSession();
  if (id > 0) {
    char text[128];
    std::snprintf(text, sizeof text, table_text::kForcedExit, static_cast<int>(id));
    ShowEndOfGameNotice(text);
  } else if (reason >= 8 && reason <= 11) {
    ShowEndOfGameNotice(PlayerLeftText(reason, nullptr, nullptr));
  } else {
    ShowEndOfGameNotice(table_text::kOtherReason);
  }
}

void CPtbPokeSalonImp::OnPlayerOffline(int32_t id) {
  // The sound does not depend on a record; only the line needs the names.
  PlaySound("IDW_OFFLINE");
  if (PersonRecord* p = FindPersonById(id))
    ShowColouredLine(FormatTableText(table_text::kOfflineLine, p->nickname, p->username), kOfflineLineColour);
}

void CPtbPokeSalonImp::LeaveTable(int16_t force) {
  PersonRecord* me = GetMe();
  if (!me) return;
  // A player's message carries `force` reduced to 0 or 1. A watcher's has no such field, so
  // `force` has no effect there, but it adds the watch number.
  if (GetTableModeGlobals().isPlayer) {
    LeaveTableMessage m;
    m.person_id = me->id;
    m.seat = MyServerSeat();
    m.flag = force ? 1 : 0;
    SendFrameworkMessage(m);
  } else {
    WatcherLeaveMessage m;
    m.person_id = me->id;
    m.seat = MyServerSeat();
    m.watchno = me->watchno;
    SendFrameworkMessage(m);
  }
}

void CPtbPokeSalonImp::LeaveBeforeStart() {
  PersonRecord* me = GetMe();
  if (!me || !GetTableModeGlobals().isPlayer) return;
  LeaveBeforeStartMessage m;
  m.person_id = me->id;
  m.seat = MyServerSeat();
  SendFrameworkMessage(m, false);
}

// Two limits together: the flag RequestExit lowers after each request, and a total of two
// requests.
BOOL CPtbPokeSalonImp::CanRequestExit() const { return m_bExitRequestAllowed && m_nExitRequests < 2; }

void CPtbPokeSalonImp::RequestExit() {
  if (!GetTableModeGlobals().isPlayer) {
    LeaveTable(0);
    return;
  }
  // Counted before the other checks, so an attempt without a local record uses up a request too.
  // The first two calls may send; the third raises the count to 3 and returns.
  ++m_nExitRequests;
  if (m_nExitRequests > 2) return;
  PersonRecord* me = GetMe();
  if (!me) return;
  ExitRequestMessage m;
  m.person_id = me->id;
  m.seat = MyServerSeat();
  m.value = 1;
  SendFrameworkMessage(m);
  SetTableTimer(table_timer::kExitBlock, table_timer::kExitBlockMs);
  m_bExitRequestAllowed = 0;
}

void CPtbPokeSalonImp::OnExitRequest(int32_t requesterId) {
  PersonRecord* me = GetMe();
  // The player who asked is not questioned about the request when it comes back from the server.
  if (me && static_cast<int32_t>(me->id) == requesterId && GetTableModeGlobals().isPlayer) return;
  AskExitAgreement(requesterId);
}

void CPtbPokeSalonImp::AskExitAgreement(int32_t requesterId) {
  // Closed before the lookup, so at most one question is open, and an older one goes away even if
  // the new requester is unknown.
  if (m_bExitQuestionOpen) DestroyExitQuestion();
  PersonRecord* p = FindPersonById(requesterId);
  if (!p) return;
  OpenExitQuestion(*p, FormatTableText(table_text::kExitQuestion, p->nickname, p->username), kExitQuestionMs);
}

void CPtbPokeSalonImp::HandleMagicAction(const uint8_t* body, size_t length) {
  m_ActionManager.OnMagicAction(body, length);
}

void CPtbPokeSalonImp::SendMagicAction(int32_t targetId, int16_t value, int32_t actionType, int32_t actionId,
                                       const char* text) {
  if (!m_bTableStarted) return;
  PersonRecord* me = GetMe();
  if (!me) return;
  MagicActionMessage m;
  m.seat = GetMySeat();
  m.action_type = actionType;
  m.action_id = actionId;
  // A target of -1 addresses everyone; target_id still carries the -1 beside the flag.
  m.to_all = targetId == -1 ? 1 : 0;
  m.sender_id = static_cast<int32_t>(me->id);
  m.target_id = targetId;
  m.value = value;
  // Cut where the field ends, never inside a double-byte character.
  const std::string note = CutCp936Text(text ? text : "", MagicActionMessage::kNoteSize - 1);
  // The note was already cut to fit with its zero, so the length passed equals the bytes SetNote
  // copies.
  m.SetNote(note.c_str(), note.size());
  SendFrameworkMessage(m);
}
