// The "ComboBox" control of combo_box.h: its strings, item data and selection, the face, and
// the dropped list (a pop-up of class "ComboLBox" that holds the mouse while it is open).
#include "platform/win/combo_box.h"

#include <algorithm>
#include <string>

#include "platform/win/control_parts.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/internal.h"

using namespace platform::win::detail;

namespace {

constexpr char kComboData[] = "TorvaneComboBox";
// Property on the list window that holds its combo's handle; DropProc finds its way back through
// it.
constexpr char kDropOwner[] = "TorvaneComboOwner";
constexpr char kDropClass[] = "ComboLBox";
constexpr int kArrowWidth = 16;

struct ComboData : ControlStrings {
  int droppedHeight = 0;  // the template's height: face and list together
  // Set once droppedHeight has been measured.
  bool sized = false;
  HWND drop = nullptr;    // the dropped list while open
  int hot = -1;           // the list's row under the mouse
};

ComboData* Data(HWND h) { return static_cast<ComboData*>(GetPropA(h, kComboData)); }

// The face is as high as a row and its margins; the rest of the template's height is the list's.
void SizeFace(HWND h, ComboData& d) {
  RECT r;
  GetWindowRect(h, &r);
  // The template's height can be read just once, because the call below shrinks the window to its
  // face. With a height of 100 and 16-pixel rows the face becomes 22 high; a later WM_SETFONT
  // would otherwise measure 22 and leave no room for the list.
  if (!d.sized) {
    d.droppedHeight = r.bottom - r.top;
    d.sized = true;
  }
  SetWindowPos(h, nullptr, 0, 0, r.right - r.left, ControlRowHeight(h) + 6,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A row out of range clears the selection. The chosen string is also stored as the window's text,
// so reading that text gives the selection. The parent is not notified here; that is left to
// UserSelect.
void SetSelection(HWND h, ComboData& d, int row) {
  d.sel = row >= 0 && row < d.Count() ? row : -1;
  DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(d.sel >= 0 ? d.items[size_t(d.sel)].text.c_str() : ""));
  InvalidateRect(h, nullptr, TRUE);
}

// Choices by mouse or keyboard come through here. Rows out of range and the row already selected
// are ignored, so CBN_SELCHANGE means a real change.
void UserSelect(HWND h, ComboData& d, int row) {
  if (row < 0 || row >= d.Count() || row == d.sel) return;
  SetSelection(h, d, row);
  NotifyParent(h, CBN_SELCHANGE);
}

void CloseDrop(HWND h, ComboData& d) {
  if (!d.drop) return;
  HWND drop = d.drop;
  // Cleared before the capture is released: the release sends WM_CAPTURECHANGED to DropProc, which
  // would otherwise call CloseDrop again. With drop null, DropProc leaves this window's remaining
  // messages to the default handling.
  d.drop = nullptr;
  if (GetCapture() == drop) ReleaseCapture();
  DestroyWindow(drop);
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, CBN_CLOSEUP);
}

LRESULT CALLBACK DropProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam);

void OpenDrop(HWND h, ComboData& d) {
  if (d.drop) return;
  // Sent before the strings are counted, so a parent that fills the combo in its handler gets a
  // list of the right height.
  NotifyParent(h, CBN_DROPDOWN);
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DropProc;
    wc.lpszClassName = kDropClass;
    wc.style = CS_GLOBALCLASS;
    RegisterClassA(&wc);
    registered = true;
  }
  RECT r;
  GetWindowRect(h, &r);
  const int row = ControlRowHeight(h);
  // With a dropped height of 100, a face of 22 and 16-pixel rows, room is 76, enough for 4 rows;
  // ten strings then give a list 4 * 16 + 2 = 66 high. An empty combo still opens one row high.
  const int room = std::max(row, d.droppedHeight - (r.bottom - r.top) - 2);
  const int rows = std::max(1, std::min(d.Count(), room / row));
  // The pop-up is owned by the top-level window, found by climbing out of the child windows.
  HWND top = h;
  while (GetWindowLongA(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  d.drop = CreateWindowExA(WS_EX_TOPMOST, kDropClass, "", WS_POPUP | WS_BORDER, r.left, r.bottom, r.right - r.left,
                           rows * row + 2, top, nullptr, nullptr, nullptr);
  if (!d.drop) return;
  // Messages sent during creation arrive before this property exists and take the default handling
  // in DropProc.
  SetPropA(d.drop, kDropOwner, h);
  d.hot = d.sel;
  ShowWindow(d.drop, SW_SHOWNOACTIVATE);
  // The capture brings presses outside the list to DropProc, which closes it on them.
  SetCapture(d.drop);
}

// Inverse of PaintDrop's layout, where rows start one pixel inside the frame. With 16-pixel rows,
// y = 16 gives row 0 and y = 17 gives row 1. The frame, points outside and the space below the
// last string give -1.
int DropRowAt(HWND w, HWND combo, const ComboData& d, POINT p) {
  RECT rc;
  GetClientRect(w, &rc);
  InflateRect(&rc, -1, -1);
  if (!PtInRect(&rc, p)) return -1;
  int row = static_cast<int>((p.y - rc.top) / ControlRowHeight(combo));
  return row < d.Count() ? row : -1;
}

void PaintDrop(HWND w, HDC dc, HWND combo, const ComboData& d) {
  RECT rc;
  GetClientRect(w, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const int height = ControlRowHeight(combo);
  HGDIOBJ old = SelectObject(dc, ControlFont(combo));
  SetBkMode(dc, TRANSPARENT);
  for (int row = 0; row < d.Count(); ++row) {
    RECT r{1, 1 + row * height, rc.right - 1, 1 + (row + 1) * height};
    // Stops at the first row that would start on the bottom frame: with a client height of 66 and
    // 16-pixel rows, row 4 starts at 65, so rows 0 to 3 are drawn.
    if (r.top >= rc.bottom - 1) break;
    DrawListRow(dc, r, d.items[size_t(row)].text, row == d.hot, true);
  }
  SelectObject(dc, old);
}

LRESULT CALLBACK DropProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = static_cast<HWND>(GetPropA(w, kDropOwner));
  ComboData* d = combo ? Data(combo) : nullptr;
  // Takes the default path while the list is being created or torn down, when the combo does not
  // point to this window.
  if (!d || d->drop != w) return DefWindowProcA(w, msg, wParam, lParam);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_MOUSEMOVE: {
      int row = DropRowAt(w, combo, *d, p);
      // Off the rows, the last highlighted row stays highlighted.
      if (row >= 0 && row != d->hot) {
        d->hot = row;
        InvalidateRect(w, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      RECT rc;
      GetClientRect(w, &rc);
      if (!PtInRect(&rc, p)) CloseDrop(combo, *d);  // a press elsewhere closes without a choice
      return 0;
    }
    case WM_LBUTTONUP: {
      // The release of the press that opened the list falls on the face and chooses nothing.
      int row = DropRowAt(w, combo, *d, p);
      if (row < 0) return 0;
      // The row is worked out before this, as closing destroys the list window. The parent hears
      // CBN_CLOSEUP first, then CBN_SELCHANGE.
      CloseDrop(combo, *d);
      UserSelect(combo, *d, row);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window taking the mouse closes the list, which could no longer see presses outside
      // itself.
      if (reinterpret_cast<HWND>(lParam) != w) CloseDrop(combo, *d);
      return 0;
    case WM_ERASEBKGND:
      // Painting fills the whole client area, so a separate erase would just flicker.
      return 1;
    case WM_PAINT:
      return PaintControl(w, [&](HDC dc) { PaintDrop(w, dc, combo, *d); });
    default:
      return DefWindowProcA(w, msg, wParam, lParam);
  }
}

void PaintFace(HWND h, HDC dc, const ComboData& d) {
  RECT rc;
  GetClientRect(h, &rc);
  const bool enabled = IsWindowEnabled(h);
  FillRect(dc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  // In a face 100 wide the button spans x = 83 to 99. The max keeps its left edge inside the frame
  // when the face is narrower than the button.
  RECT arrow{std::max(rc.left + 1, rc.right - 1 - kArrowWidth), rc.top + 1, rc.right - 1, rc.bottom - 1};
  FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
  // A small down-pointing triangle, one row narrower at each step.
  const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2 - 2;
  // The rows are 7, 5, 3 and 1 pixels wide, centred on cx.
  for (int i = 0; i < 4; ++i) {
    RECT line{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
    FillRect(dc, &line, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
  if (d.sel < 0) return;
  HGDIOBJ old = SelectObject(dc, ControlFont(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  RECT text{rc.left + 3, rc.top, arrow.left - 1, rc.bottom};
  DrawTextA(dc, d.items[size_t(d.sel)].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

}  // namespace

namespace platform::win::detail {

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboData* d = ControlState<ComboData>(h, kComboData, msg);
  switch (msg) {
    case WM_CREATE:
      SizeFace(h, *d);
      return 0;
    case WM_SETFONT: {
      // The default handling goes first so that SizeFace measures with the new font.
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      SizeFace(h, *d);
      return r;
    }
    case WM_GETDLGCODE:
      // Asks the dialog to leave the arrow keys to this control, where WM_KEYDOWN moves the
      // selection.
      return DLGC_WANTARROWS;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      if (d->Count() >= platform::win::kComboBoxMaxItems) return CB_ERRSPACE;
      const char* text = reinterpret_cast<const char*>(lParam);
      // Position -1 stands for CB_ADDSTRING, which names no position of its own. Null text is
      // stored as an empty string.
      return d->Insert(msg == CB_ADDSTRING ? -1 : static_cast<int>(wParam), text ? text : "");
    }
    case CB_DELETESTRING: {
      if (!d->Valid(wParam)) return CB_ERR;
      // Compared before Erase, while wParam and sel still refer to the same numbering. Deleting
      // the selected string empties the face without a CBN_SELCHANGE.
      const bool wasSelected = d->sel == static_cast<int>(wParam);
      d->Erase(static_cast<int>(wParam));
      if (wasSelected) SetSelection(h, *d, -1);
      return d->Count();
    }
    case CB_RESETCONTENT:
      // An open list is closed before its strings go, and the parent gets CBN_CLOSEUP.
      CloseDrop(h, *d);
      d->items.clear();
      SetSelection(h, *d, -1);
      return 0;
    case CB_GETCOUNT:
      return d->Count();
    case CB_GETCURSEL:
      return d->sel;
    case CB_SETCURSEL:
      SetSelection(h, *d, static_cast<int>(wParam));
      return d->Valid(wParam) ? static_cast<LRESULT>(wParam) : CB_ERR;
    case CB_GETLBTEXTLEN:
      return d->Valid(wParam) ? static_cast<LRESULT>(d->items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT:
      return d->Valid(wParam) ? d->CopyText(wParam, reinterpret_cast<char*>(lParam)) : CB_ERR;
    case CB_GETITEMDATA:
      return d->Valid(wParam) ? d->items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!d->Valid(wParam)) return CB_ERR;
      d->items[wParam].data = lParam;
      return 1;
    case CB_SHOWDROPDOWN:
      if (wParam) OpenDrop(h, *d);
      else CloseDrop(h, *d);
      return 1;
    case CB_GETDROPPEDSTATE:
      return d->drop != nullptr;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      if (d->drop) CloseDrop(h, *d);
      else OpenDrop(h, *d);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F4) {
        if (d->drop) CloseDrop(h, *d);
        else OpenDrop(h, *d);
      } else if (wParam == VK_DOWN || wParam == VK_UP) {
        // With nothing selected either arrow picks row 0. At the ends the step leaves the range
        // and UserSelect drops it: from row 4 of 5, Down asks for row 5 and nothing changes.
        UserSelect(h, *d, d->sel < 0 ? 0 : d->sel + (wParam == VK_DOWN ? 1 : -1));
      }
      return 0;
    case WM_ENABLE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The face's layout follows the size and its colours follow the enabled state, so it is
      // repainted whole.
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintControl(h, [&](HDC dc) { PaintFace(h, dc, *d); });
    case WM_NCDESTROY:
      // The list is destroyed directly instead of through CloseDrop, so a combo being destroyed
      // sends no CBN_CLOSEUP. Its state is freed afterwards, once no list refers to it.
      if (d && d->drop) {
        HWND drop = d->drop;
        d->drop = nullptr;
        DestroyWindow(drop);
      }
      FreeControlState(h, kComboData, d);
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

}  // namespace platform::win::detail
