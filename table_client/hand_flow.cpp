// The tile game's hands at the play table: the receive routine's order of handlers, the
// game's own messages (601 to 652) and their senders, the command buttons' rules and the own
// board's events.
//
// Seats that come from the network are checked before anything is indexed with them: a seat
// outside the table, or one whose location has no board, is ignored. The counters of help
// requests and re-arrangements rise when a request is sent, so the limit of six holds however
// fast the buttons are pressed.
#include <algorithm>
#include <cstdio>

#include "platform/com/dispatch.h"
#include "platform/win/afx.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_framework/chat_part.h"
#include "table_framework/framework_messages.h"

namespace {

// Tested with >=, so the sixth request still goes out and switches its button off, while a seventh
// is refused.
constexpr int16_t kMaxPerHand = 6;  // help requests, re-arrangements, system hints
constexpr UINT kHandClockMs = 1000;
// Used both for the wait notice and for the lock of the board during a re-arrangement, so that the
// two end together.
constexpr UINT kGameWaitMs = 90000;
constexpr uint32_t kArrangeRefusedMs = 2000;
constexpr uint32_t kHelpLineColour = 255;
constexpr uint16_t kPersonList = 3106;
constexpr uint16_t kWatcherEnter = 3107;

inline constexpr const char* kLeftAndPairs = "剩余:%d,可消除:%d";
inline constexpr const char* kLeft = "剩余:%d";
inline constexpr const char* kVersionChat = "%s(%s)版本不对，请下载新版本，游戏结束";
inline constexpr const char* kVersionChatNameless = "版本不对，请下载新版本，游戏结束";
inline constexpr const char* kVersionDialog = "%s(%s)版本不对，游戏结束";
inline constexpr const char* kVersionDialogNameless = "版本不对，游戏结束";
inline constexpr const char* kMapWait = "%s(%s) 正在挑选地图,请稍候..";
inline constexpr const char* kMapWaitNameless = "正在挑选地图,请稍候..";
inline constexpr const char* kArrangeRefused = "对不起,网络拥挤,请稍候重排";
inline constexpr const char* kArrangeWait = "正在重新排列,请稍候..";
inline constexpr const char* kHelpLine = "%s(%s)请求帮助";

std::string Format(const char* format, int a) {
  char text[64];
  // Two int values take at most 11 characters each, so the formats used here fit in 64 bytes;
  // snprintf would cut a longer text.
  std::snprintf(text, sizeof text, format, a);
  return text;
}
std::string Format(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Any value other than 1 counts as watching.
bool IsPlayer() { return GetTableModeGlobals().isPlayer == 1; }

// Gives null for a null table or one of another class, and the handlers below then do nothing.
CLinkSalonImp* LinkTable(CPtbPokeSalonImp* table) { return dynamic_cast<CLinkSalonImp*>(table); }

// Copies and converts a body into its record and executes it; false when the body does not
// hold the record.
template <class Record>
bool ExecuteBody(const uint8_t* body, size_t length, HWND tableWnd, CPtbPokeSalonImp* table) {
  // The record lives on this stack frame, so a handler has to copy whatever it wants to keep after
  // Execute returns. Execute runs only for a body that NetToHost accepted.
  Record record;
  if (!record.NetToHost(body, length)) return false;
  record.Execute(tableWnd, table);
  return true;
}

}  // namespace

// ---- The records' handlers -------------------------------------------------------------------

void CLinkMessage_EnableStart::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) {
    // For a watcher the button stays off and only the started mark takes effect.
    t->EnableStartButton(1);
    t->m_bTableStarted = 1;
  }
}
void CLinkMessage_Start::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnStartAnswer(*this);
}
void CLinkMessage_HandStart::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) {
    // The hand is reset first, so boards, counters and buttons are fresh before the map dialog or
    // the wait notice appears.
    t->StartHand(-1);
    t->ChooseMap(chooser_seat);
  }
}
void CLinkMessage_Layout::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->LoadLayout(*this);
}
void CLinkMessage_Pair::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnPair(*this);
}
void CLinkMessage_Arranged::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnArranged(*this);
}
void CLinkMessage_HelpRequest::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnHelpRequest(seat);
}
void CLinkMessage_FriendHint::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnFriendHint(*this);
}
void CLinkMessage_Result::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->ShowResult(this);
}
void CLinkMessage_ReadyStates::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnReadyStates(*this);
}
void CLinkMessage_MapChooser::Execute(HWND, CPtbPokeSalonImp* table) const {
  if (CLinkSalonImp* t = LinkTable(table)) t->OnMapChooser(*this);
}

// ---- Receiving and timers ----------------------------------------------------------------------

BOOL CLinkSalonImp::OnReceive(HWND, const uint8_t* data, int32_t eventLength) {
  if (!data || eventLength <= 0) return FALSE;
  ReceiveFrameData(data, static_cast<size_t>(eventLength));
  // Says only that there was data to pass on, not that a whole message was read or accepted.
  return TRUE;
}

BOOL CLinkSalonImp::OnTimer(HWND tableWnd, UINT id) {
  // In a review or after the end of the game each timer is killed at its next tick and its work is
  // skipped.
  if (GetTableModeGlobals().reviewMode || m_bGameOver) {
    KillTableTimer(id);
    return TRUE;
  }
  return OnTableTimer(tableWnd, id);
}

// Offers a message in a fixed order: watcher changes, the person list, the framework, the chat
// part and last the game's own codes. Whoever takes it decides who asks for the next header: when
// the framework or the chat part reports it as taken, this routine does not arm one itself.
void CLinkSalonImp::HandleCheckedFrame(uint16_t code, uint32_t frameLength, const uint8_t* body, int32_t eventLength) {
  const auto type = static_cast<int16_t>(code);
  const auto length = static_cast<int32_t>(frameLength);
  // The frame length counts the trailer, so a trailer plus 20 bytes gives 20, just enough for a
  // pair. A frame shorter than the trailer gives 0 instead of wrapping round.
  const size_t bodyLength = frameLength >= TableFrameTrailer::kSize ? frameLength - TableFrameTrailer::kSize : 0;

  if (code == framework_code::kWatcherLeave || code == kWatcherEnter) {
    if (!DispatchFrameworkMessage(type, length, m_pTableWnd, body, eventLength)) ArmNextHeader();
    // Runs after the dispatch, because the button depends on whether a watcher of the own seat is
    // in the list once the change has been made.
    UpdateFriendHelpButton();
    return;
  }
  if (code == kPersonList) {
    // The person list has arrived, so both retry timers end before it is processed.
    KillTableTimer(table_timer::kRetry);
    KillTableTimer(table_timer::kLongRetry);
    HandlePersonMessage(code, length, body, eventLength);
    RestartKeepAlive();
    ArmNextHeader();
    return;
  }
  if (DispatchFrameworkMessage(type, length, m_pTableWnd, body, eventLength)) return;
  if (m_pChatPart && !GetTableModeGlobals().reviewMode &&
      m_pChatPart->OnNetMessage(type, length, m_pTableWnd, body, static_cast<int32_t>(bodyLength))) {
    // The chat part asked the control for the next header itself; the table window takes the
    // next data event only when it has the length asked for.
    Socket().NoteRequested(static_cast<int32_t>(TableFrameHeader::kSize));
    return;
  }

  // The game's own messages. A body shorter than its record is dropped.
  bool taken = true;
  switch (code) {
    case link_code::kEnableStart:
    case link_code::kStart:
    case link_code::kHandStart:
    case link_code::kLayout:
    case link_code::kPairIn:
    case link_code::kArranged:
    case link_code::kHelpRequest:
    case link_code::kFriendHint:
    case link_code::kResult:
      // The reconnection codes 650 to 652 stand outside this test because their handlers clear the
      // flag; held back here, they could not end the ignoring. An ignored message leaves taken
      // true and is not reported as short.
      if (m_bIgnoreGameMessages) break;
      switch (code) {
        case link_code::kEnableStart: taken = ExecuteBody<CLinkMessage_EnableStart>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kStart: taken = ExecuteBody<CLinkMessage_Start>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kHandStart: taken = ExecuteBody<CLinkMessage_HandStart>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kLayout: taken = ExecuteBody<CLinkMessage_Layout>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kPairIn: taken = ExecuteBody<CLinkMessage_Pair>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kArranged: taken = ExecuteBody<CLinkMessage_Arranged>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kHelpRequest: taken = ExecuteBody<CLinkMessage_HelpRequest>(body, bodyLength, m_pTableWnd, this); break;
        case link_code::kFriendHint: taken = ExecuteBody<CLinkMessage_FriendHint>(body, bodyLength, m_pTableWnd, this); break;
        // Only kResult can get here. A code added to the outer list without its own case here
        // would be read as a result.
        default: taken = ExecuteBody<CLinkMessage_Result>(body, bodyLength, m_pTableWnd, this); break;
      }
      break;
    case link_code::kReadyStates:
      taken = ExecuteBody<CLinkMessage_ReadyStates>(body, bodyLength, m_pTableWnd, this);
      KillTableTimer(table_timer::kRetry);
      break;
    case link_code::kMapChooser:
      taken = ExecuteBody<CLinkMessage_MapChooser>(body, bodyLength, m_pTableWnd, this);
      KillTableTimer(table_timer::kRetry);
      break;
    case link_code::kSnapshot:
      // Gets the raw body instead of a converted record, since the cells follow the fixed part.
      taken = OnResume(body, bodyLength);
      KillTableTimer(table_timer::kRetry);
      break;
    default:
      break;
  }
  if (!taken) std::fprintf(stderr, "play table: message %u with a short body (%zu bytes) dropped\n", code, bodyLength);
  // Reached by unknown, ignored and dropped messages as well, so that one of them does not stop
  // the reception.
  ArmNextHeader();
}

// ---- Sending ---------------------------------------------------------------------------------

template <class Record>
bool CLinkSalonImp::SendGameRecord(uint16_t code, const Record& record, bool restartKeepAlive) {
  // Without a connection nothing is sent. The senders in this file do not look at the result, so
  // their counters and pending moves change either way.
  if (!Socket().IsPresent()) return false;
  TableFrameHeader header(code, static_cast<uint32_t>(record.GetSize()));
  if (restartKeepAlive) RestartKeepAlive();
  TableFrameBuffer frame;
  // Pack fills the frame, so its data and size may be read only afterwards.
  record.Pack(frame, &header);
  return Socket().Send(frame.GetData(), frame.GetSize());
}

// ---- Buttons ---------------------------------------------------------------------------------

void CLinkSalonImp::EnableFriendHelpButton(int v) { m_Buttons.SetButtonState(1, v == 1 ? 1 : 0); }
void CLinkSalonImp::EnableSystemHelpButton(int v) { m_Buttons.SetButtonState(2, v == 1 ? 1 : 0); }
void CLinkSalonImp::EnableArrangeButton(int v) { m_Buttons.SetButtonState(3, v == 1 ? 1 : 0); }
// Any value but 0 asks for the button, yet a watcher does not get it.
void CLinkSalonImp::EnableStartButton(int v) { m_Buttons.SetButtonState(5, v != 0 && IsPlayer() ? 1 : 0); }

void CLinkSalonImp::UpdateFriendHelpButton() {
  // Watchers carry the seat number of the player they watch, so one person with the own seat and
  // the watching status is enough.
  const bool watched = FindPersonBySeat(GetMySeat(), kPersonStatusWatching) != nullptr;
  EnableFriendHelpButton(IsPlayer() && watched && m_nFriendHelps < kMaxPerHand ? 1 : 0);
}

// ---- Seats -----------------------------------------------------------------------------------

int CLinkSalonImp::BoardLocationOfSeat(int16_t seat) {
  // The range tests come before IsSeatPlayer and GetLocFromSeatNo, which then see no seat outside
  // the table; at a table of four, seat 4 gives -1. A result of 0 or more is a valid index into
  // m_pBoards, and 0 is the own board.
  if (seat < 0 || seat >= GetTableModeGlobals().seatCount || seat >= kMaxLocations || !IsSeatPlayer(seat)) return -1;
  const int16_t L = GetLocFromSeatNo(seat);
  if (L < 0 || L >= BoardCount()) return -1;
  return L;
}

void CLinkSalonImp::SetSeatText(int16_t location, const std::string& text) {
  if (location < 0 || location >= kMaxLocations) return;
  // The text is stored as well as drawn, so a later repaint can use it.
  m_strSeatText[location] = text;
  RedrawSeatText(location);
}

// ---- Readiness -------------------------------------------------------------------------------

void CLinkSalonImp::SendStart() {
  if (!IsPlayer()) return;
  // Switched off before sending, so a second press does not send the message twice.
  EnableStartButton(0);
  CLinkMessage_Start m;
  m.seat = GetMySeat();
  m.value = CLinkMessage_Start::kClientVersion;
  SendGameRecord(CLinkMessage_Start::kCode, m);
}

void CLinkSalonImp::OnStartAnswer(const CLinkMessage_Start& m) {
  // Every answer but 99 marks the seat as ready. A mismatch ends the game here whichever seat it
  // names.
  if (m.value != CLinkMessage_Start::kVersionMismatch) {
    SetSeatReady(m.seat);
    return;
  }
  // From now on OnTimer kills each timer that ticks.
  m_bGameOver = 1;
  PersonRecord* me = GetMe();
  // Either lookup can fail, the own record or the player at the seat; both texts then use their
  // nameless form.
  PersonRecord* p = me ? FindPersonByDeskSeat(me->deskno, m.seat, kPersonStatusPlaying) : nullptr;
  const std::string chat = p ? FormatTableText(kVersionChat, p->nickname, p->username) : kVersionChatNameless;
  const std::string dialog = p ? FormatTableText(kVersionDialog, p->nickname, p->username) : kVersionDialogNameless;
  SendChat(ChatTextStyle{}, 0, chat.c_str());
  ShowEndOfGameNotice(dialog);
  LeaveTable(0);
  Socket().Close();
}

void CLinkSalonImp::OnReadyStates(const CLinkMessage_ReadyStates& m) {
  m_bIgnoreGameMessages = 0;
  m_bTableStarted = 1;
  const int16_t mySeat = GetMySeat();
  // The cap keeps s inside the per-location arrays. As m.ready has six entries, kMaxLocations must
  // not exceed six.
  const int seats = std::min<int>(GetTableModeGlobals().seatCount, kMaxLocations);
  for (int16_t s = 0; s < seats; ++s) {
    if (!IsSeatPlayer(s)) continue;
    // A seat that is not ready is left as it is, except the player's own, which gets its start
    // button back.
    if (m.ready[s] == 1) SetSeatReady(s);
    else if (s == mySeat && IsPlayer()) EnableStartButton(1);
  }
}

// ---- The start of a hand and its map ---------------------------------------------------------

void CLinkSalonImp::StartHand(int16_t) {
  // Serves a new hand (606) as well as both resumptions (651 and 652). It leaves m_PendingMoves
  // alone, because OnResume still needs the list to resend moves; LoadLayout is what empties it
  // for a new board.
  m_nMoveNo = 0;
  m_nFriendHelps = 0;
  m_nArranges = 0;
  const int boards = BoardCount();
  for (int i = 0; i < boards; ++i) {
    m_pBoards[static_cast<size_t>(i)].StartOneHand();
    // Only the own board takes the mouse; the other boards just show their seats.
    if (i == 0) m_pBoards[0].StartMouse(1);
  }
  std::fill(std::begin(m_bSeatReady), std::end(m_bSeatReady), 0);
  // Needs m_nFriendHelps already reset, or a used-up count from the last hand would keep the
  // button off.
  UpdateFriendHelpButton();
  EnableSystemHelpButton(1);
  EnableArrangeButton(IsPlayer() ? 1 : 0);
  HWND main = theApp.GetMainFrame();
  // Without a main frame the root window above the table takes its place.
  if (!main && m_pTableWnd) main = GetAncestor(m_pTableWnd, GA_ROOT);
  if (boards > 0) m_pBoards[0].InitMouse(reinterpret_cast<intptr_t>(main));
  m_nClock = 0;
  // Setting a timer whose id is already running replaces it, so the one-second tick restarts with
  // the hand.
  if (m_wndLinkTable.m_hWnd) SetTimer(m_wndLinkTable.m_hWnd, kHandClockTimer, kHandClockMs, nullptr);
  if (m_wndRanking && m_wndRanking->Window()) ::ShowWindow(m_wndRanking->Window(), SW_HIDE);
  if (HWND own = BoardWindow(0)) ::ShowWindow(own, SW_SHOW);
  // -1 means that no style has been loaded yet. Once one is, later hands keep it.
  if (m_nStyle == -1) LoadStyleImages(0);
}

void CLinkSalonImp::ChooseMap(int16_t chooser) {
  if (IsPlayer()) {
    m_bHandRunning = 1;
    // Only a player at the choosing seat gets the dialog. A watcher of that same seat goes on to
    // the wait notice like everyone else.
    if (chooser == GetMySeat()) {
      OpenMapDialog(&m_pMapDlg, this, m_pTableWnd);
      if (m_pMapDlg) m_pMapDlg->ShowAt(m_pTableWnd);
      return;
    }
  }
  PersonRecord* me = GetMe();
  PersonRecord* p = me ? FindPersonByDeskSeat(me->deskno, chooser, kPersonStatusPlaying) : nullptr;
  ShowWaitNotice(p ? FormatTableText(kMapWait, p->nickname, p->username) : kMapWaitNameless);
}

void CLinkSalonImp::SendMapChoice(int32_t map) {
  if (!IsPlayer()) return;
  CLinkMessage_MapChoice m;
  m.seat = GetMySeat();
  m.map = static_cast<int16_t>(map);
  SendGameRecord(CLinkMessage_MapChoice::kCode, m);
}

void CLinkSalonImp::OnMapChooser(const CLinkMessage_MapChooser& m) {
  // After a reconnection this message stands in for 601 and 606: it sets the marks they would have
  // left, then starts the hand in the same two steps.
  m_bIgnoreGameMessages = 0;
  m_bHandRunning = 1;
  m_bTableStarted = 1;
  StartHand(-1);
  ChooseMap(m.chooser_seat);
}

void CLinkSalonImp::ShowWaitNotice(const std::string& text) { m_Notices.ShowWaitNotice(text, kGameWaitMs, false); }
void CLinkSalonImp::CloseWaitNotice() { m_Notices.CloseWaitNotice(); }

// ---- The layout --------------------------------------------------------------------------------

void CLinkSalonImp::LoadLayout(const CLinkMessage_Layout& m) {
  if (IsPlayer()) m_bHandRunning = 1;
  CloseWaitNotice();
  // Moves still waiting belong to the previous board and must not be sent again for this one.
  m_PendingMoves.clear();
  if (HWND own = BoardWindow(0)) ::ShowWindow(own, SW_SHOW);
  std::vector<NodeEntry> cells;
  m.GetCells(cells);
  // Taken from the converted list and not from m.count, so a negative count becomes 0.
  const auto count = static_cast<SHORT>(cells.size());
  const int boards = BoardCount();
  for (int i = 0; i < boards; ++i) {
    ILinkAgainPtr& board = m_pBoards[static_cast<size_t>(i)];
    // Every board starts from the same cells. The record has columns before rows, while the board
    // wants rows first.
    board.InitCommNodes(1, m.rows, m.cols, count, cells.data());
    board.Update();
  }
  // Asked after InitCommNodes, so it counts the pairs of the new layout.
  const int pairs = boards > 0 ? m_pBoards[0].GetMatchNum() : 0;
  SetSeatText(0, Format(kLeftAndPairs, count, pairs));
  std::fill(std::begin(m_bSeatReady), std::end(m_bSeatReady), 0);
  RedrawBoardHost();
}

// ---- Moves -------------------------------------------------------------------------------------

void CLinkSalonImp::SendMove(const NodeEntry* start, const NodeEntry* end, int16_t leftnum, int16_t matchnum) {
  if (!IsPlayer() || !start || !end) return;
  CLinkMessage_Pair m;
  m.seat = GetMySeat();
  m.first = PackNode(*start);
  m.second = PackNode(*end);
  m.move_no = NextMoveNo();
  m.help_num = BoardCount() > 0 ? m_pBoards[0].GetSystemHelpNum() : 0;
  // The board reports the tiles left after the pair, the message those before it: 100 left is sent
  // as 102, while the text below shows 100.
  m.left_num = static_cast<int16_t>(leftnum + 2);
  // Queued before sending, so a move that does not get through can still be sent again by
  // OnResume.
  m_PendingMoves.push_back(m);
  SendGameRecord(CLinkMessage_Pair::kCodeOut, m);
  SetSeatText(0, Format(kLeftAndPairs, leftnum, matchnum));
}

void CLinkSalonImp::OnPair(const CLinkMessage_Pair& m) {
  const int L = BoardLocationOfSeat(m.seat);
  if (L < 0) return;
  const NodeEntry first = UnpackNode(m.first);
  const NodeEntry second = UnpackNode(m.second);
  // The server's report of the player's own move confirms it. It is found by number, as other
  // moves may have been made since; a number no longer in the list changes nothing there.
  if (L == 0 && IsPlayer()) {
    auto it = std::find_if(m_PendingMoves.begin(), m_PendingMoves.end(),
                           [&](const CLinkMessage_Pair& p) { return p.move_no == m.move_no; });
    if (it != m_PendingMoves.end()) m_PendingMoves.erase(it);
  }
  m_pBoards[static_cast<size_t>(L)].ClearNodes(&first, &second);
  if (!FindPersonBySeat(m.seat, kPersonStatusPlaying)) return;
  if (L == 0) {
    // A player's own line was already written by SendMove from the board's count, so location 0 is
    // updated from the report only for a watcher.
    if (!IsPlayer()) SetSeatText(0, Format(kLeftAndPairs, m.ReportedLeftNum(), m_pBoards[0].GetMatchNum()));
  } else {
    // The other seats show only the tiles left, without the number of pairs.
    SetSeatText(static_cast<int16_t>(L), Format(kLeft, m.ReportedLeftNum()));
  }
}

// ---- Watchers' suggestions and help requests -------------------------------------------------

void CLinkSalonImp::SendFriendHint(const NodeEntry* start, const NodeEntry* end) {
  // The reverse of SendMove: only watchers send suggestions, and the seat they send is the one
  // they watch.
  if (IsPlayer() || !start || !end) return;
  CLinkMessage_FriendHint m;
  m.seat = GetMySeat();
  m.first = PackNode(*start);
  m.second = PackNode(*end);
  SendGameRecord(CLinkMessage_FriendHint::kCode, m);
}

void CLinkSalonImp::OnFriendHint(const CLinkMessage_FriendHint& m) {
  // A suggestion for any other seat, or for one without a board, is ignored.
  if (BoardLocationOfSeat(m.seat) != 0) return;
  const NodeEntry first = UnpackNode(m.first);
  const NodeEntry second = UnpackNode(m.second);
  PlaySound("IDW_SHUN");
  m_pBoards[0].HelpByFriend(&first, &second);
}

void CLinkSalonImp::SendHelpRequest() {
  if (!IsPlayer()) return;
  if (m_nFriendHelps >= kMaxPerHand) {
    EnableFriendHelpButton(0);
    return;
  }
  CLinkMessage_HelpRequest m;
  m.seat = GetMySeat();
  m.value = 1;
  SendGameRecord(CLinkMessage_HelpRequest::kCode, m);
  // Counted on sending, not on an answer. At 5 the request goes out, the count becomes 6 and the
  // button goes off; UpdateFriendHelpButton then keeps it off even when a new watcher arrives.
  ++m_nFriendHelps;
  if (m_nFriendHelps >= kMaxPerHand) EnableFriendHelpButton(0);
}

void CLinkSalonImp::OnHelpRequest(int16_t seat) {
  // The player's own copy was counted when it was sent.
  if (IsPlayer() || BoardLocationOfSeat(seat) != 0) return;
  PersonRecord* p = FindPersonBySeat(seat, kPersonStatusPlaying);
  if (!p) return;
  PlaySound("IDW_SHUN");
  ShowColouredLine(FormatTableText(kHelpLine, p->nickname, p->username), kHelpLineColour);
}

// ---- Re-arrangement and system hints -----------------------------------------------------------

void CLinkSalonImp::SendArrange() {
  if (!IsPlayer()) return;
  if (m_nArranges >= kMaxPerHand) {
    EnableArrangeButton(0);
    return;
  }
  // Refused while any 611 still waits for its 612, since the server may not have counted those
  // pairs yet and its new arrangement could bring them back. A refusal does not use up one of the
  // six tries.
  if (!m_PendingMoves.empty()) {
    ShowTimedNotice(kArrangeRefused, kArrangeRefusedMs);
    return;
  }
  CLinkMessage_ArrangeRequest m;
  m.seat = GetMySeat();
  m.value = 1;
  SendGameRecord(CLinkMessage_ArrangeRequest::kCode, m);
  ++m_nArranges;
  if (m_nArranges >= kMaxPerHand) EnableArrangeButton(0);
  // Locks the board, so that no pair is removed from an arrangement about to be replaced.
  if (BoardCount() > 0) m_pBoards[0].GameOver();
  ShowWaitNotice(kArrangeWait);
  // The board stays locked until the answer, at most as long as the notice lives.
  if (m_wndLinkTable.m_hWnd) SetTimer(m_wndLinkTable.m_hWnd, kArrangeWaitTimer, kGameWaitMs, nullptr);
}

void CLinkSalonImp::OnArrangeWaitOver() {
  // No answer came in time, so the player gets the old arrangement back to play on. The try stays
  // counted.
  if (BoardCount() > 0) m_pBoards[0].StartMouse(1);
}

void CLinkSalonImp::OnArranged(const CLinkMessage_Arranged& m) {
  // New arrangements of other seats are not shown.
  if (BoardLocationOfSeat(m.seat) != 0) return;
  CloseWaitNotice();
  // Stopped because the answer has arrived; a late tick would call OnArrangeWaitOver for a wait
  // that has ended.
  if (m_wndLinkTable.m_hWnd) KillTimer(m_wndLinkTable.m_hWnd, kArrangeWaitTimer);
  std::vector<NodeEntry> cells;
  m.GetCells(cells);
  const auto count = static_cast<SHORT>(cells.size());
  ILinkAgainPtr& own = m_pBoards[0];
  own.ArrangeNodes(count, cells.data());
  // The board unlocks itself only for a new arrangement; without cells it is unlocked here.
  if (count == 0) own.StartMouse(1);
  own.Update();
  SetSeatText(0, Format(kLeftAndPairs, count, own.GetMatchNum()));
}

void CLinkSalonImp::SystemHelp() {
  if (BoardCount() > 0) m_pBoards[0].SystemHelp();
}

// ---- Resumption --------------------------------------------------------------------------------

bool CLinkSalonImp::OnResume(const uint8_t* body, size_t length) {
  CLinkMessage_Snapshot fixed;
  if (!fixed.NetToHost(body, length)) return false;
  const int seats = std::min<int>(GetTableModeGlobals().seatCount, kMaxLocations);
  unsigned playerSeats = 0;
  for (int16_t s = 0; s < seats; ++s)
    if (IsSeatPlayer(s)) playerSeats |= 1u << s;
  std::array<std::vector<NodeEntry>, 6> cells;
  if (!ReadSnapshotCells(body, length, fixed, playerSeats, cells)) return false;

  m_bHandRunning = 1;
  m_bTableStarted = 1;
  m_bIgnoreGameMessages = 0;
  // Has to come before the counters are restored below, because it sets them to zero and switches
  // the buttons on.
  StartHand(-1);
  for (int16_t s = 0; s < seats; ++s) {
    // Seats without cells keep the board as StartHand left it.
    if (!(playerSeats & (1u << s)) || fixed.counts[s] <= 0) continue;
    const int L = BoardLocationOfSeat(s);
    if (L < 0) continue;
    const auto& seatCells = cells[static_cast<size_t>(s)];
    const auto c = static_cast<SHORT>(seatCells.size());
    ILinkAgainPtr& board = m_pBoards[static_cast<size_t>(L)];
    board.InitCommNodes(1, fixed.rows, fixed.cols, c, seatCells.data());
    board.Update();
    // The board is filled even when no player is found at the seat; only the text is left out.
    if (!FindPersonBySeat(s, kPersonStatusPlaying)) continue;
    if (L == 0) SetSeatText(0, Format(kLeftAndPairs, c, m_pBoards[0].GetMatchNum()));
    else SetSeatText(static_cast<int16_t>(L), Format(kLeft, c));
  }
  if (BoardCount() > 0) m_pBoards[0].SetSystemHelpNum(fixed.system_helps);
  m_nFriendHelps = fixed.help_requests;
  m_nArranges = fixed.arranges;
  m_nMoveNo = fixed.last_move_no;
  // StartHand has just switched the buttons on, so any allowance already used up is withdrawn
  // again here.
  if (fixed.system_helps >= kMaxPerHand) EnableSystemHelpButton(0);
  if (m_nFriendHelps >= kMaxPerHand) EnableFriendHelpButton(0);
  if (m_nArranges >= kMaxPerHand) EnableArrangeButton(0);

  if (!IsPlayer()) {
    // Watchers make no moves, so there is nothing to send again.
    m_PendingMoves.clear();
    return true;
  }
  // The moves the server has not counted go again with their numbers and stay pending until
  // their 612; new moves are numbered after the highest one resent.
  std::vector<CLinkMessage_Pair> resent;
  for (const CLinkMessage_Pair& m : m_PendingMoves) {
    // With last_move_no 7 and moves 6, 7, 8 and 9 pending, 6 and 7 are dropped, 8 and 9 are sent
    // again and m_nMoveNo ends at 9.
    if (m.move_no <= fixed.last_move_no) continue;
    const NodeEntry first = UnpackNode(m.first);
    const NodeEntry second = UnpackNode(m.second);
    // The snapshot does not include this move, so its pair is back on the board and is removed
    // once more.
    if (BoardCount() > 0) m_pBoards[0].ClearNodes(&first, &second);
    SendGameRecord(CLinkMessage_Pair::kCodeOut, m, false);
    RestartKeepAlive();
    resent.push_back(m);
    m_nMoveNo = std::max(m_nMoveNo, m.move_no);
  }
  // Replaced only after the loop, which is still reading the old list.
  m_PendingMoves = std::move(resent);
  return true;
}

// ---- Styles ----------------------------------------------------------------------------------

void CLinkSalonImp::LoadStyleImages(int16_t style) {
  ::LoadStyleImages(LinkFolder(), m_pBoards.data(), BoardCount(), style, &m_nStyle);
}

void CLinkSalonImp::ChangeStyle(int16_t style) {
  // Without boards there is no m_pBoards[0] to pass on.
  if (BoardCount() == 0) return;
  ::ChangeStyle(LinkFolder(), m_pBoards[0], style, &m_nStyle, m_pTableWnd);
}

void CLinkSalonImp::ShowStyleDialog() { ::ShowStyleDialog(this); }

// ---- The own board's events --------------------------------------------------------------------

void CLinkSalonImp::OnOwnBoardEvent(DISPID id, const DISPPARAMS* params) {
  switch (id) {
    case DISPID_LINKEV_Peek_On_Play: {
      // The first two arguments carry the addresses of the two cells. SendMove packs their values
      // at once and keeps no pointer. If any of the four arguments cannot be read, no move is
      // sent.
      intptr_t start = 0, end = 0;
      SHORT left = 0, match = 0;
      if (FAILED(platform::com::DispArgIntPtr(params, 0, &start, nullptr)) ||
          FAILED(platform::com::DispArgIntPtr(params, 1, &end, nullptr)) ||
          FAILED(platform::com::DispArgI2(params, 2, &left, nullptr)) ||
          FAILED(platform::com::DispArgI2(params, 3, &match, nullptr)))
        return;
      SendMove(reinterpret_cast<const NodeEntry*>(start), reinterpret_cast<const NodeEntry*>(end), left, match);
      break;
    }
    case DISPID_LINKEV_Peek_On_Watch: {
      // The board reports a watcher's pair with the two cells alone, as a suggestion carries no
      // counts.
      intptr_t start = 0, end = 0;
      if (FAILED(platform::com::DispArgIntPtr(params, 0, &start, nullptr)) ||
          FAILED(platform::com::DispArgIntPtr(params, 1, &end, nullptr)))
        return;
      SendFriendHint(reinterpret_cast<const NodeEntry*>(start), reinterpret_cast<const NodeEntry*>(end));
      break;
    }
    case DISPID_LINKEV_SystemHelpOut:
      // Stays off until the next StartHand.
      EnableSystemHelpButton(0);
      break;
    case DISPID_LINKEV_Arrange:
      // A request made on the board takes the same path as any other, so the limit and the wait
      // for pending moves hold here too.
      SendArrange();
      break;
    case DISPID_LINKEV_GetFriendHelp:
      SendHelpRequest();
      break;
    case DISPID_LINKEV_ChangeStyle:
      ShowStyleDialog();
      break;
    default:  // DClick, ReloadStyle: nothing
      break;
  }
}
