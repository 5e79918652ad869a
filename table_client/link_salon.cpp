/*
 * Builds, arranges and paints the play table: a host window carrying an ActiveX board for each
 * playing person, a strip of command buttons and a ranking list. Create comes first; it makes the
 * controls and then lets Setup give them their pictures, sizes and column titles. Move later
 * gathers window size, picture sizes and occupied locations, has ComputeLinkTableLayout turn them
 * into rectangles, and applies those to the windows. Location 0 is the own seat, and one location
 * index selects the board, avatar, text and tile alike. Persons and settings stay with the
 * application object and are looked up on demand, while review mode keeps connection and chat off.
 */
#include "table_client/link_salon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/text.h"
#include "platform/com/host.h"
#include "platform/win/afx.h"
#include "platform/win/module.h"
#include "table_client/salon_app.h"
#include "table_framework/chat_part.h"

using platform::com::CheckResult;

namespace {

constexpr int kReadyIconId = 301;
constexpr SHORT kBoardBack[4] = {80, 132, 167, 255};
// Fills the table where PaintTableBackground has no usable background picture.
constexpr COLORREF kHostBackground = RGB(58, 104, 140);

// The ranking control takes records and strings as plain integers, so the compiler checks neither
// type nor lifetime. Whatever is passed has to stay alive as long as the control may read it;
// Setup passes members and string literals.
intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }

RECT MakeRect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

void OffsetRight(RECT& r, int dx) {
  r.left += dx;
  r.right += dx;
}

// A FileInfo for a picture of the given frames; a path that does not fit the record is left
// empty (the control then draws nothing from it) rather than cut to another file's name.
FileInfo MakeFileInfo(int16_t iw, int16_t ih, int16_t fw, int16_t fh, int16_t perRow, int16_t ox, int16_t oy,
                      int16_t count, const std::string& path) {
  // Zeroing the record first is what leaves the path empty when the copy below is skipped.
  FileInfo f{};
  f.image_width = iw;
  f.image_height = ih;
  f.frame_width = fw;
  f.frame_height = fh;
  f.frames_per_row = perRow;
  f.origin_x = ox;
  f.origin_y = oy;
  f.frame_count = count;
  // The copy includes the terminating null, so the path array has to hold kFileInfoPathMax + 1
  // bytes.
  if (path.size() <= kFileInfoPathMax) std::memcpy(f.path, path.c_str(), path.size() + 1);
  return f;
}

// Paths are kept in code page 936 while GDI+ wants UTF-16, hence the conversion. GDI+ reports a
// missing or unreadable file through its status, and that becomes null here; ImageSize then gives
// 0 x 0 for it.
std::unique_ptr<Gdiplus::Image> LoadImageFile(const std::string& path) {
  const std::u16string wide = platform::Cp936ToUtf16(path);
  auto image = std::make_unique<Gdiplus::Image>(wide.c_str(), FALSE);
  if (image->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return image;
}

SIZE ImageSize(const Gdiplus::Image* image) {
  if (!image) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
}

}  // namespace

// ---- Layout -----------------------------------------------------------------------------------

LinkTableLayout ComputeLinkTableLayout(const LinkTableLayoutInput& in) {
  // Pure arithmetic on the input, with no window touched. For example, with cx 1000, cy 800, a 400
  // x 300 seat-tile picture, S 400 and a button strip 40 high, w is 200, h is 150 and t is 15.
  LinkTableLayout out;
  const int S = in.metrics.ownSide;
  const int s = in.metrics.otherSide;
  // The tile row: five tiles across, as high as the seat-tile picture's proportions make them.
  // Without the picture (0 x 0) the row has height 0.
  const int w = static_cast<int16_t>(in.cx / 5);
  // Negative sizes are raised to 0 before the unsigned conversion, which would otherwise turn them
  // into huge numbers. The zero tests below also keep both divisions from dividing by 0.
  const unsigned pw = static_cast<unsigned>(std::max<LONG>(in.picboard.cx, 0));
  const unsigned ph = static_cast<unsigned>(std::max<LONG>(in.picboard.cy, 0));
  const int h = pw ? static_cast<int>(static_cast<unsigned>(std::max(w, 0)) * ph / pw) : 0;
  // The boards' top offset is 30 pixels of the unscaled picture, shrunk or grown with the tile:
  // 150 * 30 / 300 gives 15.
  const int t = ph ? static_cast<int>(static_cast<unsigned>(h) * 30u / ph) : 0;
  out.tileRowHeight = h;
  out.tile[1] = RECT{0, 0, w, h};
  // Tiles start at location 1, because the own seat has no tile in the row; each is the previous
  // one shifted right by its width.
  for (int k = 2; k < kMaxLocations; ++k) {
    out.tile[k] = out.tile[k - 1];
    OffsetRight(out.tile[k], w);
  }
  for (int k = 1; k < kMaxLocations; ++k)
    out.ready[k] = MakeRect(out.tile[k].left + 5, out.tile[k].top + 5, 32, 32);

  const int bw = in.buttons.cx, bh = in.buttons.cy;
  const int cw = in.clock.cx, ch = in.clock.cy;
  const int bx = (in.cx - S) / 2;
  // Centres the own board and the button strip together in the space below the tile row. With the
  // numbers above, (800 - 40 - 150 - 400) / 2 + 150 gives 255. With cy 500 the result is 105,
  // inside the row, so the next line pushes the board down to 150 and the lower end may leave the
  // window.
  int by = (in.cy - bh - h - S) / 2 + h;
  if (by < h) by = h;
  out.myBoard = RECT{bx, by, bx + S, by + S};
  out.board[0] = out.myBoard;

  // T is a reference, so reassigning it below also moves the own seat text in the result.
  RECT& T = out.seatText[0];
  T = RECT{(in.cx - 150) / 2, by - 30, (in.cx - 150) / 2 + 150, by - 5};
  out.clock = RECT{T.right + 10, T.bottom - ch, T.right + 10 + cw, T.bottom};
  // The text normally sits above the board with the clock to its right. If that would overlap the
  // tile row, as with by and h both 150, where the text would start at 120, the text goes to the
  // left of the board and the clock beneath it. The clock is worked out from T, so it has to be
  // set again after T changes.
  if (T.top < out.tile[1].bottom) {
    T = RECT{out.myBoard.left - 140, out.myBoard.top, out.myBoard.left - 5, out.myBoard.top + 30};
    out.clock = RECT{T.right - cw - 10, T.bottom + 10, T.right - 10, T.bottom + 10 + ch};
  }
  out.ready[0] = RECT{bx - 40, by, bx - 8, by + 32};

  for (int L = 1; L < kMaxLocations; ++L) {
    // Locations without a playing person get no board, avatar or text rectangle here, and Move
    // skips the same ones.
    if (!in.otherLocations[L]) continue;
    const RECT& R = out.tile[L];
    // Within a tile the small board keeps 5 pixels from the right edge, and the avatar stands at
    // the left, 10 pixels above the bottom.
    out.board[L] = MakeRect(R.right - s - 5, R.top + t, s, s);
    out.avatar[L] = RECT{R.left, R.bottom - in.metrics.avatarHeight - 10, R.left + in.metrics.avatarWidth, R.bottom - 10};
    out.seatText[L] = RECT{R.right - 85, R.top + 10, R.right - 5, R.top + 30};
  }
  out.buttons = MakeRect((in.cx - bw) / 2, by + S + 3, bw, bh);
  if (in.hasRanking) {
    // The list's centre lies 125 pixels left of the window's centre, half of the 250 subtracted,
    // and its lower edge ends 20 pixels above the button strip.
    const int lw = in.ranking.cx, lh = in.ranking.cy;
    out.ranking = MakeRect((in.cx - lw - 250) / 2, by + S + 3 - lh - 20, lw, lh);
  }
  return out;
}

// Drops the last two parts of the path: "C:\game\link\table.dll" gives "C:\game". With fewer than
// two backslashes, as in "link\table.dll", the result is empty.
std::string ConfigFolderOf(const std::string& dllFileName) {
  const size_t first = dllFileName.find_last_of('\\');
  if (first == std::string::npos) return {};
  const std::string rest = dllFileName.substr(0, first);
  const size_t second = rest.find_last_of('\\');
  if (second == std::string::npos) return {};
  return rest.substr(0, second);
}

// ---- Construction -------------------------------------------------------------------------------

CLinkSalonImp::CLinkSalonImp() {
  m_bTableStarted = 0;
  m_pTableWnd = nullptr;
}

CLinkSalonImp::~CLinkSalonImp() {
  // The interface pointers are released while their control hosts still exist; the hosts
  // themselves go further down.
  for (auto& board : m_pBoards) board.Release();
  m_pRanking.Release();
  if (m_hReadyIcon) DestroyIcon(std::exchange(m_hReadyIcon, nullptr));
  // The map dialog gives up its board reference before it is destroyed.
  if (m_pMapDlg) {
    m_pMapDlg->ReleaseBoard();
    m_pMapDlg.reset();
  }
  m_MapList.clear();
  m_StyleList.clear();
  m_PendingMoves.clear();
  m_pPicboardImage.reset();
  m_pClockImage.reset();
  // Then the windows, the controls' before their host's.
  m_Notices.CloseWaitNotice();
  m_Notices.DestroyExitQuestion();
  m_wndRanking.reset();
  m_Buttons.DestroyWindow();
  for (auto& w : m_pAvatarWnd) w.reset();
  for (auto& w : m_pFlashWnd) w.reset();
  for (auto& w : m_wndBoards) w.reset();
  m_wndLinkTable.DestroyWindow();
  // The brush is deleted after the windows are gone, so no window can still be painting with it.
  if (m_brTableBk) DeleteObject(std::exchange(m_brTableBk, nullptr));
}

// Uses the folder stored in the application object and falls back to the static lookup while that
// one is empty.
std::string CLinkSalonImp::ProgramFolder() const {
  const std::string& folder = theApp.GetProgramFolder();
  return folder.empty() ? CSalonApp::ProgramFolder() : folder;
}

std::string CLinkSalonImp::LinkFolder() const { return ProgramFolder() + "\\link"; }

// The order matters: Setup uses the boards and the ranking interface without testing the latter,
// so it may run only after CreateControls has succeeded. A failing step returns at once, and what
// was made before it stays in the members.
BOOL CLinkSalonImp::Create(HWND window, HWND owner) {
  m_pTableWnd = window;
  m_pOwnerWnd = owner;
  if (!GetTableModeGlobals().reviewMode) ShowConnectWaitNotice(table_text::kConnectWait, kConnectWaitMs);
  if (!CreateControls(window)) return FALSE;
  if (!CreateExtraControls(window)) return FALSE;
  if (theApp.IsLargeScreen())
    SetupWindow();
  else
    SetupSmallWindow();
  return TRUE;
}

// ---- Persons ---------------------------------------------------------------------------------

const PersonList& CLinkSalonImp::GetPersons() { return theApp.Settings().m_Persons; }
PersonRecord* CLinkSalonImp::GetMe() { return theApp.Settings().m_pMe; }

// The record remains the property of the application's list; callers must not delete it and have
// to expect null for an unknown id.
PersonRecord* CLinkSalonImp::FindPersonById(int32_t id) {
  for (const auto& p : GetPersons())
    if (p && static_cast<int32_t>(p->id) == id) return p.get();
  return nullptr;
}
PersonRecord* CLinkSalonImp::FindPersonBySeat(int16_t seat, int16_t status) { return theApp.FindPersonBySeat(seat, status); }
PersonRecord* CLinkSalonImp::FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) {
  return theApp.FindPersonByDeskSeat(desk, seat, status);
}

// Entry headpicid of the icon list, the first entry for a number outside it; no icon when the
// list is empty or missing.
HICON CLinkSalonImp::GetPersonIcon(PersonRecord* person) {
  if (!person || !m_pPersonIcons || m_pPersonIcons->empty()) return nullptr;
  const int n = static_cast<int>(m_pPersonIcons->size());
  const int i = person->headpicid < 0 || person->headpicid >= n ? 0 : person->headpicid;
  return (*m_pPersonIcons)[static_cast<size_t>(i)];
}

int16_t CLinkSalonImp::GetMySeat() {
  PersonRecord* me = GetMe();
  // Without an own person the result is 0, which is also the first seat number in Move's loop; a
  // caller that must tell the two apart asks GetMe.
  return me ? me->seatno : 0;
}

int CLinkSalonImp::CountPlayers() {
  int n = 0;
  for (const auto& p : GetPersons())
    if (p && p->status == kPersonStatusPlaying) ++n;
  return n;
}

BOOL CLinkSalonImp::IsSeatPlayer(int16_t seat) {
  for (const auto& p : GetPersons())
    if (p && p->status == kPersonStatusPlaying && p->seatno == seat) return TRUE;
  return FALSE;
}

// Counts the boards from location 0 up to the first empty slot. CreateControls fills the slots in
// order, so this is the number made; a gap would hide the boards behind it from Setup.
int CLinkSalonImp::BoardCount() const {
  int n = 0;
  while (n < kMaxLocations && m_pBoards[static_cast<size_t>(n)]) ++n;
  return n;
}

// Null stands for a location out of range or one whose control was not made, so callers test the
// result before placing a window.
HWND CLinkSalonImp::BoardWindow(int location) const {
  if (location < 0 || location >= kMaxLocations || !m_wndBoards[static_cast<size_t>(location)]) return nullptr;
  return m_wndBoards[static_cast<size_t>(location)]->Window();
}

// ---- Small overrides --------------------------------------------------------------------------

void CLinkSalonImp::CloseTable() {
  // The message is posted, not sent, so this call returns before the main window handles the
  // close.
  if (HWND main = theApp.GetMainFrame()) PostMessageA(main, WM_CLOSE, 0, 0);
}

// The bitmap belongs to the shared table bitmaps, which replace it on a new load; callers neither
// delete the handle nor keep it.
HBITMAP CLinkSalonImp::GetTableBackground() { return GetTableBitmaps().tableBackground; }
std::string CLinkSalonImp::GetTableAdvUrl() { return theApp.Settings().m_strTableAdvUrl; }
std::string CLinkSalonImp::GetComInfo() { return theApp.Settings().m_strComInfo; }
std::string CLinkSalonImp::GetReviewFileName() { return theApp.Settings().m_strReviewFileName; }
int CLinkSalonImp::GetCaptionElementValue() { return m_nCaptionElementValue; }

void CLinkSalonImp::Connect() {
  if (GetTableModeGlobals().reviewMode) return;
  ConnectGameServer(theApp.Settings().m_Connection);
}

void CLinkSalonImp::ShowChatLine(const ChatTextStyle& style, const char* text) {
  if (!m_pChatPart || GetTableModeGlobals().reviewMode) return;
  const ChatTextStyle copy = style;
  // A null text is shown as an empty line.
  m_pChatPart->ShowInstantMessage(copy, text ? text : "");
}

void CLinkSalonImp::SendChat(const ChatTextStyle& style, intptr_t extra, const char* text) {
  PersonRecord* me = GetMe();
  // The ban is tested before the chat part and the review mode, so a banned person gets the sound
  // and the notice even when nothing could have been sent.
  if (me && me->IsChatBanned()) {
    PlaySound("IDW_FAIL");
    ShowTimedNotice(kChatBannedText, kChatBannedMs);
    return;
  }
  if (!m_pChatPart || GetTableModeGlobals().reviewMode) return;
  // Once the table has started, a sent line also restarts the keep-alive; before that it takes the
  // chat part's separate start path.
  if (m_bTableStarted) {
    RestartKeepAlive();
    m_pChatPart->SendChat(style, extra, text);
  } else {
    m_pChatPart->SendChatOnStart(style, extra, text);
  }
}

void CLinkSalonImp::ChatControlCommand(intptr_t value) {
  if (m_pChatPart && !GetTableModeGlobals().reviewMode) m_pChatPart->ControlCommand(value);
}

void CLinkSalonImp::GetImageFolder(std::string& out) { out = ProgramFolder() + "\\image"; }

void CLinkSalonImp::SetShowBoards(VRoomImp* seatBoard, VRoomImp* handBoard) {
  CPtbPokeSalonImp::SetShowBoards(seatBoard, handBoard);
  // The cast yields null when the seat board is missing or of another class, so users of
  // m_pAvatarShowBoard have to test it.
  m_pAvatarShowBoard = dynamic_cast<CMjShowBoardImp*>(seatBoard);
}

void CLinkSalonImp::PlaySound(const char* name) {
  if (m_bSoundOn) theApp.PlayResourceSound(name);
}

void CLinkSalonImp::SetSoundOn(int on) {
  m_bSoundOn = on;
  // Only the own board is told about the switch, with any nonzero value turned into 1. The table's
  // own sounds follow m_bSoundOn in PlaySound.
  if (m_pBoards[0]) m_pBoards[0].EnableSound(on != 0 ? 1 : 0);
}

// ---- Notices ----------------------------------------------------------------------------------

void CLinkSalonImp::ShowConnectWaitNotice(const std::string& text, uint32_t ms) {
  // The flag is set before the notice is shown, so code that runs during the call already sees it
  // as open. Closing goes through CloseConnectWaitNotice to keep flag and notice together.
  m_bConnectWaitOpen = true;
  m_Notices.ShowWaitNotice(text, ms, true);
}
void CLinkSalonImp::CloseConnectWaitNotice() {
  m_bConnectWaitOpen = false;
  m_Notices.CloseWaitNotice();
}
void CLinkSalonImp::ShowEndOfGameNotice(const std::string& text) { m_Notices.ShowEndOfGameNotice(text); }
void CLinkSalonImp::ShowModalMessage(const std::string& text) { m_Notices.ShowModalMessage(text); }
void CLinkSalonImp::ShowTimedNotice(const std::string& text, uint32_t ms) { m_Notices.ShowTimedNotice(text, ms); }
void CLinkSalonImp::OpenExitQuestion(const PersonRecord& requester, const std::string& text, uint32_t ms) {
  m_bExitQuestionOpen = true;
  m_Notices.OpenExitQuestion(requester, text, ms);
}
void CLinkSalonImp::DestroyExitQuestion() {
  m_bExitQuestionOpen = false;
  m_Notices.DestroyExitQuestion();
}

// ---- Controls ---------------------------------------------------------------------------------

BOOL CLinkSalonImp::CreateControls(HWND parent) {
  // An existing host window is kept on a repeated call, while the boards and the ranking list
  // below are made anew. Controls are created with empty rectangles; Move gives them their places.
  if (!m_wndLinkTable.m_hWnd && !m_wndLinkTable.Create(parent, RECT{}, kBoardHostId)) return FALSE;
  m_wndLinkTable.SetTable(this);
  // The first command button opens the magic-action dialogs; the board host's pop-up timers
  // hide a location's pop-up.
  m_wndLinkTable.SetActionDialogHook([this] { OpenMagicActionDialog(); });
  m_wndLinkTable.SetPopupHideHook([this](int location) { HideActionPopup(location); });

  // Both type libraries have to pass the version check before a control is created, since the
  // calls further down rely on the matching interfaces.
  if (FAILED(platform::com::CheckTypeLibVersion(LIBID_LINKLib, kLinkLibMajor, kLinkLibMinor)) ||
      FAILED(platform::com::CheckTypeLibVersion(ptb_controls::kLibidRoster, ptb_controls::kRosterLibMajor,
                                                ptb_controls::kRosterLibMinor))) {
    MessageBoxA(nullptr, kComponentVersionText, "", MB_OK);
    return FALSE;
  }

  // The number of boards is fixed by the persons playing at this moment and capped at the array
  // size. Index i is both the location and the offset of the control's id from kFirstBoardId.
  const int players = std::min(CountPlayers(), kMaxLocations);
  for (int i = 0; i < players; ++i) {
    auto& host = m_wndBoards[static_cast<size_t>(i)];
    host.reset();
    m_pBoards[static_cast<size_t>(i)].Release();
    if (FAILED(platform::com::AxControl::Create(CLSID_LinkAgain, m_wndLinkTable.m_hWnd,
                                                kFirstBoardId + static_cast<UINT>(i), RECT{}, &host)))
      return FALSE;
    m_pBoards[static_cast<size_t>(i)] = ILinkAgainPtr::From(host->Unknown());
    // A control that was created but does not offer the expected interface counts as a failure
    // too.
    if (!m_pBoards[static_cast<size_t>(i)]) return FALSE;
    // Every board's events go to the board host window, which passes on the own board's.
    const UINT controlId = kFirstBoardId + static_cast<UINT>(i);
    // The id is captured by value because the handler outlives this loop pass; it is how the host
    // tells the boards apart.
    host->Advise(DIID__ILinkAgainEvents, [this, controlId](DISPID id, const DISPPARAMS* params) -> HRESULT {
      m_wndLinkTable.OnBoardEvent(controlId, id, params);
      return S_OK;
    });
  }

  if (!m_Buttons.m_hWnd && !m_Buttons.Create(m_wndLinkTable.m_hWnd, RECT{}, kButtonStripId, WS_CHILD | WS_VISIBLE))
    return FALSE;

  m_wndRanking.reset();
  m_pRanking.Release();
  if (FAILED(platform::com::AxControl::Create(ptb_controls::kClsidRosterPane, m_wndLinkTable.m_hWnd, kRankingListId,
                                              RECT{}, &m_wndRanking)))
    return FALSE;
  m_pRanking = m_wndRanking->Query<IRosterPane>();
  return m_pRanking ? TRUE : FALSE;
}

void CLinkSalonImp::SetupWindow() { Setup(true); }
void CLinkSalonImp::SetupSmallWindow() { Setup(false); }

// The large and small variants differ in board sizes, list width, column widths, the boards'
// resource folder and the early map dialog.
void CLinkSalonImp::Setup(bool large) {
  const std::string link = LinkFolder();
  const std::string program = ProgramFolder();
  const int listIndex = 0;
  char name[64];
  std::snprintf(name, sizeof name, "bk%d.bmp", listIndex);
  // The numbers describe a picture strip: 128 x 16 pixels in frames of 16 x 16 give 8 frames in
  // one row. The records are members, so the addresses handed to the controls stay valid after
  // Setup returns.
  m_fiBorder = MakeFileInfo(128, 16, 16, 16, 8, 0, 0, 8, link + "\\image\\tableborder.bmp");
  m_fiListBk = MakeFileInfo(32, 32, 32, 32, 1, 0, 0, 1, link + "\\image\\" + name);
  m_fiListRows = MakeFileInfo(256, 64, 256, 32, 1, 0, 0, 2, link + "\\image\\list.bmp");
  m_fiHorLine = MakeFileInfo(18, 2, 18, 2, 1, 0, 0, 1, link + "\\image\\hor.bmp");
  m_fiVerLine = MakeFileInfo(2, 18, 2, 18, 1, 0, 0, 1, link + "\\image\\ver.bmp");

  HWND main = theApp.GetMainFrame();
  // Without a registered main frame, the top-level window above the table window takes its place.
  if (!main && m_pTableWnd) main = GetAncestor(m_pTableWnd, GA_ROOT);
  const intptr_t mainHandle = reinterpret_cast<intptr_t>(main);
  const LinkTableMetrics& m = large ? kLargeTableMetrics : kSmallTableMetrics;
  const int boards = BoardCount();
  for (int i = 0; i < boards; ++i) {
    ILinkAgainPtr& board = m_pBoards[static_cast<size_t>(i)];
    const auto side = static_cast<SHORT>(i == 0 ? m.ownSide : m.otherSide);
    board.InitTable(mainHandle, 1, side, side, 11, 11, 40, 40, 5);
    // On a large screen only the own board gets the resource folder. On a small one each board
    // gets it at the end of its pass, the own board for the second time.
    if (i == 0) board.SetResourceDir(link.c_str());
    board.SetBkColor(kBoardBack[0], kBoardBack[1], kBoardBack[2], kBoardBack[3]);
    board.InitBorderImage(&m_fiBorder);
    board.GameOver();
    if (i == 0) {
      board.Update();
      // Only the exact value 1 selects play style 1; any other value of isPlayer gives 0.
      board.SetPlayStyle(GetTableModeGlobals().isPlayer == 1 ? 1 : 0);
    }
    if (!large) board.SetResourceDir(link.c_str());
  }

  m_Buttons.SetImages((program + "\\image\\button_gray.png").c_str(), (program + "\\image\\button_color.png").c_str(),
                      6, 1);
  m_Buttons.SetOwner(m_wndLinkTable.m_hWnd);
  m_Buttons.EnableWindow(TRUE);
  m_Buttons.ShowWindow(SW_SHOWNORMAL);
  m_Buttons.SetButtonState(0, 1);
  m_Buttons.SetButtonState(4, 1);

  const IID& rosterIid = ptb_controls::kIidRosterPane;
  // The width equals the sum of the column widths below: 50 + 100 + 5 * 50 is 400, and 40 + 80 + 5
  // * 40 is 320. The last argument allows 32 for each player and 32 more, so three players give
  // 128. Change widths and total together.
  CheckResult(m_pRanking->Op11(mainHandle, 1, large ? 400 : 320, 32 * (CountPlayers() + 1)), rosterIid);
  CheckResult(m_pRanking->Op12(74, 146, 57, 100), rosterIid);
  CheckResult(m_pRanking->Op20(Addr(&m_fiListBk)), rosterIid);
  CheckResult(m_pRanking->Op18(Addr(&m_fiListRows)), rosterIid);
  CheckResult(m_pRanking->Op19(Addr(&m_fiHorLine), Addr(&m_fiVerLine)), rosterIid);
  // The list stays hidden after set-up, though Move keeps placing it.
  if (m_wndRanking && m_wndRanking->Window()) ::ShowWindow(m_wndRanking->Window(), SW_HIDE);
  static const char* const kTitles[] = {"名次", "玩家", "剩余", "局分", "总分", "赢", "输"};
  static const LONG kLargeWidths[] = {50, 100, 50, 50, 50, 50, 50};
  static const LONG kSmallWidths[] = {40, 80, 40, 40, 40, 40, 40};
  // Titles and both width tables are read with the same index, so a new column needs an entry in
  // all three and a higher limit here.
  for (size_t c = 0; c < 7; ++c)
    CheckResult(m_pRanking->Op14(large ? kLargeWidths[c] : kSmallWidths[c], Addr(kTitles[c])), rosterIid);

  if (m_hReadyIcon) DestroyIcon(m_hReadyIcon);
  m_hReadyIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kReadyIconId));
  // A small screen has the map list read and the map dialog made while the table is set up.
  if (!large) OpenMapDialog(&m_pMapDlg, this, m_pTableWnd);

  // A picture that fails to load does not stop the set-up; the pointer stays null and the layout
  // then works with size 0 x 0.
  m_pPicboardImage = LoadImageFile(program + "\\image\\picboard.png");
  m_pClockImage = LoadImageFile(program + "\\image\\clock.png");

  m_strConfigFolder = ConfigFolderOf(theApp.Settings().m_strDllFileName);
  SetupAvatarManagers(m_strConfigFolder);
}

// ---- Layout -----------------------------------------------------------------------------------

void CLinkSalonImp::Move(int x, int y, int cx, int cy) {
  // The handle may outlast its window, so IsWindow is asked as well before anything is placed.
  if (!m_wndLinkTable.m_hWnd || !IsWindow(m_wndLinkTable.m_hWnd)) return;
  m_wndLinkTable.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER);
  RedrawBoardHost();

  LinkTableLayoutInput in;
  in.cx = cx;
  in.cy = cy;
  in.metrics = theApp.IsLargeScreen() ? kLargeTableMetrics : kSmallTableMetrics;
  in.picboard = ImageSize(m_pPicboardImage.get());
  in.clock = ImageSize(m_pClockImage.get());
  in.buttons = m_Buttons.GetImageSize();
  // The ranking control reports its own size, so it has to be set up before this gives a useful
  // rectangle. Without the control hasRanking stays unset and no place is worked out.
  if (m_pRanking) {
    SHORT lw = 0, lh = 0;
    CheckResult(m_pRanking->Op13(&lw, &lh), ptb_controls::kIidRosterPane);
    in.ranking = SIZE{lw, lh};
    in.hasRanking = true;
  }
  const int16_t mySeat = GetMySeat();
  const int seats = GetTableModeGlobals().seatCount;
  // Seats are numbers at the table, locations are places on this screen. Own and empty seats are
  // skipped, and a location outside 1 to kMaxLocations - 1 is dropped because it would index past
  // the layout arrays or hit the own place.
  for (int seat = 0; seat < seats && seat < TableModeGlobals::kMaxSeatCount; ++seat) {
    if (seat == mySeat || !IsSeatPlayer(static_cast<int16_t>(seat))) continue;
    const int16_t L = GetLocFromSeatNo(static_cast<int16_t>(seat));
    if (L <= 0 || L >= kMaxLocations) continue;
    in.otherLocations[L] = true;
  }
  const LinkTableLayout out = ComputeLinkTableLayout(in);

  std::copy(std::begin(out.tile), std::end(out.tile), std::begin(m_rcTile));
  std::copy(std::begin(out.ready), std::end(out.ready), std::begin(m_rcReady));
  // The stored board rectangle changes only if the own board has a window; the own text and clock
  // rectangles below are updated regardless.
  if (HWND own = BoardWindow(0)) {
    SetWindowPos(own, nullptr, out.myBoard.left, out.myBoard.top, in.metrics.ownSide, in.metrics.ownSide, SWP_NOZORDER);
    m_rcMyBoard = out.myBoard;
  }
  m_rcSeatText[0] = out.seatText[0];
  m_rcClock = out.clock;
  for (int L = 1; L < kMaxLocations; ++L) {
    if (!in.otherLocations[L]) continue;
    // A seated location without a board window still gets its text rectangle, but its avatar is
    // left where it was.
    if (HWND board = BoardWindow(L)) {
      const RECT& b = out.board[L];
      SetWindowPos(board, nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top, SWP_NOZORDER);
      m_rcAvatar[L] = out.avatar[L];
      if (m_pAvatarWnd[L]) m_pAvatarWnd[L]->Move(m_rcAvatar[L]);
    }
    m_rcSeatText[L] = out.seatText[L];
  }
  if (m_Buttons.m_hWnd) {
    const RECT& b = out.buttons;
    m_Buttons.SetWindowPos(nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top, SWP_NOZORDER);
  }
  if (in.hasRanking && m_wndRanking && m_wndRanking->Window()) {
    const RECT& r = out.ranking;
    SetWindowPos(m_wndRanking->Window(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
  }
  // The seat tiles and texts were painted at their old places: paint them again in turn.
  m_wndLinkTable.Invalidate(TRUE);
}

// ---- Painting ---------------------------------------------------------------------------------

void CLinkSalonImp::RedrawBoardHost() {
  // RDW_UPDATENOW makes the host erase and paint before this returns, instead of waiting for the
  // next paint message.
  if (m_wndLinkTable.m_hWnd) m_wndLinkTable.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// originX and originY are the position of dc's origin within the board host, so a child window
// that paints its own background continues the host's pattern without a seam.
void CLinkSalonImp::PaintTableBackground(HDC dc, int originX, int originY, const RECT& area) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (HBITMAP bk = GetTableBackground()) {
    BITMAP info{};
    if (GetObjectA(bk, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, bk);
      // Tiles aligned on the board host's origin, whoever paints them.
      const int startX = area.left - ((area.left + originX) % info.bmWidth + info.bmWidth) % info.bmWidth;
      // Steps back to the nearest tile edge at or above the area. With area.top 0, originY 250 and
      // a picture 100 high, startY is -50, which is row 200 of the host. Adding the height before
      // the second remainder keeps the step from going negative when the sum is below 0. Whole
      // tiles are copied, so paint can reach past the area unless dc is clipped.
      const int startY = area.top - ((area.top + originY) % info.bmHeight + info.bmHeight) % info.bmHeight;
      for (int y = startY; y < area.bottom; y += info.bmHeight)
        for (int x = startX; x < area.right; x += info.bmWidth)
          BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
      // The old bitmap goes back first, because the shared background must not stay selected in a
      // device context: it could then be neither deleted nor selected into another one.
      SelectObject(mem, old);
      DeleteDC(mem);
      return;
    }
  }
  // Reached without a background bitmap and also when its size cannot be read or is not positive.
  HBRUSH brush = CreateSolidBrush(kHostBackground);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}
