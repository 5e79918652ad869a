// The tooltip control of the window stand-in (tooltip.h).
#include "platform/win/tooltip.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/win/internal.h"

namespace {

struct Tool {
  HWND hwnd;
  UINT_PTR id;
  RECT rect;
  bool callback;
  std::string text;
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;  // index of the tool under the pointer
  std::string shown;
  HFONT font = nullptr;
};

// The map is not freed at exit, and std::map keeps references valid while other tips are added, so
// a TipState& stays good across nested messages until its own WM_NCDESTROY.
std::map<HWND, TipState>& States() {
  static auto* s = new std::map<HWND, TipState>;
  return *s;
}

// Puts the tip away by shrinking it to 0 by 0 where it stands; WS_VISIBLE is left alone. Resetting
// current makes the next move over the same tool count as entering it again.
void Hide(HWND tip, TipState& st) {
  st.current = -1;
  st.shown.clear();
  SetWindowPos(tip, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

std::string TextOf(HWND tip, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFOA info{};
  info.hdr = NMHDR{tip, t.id, TTN_GETDISPINFOA};
  // The handler may fill szText or point lpszText at a string of its own; either way the text is
  // copied out below.
  info.lpszText = info.szText;
  SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
  if (!info.lpszText || info.lpszText == LPSTR_TEXTCALLBACKA) return {};
  // strnlen bounds the read in case the handler filled the whole buffer without a terminator.
  if (info.lpszText == info.szText) return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
  return info.lpszText;
}

void Show(HWND tip, TipState& st, const std::string& text, POINT screen) {
  st.shown = text;
  // Hide also resets current, so a tool without text is asked again on the next move.
  if (text.empty()) {
    Hide(tip, st);
    return;
  }
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, st.font);
  SIZE sz{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  // For example, a 50 by 12 text at screen point (100, 200) gives a 58 by 16 window at (100, 220).
  SetWindowPos(tip, HWND_TOP, screen.x, screen.y + 20, sz.cx + 8, sz.cy + 4, SWP_NOACTIVATE);
  // SetWindowPos invalidates only on a size change; a new text of equal extent would otherwise not
  // be painted.
  InvalidateRect(tip, nullptr, TRUE);
}

void Relay(HWND tip, TipState& st, const MSG* m) {
  if (!m) return;
  if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MOUSELEAVE) {
    Hide(tip, st);
    return;
  }
  if (m->message != WM_MOUSEMOVE || !st.active) return;
  POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  // The point and the tool rectangles are both in client coordinates of the message's window.
  // Where tools overlap, the one added first wins.
  int hit = -1;
  for (size_t i = 0; i < st.tools.size(); ++i)
    if (st.tools[i].hwnd == m->hwnd && PtInRect(&st.tools[i].rect, p)) {
      hit = static_cast<int>(i);
      break;
    }
  // Moves within the current tool end here, so its text is not fetched again.
  if (hit == st.current) return;
  if (hit < 0) {
    Hide(tip, st);
    return;
  }
  st.current = hit;
  POINT screen = p;
  ClientToScreen(m->hwnd, &screen);
  Show(tip, st, TextOf(tip, st.tools[static_cast<size_t>(hit)]), screen);
}

LRESULT CALLBACK ToolTipWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TipState& st = States()[hwnd];
  switch (msg) {
    case WM_CREATE:
      st.font = CreateFontA(12, 6, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
      return 0;
    case WM_NCDESTROY:
      DeleteObject(st.font);
      // st dangles after this erase, so nothing may touch it before the return.
      States().erase(hwnd);
      return 0;
    case TTM_ACTIVATE:
      st.active = wParam != 0;
      if (!st.active) Hide(hwnd, st);
      return 0;
    case TTM_ADDTOOLA: {
      const auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!ti) return FALSE;
      Tool t{ti->hwnd, ti->uId, ti->rect, ti->lpszText == LPSTR_TEXTCALLBACKA, {}};
      // The text is copied, so the caller's string need not outlive the call; an integer resource
      // id leaves the text empty.
      if (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) t.text = ti->lpszText;
      st.tools.push_back(std::move(t));
      return TRUE;
    }
    case TTM_DELTOOLA: {
      const auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!ti) return 0;
      for (size_t i = 0; i < st.tools.size(); ++i)
        if (st.tools[i].hwnd == ti->hwnd && st.tools[i].id == ti->uId) {
          st.tools.erase(st.tools.begin() + static_cast<std::ptrdiff_t>(i));
          // Removal shifts the indices behind i, so current might name the wrong tool if it were
          // kept.
          Hide(hwnd, st);
          break;
        }
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(st.tools.size());
    case TTM_RELAYEVENT:
      Relay(hwnd, st, reinterpret_cast<const MSG*>(lParam));
      return 0;
    // The tip is drawn here, text included: WM_PAINT goes to the default procedure, whose
    // BeginPaint sends this message.
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH bk = CreateSolidBrush(RGB(255, 255, 225));
      FillRect(reinterpret_cast<HDC>(wParam), &rc, bk);
      DeleteObject(bk);
      HBRUSH rim = CreateSolidBrush(RGB(0, 0, 0));
      FrameRect(reinterpret_cast<HDC>(wParam), &rc, rim);
      DeleteObject(rim);
      HGDIOBJ old = SelectObject(reinterpret_cast<HDC>(wParam), st.font);
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      DrawTextA(reinterpret_cast<HDC>(wParam), st.shown.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SelectObject(reinterpret_cast<HDC>(wParam), old);
      return 1;
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace platform::win::detail {
WNDPROC ToolTipProc() { return ToolTipWndProc; }
}  // namespace platform::win::detail

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // The owner is the parent's top-level window, so destroying that window takes the tip along.
  HWND owner = parent ? GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
  HWND h = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                           owner, nullptr, nullptr, nullptr);
  return h ? SubclassWindow(h) : FALSE;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, const RECT* rect, UINT_PTR id) {
  if (!wnd) return FALSE;
  TOOLINFOA ti{sizeof ti, 0, wnd->m_hWnd, id, rect ? *rect : RECT{}, nullptr, const_cast<LPSTR>(text), 0};
  // Without a rectangle the tool covers the client area as it is now; a later resize does not
  // change it.
  if (!rect) ::GetClientRect(wnd->m_hWnd, &ti.rect);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

namespace platform::win::testing {

std::string ToolTipText(HWND tooltip) {
  // find is used instead of operator[], so asking about an unknown window adds no state for it.
  auto it = States().find(tooltip);
  return it == States().end() ? std::string() : it->second.shown;
}

}  // namespace platform::win::testing
