// The framework's play table: the game-independent half of the object at the centre of one
// table. It owns the session with the game server (connect, send, the checks of every
// received frame, the keep-alive, watchdog and retry timers), dispatches the framework's
// messages and reacts to them, converts seat numbers and shows the table's notices.
//
// The skinned dialogs are reached through the notice operations below; the base records
// nothing and traces the text, the game's table fills them with its dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/handles.h"
#include "table_framework/action_manager.h"
#include "table_framework/avatar_manager.h"
#include "table_framework/chat_messages.h"
#include "table_framework/connection_settings.h"
#include "table_framework/framework_messages.h"
#include "table_framework/game_manager.h"
#include "table_framework/person_messages.h"
#include "table_framework/person_record.h"
#include "table_framework/socket_wrapper.h"
#include "table_framework/table_frame.h"

// Session timers of the table window.
namespace table_timer {
constexpr UINT kKeepAlive = 201;
constexpr UINT kRetry = 203;
constexpr UINT kLongRetry = 204;
constexpr UINT kWatchdog = 205;
constexpr UINT kExitBlock = 212;
constexpr UINT kKeepAlive2 = 215;

constexpr UINT kKeepAliveMs = 30000;
constexpr UINT kRetryMs = 45000;
constexpr UINT kLongRetryMs = 57606648;
constexpr UINT kWatchdogMs = 45000;
constexpr UINT kExitBlockMs = 45000;
}  // namespace table_timer

// Texts of the session and the reactions.
namespace table_text {
inline constexpr const char* kConnectWait = "连接服务器，请稍候..";
inline constexpr const char* kConnectFailed = "游戏服务器连接失败";
inline constexpr const char* kNetworkFault = "网络故障,重连服务器";
inline constexpr const char* kCannotConnect = "不能连接服务器，游戏结束";
inline constexpr const char* kNetworkGameOver = "由于网络故障,游戏结束";
inline constexpr const char* kExitQuestion = "%s(%s)要退出,你同意吗?";
inline constexpr const char* kLeftLine = "%s(%s)离开了";
inline constexpr const char* kOfflineLine = "%s(%s)已经断线，请等待重连";
inline constexpr const char* kForcedExit = "用户强退，游戏结束,玩家id=%d";
inline constexpr const char* kOtherReason = "其他原因，游戏结束";
inline constexpr const char* kNotOverridden = "没有重载";
}  // namespace table_text

// Frame sizes the receive side accepts: a header's length is body + 17, at most this bound.
constexpr uint32_t kMaxReceivedFrameLength = 64 * 1024;

class CActionSelectDlg;
class CActionWordDlg;

class CPtbPokeSalonImp : public VRoomImp {
 public:
  CPtbPokeSalonImp();
  ~CPtbPokeSalonImp() override;
  CPtbPokeSalonImp(const CPtbPokeSalonImp&) = delete;
  CPtbPokeSalonImp& operator=(const CPtbPokeSalonImp&) = delete;

  // ---- VRoomImp ----------------------------------------------------------------------------
  void Init() override { OnInit(); }
  // Keeps both windows; outside review mode shows the connect-wait notice (150 s); then
  // CreateControls, CreateExtraControls, SetupWindow, SetupCardEngine. FALSE when a
  // control step fails.
  BOOL Create(HWND window, HWND owner) override;

  // ---- Entry from the table window ---------------------------------------------------------
  virtual BOOL OnReceive(HWND tableWnd, const uint8_t* data, int32_t eventLength) = 0;
  virtual BOOL OnTimer(HWND tableWnd, UINT id) = 0;
  virtual BOOL DispatchFrameworkMessage(int16_t type, int32_t frameLength, HWND tableWnd, const uint8_t* body,
                                        int32_t eventLength);
  virtual BOOL OnTableTimer(HWND tableWnd, UINT id);

  // ---- What the game provides ---------------------------------------------------------------
  virtual PersonRecord* FindPersonById(int32_t id) = 0;
  virtual PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) = 0;
  virtual PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) = 0;
  virtual HICON GetPersonIcon(PersonRecord* person) = 0;
  // Closes the main window.
  virtual void CloseTable() = 0;
  virtual HBITMAP GetTableBackground() { return nullptr; }
  // The local seat (for a watcher the watched seat).
  virtual int16_t GetMySeat() = 0;
  virtual std::string GetTableAdvUrl() = 0;
  virtual std::string GetComInfo() = 0;
  virtual std::string GetReviewFileName() = 0;
  virtual int GetCaptionElementValue() = 0;
  virtual const PersonList& GetPersons() = 0;
  virtual PersonRecord* GetMe() = 0;
  virtual BOOL CreateControls(HWND parent) = 0;
  virtual BOOL CreateExtraControls(HWND parent) = 0;
  // Connects outside review mode (ConnectGameServer with the lobby's settings).
  virtual void Connect() = 0;
  virtual void ShowChatLine(const ChatTextStyle& style, const char* text) = 0;
  // The base shows the message box "没有重载".
  virtual void ChatControlCommand(intptr_t value);
  // "%s\\image" over the program's folder.
  virtual void GetImageFolder(std::string& out);
  virtual void SetShowBoards(VRoomImp* seatBoard, VRoomImp* handBoard);
  virtual void SetupWindow() {}
  virtual void SetupCardEngine() {}
  virtual void OnInit() = 0;
  virtual void PlaySound(const char* resource) = 0;
  virtual void SendStart() = 0;
  virtual void ShowResult(const uint8_t* body) = 0;
  virtual void ShowSeatPerson(int16_t /*location*/) {}
  virtual void LoadHandReview() {}
  // A received magic action's pop-up at the seat of the target (-1: everybody); note null
  // when there is none.
  virtual void ShowMagicAction(int32_t /*senderId*/, int32_t /*targetId*/, int16_t /*value*/,
                               CActionItem* /*item*/, const char* /*note*/) {}
  // The local preview of an action from the word dialog.
  virtual void ShowActionPopup(int32_t /*recipientId*/, CActionItem* /*item*/, const char* /*note*/) {}

  // ---- Handlers of other parts, reached through the dispatcher -----------------------------
  // Person lists, watchers and referees entering and leaving, avatar lists (3027 and 3821
  // for another person, 3806, 3817, b + 6, b + 7, b + 10, b + 11).
  virtual void HandlePersonMessage(uint16_t /*code*/, int32_t /*frameLength*/, const uint8_t* /*body*/,
                                   int32_t /*eventLength*/) {}
  // A received magic action (3040): the action manager's pop-up and chat line.
  virtual void HandleMagicAction(const uint8_t* body, size_t length);
  // After the login answer has set the session values: the avatar items of the persons
  // (a default one for each who has none), then every item shown at its seat. A game that
  // replaces it calls it too.
  virtual void OnSessionStarted(const SessionStartMessage& login);
  // An avatar list (3110 + 50k, the body without its trailer) for the avatar manager.
  virtual void OnAvatarList(const uint8_t* body, size_t length);
  // One person's avatar item at a seat (the server's seat number of the person record).
  virtual void ShowAvatars(int16_t /*seat*/, CAvact_Adv_Item* /*item*/) {}
  // A person's state at the table (3002).
  virtual void OnEnterState(const EnterStateMessage& m);

  // ---- Reactions -----------------------------------------------------------------------------
  virtual void OnConnectionState(int16_t state);
  virtual void OnExitRequest(int32_t requesterId);
  virtual void OnExitAnswer() {}
  virtual void RequestExit();
  virtual void LeaveTable(int16_t force);
  virtual void LeaveBeforeStart();
  virtual void OnPlayerLeft(int32_t id, int16_t reason);
  virtual void OnPlayerOffline(int32_t id);
  virtual void AskExitAgreement(int32_t requesterId);
  // Only while the table has started: 3040 with the local seat, the action's type and id,
  // the to-all flag (target -1), sender, target, value and the note (cut to 199 bytes).
  virtual void SendMagicAction(int32_t targetId, int16_t value, int32_t actionType, int32_t actionId,
                               const char* text);
  virtual void RestartKeepAlive();
  BOOL CanRequestExit() const;

  // ---- Session ------------------------------------------------------------------------------
  void ConnectGameServer(const ConnectionSettings& settings);
  // The table window's part of a connection: status 1 (set-up call, count back to 0, 3001,
  // first header, long retry) and status 0 (the failure notice; counted as a failed attempt
  // with a retry armed). Both do nothing once the game is over.
  void OnSocketConnected();
  void OnSocketConnectFailed();
  // The stamp test of a received header (host order): false when the stamp does not
  // increase; the connection has then been closed and a new one started (or the game
  // ended), so the caller asks for nothing more.
  bool CheckFrameStamp(const TableFrameHeader& header);
  // The trailer test of a received body (frame length - 17 bytes, then the trailer).
  BOOL CheckFrameTrailer(const TableFrameHeader& header, uint32_t frameLength, const uint8_t* bodyWithTrailer);
  void SetSessionValues(const SessionStartMessage& login);
  void GameOverCannotConnect();
  // One delivery of the socket control, cut into header and body: the framework's receive
  // routine. Checked frames go to HandleCheckedFrame; a header that cannot be a frame and a
  // body with a wrong digest reconnect (counted as failed attempts).
  void ReceiveFrameData(const uint8_t* data, size_t length);
  // A frame that passed both checks; the default offers it to the dispatcher and asks for
  // the next header when nobody took it. The game replaces it with its own order.
  virtual void HandleCheckedFrame(uint16_t code, uint32_t frameLength, const uint8_t* body, int32_t eventLength);

  // Frames: fill, restart the keep-alive (unless told not to), pack, send, free.
  template <class Message>
  bool SendFrameworkMessage(const Message& msg, bool restartKeepAlive = true) {
    if (!m_Socket.IsPresent()) return false;
    if (restartKeepAlive) RestartKeepAlive();
    TableFrameBuffer frame;
    TableFrameHeader header(Message::kCode, static_cast<uint32_t>(msg.GetSize()));
    msg.Pack(frame, &header);
    return m_Socket.Send(frame.GetData(), frame.GetSize());
  }
  bool SendKeepAlive();
  // Asks the socket control for the next 32-byte header.
  void ArmNextHeader();
  void SetSocket(IDispatch* socket);
  CPtbSocket& Socket() { return m_Socket; }

  // ---- Seats ----------------------------------------------------------------------------------
  int16_t GetLocFromSeatNo(int16_t seat);
  void SetPersonList(VRoomImp* list) { m_pPersonList = list; }
  void SetDialogColors(uint32_t colour1, uint32_t colour2, uint32_t textColour, uint32_t extra1, uint32_t extra2,
                       HBITMAP bitmap);

  // ---- Notices (the table's skinned dialogs) ------------------------------------------------
  virtual void ShowConnectWaitNotice(const std::string& text, uint32_t ms);
  virtual void CloseConnectWaitNotice();
  // The one message dialog, modeless, its button closing the main window.
  virtual void ShowEndOfGameNotice(const std::string& text);
  // A modal message dialog; returns when the user has dismissed it.
  virtual void ShowModalMessage(const std::string& text);
  // A modal timed dialog without buttons.
  virtual void ShowTimedNotice(const std::string& text, uint32_t ms);
  // The exit question about another member (agree / refuse, time-out refuses).
  virtual void OpenExitQuestion(const PersonRecord& requester, const std::string& text, uint32_t ms);
  virtual void DestroyExitQuestion();
  // The 3045 play-time line: an ActionChatLine without an action, to ChatControlCommand.
  virtual void ShowPlayTimeNotice(const std::string& text);

  // ---- Timers of the table window -----------------------------------------------------------
  void SetTableTimer(UINT id, UINT ms);
  void KillTableTimer(UINT id);

  // ---- Members -------------------------------------------------------------------------------
  HWND m_pTableWnd = nullptr;
  HWND m_pOwnerWnd = nullptr;
  IDispatch* m_pSocket = nullptr;  // counted reference
  VRoomImp* m_pSeatShowBoard = nullptr;
  VRoomImp* m_pHandShowBoard = nullptr;
  VRoomImp* m_pPersonList = nullptr;
  int16_t m_nRetryCount = 0;
  int32_t m_bIgnoreGameMessages = 0;
  int32_t m_bTableStarted = 0;
  int32_t m_bHandRunning = 0;
  int32_t m_bGameOver = 0;
  int32_t m_bReconnecting = 0;
  int32_t m_bSoundOn = 1;
  int32_t m_bExpectHeader = 1;
  int16_t m_nExitRequests = 0;
  int32_t m_bExitRequestAllowed = 1;
  bool m_bConnectWaitOpen = false;
  bool m_bExitQuestionOpen = false;
  uint32_t m_nLastRecvStamp = 0;
  uint32_t m_crDialog1 = 0xFFFFFF;
  uint32_t m_crDialog2 = 0xFCBF82;
  uint32_t m_crDialogText = 0;
  uint32_t m_crDialogExtra1 = 0xFFFFFF;
  uint32_t m_crDialogExtra2 = 0;
  HBITMAP m_hDialogBitmap = nullptr;
  // The catalogue of magic actions; the game sets its root path and loads it at set-up.
  CAction_Manager m_ActionManager;
  // The avatar items of the persons; the game sets its root path and loads its configuration.
  CAvact_Manager m_AvactManager;
  // The two magic-action dialogs, created once each by the window side, which also sets the
  // operation that deletes them with the table.
  CActionSelectDlg* m_pActionSelectDlg = nullptr;
  CActionWordDlg* m_pActionWordDlg = nullptr;
  void (*m_pfnDeleteActionDialogs)(CPtbPokeSalonImp* table) = nullptr;

 protected:
  // A failed attempt of the stamp test or of the receive checks: close, count, and either
  // reconnect after the modal notice or end the game on the fourth.
  void FailedAttemptWithNotice();
  // The fourth failed attempt of a timer: the game ends with the notice.
  void EndAfterFailedAttempts(UINT timerToKill);
  // Ends the game: closes the connection and stops the session's timers.
  void StopSession();
  // The game is over and the session stopped; then the end-of-game notice, or the table closes.
  void EndGameWithNotice(const std::string& text);
  void EndGameAndCloseTable();
  // The retry timers stop; the receive watchdog starts its period again.
  void StopRetryTimers();
  void RestartWatchdog();
  // Whether the id is the local person's.
  bool IsMe(uint32_t id);
  // A watcher or referee leaving: the local one ends the game and closes the table; the
  // others go to the person lists.
  void OnPersonLeaving(uint32_t id, uint16_t code, int32_t frameLength, const uint8_t* body, int32_t eventLength);
  // The local player's seat in the server's numbering.
  int16_t MyServerSeat();
  // Chat line in the table's style with this colour.
  void ShowColouredLine(const std::string& text, uint32_t colour);
  // Frame being received.
  uint16_t m_nRecvCode = 0;
  // Stamp, length and digest failures since the last frame with a verified digest; a new
  // connection does not clear it, so a server that keeps sending broken frames ends the
  // game after the fourth like one that cannot be reached.
  int16_t m_nProtocolFailures = 0;
  uint32_t m_nRecvLength = 0;

 private:
  CPtbSocket m_Socket;
};

// Seat arithmetic between the local view and the server's numbering.
int16_t GetServerSeatNo(int16_t desk, int16_t seat);
int16_t GetServerDeskNo(int16_t desk, int16_t seat);
int16_t GetLocalSeatNo(int16_t serverDesk, int16_t serverSeat);

// "%s(%s)" texts of the table, formatted into a string.
std::string FormatTableText(const char* format, const char* first, const char* second);
// The text shown when a player leaves (or the game ends) for a reason of 3026.
std::string PlayerLeftText(int16_t reason, const char* username, const char* nickname);
