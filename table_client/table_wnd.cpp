// CTableWnd: the parts, their panes, the commands, the skin reloads and the control events.
#include "table_client/table_wnd.h"

#include <cstdio>
#include <cstring>

#include "platform/base/base.h"
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/controls/ptb_controls.h"
#include "platform/win/shell.h"
#include "table_client/salon_app.h"
#include "table_ui/show_elements.h"

namespace {

constexpr int kPersonListPane = 1;

// The controls take pointers as integers of pointer size; this keeps the cast in one place.
template <class T>
intptr_t Addr(T p) {
  return reinterpret_cast<intptr_t>(p);
}

// Describes the picture as a single 32 x 32 frame. Index 0 gives "<program
// folder>\link\image\bk0.bmp"; a path longer than the record's buffer is cut off by snprintf,
// still with its end mark.
FileInfo RankingBackground(const std::string& programFolder, int libIndex) {
  FileInfo f{};
  f.image_width = f.image_height = f.frame_width = f.frame_height = 32;
  f.frames_per_row = 1;
  f.frame_count = 1;
  const std::string path = programFolder + "\\link\\image\\bk" + std::to_string(libIndex) + ".bmp";
  std::snprintf(f.path, sizeof f.path, "%s", path.c_str());
  return f;
}

}  // namespace

// The order of the tests matters: 1280 has its own width of 300, where the next formula would give
// 350. Further examples: 1920 gives 1920 * 280 / 1024 = 525, 1100 gives the fixed 240, 900 gives
// 900 * 240 / 1024 = 210 (rounded down), and 800 or less gives 180.
int16_t RightColumnWidth(int w) {
  if (w == 1280) return 300;
  if (w > 1280) return static_cast<int16_t>(w * 280 / 1024);
  if (w >= 1024) return 240;
  if (w > 800) return static_cast<int16_t>(w * 240 / 1024);
  return 180;
}

// One value for the whole process, handed out by reference so that CalcPaneHeights can both
// compare and replace it. It starts at 0 and outlives a single table window.
int& CTableWnd::LastClientHeight() {
  static int height = 0;
  return height;
}

CTableWnd::CTableWnd()
    : m_fontSmall(CreateFontA(14, 7, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体")),
      m_fontLarge(CreateFontA(24, 12, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "黑体")) {
  m_strCaption = "Torvane";
  const int w = GetSystemMetrics(SM_CXSCREEN);
  m_nRightWidth = RightColumnWidth(w);
  // On screens from 801 to 1023 pixels wide the person list starts folded, so CalcPaneHeights
  // gives it just the height of its bar.
  if (w > 800 && w < 1024) m_bPaneShown[kPersonListPane] = 0;
}

CTableWnd::~CTableWnd() {
  // The game manager (a member) then deletes the parts and releases the socket control.
  DeleteObject(m_fontSmall);
  DeleteObject(m_fontLarge);
}

bool CTableWnd::Review() const { return GetTableModeGlobals().reviewMode != 0; }

// Null in review mode, because OnCreateParts then creates the hand show board in place of the
// chat. Callers treat null as "no window" and skip it.
HWND CTableWnd::ChatWindow() const {
  return !Review() && m_GameManager.m_pChat ? m_GameManager.m_pChat->GetControlWindow() : nullptr;
}
HWND CTableWnd::PersonListWindow() const {
  return m_GameManager.m_pPersonList ? m_GameManager.m_pPersonList->GetControlWindow() : nullptr;
}
HWND CTableWnd::ShowBoardWindow() const {
  return m_GameManager.m_pSeatShowBoard ? m_GameManager.m_pSeatShowBoard->GetControlWindow() : nullptr;
}

// ---- Parts -------------------------------------------------------------------------------------
void CTableWnd::OnCreateParts() {
  // The manager gets the game types and the modes before the socket and the parts are created. The
  // socket's events are connected directly after the socket, ahead of the parts, so the handlers
  // have to cope with a play table that is still null.
  TableStartupSettings& s = theApp.Settings();
  HWND self = m_hWnd;
  m_GameManager.NewTable(s.m_nSubType);
  m_GameManager.SetGameTypes(s.m_nServiceType, s.m_nGameType, s.m_nSubType);
  m_GameManager.SetPlayerMode(s.m_bPlayer);
  m_GameManager.SetReviewMode(s.m_bReview);
  m_GameManager.SetDoubleDesk(s.m_bDoubleDesk);
  m_GameManager.CreateSocket(self, s.m_nSeatNum);
  AdviseSocket();
  // A failed part marks the table as failed; the steps that need that part are left out and
  // the frame closes at once after it is shown.
  const bool showBoard = m_GameManager.CreateSeatShowBoard(self, self) != FALSE;
  const bool personList = m_GameManager.CreatePersonList(self, self) != FALSE;
  if (personList) m_GameManager.m_pPersonList->FillPersons();
  // The third part depends on the mode: the hand show board in review, the chat otherwise. The
  // flag named chat stands for whichever of the two was made.
  const bool chat =
      (Review() ? m_GameManager.CreateHandShowBoard(self, self) : m_GameManager.CreateChat(self, self)) != FALSE;
  const bool table = m_GameManager.SetUpTable(self, self) != FALSE;
  // All four creations have been tried by now, even after a failure, so the trace can name each
  // result. A missing chat alone reads 1, 1, 0, 1.
  const bool all = showBoard && personList && chat && table;
  if (!all) {
    platform::Trace("table window: a part could not be created (show board %d, person list %d, chat %d, table %d)",
                    showBoard, personList, chat, table);
    theApp.SetPartFailed();
  }
  if (personList) {
    // The person list's look: the table layout description's element and two skin values.
    CTablePersonListImp* list = m_GameManager.m_pPersonList;
    const CTable_PersonListShowElements* e = theApp.GetPersonListElements();
    // The values are copied one by one into the list's own record. The last two colours cross
    // over: index 2 goes to value1287 and index 3 to value1286, so a plain loop over the numbers
    // would swap them.
    PersonListSkinValues& v = list->m_SkinValues;
    v.value1281 = e->m_nValues[0];
    v.value1282 = e->m_nValues[1];
    v.value1283 = e->m_nValues[2];
    v.value1284 = e->m_nColors[0];
    v.value1285 = e->m_nColors[1];
    v.value1287 = e->m_nColors[2];
    v.value1286 = e->m_nColors[3];
    v.bitmap1288 = e->m_bmpBack;
    v.roomIcons = e->RoomIcons();
    v.skinIcons = e->SkinIcons();
    list->m_nSkinValue103 = Skin(103);
    list->m_nSkinValue137 = Skin(137);
    list->m_hCaptionBitmap = theApp.GetCaptionElements()->m_bmpMenuBack;
  }
  // The common initialisation needs the complete set of parts, while AdvisePanes checks each
  // control itself and so can run after a partial failure.
  if (all) m_GameManager.InitParts();
  AdvisePanes();
  // Fires once: OnTimer stops this timer on its first tick, five seconds from here, and then loads
  // the advert page.
  SetTimer(kAdvertTimer, kAdvertTimerMs);
  CLinkSalonImp* t = m_GameManager.m_pTable;
  if (table && t) t->SetSoundOn(t->m_bSoundOn);
  // The seat texts, the clock and the seat numbers are written with the table window's fonts.
  if (t) t->SetSeatFonts(m_fontSmall, m_fontLarge, m_fontCaption);
  // With all true outside review, CreateChat has succeeded, which is why the chat pointer is used
  // here without a test of its own.
  if (all && !Review()) m_GameManager.m_pChat->SetSkinValue(Skin(106));
  if (t)
    t->SetDialogColors(static_cast<uint32_t>(Skin(142)), static_cast<uint32_t>(Skin(144)),
                       static_cast<uint32_t>(Skin(143)), static_cast<uint32_t>(Skin(145)),
                       static_cast<uint32_t>(Skin(146)), m_bmpDlgButton);
}

// Connects the socket control's events to OnSocketStatus and OnSocketData. An event whose
// arguments cannot be read is answered with a type mismatch and goes no further; an id other than
// these two is accepted and ignored. The sink captures this window, so the window has to outlive
// the connection.
void CTableWnd::AdviseSocket() {
  if (!m_GameManager.m_wndSocket) return;
  m_GameManager.m_wndSocket->Advise(ptb_controls::kDiidPtbSockEvents, [this](DISPID id, const DISPPARAMS* p) -> HRESULT {
    if (id == ptb_controls::sock_event::kStatus) {
      SHORT status = -1;
      if (FAILED(platform::com::DispArgI2(p, 0, &status, nullptr))) return DISP_E_TYPEMISMATCH;
      OnSocketStatus(status);
    } else if (id == ptb_controls::sock_event::kData) {
      LONG length = 0;
      if (!p || p->cArgs < 2 || FAILED(platform::com::DispArgI4(p, 1, &length, nullptr))) return DISP_E_TYPEMISMATCH;
      // Automation stores arguments in reverse, so the first one sits at the highest index: with
      // two arguments the data is rgvarg[1] and the length rgvarg[0]. The count was checked above,
      // before this direct access.
      OnSocketData(p->rgvarg[p->cArgs - 1], length);
    }
    return S_OK;
  });
}

// The person list's and the chat's events come to this window's sinks.
void CTableWnd::AdvisePanes() {
  if (CTablePersonListImp* list = m_GameManager.m_pPersonList; list && list->m_wndPersonList)
    list->m_wndPersonList->Advise(ptb_controls::kDiidCohortPaneEvents, [this](DISPID id, const DISPPARAMS* p) -> HRESULT {
      OnPersonListEvent(id, p);
      return S_OK;
    });
  if (CGameChatImp* chat = m_GameManager.m_pChat; chat && chat->m_wndChat && !Review())
    chat->m_wndChat->Advise(ptb_controls::kDiidParleyEvents, [this](DISPID id, const DISPPARAMS* p) -> HRESULT {
      OnChatEvent(id, p);
      return S_OK;
    });
}

// Shows the windows of the panes that are not folded and hides none; hiding is done by the two
// Check functions. Index 0 is the show board, 1 the person list, 2 the chat. The refresh flag is
// set when the heights were kept and makes the person list refresh its contents too.
void CTableWnd::ShowPaneWindows(bool refresh) {
  if (m_bPaneShown[1]) {
    if (HWND w = PersonListWindow()) ::ShowWindow(w, SW_SHOW);
    if (refresh && m_GameManager.m_pPersonList && m_GameManager.m_pPersonList->GetPersonListControl())
      m_GameManager.m_pPersonList->Refresh();
  }
  if (m_bPaneShown[2])
    if (HWND w = ChatWindow()) ::ShowWindow(w, SW_SHOW);
  if (m_bPaneShown[0])
    if (HWND w = ShowBoardWindow()) ::ShowWindow(w, SW_SHOW);
}

void CTableWnd::CalcPaneHeights(int c, int h) {
  int& last = LastClientHeight();
  // An unchanged client height keeps the current pane heights instead of resetting them to the
  // default split. The test for 0 is needed because the remembered height is shared by the
  // process: a new window of the same height would otherwise never get its first calculation.
  if (m_nPaneHeight[0] != 0 && c == last) {
    ShowPaneWindows(true);
    return;
  }
  last = c;
  // Example for h = 600 with nothing folded: the show board gets min(200, 160) = 160, the person
  // list 600 * 3 / 12 = 150 and the chat the remaining 290. A folded upper pane counts with its
  // bar height, and the chat takes up what that frees.
  m_nPaneHeight[0] = static_cast<int16_t>(m_bPaneShown[0] ? std::min(h / 3, 160) : m_nBarHeight);
  m_nPaneHeight[1] = static_cast<int16_t>(m_bPaneShown[1] ? h * 3 / 12 : m_nBarHeight);
  m_nPaneHeight[2] = static_cast<int16_t>(h - m_nPaneHeight[1] - m_nPaneHeight[0]);
  ShowPaneWindows(false);
}

// Places a part inside its pane, below the title bar and between the side borders taken from the
// skin. With a pane from 700 to 1000 and both borders 5 wide, the part starts at 705 and is 290
// wide. A part that was not created is skipped.
void CTableWnd::MovePane(VRoomImp* part, const RECT& r) {
  if (!part) return;
  part->Move(r.left + Skin(118), r.top + m_nBarHeight, r.right - Skin(120) - r.left - Skin(118),
             r.bottom - r.top - m_nBarHeight);
}

void CTableWnd::MoveParts() {
  MovePane(m_GameManager.m_pSeatShowBoard, m_Rect_ShowBoard);
  MovePane(m_GameManager.m_pPersonList, m_Rect_PersonList);
  if (!Review()) MovePane(m_GameManager.m_pChat, m_Rect_Chat);
  // The play table is inset by its own skin values on all four sides. It has no pane bar, so
  // m_nBarHeight plays no part here.
  const RECT& g = m_Rect_Game;
  m_GameManager.MoveTable(g.left + Skin(107), g.top + Skin(108), g.right - Skin(125) - g.left - Skin(107),
                          g.bottom - Skin(126) - g.top - Skin(108));
}

void CTableWnd::InvalidateParts() {
  // A part may be missing or its window already destroyed, so both the handle and the window
  // behind it are checked.
  auto inv = [](HWND w) {
    if (w && IsWindow(w)) ::InvalidateRect(w, nullptr, TRUE);
  };
  inv(ChatWindow());
  inv(ShowBoardWindow());
  inv(PersonListWindow());
  if (CLinkSalonImp* t = m_GameManager.m_pTable) {
    inv(t->m_wndLinkTable.m_hWnd);
    // Bounded by the smaller of the two counts, so that no index goes beyond the players or the
    // boards.
    const int n = std::min(t->CountPlayers(), t->BoardCount());
    for (int i = 0; i < n; ++i) inv(t->BoardWindow(i));
    inv(t->m_Buttons.m_hWnd);
    if (t->m_wndRanking) inv(t->m_wndRanking->Window());
  }
}

// Decides anew from their rectangles whether the show board and the person list are folded. The
// limit itself still folds: a height of 40 hides the window, 41 shows it and moves the part into
// place. The frames are drawn last, when the flags already hold the new state.
void CTableWnd::CheckShowBoardPane() {
  auto check = [&](int pane, const RECT& r, int limit, HWND w, VRoomImp* part, UINT redraw) {
    if (r.bottom - r.top <= limit) {
      m_bPaneShown[pane] = 0;
      if (w) ::ShowWindow(w, SW_HIDE);
    } else {
      m_bPaneShown[pane] = 1;
      if (w) ::ShowWindow(w, SW_SHOW);
      MovePane(part, r);
      if (w && redraw) ::RedrawWindow(w, nullptr, nullptr, redraw);
    }
  };
  check(0, m_Rect_ShowBoard, 40, ShowBoardWindow(), m_GameManager.m_pSeatShowBoard, 0);
  check(1, m_Rect_PersonList, 40, PersonListWindow(), m_GameManager.m_pPersonList, RDW_INVALIDATE);
  DrawPanelFrames();
}

// The same decision for the person list and the chat, where the chat folds at a height of 50 or
// less. In review mode window and part are both null, so for the chat pane just the flag changes.
void CTableWnd::CheckChatPane() {
  auto check = [&](int pane, const RECT& r, int limit, HWND w, VRoomImp* part, bool erase) {
    if (r.bottom - r.top <= limit) {
      m_bPaneShown[pane] = 0;
      if (w) ::ShowWindow(w, SW_HIDE);
    } else {
      m_bPaneShown[pane] = 1;
      if (w) ::ShowWindow(w, SW_SHOW);
      MovePane(part, r);
      if (w && erase) ::InvalidateRect(w, nullptr, TRUE);
    }
  };
  check(1, m_Rect_PersonList, 40, PersonListWindow(), m_GameManager.m_pPersonList, false);
  check(2, m_Rect_Chat, 50, ChatWindow(), Review() ? nullptr : m_GameManager.m_pChat, true);
  DrawPanelFrames();
}

// ---- Commands ------------------------------------------------------------------------------------
void CTableWnd::OpenHelpUrl() {
  ShellExecuteA(m_hWnd, "open", "IExplore.exe", theApp.Settings().m_strHelpUrl.c_str(), nullptr, SW_SHOWNORMAL);
}

void CTableWnd::OpenPageUrl() {
  ShellExecuteA(m_hWnd, "open", "IExplore.exe", theApp.Settings().m_strPageUrl.c_str(), nullptr, SW_SHOWNORMAL);
}

void CTableWnd::ShowSettingsDialog() {
  CLinkSalonImp* table = m_GameManager.m_pTable;
  if (!table) return;
  // Built on first use and kept afterwards. The table pointer is handed over, and captured by the
  // sound callback, this one time, so the dialog stays tied to the table that existed then.
  if (!m_pSetDlg) {
    m_pSetDlg = std::make_unique<CSetDialog>(this);
    m_pSetDlg->SetTable(table, [table](int32_t on) { table->SetSoundOn(on); });
    m_pSetDlg->SetImagePath(m_strImagePath.c_str());
  }
  m_pSetDlg->ShowOver(m_hWnd);
}

void CTableWnd::ExitTable() { theApp.OnAppExit(); }

CShowElement* CTableWnd::GetCaptionElements() { return theApp.GetCaptionElements(); }

HINSTANCE CTableWnd::ReloadResourceLibrary() { return theApp.ReloadGameLibrary(); }

void CTableWnd::ReloadSkin(HINSTANCE lib) {
  // These bitmaps are shared globals, so the old background is deleted before its handle is
  // overwritten. Without a library the handle becomes null, and the remaining steps still run.
  TableBitmaps& b = GetTableBitmaps();
  if (b.tableBackground) DeleteObject(b.tableBackground);
  b.tableBackground = lib ? LoadBitmapA(lib, "TABLE_BK2") : nullptr;
  if (CTablePersonListImp* list = m_GameManager.m_pPersonList; list && list->GetPersonListControl()) {
    list->GetPersonListControl()->Op22(Addr(lib));
    list->GetPersonListControl()->Op9(Skin(103));
  }
  if (CLinkSalonImp* t = m_GameManager.m_pTable; t && t->m_pRanking) {
    m_fiRankingBk = RankingBackground(theApp.GetProgramFolder(), 0);
    // The control receives the address of the record, so it has to be a member: a local one would
    // be gone after this call.
    t->m_pRanking->Op20(Addr(&m_fiRankingBk));
  }
  if (!Review() && m_GameManager.m_pChat && m_GameManager.m_pChat->GetChatControl())
    m_GameManager.m_pChat->SetSkinValue(Skin(106));
  InvalidateParts();
}

void CTableWnd::InitButtons() {
  const std::string& img = m_strImagePath;
  const std::string grey = img + "\\setup_gray.png";
  platform::Trace("%s", grey.c_str());
  m_wndSetup.LoadImages(grey.c_str(), (img + "\\setup_color.png").c_str(), 2, 2);
  for (const char* tip : {"帮助", "设置", "商城", "退出"}) m_wndSetup.AddToolTipText(tip);
  m_wndSetup.SetNotifyWnd(m_hWnd);
  m_wndSetup.EnableWindow(TRUE);
  m_wndSetup.ShowWindow(SW_SHOW);
  m_wndSetup.CreateToolTips();
  m_wndTitle.LoadImages((img + "\\icon_1.png").c_str(), (img + "\\icon_1_gray.png").c_str(),
                        (img + "\\icon_2.png").c_str(), (img + "\\icon_2_gray.png").c_str(), 3, 1);
}

// ---- Control events ------------------------------------------------------------------------------
void CTableWnd::OnSocketStatus(int16_t status) {
  CLinkSalonImp* t = m_GameManager.m_pTable;
  if (!t) return;
  switch (status) {
    case 1:
      t->OnSocketConnected();
      break;
    case 0:
      t->OnSocketConnectFailed();
      break;
    // Status 5 drops the pending moves and restarts the move number at 0. The two belong together,
    // as moves left from the old count would not fit the new one.
    case 5:
      t->m_PendingMoves.clear();
      t->m_nMoveNo = 0;
      break;
    default:
      break;
  }
}

void CTableWnd::OnSocketData(const VARIANT& data, LONG length) {
  CLinkSalonImp* t = m_GameManager.m_pTable;
  if (!t) return;
  // The bytes come as an address: an integer variant of pointer size (or 32 bits), nothing else.
  intptr_t address = 0;
  if (data.vt == VT_I8) address = static_cast<intptr_t>(data.llVal);
  else if (data.vt == VT_I4) address = static_cast<intptr_t>(data.lVal);
  else {
    platform::Trace("table window: data event with a variant of type %d, dropped", static_cast<int>(data.vt));
    return;
  }
  // The length has to match exactly what the socket had requested. If 8 bytes were asked for and
  // the event reports 6, it is dropped before the address is read.
  const int32_t asked = t->Socket().Requested();
  if (address == 0 || length <= 0 || length != asked) {
    platform::Trace("table window: data event of %d bytes where %d were asked for, dropped", static_cast<int>(length),
                    static_cast<int>(asked));
    return;
  }
  t->OnReceive(m_hWnd, reinterpret_cast<const uint8_t*>(address), length);
}

// Whatever its id, the event needs a non-zero person as first argument, otherwise it is ignored.
// In review mode null is passed on in place of the chat.
void CTableWnd::OnPersonListEvent(DISPID id, const DISPPARAMS* p) {
  intptr_t person = 0;
  if (FAILED(platform::com::DispArgIntPtr(p, 0, &person, nullptr)) || !person) return;
  if (!m_GameManager.m_pPersonList) return;
  // The person is looked up among the table's persons: one who has left is not read.
  m_GameManager.m_pPersonList->OnControlEvent(id, person, Review() ? nullptr : m_GameManager.m_pChat);
}

void CTableWnd::OnChatEvent(DISPID id, const DISPPARAMS* p) {
  if (Review() || !m_GameManager.m_pChat) return;
  CGameChatImp* chat = m_GameManager.m_pChat;
  CLinkSalonImp* t = m_GameManager.m_pTable;
  // Events carry different numbers of arguments. One that cannot be read leaves its 0, and the
  // cases below test the addresses they are about to use, so the results of the conversions are
  // not examined here.
  intptr_t a = 0, b = 0, c = 0;
  platform::com::DispArgIntPtr(p, 0, &a, nullptr);
  platform::com::DispArgIntPtr(p, 1, &b, nullptr);
  platform::com::DispArgIntPtr(p, 2, &c, nullptr);
  switch (id) {
    case 1: {
      if (!a || !c) return;
      const auto& style = *reinterpret_cast<const ChatTextStyle*>(a);
      const char* text = reinterpret_cast<const char*>(c);
      PersonRecord* me = theApp.Settings().m_pMe;
      // A banned person's text ends here, before either way of sending. The sound and the
      // four-second notice need the play table, but the text is held back without it too.
      if (me && me->IsChatBanned()) {
        if (t) {
          t->PlaySound("IDW_FAIL");
          t->ShowTimedNotice("对不起，这段时间你被剥夺聊天的权利", 4000);
        }
        return;
      }
      // Text goes out by the normal way once the table has started, and sending also restarts the
      // keep-alive. Before that, or without a play table, SendChatOnStart takes it.
      if (t && t->m_bTableStarted) {
        t->RestartKeepAlive();
        chat->SendChat(style, b, text);
      } else {
        chat->SendChatOnStart(style, b, text);
      }
      break;
    }
    case 2: chat->OnEvent2(); break;
    case 3: chat->OnEvent3(); break;
    case 4:
      if (a && c) chat->SendCommandByKey(*reinterpret_cast<const ChatTextStyle*>(a), b, reinterpret_cast<const char*>(c));
      break;
    case 5: chat->SaveChatLogAs(); break;
    case 7: {
      // A magic action's line clicked in the chat plays the action again in the middle of the
      // board; only an item of this table's catalogue is taken.
      if (!t || !a) return;
      // The address from the event is just compared with the catalogue's items and never read
      // itself, so an outdated value finds no match and nothing happens.
      for (const auto& item : t->m_ActionManager.m_items)
        if (reinterpret_cast<intptr_t>(item.get()) == a) {
          t->ShowFlashPopup(0, item.get(), nullptr);
          break;
        }
      break;
    }
    default: break;
  }
}

// ---- Messages ------------------------------------------------------------------------------------
void CTableWnd::OnTimer(UINT_PTR id) {
  // The advert timer belongs to this window and is stopped on its first tick, even if there is no
  // browser. Any other timer id is passed to the play table.
  if (id == kAdvertTimer) {
    KillTimer(kAdvertTimer);
    if (IDispatch* browser = GetBrowser()) {
      const std::u16string url = platform::Cp936ToUtf16(theApp.Settings().m_strGameAdvUrl);
      VARIANT address{};
      address.vt = VT_BSTR;
      address.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(url.c_str()));
      // Automation marks an omitted optional argument with VT_ERROR and DISP_E_PARAMNOTFOUND. The
      // address is followed by four of these.
      VARIANT missing{};
      missing.vt = VT_ERROR;
      missing.scode = DISP_E_PARAMNOTFOUND;
      platform::com::DispInvoke(browser, ptb_controls::browser_dispid::kNavigate, DISPATCH_METHOD, {address, missing, missing, missing, missing});
      // The string was allocated here and stays ours during the call, so it is freed once the call
      // has returned.
      SysFreeString(address.bstrVal);
    }
    return;
  }
  if (CLinkSalonImp* t = m_GameManager.m_pTable) t->OnTimer(m_hWnd, static_cast<UINT>(id));
}

LRESULT CTableWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Timer messages end here: they go to OnTimer and the default handling, not to the base class's
  // WindowProc.
  if (msg == WM_TIMER) {
    OnTimer(static_cast<UINT_PTR>(wParam));
    return Default();
  }
  // The person list's owner-drawn information menu is tracked with this window as its owner.
  if ((msg == WM_MEASUREITEM || msg == WM_DRAWITEM) && CGameMenu::OnOwnerDrawMessage(msg, lParam)) return TRUE;
  return CPtbTableWnd3_Adv6::WindowProc(msg, wParam, lParam);
}
