// The shared pieces of the standard controls of control_parts.h.
#include "platform/win/control_parts.h"

#include <algorithm>

#include "platform/win/dt_flags.h"
#include "platform/win/gdi.h"

namespace platform::win::detail {

// The extra character leaves GetWindowTextA room for its terminating zero; the resize then cuts
// the string to the length really copied.
std::string WindowText(HWND h) {
  std::string s(static_cast<size_t>(std::max(0, GetWindowTextLengthA(h))) + 1, '\0');
  s.resize(static_cast<size_t>(GetWindowTextA(h, s.data(), static_cast<int>(s.size()))));
  return s;
}

HFONT ControlFont(HWND h) {
  HFONT f = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int ControlRowHeight(HWND h) {
  HDC dc = GetDC(h);
  // The control's font must be selected while it is measured; the old one goes back before the DC
  // is released.
  HGDIOBJ old = SelectObject(dc, ControlFont(h));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max<LONG>(1, tm.tmHeight);
}

void NotifyParent(HWND h, WORD code) {
  if (HWND parent = GetParent(h))
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

void DrawListRow(HDC dc, const RECT& row, const std::string& text, bool selected, bool enabled) {
  if (selected) FillRect(dc, &row, GetSysColorBrush(enabled ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
  SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = row;
  r.left += 2;
  DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

int ControlStrings::Insert(int at, std::string text) {
  // An index outside 0..Count() appends, so -1 can stand for the end.
  if (at < 0 || at > Count()) at = Count();
  items.insert(items.begin() + at, Item{std::move(text), 0});
  // With row 2 selected, an insert at 1 moves the selection to 3; a selection of -1 stays, since
  // at is not negative here.
  if (sel >= at) ++sel;
  return at;
}

void ControlStrings::Erase(int at) {
  items.erase(items.begin() + at);
  // With row 3 selected, erasing row 1 leaves row 2 selected.
  if (sel == at) sel = -1;
  else if (sel > at) --sel;
}

// The index is not checked here, so i must be a valid row; a null out just asks for the length.
LRESULT ControlStrings::CopyText(WPARAM i, char* out) const {
  const std::string& s = items[i].text;
  if (out) {
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = '\0';
  }
  return static_cast<LRESULT>(s.size());
}

}  // namespace platform::win::detail
