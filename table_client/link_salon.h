// CLinkSalonImp: the tile game's play table over the framework's play table. It creates and
// owns the board host window with one board control per player (the local seat 480 x 480, the
// others 100 x 100; 360 and 80 on a small screen), the strip of six command buttons and the
// ranking list, sets them up and lays them out, and shows the table's notices in the skinned
// dialogs. Everything kept per seat is indexed by display location (0 is the local seat).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avatar_board/avact_board.h"
#include "board_control/link_interface.h"
#include "platform/com/com_ptr.h"
#include "platform/controls/outside_controls.h"
#include "platform/gfx/gdiplus.h"
#include "table_client/board_host.h"
#include "table_client/game_messages.h"
#include "table_client/map_dialog.h"
#include "table_client/maps_styles.h"
#include "table_client/style_dialog.h"
#include "table_framework/person_handlers.h"
#include "table_client/score_list_item.h"
#include "table_framework/play_table.h"
#include "table_framework/show_board_part.h"
#include "table_ui/flash_wnd.h"
#include "table_ui/table_notices.h"

namespace platform::com {
class AxControl;
}

constexpr int kMaxLocations = 6;
constexpr UINT kFirstBoardId = 75009;
constexpr UINT kConnectWaitMs = 90000;
inline constexpr const char* kChatBannedText = "对不起，这段时间你被剥夺聊天的权利";
constexpr uint32_t kChatBannedMs = 4000;

// Sizes of the layout: the own board's side, the other boards' side and the avatar box.
struct LinkTableMetrics {
  int ownSide;
  int otherSide;
  int avatarWidth;
  int avatarHeight;
};
inline constexpr LinkTableMetrics kLargeTableMetrics{480, 100, 90, 160};
inline constexpr LinkTableMetrics kSmallTableMetrics{360, 80, 60, 110};

// The rectangles Move computes, in board-host client coordinates; a pure function of the
// sizes so that the layout can be checked on its own.
struct LinkTableLayout {
  RECT tile[kMaxLocations] = {};
  RECT ready[kMaxLocations] = {};
  RECT seatText[kMaxLocations] = {};
  RECT avatar[kMaxLocations] = {};
  RECT board[kMaxLocations] = {};  // where each location's board goes (own board at 0)
  RECT myBoard = {};
  RECT clock = {};
  RECT buttons = {};
  RECT ranking = {};
  int tileRowHeight = 0;
};
struct LinkTableLayoutInput {
  int cx = 0, cy = 0;
  LinkTableMetrics metrics = kLargeTableMetrics;
  SIZE picboard = {};  // "picboard.png"; 0 x 0 when missing
  SIZE clock = {};     // "clock.png"
  SIZE buttons = {};   // the strip's grey picture
  SIZE ranking = {};   // the ranking list's own size
  bool hasRanking = false;
  bool otherLocations[kMaxLocations] = {};  // locations 1 to 5 that hold a player
};
LinkTableLayout ComputeLinkTableLayout(const LinkTableLayoutInput& in);

// The configuration folder: the path cut before its last backslash and then once more; empty
// where a backslash is missing.
std::string ConfigFolderOf(const std::string& dllFileName);

// The location a magic action's pop-up shows at: for an action to everybody (toId -1) the
// sender's location, else the target's; 0 when the person it would come from is unknown, when
// the sender or the target watches, and for any location outside 0 to 5.
int16_t MagicActionLocation(const PersonRecord* from, const PersonRecord* to, int32_t toId,
                            int16_t fromLocation, int16_t toLocation);

class CPtbChatImp;

class CLinkSalonImp : public CPtbPokeSalonImp, public MapDialogHost, public StyleDialogHost {
 public:
  CLinkSalonImp();
  ~CLinkSalonImp() override;

  // ---- VRoomImp / base ----
  // Keeps both windows, shows the connect-wait notice (90 s; not in review mode), creates the
  // controls and sets them up (large or small screen). FALSE when a control is missing.
  BOOL Create(HWND window, HWND owner) override;
  void Move(int x, int y, int cx, int cy) override;
  BOOL OnReceive(HWND tableWnd, const uint8_t* data, int32_t eventLength) override;
  BOOL OnTimer(HWND tableWnd, UINT id) override;
  // A checked frame, in this order: 3027 and 3107 to the dispatcher, then the friend-help
  // button; 3106 straight to the person list; anything else to the dispatcher, the chat part
  // and the game's own switch. Exactly one next receive is asked for per frame.
  void HandleCheckedFrame(uint16_t code, uint32_t frameLength, const uint8_t* body, int32_t eventLength) override;
  PersonRecord* FindPersonById(int32_t id) override;
  PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) override;
  PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) override;
  HICON GetPersonIcon(PersonRecord* person) override;
  void CloseTable() override;
  HBITMAP GetTableBackground() override;
  int16_t GetMySeat() override;
  std::string GetTableAdvUrl() override;
  std::string GetComInfo() override;
  std::string GetReviewFileName() override;
  int GetCaptionElementValue() override;
  const PersonList& GetPersons() override;
  PersonRecord* GetMe() override;
  // The board host window, one board per player, the strip and the ranking list. FALSE (with
  // "组件版本不符,请重新下载游戏") when the board's or the list's type library is missing, or
  // when a control does not answer its interface.
  BOOL CreateControls(HWND parent) override;
  BOOL CreateExtraControls(HWND) override { return TRUE; }
  void Connect() override;
  // The chat part shows the line (nothing in review mode, where there is none).
  void ShowChatLine(const ChatTextStyle& style, const char* text) override;
  // A line typed by the local person: a person barred from chatting hears "IDW_FAIL" and is
  // told so for 4 s; otherwise the chat part sends it (3021 once the table has started, with
  // the keep-alive restarted; 3009 before).
  void SendChat(const ChatTextStyle& style, intptr_t extra, const char* text);
  // The chat part the table's lines go to (the game manager sets it before Create).
  void SetChatPart(CPtbChatImp* chat) { m_pChatPart = chat; }
  void ChatControlCommand(intptr_t value) override;
  void GetImageFolder(std::string& out) override;
  void SetShowBoards(VRoomImp* seatBoard, VRoomImp* handBoard) override;
  void SetupWindow() override;
  void OnInit() override {}
  void PlaySound(const char* name) override;
  void SendStart() override;
  // The person messages (link_persons.cpp): the application's persons kept in step, the
  // person list and the chat told of comings and goings.
  void HandlePersonMessage(uint16_t code, int32_t frameLength, const uint8_t* body, int32_t eventLength) override;
  void ShowResult(const uint8_t*) override {}

  // ---- Notices, in the table's skinned dialogs ----
  void ShowConnectWaitNotice(const std::string& text, uint32_t ms) override;
  void CloseConnectWaitNotice() override;
  void ShowEndOfGameNotice(const std::string& text) override;
  void ShowModalMessage(const std::string& text) override;
  void ShowTimedNotice(const std::string& text, uint32_t ms) override;
  void OpenExitQuestion(const PersonRecord& requester, const std::string& text, uint32_t ms) override;
  void DestroyExitQuestion() override;
  CTableNotices& Notices() { return m_Notices; }

  // ---- The tile game ----
  // Persons with status 4 now, and whether one sits at the seat.
  int CountPlayers();
  BOOL IsSeatPlayer(int16_t seat);
  void SetupSmallWindow();
  void SetSoundOn(int on);
  // The hand stops and the table counts as started (nothing calls it).
  void StopOnNetworkFailure() {
    m_bHandRunning = 0;
    m_bTableStarted = 1;
  }
  // The boards created (at most six): every loop over boards stops there.
  int BoardCount() const;
  ILinkAgainPtr& Board(int location) { return m_pBoards[static_cast<size_t>(location)]; }
  HWND BoardWindow(int location) const;
  // Paints the board host window (the painting of a hand comes with the hand's display).
  void PaintBoardHost(HDC dc);
  // The table background into `area` of a DC whose origin lies at (originX, originY) of the
  // board host window (the command strip paints its transparent corners with it).
  void PaintTableBackground(HDC dc, int originX, int originY, const RECT& area);
  void RedrawBoardHost();
  // The person-list element's icon list (entry headpicid is a person's icon) and the caption
  // element's eighteenth word, handed over by whoever loads the skin elements; without them
  // no person has an icon and the value is 0.
  void SetPersonIcons(const std::vector<HICON>* icons) { m_pPersonIcons = icons; }
  void SetCaptionElementValue(int value) { m_nCaptionElementValue = value; }
  // An avatar item at a seat: the own seat's to the avatar board control with the person of
  // that seat, another playing seat's to the avatar window of its location. Only the item of
  // the playing person at that seat is shown there.
  void ShowAvatars(int16_t seat, CAvact_Adv_Item* item) override;
  // The configuration folder handed to the avatar and action managers (SetupWindow).
  const std::string& GetConfigFolder() const { return m_strConfigFolder; }

  // ---- The hand (hand_flow.cpp) ----
  // The command buttons 1, 2, 3 and 5 (the start button only for a player).
  void EnableFriendHelpButton(int v);
  void EnableSystemHelpButton(int v);
  void EnableArrangeButton(int v);
  void EnableStartButton(int v);
  // Button 1: a player with a watcher on the own seat and requests left in this hand.
  void UpdateFriendHelpButton();
  // A new hand: counters, boards, buttons, the clock.
  void StartHand(int16_t);
  void OnStartAnswer(const CLinkMessage_Start& m);
  void ChooseMap(int16_t chooser);
  void SendMapChoice(int32_t map) override;
  void OnReadyStates(const CLinkMessage_ReadyStates& m);
  void OnMapChooser(const CLinkMessage_MapChooser& m);
  void LoadLayout(const CLinkMessage_Layout& m);
  // The own board removed a pair: 611, kept as pending until its 612 comes back.
  void SendMove(const NodeEntry* start, const NodeEntry* end, int16_t leftnum, int16_t matchnum);
  int32_t NextMoveNo() { return ++m_nMoveNo; }
  void OnPair(const CLinkMessage_Pair& m);
  void SendFriendHint(const NodeEntry* start, const NodeEntry* end);
  void OnFriendHint(const CLinkMessage_FriendHint& m);
  void SendHelpRequest();
  void OnHelpRequest(int16_t seat);
  void SendArrange();
  void OnArranged(const CLinkMessage_Arranged& m);
  // The re-arrangement's wait notice has run out without an answer: the own board unlocks.
  void OnArrangeWaitOver();
  void SystemHelp();
  // 652: the boards as the server holds them; a body that does not hold its cells is dropped.
  bool OnResume(const uint8_t* body, size_t length);
  // The socket reported the connection closed: nothing sent is pending any more.
  void ForgetPendingMoves() {
    m_PendingMoves.clear();
    m_nMoveNo = 0;
  }
  // Status text of a location, drawn at once.
  void SetSeatText(int16_t location, const std::string& text);
  // The location of a seat from the network, -1 when the seat is outside the table, holds no
  // player or its location has no board.
  int BoardLocationOfSeat(int16_t seat);
  // Events of the own board (board 75009); the other boards' events reach nothing.
  void OnOwnBoardEvent(DISPID id, const DISPPARAMS* params);
  // Maps and styles.
  std::vector<MapInfo>& GetMapList() override { return m_MapList; }
  std::vector<StyleInfo>& GetStyleList() override { return m_StyleList; }
  std::string GetLinkFolder() override { return LinkFolder(); }
  int16_t GetCurrentStyle() override { return m_nStyle; }
  void LoadStyleImages(int16_t style) override;
  void ChangeStyle(int16_t style) override;
  void ShowStyleDialog();
  CMapInfoDlg* GetMapDialog() const { return m_pMapDlg.get(); }

  // ---- Magic actions (link_salon_actions.cpp) ----
  // A received action's movie at the location MagicActionLocation gives, the note as its text
  // (none when empty); the value is not used.
  void ShowMagicAction(int32_t senderId, int32_t targetId, int16_t value, CActionItem* item,
                       const char* note) override;
  // The word dialog's preview at location 0; nothing for an id that names nobody (-1 is
  // everybody).
  void ShowActionPopup(int32_t personId, CActionItem* item, const char* text) override;
  // The pop-up of the location (an invalid one is 0), made on first use, sized to the item's
  // show size, placed at the seat, shown and playing; it hides itself after 7 s (its own timer
  // 270 + location), and a second action there within 7 s reuses the window and restarts the 7 s.
  void ShowFlashPopup(int16_t location, CActionItem* item, const char* text);
  // A new pop-up for the location; "InitFlash() error" when its window could not be made (the
  // object stays and is used as it is).
  void CreateFlashWindow(int16_t location);
  // Where the location's pop-up of that size goes, in screen coordinates: location 0 centred
  // in the board host, another over the middle of its board, inside the board host.
  RECT FlashPopupRect(int16_t location, SIZE size);
  // Hides the location's pop-up at once and stops its timer (for the board host's timer
  // 270 + location).
  void HideActionPopup(int location);
  // The first command button: both magic-action dialogs made once, then the selection shown.
  void OpenMagicActionDialog();
  CFlashWnd* FlashWnd(int location) const {
    return location >= 0 && location < kMaxLocations ? m_pFlashWnd[static_cast<size_t>(location)].get() : nullptr;
  }

  // ---- The seat display (seat_display.cpp) ----
  // The table window's small ("宋体" 14 x 7) and large ("黑体" 24 x 12) text fonts and its
  // caption font, which the seat display writes with; they stay the table window's. Until
  // they are handed over (or for any left null) the play table uses fonts of its own made
  // to the same description.
  void SetSeatFonts(HFONT small, HFONT large, HFONT caption);
  // A location's ready mark and status text (and for another seat its player's names) into a
  // DC of the board host window; nothing for a location outside the players.
  void DrawSeatText(HDC dc, int16_t location);
  // The same at once on the board host window.
  void RedrawSeatText(int16_t location);
  // The ready mark of a player's seat, drawn at once (nothing for a seat without a player).
  void SetSeatReady(int16_t seat);
  // Names may have changed: the seat's texts are drawn again.
  void ShowSeatPerson(int16_t seat) override;
  // The hand clock in m_rcClock, at once.
  void DrawClock();
  // One second of the hand clock (the board host's timer 260): m_nClock rises and is drawn;
  // at 600 the timer is killed, so the clock stops there.
  void TickClock();
  // The end of a hand (640, in host order): tiles left into the status texts, the ranking
  // rows in ascending order of tiles left (equal counts in seat order), the scores into the
  // persons, then the list in place of the own board.
  void ShowResult(const CLinkMessage_Result* result);
  // The ranking list centred across the board host, its bottom 50 pixels above the own
  // board's bottom.
  void PlaceRankingList();
  // The seat of each place of a result: order[k] is the seat in place k, -1 where no place is
  // given; only the first `seats` entries (at most six) are used.
  static void RankSeats(const int16_t* left, const bool* isPlayer, int seats, int* order);

  // ---- Members ----
  CMjShowBoardImp* m_pAvatarShowBoard = nullptr;
  HBRUSH m_brTableBk = nullptr;
  std::array<ILinkAgainPtr, kMaxLocations> m_pBoards;
  std::array<std::unique_ptr<platform::com::AxControl>, kMaxLocations> m_wndBoards;
  std::string m_strSeatText[kMaxLocations];
  CShow_Buttons m_Buttons;
  platform::com::ComPtr<IRosterPane> m_pRanking;
  std::unique_ptr<platform::com::AxControl> m_wndRanking;
  RECT m_rcReady[kMaxLocations] = {};
  HICON m_hReadyIcon = nullptr;
  int32_t m_bSeatReady[kMaxLocations] = {};
  std::vector<MapInfo> m_MapList;
  std::vector<StyleInfo> m_StyleList;
  std::unique_ptr<CMapInfoDlg> m_pMapDlg;
  std::vector<CLinkMessage_Pair> m_PendingMoves;
  int32_t m_nMoveNo = 0;
  int16_t m_nFriendHelps = 0;
  int16_t m_nArranges = 0;
  int16_t m_nStyle = -1;
  int16_t m_nClock = 0;
  RECT m_rcClock = {};
  RECT m_rcSeatText[kMaxLocations] = {};
  RECT m_rcMyBoard = {};
  RECT m_rcTile[kMaxLocations] = {};
  RECT m_rcAvatar[kMaxLocations] = {};
  CMyLinkTable m_wndLinkTable;
  std::unique_ptr<Gdiplus::Image> m_pPicboardImage;
  std::unique_ptr<Gdiplus::Image> m_pClockImage;
  // The avatar windows of locations 1 to 5, made on first need, kept for the table's life.
  std::array<std::unique_ptr<CAvact_Board>, kMaxLocations> m_pAvatarWnd;
  // The magic-action pop-ups by location, made on first use, kept for the table's life.
  std::array<std::unique_ptr<CFlashWnd>, kMaxLocations> m_pFlashWnd;

 protected:
  // The avatar and action managers' set-up with the configuration folder; their Parts bring
  // the bodies.
  virtual void SetupAvatarManagers(const std::string& configFolder);
  // The program's folder (Windows form): the application's, once it has loaded the libraries.
  virtual std::string ProgramFolder() const;
  std::string LinkFolder() const;

 private:
  void Setup(bool large);
  // Fills the header, restarts the keep-alive (unless told not to), packs and sends.
  template <class Record>
  bool SendGameRecord(uint16_t code, const Record& record, bool restartKeepAlive = true);
  void ShowWaitNotice(const std::string& text);
  void CloseWaitNotice();

  CTableNotices m_Notices{this};
  CPtbChatImp* m_pChatPart = nullptr;  // not owned
  const std::vector<HICON>* m_pPersonIcons = nullptr;  // not owned
  int m_nCaptionElementValue = 0;
  std::string m_strConfigFolder;
  // The FileInfo records handed to the boards and the list, kept while they may read them.
  FileInfo m_fiBorder{};
  FileInfo m_fiListBk{};
  FileInfo m_fiListRows{};
  FileInfo m_fiHorLine{};
  FileInfo m_fiVerLine{};
  std::vector<std::string> m_ColumnTitles;

  // The seat display's fonts: those handed over, else its own (deleted with the table).
  struct SeatFonts {
    HFONT handed[3] = {};
    HFONT own[3] = {};
    HFONT Get(int which);
    ~SeatFonts();
  };
  SeatFonts m_SeatFonts;
  HBRUSH TableBrush();
  int16_t SeatLocation(int16_t seat);
};
