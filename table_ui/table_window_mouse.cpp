// The table window's own surface under the mouse: the caption cells and commands, the pane
// caption lines that collapse and re-open the panes, the three separators with their feedback
// strip, and the move of the main window by the surface.
//
// Zones of m_nHotZone: -1 nothing, 0/1 pressed on the show-board/person-list caption line,
// 3/4 dragging the first/second separator, 10/11 over the person-list/chat caption bar,
// 14 over or dragging the vertical separator.
#include <cstdlib>

#include "table_ui/table_window.h"

namespace {

// A pointer that moved no further than this from the press is a click, not a drag.
constexpr int kClickSlop = 5;
// The right column and the play area keep at least this width.
constexpr int kMinRightWidth = 230;
constexpr int kMinGameWidth = 230;
// The chat keeps this much below the second separator.
constexpr int kMinChatBelowBand = 45;

bool In(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

HWND MainWindow(HWND table) { return GetAncestor(table, GA_ROOT); }

}  // namespace

void CPtbTableWnd3_Adv3::CaptionButtonRect(int index, RECT* out) {
  RECT client;
  GetClientRect(&client);
  out->right = client.right - (2 - index) * Skin(135) - 8;
  out->left = out->right - Skin(135);
  out->top = Skin(128);
  out->bottom = Skin(128) + Skin(136);
}

void CPtbTableWnd3_Adv3::RecalcDragBands() {
  const int B = m_nBarHeight;
  m_Rect_Split1 = RECT{m_Rect_PersonList.left, m_Rect_PersonList.top - 5, m_Rect_PersonList.right,
                       m_Rect_PersonList.top + B + 5};
  m_Rect_Split2 = RECT{m_Rect_Chat.left, m_Rect_Chat.top - 5, m_Rect_Chat.right, m_Rect_Chat.top + B + 5};
  m_Rect_VSplit = RECT{m_Rect_Game.right, m_Rect_ShowBoard.top + B, m_Rect_Game.right + Skin(118), m_Rect_Game.bottom};
}

void CPtbTableWnd3_Adv3::RecalcPaneHeights() {
  m_nPaneHeight[0] = static_cast<int16_t>(m_Rect_ShowBoard.bottom - m_Rect_ShowBoard.top);
  m_nPaneHeight[1] = static_cast<int16_t>(m_Rect_PersonList.bottom - m_Rect_PersonList.top);
  m_nPaneHeight[2] = static_cast<int16_t>(m_Rect_Chat.bottom - m_Rect_Chat.top);
}

void CPtbTableWnd3_Adv3::CollapsePane(int i) {
  if (i < 0 || i > 1 || !m_bPaneShown[i]) return;
  const bool otherShown = m_bPaneShown[(i + 1) % 3] || m_bPaneShown[(i + 2) % 3];
  if (!otherShown) return;
  m_bPaneShown[i] = 0;
  const int B = m_nBarHeight;
  if (i == 0) {
    m_Rect_ShowBoard.bottom = m_Rect_PersonList.top = m_Rect_ShowBoard.top + B;
    RecalcPaneHeights();
    CheckShowBoardPane();
  } else {
    m_Rect_PersonList.bottom = m_Rect_Chat.top = m_Rect_PersonList.top + B;
    RecalcPaneHeights();
    CheckChatPane();
  }
}

void CPtbTableWnd3_Adv3::ExpandPane(int i) {
  if (i < 0 || i > 1 || m_bPaneShown[i]) return;
  m_bPaneShown[i] = 1;
  const int listHeight = m_Rect_PersonList.bottom - m_Rect_PersonList.top;
  const int chatHeight = m_Rect_Chat.bottom - m_Rect_Chat.top;
  // The show board takes half of the person list, else half of the chat, moving the
  // collapsed person list down with the chat's top.
  auto takeFromChat = [&] {
    const int half = chatHeight / 2;
    m_Rect_Chat.top += half;
    m_Rect_PersonList.top += half;
    m_Rect_PersonList.bottom += half;
    m_Rect_ShowBoard.bottom = m_Rect_PersonList.top;
    RecalcPaneHeights();
    CheckChatPane();
    CheckShowBoardPane();
  };
  auto takeFromList = [&] {
    m_Rect_PersonList.top += listHeight / 2;
    m_Rect_ShowBoard.bottom = m_Rect_PersonList.top;
    RecalcPaneHeights();
    CheckShowBoardPane();
  };
  if (i == 0) {
    if (m_bPaneShown[1]) takeFromList();
    else if (m_bPaneShown[2]) takeFromChat();
    // Both lower panes collapsed (the derived window may hide a pane it finds too small):
    // half of the larger one, so that the re-opened show board is never left at bar height.
    else if (chatHeight > listHeight) takeFromChat();
    else takeFromList();
    return;
  }
  if (m_bPaneShown[2]) {
    m_Rect_Chat.top += chatHeight / 2;
    m_Rect_PersonList.bottom = m_Rect_Chat.top;
    RecalcPaneHeights();
    CheckChatPane();
    return;
  }
  // The chat collapsed: the show board gives up the lower half of its height to the person
  // list; the chat keeps its rectangle below.
  m_Rect_ShowBoard.bottom -= (m_Rect_ShowBoard.bottom - m_Rect_ShowBoard.top) / 2;
  m_Rect_PersonList.top = m_Rect_ShowBoard.bottom;
  RecalcPaneHeights();
  CheckShowBoardPane();
  CheckChatPane();
}

void CPtbTableWnd3_Adv3::DrawDragFeedback() {
  if (m_nHotZone != 3 && m_nHotZone != 4 && m_nHotZone != 14) return;
  HDC dc = GetDC(m_hWnd);
  int x = m_Rect_ShowBoard.left + Skin(118), y, cx = m_Rect_ShowBoard.right - Skin(120) - x, cy = 6;
  if (m_nHotZone == 3) {
    const RECT& b = m_Rect_PersonListBar;
    if (dc) m_barPane.Draw(dc, b.left, b.top, b.right - b.left, b.bottom - b.top);
    y = m_Rect_Split1.top;
  } else if (m_nHotZone == 4) {
    const RECT& b = m_Rect_ChatBar;
    if (dc) m_barPane.DrawGrip(dc, b.left, b.top, b.right - b.left, b.bottom - b.top);
    y = m_Rect_Split2.top;
  } else {
    x = m_Rect_VSplit.left;
    y = m_Rect_VSplit.top;
    cx = 6;
    cy = m_Rect_VSplit.bottom - m_Rect_VSplit.top;
  }
  if (dc) ReleaseDC(m_hWnd, dc);
  m_wndSplitter.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  m_wndSplitter.ShowWindow(SW_SHOW);
  m_wndSplitter.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CPtbTableWnd3_Adv4::OnLButtonDown(UINT, POINT p) {
  RECT cell;
  CaptionButtonRect(2, &cell);
  if (In(cell, p)) {
    ExitTable();
    return;
  }
  HWND main = MainWindow(m_hWnd);
  CaptionButtonRect(1, &cell);
  if (In(cell, p)) {
    ::ShowWindow(main, (::GetWindowLongA(main, GWL_STYLE) & WS_MAXIMIZE) ? SW_SHOWNORMAL : SW_MAXIMIZE);
    Default();
    return;
  }
  CaptionButtonRect(0, &cell);
  if (In(cell, p)) {
    ::ShowWindow(main, SW_MINIMIZE);
    Default();
    return;
  }
  // The command boxes with their labels to the right.
  RECT setup = m_Rect_SetupText, exit = m_Rect_ExitText;
  setup.right += 25;
  exit.right += 25;
  if (In(setup, p)) {
    OpenPageUrl();
    return;
  }
  if (In(exit, p)) {
    ExitTable();
    return;
  }
  OnTablePress(p);
}

void CPtbTableWnd3_Adv4::OnTablePress(POINT p) {
  m_bPressed = 1;
  m_ptLast = p;
  RecalcDragBands();
  const RECT& sb = m_Rect_ShowBoard;
  const RECT& pl = m_Rect_PersonList;
  if (In(RECT{sb.left, sb.top - 20, sb.right, sb.top + 20}, p)) m_nHotZone = 0;
  else if (In(RECT{pl.left, pl.top - 20, pl.right, pl.top + 20}, p)) m_nHotZone = 1;
  else m_nHotZone = -1;
  Default();
  // The main window moves by the surface, except from a caption line or a drag band, whose
  // press belongs to the pane click or the separator drag.
  HWND main = MainWindow(m_hWnd);
  const bool onBand = In(m_Rect_Split1, p) || In(m_Rect_Split2, p) || In(m_Rect_VSplit, p);
  if (m_nHotZone != -1 || onBand || (::GetWindowLongA(main, GWL_STYLE) & WS_MAXIMIZE)) return;
  // The move loop takes the rest of the gesture: the release does not come back here.
  m_bPressed = 0;
  PostMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(p.x, p.y));
}

void CPtbTableWnd3_Adv3::OnMouseMove(UINT, POINT p) {
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    if (TrackMouseEvent(&tme)) m_bTrackingLeave = 1;
  }
  const RECT A{m_Rect_Split1.left, m_Rect_Split1.top - 30, m_Rect_Split1.right, m_Rect_Split1.bottom + 30};
  const RECT Bz{m_Rect_Split2.left, m_Rect_Split2.top - 30, m_Rect_Split2.right, m_Rect_Split2.bottom + 30};
  const RECT V{m_Rect_VSplit.left - 50, m_Rect_VSplit.top - 20, m_Rect_VSplit.right + 50, m_Rect_VSplit.bottom};

  if (!m_bPressed) {
    if (In(m_Rect_PersonListBar, p)) m_nHotZone = 10;
    else if (In(m_Rect_ChatBar, p)) m_nHotZone = 11;
    if (In(V, p)) m_nHotZone = 14;
    Default();
    return;
  }
  const int dx = p.x - m_ptLast.x, dy = p.y - m_ptLast.y;
  // A press on a caption line stays a click while the pointer keeps near the press.
  if ((m_nHotZone == 0 || m_nHotZone == 1) && std::abs(dx) <= kClickSlop && std::abs(dy) <= kClickSlop) {
    Default();
    return;
  }
  RECT client;
  GetClientRect(&client);
  auto capture = [&] {
    if (GetCapture() != m_hWnd) SetCapture(m_hWnd);
  };
  if (In(V, p)) {
    m_nHotZone = 14;
    capture();
    const bool refused = m_Rect_VSplit.right + dx > client.right - kMinRightWidth || std::abs(dx) <= kClickSlop ||
                         m_Rect_VSplit.left + dx >= client.right - client.left - kMinRightWidth ||
                         m_Rect_VSplit.left + dx < client.left + Skin(114) + kMinGameWidth;
    if (!refused) {
      OffsetRect(&m_Rect_VSplit, dx, 0);
      m_ptLast.x = p.x;
      DrawDragFeedback();
    }
  } else if (In(A, p) && !In(Bz, p)) {
    m_nHotZone = 3;
    if (m_Rect_Split1.bottom + dy <= m_Rect_PersonList.bottom - m_nBarHeight) {
      capture();
      if (std::abs(dy) > kClickSlop && m_Rect_Split1.top + dy > m_Rect_ShowBoard.top) {
        OffsetRect(&m_Rect_Split1, 0, dy);
        m_ptLast.y = p.y;
        DrawDragFeedback();
      }
    }
  } else if (In(Bz, p)) {
    m_nHotZone = 4;
    if (m_Rect_Split2.bottom + dy <= m_Rect_Chat.bottom - kMinChatBelowBand) {
      capture();
      if (std::abs(dy) > kClickSlop && m_Rect_Split2.top + dy > m_Rect_PersonList.top) {
        OffsetRect(&m_Rect_Split2, 0, dy);
        m_ptLast.y = p.y;
        DrawDragFeedback();
      }
    }
  }
  Default();
}

void CPtbTableWnd3_Adv3::OnLButtonUp(UINT, POINT) {
  RECT client;
  GetClientRect(&client);
  switch (m_nHotZone) {
    case 0:
    case 1:
      if (m_bPaneShown[m_nHotZone]) CollapsePane(m_nHotZone);
      else ExpandPane(m_nHotZone);
      m_nHotZone = -1;
      RebuildFrameBuffer();
      break;
    case 3: {
      // The band lies 5 pixels above the boundary: a release where it was pressed keeps it.
      const int N = m_Rect_Split1.top + 5;
      m_Rect_ShowBoard.bottom = m_Rect_PersonList.top = N;
      RecalcPaneHeights();
      CheckShowBoardPane();
      RebuildFrameBuffer();
      break;
    }
    case 4: {
      const int N = m_Rect_Split2.top + 5;
      m_Rect_PersonList.bottom = m_Rect_Chat.top = N;
      RecalcPaneHeights();
      CheckChatPane();
      RebuildFrameBuffer();
      break;
    }
    case 14:
      // The width that puts the play area's right edge where the band's left edge is.
      m_nRightWidth = static_cast<int16_t>(client.right - client.left + Skin(114) - m_Rect_VSplit.left);
      Layout(0, 0, client.right - client.left, client.bottom - client.top);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      InvalidateParts();
      break;
    default:
      break;
  }
  m_nHotZone = -1;
  RecalcDragBands();
  if (GetCapture() == m_hWnd) ReleaseCapture();
  m_bPressed = 0;
  m_bTrackingLeave = 0;
  m_wndSplitter.ShowWindow(SW_HIDE);
  Default();
}

LRESULT CPtbTableWnd3_Adv3::OnMouseLeave(WPARAM, LPARAM) {
  m_nHotZone = -1;
  m_bTrackingLeave = 0;
  m_bPressed = 0;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  return 0;
}

BOOL CPtbTableWnd3_Adv3::OnSetCursor() {
  HCURSOR cursor = m_hCursorArrow;
  if (m_nHotZone == 3 || m_nHotZone == 4 || m_nHotZone == 10 || m_nHotZone == 11) cursor = m_hCursorSizeNS;
  else if (m_nHotZone == 14) cursor = m_hCursorSizeWE;
  SetCursor(cursor);
  return TRUE;
}

void CPtbTableWnd3_Adv3::OnMoving(RECT* r) {
  m_bPressed = 0;
  if (!r) return;
  RECT now;
  HWND main = MainWindow(m_hWnd);
  ::GetWindowRect(main, &now);
  ::MoveWindow(main, r->left, r->top, now.right - now.left, now.bottom - now.top, TRUE);
}
