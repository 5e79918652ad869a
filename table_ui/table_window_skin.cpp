// The table window's skin, layout and frame drawing (level 6): the values, bitmaps and icons
// read from the game's resource library, the rectangles of the play area, the right column and
// its panes, and the frame, title bar, caption text and pane caption bars.
#include "table_ui/table_window.h"

#include <algorithm>

#include "platform/base/base.h"
#include "platform/win/frame.h"
#include "table_ui/skin_text.h"

namespace {

constexpr int kValueBuffer = 19;   // a numbered value: at most 18 characters
constexpr int kFolderBuffer = 32;  // the image folder's name: at most 31 characters
// Layout values, in the order they are read; kept as 16-bit numbers.
constexpr int kLayoutValues[] = {107, 108, 125, 126, 109, 110, 111, 112, 114, 116, 113, 115, 118, 120,
                                 119, 121, 124, 127, 130, 132, 134, 131, 133, 129, 128, 135, 136, 148};
// Every numbered value LoadSkin reads, in its order.
constexpr int kReadOrder[] = {101, 102, 103, 104, 105, 106, 137, 107, 108, 125, 126, 109, 110, 111, 112, 114,
                              116, 113, 115, 118, 120, 119, 121, 153, 124, 127, 128, 129, 135, 136, 130, 132,
                              134, 131, 133, 138, 139, 140, 141, 142, 143, 144, 145, 146, 148};

// Decides which values ReadSkinValues cuts to 16 bits. Colours such as 101 and 137 have to stay
// out of the list, because a COLORREF uses 24 bits and would lose its top byte.
bool IsLayoutValue(int id) {
  for (int v : kLayoutValues)
    if (v == id) return true;
  return false;
}

// Deletes the old bitmap first, so repeated loads do not pile up handles. If the load fails, b
// ends up null rather than pointing at the deleted bitmap.
void Replace(HBITMAP& b, HINSTANCE lib, const char* name) {
  if (b) DeleteObject(b);
  b = LoadBitmapA(lib, name);
}

}  // namespace

// Has to run before LoadPieces, which takes its colours from the values stored here.
void CPtbTableWnd3_Adv6::ReadSkinValues(HINSTANCE lib, bool firstLoad) {
  const std::string folder = table_ui::SkinString(lib, 147, kFolderBuffer);
  m_strImagePath = table_ui::ProgramFolder() + "\\" + folder;
  for (int id : kReadOrder) {
    if (id == 153 && !firstLoad) continue;  // a reload keeps the grip colour of the first skin
    int32_t v = table_ui::SkinNumber(lib, static_cast<UINT>(id), kValueBuffer);
    // Value 124 is the height of the browser strip above the panes in Layout. On a screen at most
    // 600 pixels high, the first load fixes it at 80, whatever the library says.
    if (id == 124 && firstLoad && GetSystemMetrics(SM_CYSCREEN) <= 600) v = 80;
    // The cast wraps instead of clamping: a layout value of 70000 is stored as 4464.
    SetSkin(id, IsLayoutValue(id) ? static_cast<int16_t>(v) : v);
  }
}

// Shared by the first load and the reload. It can change m_nBarHeight but moves no rectangles, so
// the split areas follow only at the next Layout.
void CPtbTableWnd3_Adv6::LoadPieces(HINSTANCE lib) {
  Replace(m_bmpSeparator, lib, "IDB_SEPERATOR");
  Replace(m_bmpDlgButton, lib, "IDB_DLG_BUTTON_BK");
  m_hIconClose = LoadIconA(lib, "CAPTION_CLOSE");
  m_hIconMax = LoadIconA(lib, "CAPTION_MAX");
  m_hIconMin = LoadIconA(lib, "CAPTION_MIN");
  m_hIconNormal = LoadIconA(lib, "CAPTION_NORMAL");
  // The brush is made from the separator bitmap loaded above, so it has to be rebuilt after it.
  // SetBrush must follow each time, because the brush handed over earlier has just been deleted;
  // without a bitmap it passes null.
  if (m_brushSeparator) DeleteObject(m_brushSeparator);
  m_brushSeparator = m_bmpSeparator ? CreatePatternBrush(m_bmpSeparator) : nullptr;
  m_wndSplitter.SetBrush(m_brushSeparator);
  m_frameOuter.SetColor(static_cast<COLORREF>(Skin(101)));
  m_frameOuter.Load(lib, "IDB_BORDER51", "IDB_BORDER53", "IDB_BORDER57", "IDB_BORDER59", "IDB_BORDER55",
                    "IDB_BORDER54", "IDB_BORDER56", "IDB_BORDER58");
  m_frameGame.SetColor(static_cast<COLORREF>(Skin(101)));
  m_frameGame.Load(lib, "IDB_BORDER61", "IDB_BORDER63", "IDB_BORDER66", "IDB_BORDER68", "IDB_BORDER64",
                   "IDB_BORDER62", "IDB_BORDER65", "IDB_BORDER67");
  m_frameRight.Load(lib, "IDB_BORDER81", "IDB_BORDER83", "IDB_BORDER86", "IDB_BORDER88", "IDB_BORDER84",
                    "IDB_BORDER82", "IDB_BORDER85", "IDB_BORDER87");
  m_frameRight.SetColor(static_cast<COLORREF>(Skin(102)));
  m_barPane.Load(lib, "IDB_BORDER41", "IDB_BORDER42", "IDB_BORDER43");
  m_barPane.SetColor(static_cast<COLORREF>(Skin(153)));
  // The bar is as high as its left piece; if that piece is missing, the previous height stays.
  if (m_barPane.HasLeft()) m_nBarHeight = static_cast<int16_t>(m_barPane.PieceSize().cy);
  m_barTitle.Load(lib, "IDB_TITLE1", "IDB_TITLE2", "IDB_TITLE3");
  Replace(m_bmpListLeft, lib, "IDB_LISTLEFT");
  Replace(m_bmpListMid, lib, "IDB_LISTMID");
  Replace(m_bmpListRight, lib, "IDB_LISTRIGHT");
  Replace(m_bmpCenter, lib, "TABLE_CENTER1");
}

// Values come first, since the title's back colour and LoadPieces read them. The button and part
// hooks run last, when colours, bitmaps and bar height are in place.
void CPtbTableWnd3_Adv6::LoadSkin(HINSTANCE lib, int) {
  ReadSkinValues(lib, true);
  if (m_fontCaption) DeleteObject(m_fontCaption);
  m_fontCaption = CreateFontA(12, 6, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  m_hCursorArrow = LoadCursorA(nullptr, IDC_ARROW);
  m_hCursorSizeWE = LoadCursorA(nullptr, IDC_SIZEWE);
  m_hCursorSizeNS = LoadCursorA(nullptr, IDC_SIZENS);
  m_wndTitle.SetBackColor(static_cast<COLORREF>(Skin(141)));
  LoadPieces(lib);
  InitButtons();
  OnCreateParts();
}

// Leaves the font, cursors, title back colour, buttons and parts as LoadSkin made them. It neither
// lays out nor repaints.
void CPtbTableWnd3_Adv6::ReloadFrameSkin(HINSTANCE lib) {
  ReadSkinValues(lib, false);
  LoadPieces(lib);
}

// Derives each bar from the top of its pane, inset by 118 on the left and 120 on the right. With
// insets 4 and 6, a pane from 728 to 1020 gets a bar from 732 to 1014.
void CPtbTableWnd3_Adv6::CaptionBars() {
  auto bar = [&](const RECT& pane, RECT* out) {
    *out = RECT{pane.left + Skin(118), pane.top, pane.right - Skin(120), pane.top + m_nBarHeight};
  };
  bar(m_Rect_ShowBoard, &m_Rect_ShowBoardBar);
  bar(m_Rect_PersonList, &m_Rect_PersonListBar);
  bar(m_Rect_Chat, &m_Rect_ChatBar);
}

// The rectangles build on one another: the game area gives the column's left edge, and each pane
// starts at the bottom of the one above. Keep the order when adding one.
void CPtbTableWnd3_Adv6::Layout(int x, int y, int cx, int cy) {
  const int W = m_nRightWidth, B = m_nBarHeight;
  // The height left for the three panes. With cy 768 and the five values 5, 30, 100, 20 and 5, it
  // is 608.
  const int16_t area = static_cast<int16_t>(cy - Skin(121) - Skin(113) - Skin(124) - Skin(119) - Skin(115));
  CalcPaneHeights(cy, area);
  const int h1 = m_nPaneHeight[0], h2 = m_nPaneHeight[1], h3 = m_nPaneHeight[2];
  // The left margin 114 is added on both sides, so the width is exactly cx - W: for cx 1024, W 300
  // and margin 4, the area runs from 4 to 728.
  m_Rect_Game = RECT{x + Skin(114), y + Skin(110), x + cx + Skin(114) - W, y + cy - Skin(115)};
  const int T = y + Skin(112) + Skin(119) + Skin(124);
  m_Rect_ShowBoard = RECT{m_Rect_Game.right, T, x + cx - Skin(116), T + h1};
  // Centres the picture in the right column: between 728 and 1020, a 200 pixel picture starts at
  // 728 + 92 / 2 = 774. Without a picture the rectangle is empty, 20 pixels into the column.
  const SIZE setup = m_wndSetup.GetImageSize();
  if (setup.cx > 0 && setup.cy > 0) {
    const int left = m_Rect_Game.right + (x + cx - Skin(116) - m_Rect_Game.right - setup.cx) / 2;
    m_Rect_Setup = RECT{left, Skin(148), left + setup.cx, Skin(148) + setup.cy};
  } else {
    m_Rect_Setup = RECT{m_Rect_Game.right + 20, Skin(148), m_Rect_Game.right + 20, Skin(148)};
  }
  const SIZE title = m_wndTitle.GetImageSize();
  RECT wr{};
  if (m_hWnd) GetWindowRect(&wr);
  // Right-aligned to the real window width, not to cx, so the window must have its new size before
  // Layout runs. A width of 1024 with a frame of 4 gives 1012.
  const int right = (wr.right - wr.left) - GetSystemMetrics(SM_CXFRAME) - 8;
  m_Rect_Title = RECT{right - title.cx, Skin(128), right, Skin(128) + title.cy};
  // The browser fills the strip of height 124 directly above the first pane, with the same side
  // insets as the caption bars.
  if (HWND browser = GetBrowserWindow())
    ::MoveWindow(browser, m_Rect_ShowBoard.left + Skin(118), y + Skin(112) + Skin(119),
                 m_Rect_ShowBoard.right - Skin(120) - (m_Rect_ShowBoard.left + Skin(118)),
                 m_Rect_ShowBoard.top - (y + Skin(112) + Skin(119)), FALSE);
  m_Rect_PersonList = RECT{m_Rect_ShowBoard.left, m_Rect_ShowBoard.bottom, m_Rect_ShowBoard.right,
                           m_Rect_ShowBoard.bottom + h2};
  m_Rect_Chat = RECT{m_Rect_PersonList.left, m_Rect_PersonList.bottom, m_Rect_PersonList.right,
                     m_Rect_PersonList.bottom + h3};
  CaptionBars();
  MoveParts();
  // Reaches 5 pixels beyond the caption bar above and below: a pane top of 300 and a bar of 20
  // give 295 to 325.
  m_Rect_Split1 = RECT{m_Rect_PersonList.left, m_Rect_PersonList.top - 5, m_Rect_PersonList.right,
                       m_Rect_PersonList.top + B + 5};
  m_Rect_Split2 = RECT{m_Rect_Chat.left, m_Rect_Chat.top - 5, m_Rect_Chat.right, m_Rect_Chat.top + B + 5};
  // As wide as the left inset 118, and starting below the first caption bar so that the two do not
  // overlap.
  m_Rect_VSplit = RECT{m_Rect_Game.right, m_Rect_ShowBoard.top + B, m_Rect_Game.right + Skin(118), m_Rect_Game.bottom};
  // Two 24 pixel squares measured back from the game area's right edge: for 728, exit spans 654 to
  // 678 and setup 594 to 618.
  const int R = m_Rect_Game.right - 50;
  const int top = y + Skin(110) + Skin(140);
  m_Rect_ExitText = RECT{R - 24, top, R, top + 24};
  m_Rect_SetupText = RECT{R - 24 - 60, top, R - 60, top + 24};
  RebuildFrameBuffer();
}

void CPtbTableWnd3_Adv6::DrawRightFrame(HDC dc) {
  m_frameRight.Draw(dc, m_Rect_ShowBoard.left, Skin(112), m_Rect_ShowBoard.right - m_Rect_ShowBoard.left,
                    m_Rect_Game.bottom - Skin(112));
}

// A nonzero value 130 centres the text across the whole client width; otherwise it is left-aligned
// in the box given by 132, 131, 134 and 133.
void CPtbTableWnd3_Adv6::DrawCaptionText(HDC dc) {
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  SetTextColor(dc, static_cast<COLORREF>(Skin(137)));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, m_fontCaption);
  if (Skin(130)) {
    RECT box{client.left, Skin(131), client.right, Skin(133)};
    DrawTextA(dc, m_strCaption.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  } else {
    RECT box{Skin(132), Skin(131), Skin(134), Skin(133)};
    DrawTextA(dc, m_strCaption.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER);
  }
  // Takes m_fontCaption out of the DC again, since LoadSkin may delete the font later.
  SelectObject(dc, old);
}

void CPtbTableWnd3_Adv6::DrawTitleBar(HDC dc) {
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  if (Skin(127) == 0) m_barTitle.DrawTitle(dc, 0, 0, client.right, Skin(113));
  else m_barTitle.DrawStretched(dc, 0, 0, client.right, Skin(113));
}

// Paints from back to front, so the bars and text must come after the frames they lie on. It also
// moves the setup and title windows, so it does more than fill dc.
void CPtbTableWnd3_Adv6::DrawFrame(HDC dc) {
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  m_frameOuter.Draw(dc, 0, 0, client.right, client.bottom);
  // The title bar and the command labels belong to the frame too, so that the background
  // copied on every erase never paints over them.
  DrawTitleBar(dc);
  m_frameGame.Draw(dc, m_Rect_Game.left, m_Rect_Game.top, m_Rect_Game.right - m_Rect_Game.left,
                   m_Rect_Game.bottom - m_Rect_Game.top);
  DrawRightFrame(dc);
  // Computed again because a reload can change the bar height without a Layout.
  CaptionBars();
  for (const RECT* bar : {&m_Rect_ShowBoardBar, &m_Rect_PersonListBar, &m_Rect_ChatBar})
    m_barPane.DrawGrip(dc, bar->left, bar->top, bar->right - bar->left, bar->bottom - bar->top);
  DrawCaptionText(dc);
  if (Skin(138) == 1) DrawButtonCaptions(dc);
  DrawCaptionButtons(dc);
  platform::Trace("m_Rect_Setup:(%d,%d,%d,%d)", static_cast<int>(m_Rect_Setup.left), static_cast<int>(m_Rect_Setup.top),
                  static_cast<int>(m_Rect_Setup.right), static_cast<int>(m_Rect_Setup.bottom));
  if (m_wndSetup.m_hWnd)
    m_wndSetup.SetWindowPos(nullptr, m_Rect_Setup.left, m_Rect_Setup.top, m_Rect_Setup.right - m_Rect_Setup.left,
                            m_Rect_Setup.bottom - m_Rect_Setup.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_wndTitle.m_hWnd)
    m_wndTitle.SetWindowPos(nullptr, m_Rect_Title.left, m_Rect_Title.top, m_Rect_Title.right - m_Rect_Title.left,
                            m_Rect_Title.bottom - m_Rect_Title.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Repeated after the move, so that the title window is repainted at its final place.
  DrawCaptionButtons(dc);
}

// Paints straight to the window and covers only the upper parts: title bar, game frame, top of the
// right frame, first pane bar and texts.
void CPtbTableWnd3_Adv6::DrawCaption() {
  if (!m_hWnd || !IsWindow(m_hWnd)) return;
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  DrawTitleBar(dc);
  m_frameGame.Draw(dc, m_Rect_Game.left, m_Rect_Game.top, m_Rect_Game.right - m_Rect_Game.left,
                   m_Rect_Game.bottom - m_Rect_Game.top);
  // The full frame size is passed along with a region of at most 200 rows: a height of 700 gives
  // 200, a height of 150 gives 150.
  const int fw = m_Rect_ShowBoard.right - m_Rect_ShowBoard.left, fh = m_Rect_Game.bottom - Skin(112);
  m_frameRight.DrawCached(dc, m_Rect_ShowBoard.left, Skin(112), fw, fh, m_Rect_ShowBoard.left, Skin(112), fw,
                          std::min(200, fh));
  m_barPane.DrawGrip(dc, m_Rect_ShowBoardBar.left, m_Rect_ShowBoardBar.top,
                     m_Rect_ShowBoardBar.right - m_Rect_ShowBoardBar.left,
                     m_Rect_ShowBoardBar.bottom - m_Rect_ShowBoardBar.top);
  DrawCaptionText(dc);
  DrawCaptionButtons(dc);
  if (Skin(138) == 1) DrawButtonCaptions(dc);
  ReleaseDC(m_hWnd, dc);
}

// The DC is unused, because the buttons belong to the title child window. That window gets the
// main window's maximised state first and is then repainted at once; with no main window the state
// is 0.
void CPtbTableWnd3_Adv6::DrawCaptionButtons(HDC) {
  HWND main = table_ui::MainWindowOf(m_hWnd);
  m_wndTitle.SetMaximized(main && (GetWindowLongA(main, GWL_STYLE) & WS_MAXIMIZE) ? 1 : 0);
  if (m_wndTitle.m_hWnd) m_wndTitle.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Repaints just the right column. The grips follow the frame, which would otherwise cover them.
void CPtbTableWnd3_Adv6::DrawPanelFrames() {
  if (!m_hWnd) return;
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  CaptionBars();
  DrawRightFrame(dc);
  for (const RECT* bar : {&m_Rect_ShowBoardBar, &m_Rect_PersonListBar, &m_Rect_ChatBar})
    m_barPane.DrawGrip(dc, bar->left, bar->top, bar->right - bar->left, bar->bottom - bar->top);
  ReleaseDC(m_hWnd, dc);
}
