/*
 * Keeps the check and hover flags of an owner-drawn button and leaves the press itself to the
 * control through Default(). Mouse and focus messages change the flags; the next WM_DRAWITEM the
 * dialog passes on reaches DrawItem, which shows the check, the colours and the window text.
 */
#include "table_ui/game_button.h"

#include "platform/base/text.h"
#include "platform/win/afx.h"

CGameButton::CGameButton() : m_hFaceBrush(GetSysColorBrush(COLOR_BTNFACE)), m_crFace(GetSysColor(COLOR_BTNFACE)) {}

CGameButton::~CGameButton() {
  UnsubclassWindow();  // the dialog owns the control
  if (m_bOwnsBrush) DeleteObject(m_hFaceBrush);
}

void CGameButton::SetColors(COLORREF face, COLORREF text) {
  m_crFace = face;
  m_crText = text;
  // The brush from GetSysColorBrush belongs to the system and must not be deleted. After the first
  // call the brush is the button's own, so a later call frees the one before.
  if (m_bOwnsBrush) DeleteObject(m_hFaceBrush);
  m_hFaceBrush = CreateSolidBrush(face);
  m_bOwnsBrush = true;
}

void CGameButton::SetToggle(BOOL toggle, BOOL clearOnKillFocus) {
  m_bToggle = toggle ? 1 : 0;
  m_bClearOnKillFocus = clearOnKillFocus ? 1 : 0;
}

void CGameButton::SetChecked(BOOL checked) {
  m_bChecked = checked ? 1 : 0;
  if (m_hWnd) Invalidate();
}

void CGameButton::OnLButtonDown(UINT, POINT) {
  // The flip comes before Default(), so a redraw caused by the control's press handling already
  // shows the new check.
  m_bChecked = m_bToggle ? !m_bChecked : 0;
  Default();
}

void CGameButton::OnLButtonUp(UINT, POINT) {
  if (!m_bToggle) m_bChecked = 0;
  if (m_hWnd) Invalidate();
  Default();
}

void CGameButton::OnKillFocus(HWND newFocus) {
  m_bHovering = 0;
  // FromHandlePermanent finds windows attached to a lasting CWnd object, so focus going to a plain
  // control leaves the check.
  CWnd* next = CWnd::FromHandlePermanent(newFocus);
  if (next && dynamic_cast<CGameButton*>(next) && m_bClearOnKillFocus) m_bChecked = 0;
  // The button's own focus-loss handling (its pressed look ends) runs wherever the focus goes.
  Default();
  if (m_hWnd) Invalidate();
}

void CGameButton::OnMouseMove(UINT flags, POINT point) {
  Default();
  if (!m_hWnd) return;
  // A move with the left button held does not start hovering, so a drag coming in from elsewhere
  // changes nothing.
  if (TracksHover() && !((flags & MK_LBUTTON) && !m_bHovering)) {
    POINT screen = point;
    ClientToScreen(&screen);
    if (WindowFromPoint(screen) == m_hWnd && GetActiveWindow() && !m_bHovering) {
      m_bHovering = 1;
      Invalidate();
      // Leave tracking is one-shot: after WM_MOUSELEAVE it must be requested again.
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
      TrackMouseEvent(&tme);
    }
  }
  if (m_hToolTip) {
    MSG m{m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y), GetTickCount(), point};
    ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
}

LRESULT CGameButton::OnMouseLeave(WPARAM, LPARAM) {
  if (TracksHover()) {
    m_bHovering = 0;
    Invalidate();
  }
  return 0;
}

BOOL CGameButton::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || (hdr->code != TTN_GETDISPINFOA && hdr->code != TTN_GETDISPINFOW)) return FALSE;
  // The tooltip reads the text after this handler returns, so the string is kept in a member.
  m_strToolTip = GetWindowText();
  if (hdr->code == TTN_GETDISPINFOA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    info->lpszText = m_strToolTip.data();
    info->hinst = AfxGetResourceHandle();
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    m_strToolTipW = platform::Cp936ToUtf16(m_strToolTip);
    info->lpszText = m_strToolTipW.data();
    info->hinst = AfxGetResourceHandle();
  }
  *result = TRUE;
  return TRUE;
}

void CGameButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!m_hWnd || !dis) return;
  // TracksHover needs this copy of the style, so hovering cannot start before the first drawing.
  m_bFlat = (GetStyle() & BS_FLAT) ? 1 : 0;
  m_bToggle = 1;
  HDC dc = dis->hDC;
  RECT rc = dis->rcItem;
  FillRect(dc, &rc, m_hFaceBrush);
  HGDIOBJ oldFont = SelectObject(dc, GetFont());
  SetTextColor(dc, m_crText);
  SetBkMode(dc, TRANSPARENT);
  std::string text = GetWindowText();
  if (m_bChecked) {
    RECT box{rc.left, rc.top, rc.left + 18, rc.top + 18};
    DrawFocusRect(dc, &box);
    std::string line = "√  " + text;
    DrawTextA(dc, line.c_str(), -1, &rc, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
  } else {
    RECT box{rc.left, rc.top, rc.left + 15, rc.top + 15};
    DrawFocusRect(dc, &box);
    DrawTextA(dc, text.c_str(), -1, &rc, DT_RIGHT | DT_SINGLELINE);
  }
  SetBkMode(dc, OPAQUE);
  SelectObject(dc, oldFont);
}
