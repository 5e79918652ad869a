// The "Edit" control of edit_control.h: typing at the end of the window text within the
// limit, and the text drawn on the window colour.
#include "platform/win/edit_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/win/control_parts.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/internal.h"

using namespace platform::win::detail;

namespace {

constexpr char kEditData[] = "TorvaneEdit";

struct EditData {
  LRESULT limit = platform::win::kEditDefaultLimit;
  int lead = -1;  // the first byte of a double-byte character still waiting for its second
};

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

void SetText(HWND h, const std::string& s) {
  DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.c_str()));
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, EN_CHANGE);
}

// Appends typed bytes when they fit the limit.
void Type(HWND h, EditData& d, const std::string& bytes) {
  std::string s = WindowText(h);
  if (static_cast<LRESULT>(s.size() + bytes.size()) > d.limit) {
    NotifyParent(h, EN_MAXTEXT);
    return;
  }
  SetText(h, s + bytes);
}

// Removes the last character (a line break counts as one).
void Backspace(HWND h) {
  std::string s = WindowText(h);
  if (s.empty()) return;
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    if (s.compare(i, 2, "\r\n") == 0 || (platform::IsCp936LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()))
      i += 2;
    else
      i += 1;
  }
  SetText(h, s.substr(0, last));
}

void Paint(HWND h, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  const bool enabled = IsWindowEnabled(h) && !(Style(h) & ES_READONLY);
  FillRect(dc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (Style(h) & WS_BORDER) FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  RECT area = rc;
  InflateRect(&area, -2, -1);
  HGDIOBJ old = SelectObject(dc, ControlFont(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  std::string s = WindowText(h);
  if (Style(h) & ES_PASSWORD) s.assign(s.size(), '*');
  if (Style(h) & ES_MULTILINE) {
    // The end stays in view: of a text taller than the area, the shortest tail (from a
    // character boundary) that fills it is drawn.
    const int room = area.bottom - area.top;
    auto height = [&](size_t from) {
      RECT measure = area;
      return DrawTextA(dc, s.c_str() + from, -1, &measure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    };
    size_t from = 0;
    if (height(0) > room) {
      std::vector<size_t> starts;
      for (size_t i = 0; i < s.size(); i += platform::IsCp936LeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1)
        starts.push_back(i);
      size_t lo = 0, hi = starts.size() - 1;  // the first start whose tail fits
      while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (height(starts[mid]) > room) lo = mid + 1;
        else hi = mid;
      }
      from = starts[lo];
    }
    DrawTextA(dc, s.c_str() + from, -1, &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  } else {
    DrawTextA(dc, s.c_str(), -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
}

}  // namespace

namespace platform::win::detail {

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditData* d = ControlState<EditData>(h, kEditData, msg);
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      // A multi-line edit that wants Enter keeps it from the dialog.
      if ((Style(h) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case EM_LIMITTEXT:
      d->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<LRESULT>(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return d->limit;
    case WM_CHAR: {
      if (Style(h) & ES_READONLY) return 0;
      const unsigned char c = static_cast<unsigned char>(wParam);
      if (d->lead >= 0) {
        std::string pair{static_cast<char>(d->lead), static_cast<char>(c)};
        d->lead = -1;
        Type(h, *d, pair);
      } else if (platform::IsCp936LeadByte(c)) {
        d->lead = c;
      } else if (c == VK_BACK) {
        Backspace(h);
      } else if (c == '\r') {
        if ((Style(h) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN)) Type(h, *d, "\r\n");
      } else if (c >= 0x20 && c != 0x7F) {
        Type(h, *d, std::string(1, static_cast<char>(c)));
      }
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDOWN:
      SetFocus(h);
      return 0;
    case WM_ENABLE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintControl(h, [&](HDC dc) { Paint(h, dc); });
    case WM_NCDESTROY:
      FreeControlState(h, kEditData, d);
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

}  // namespace platform::win::detail
