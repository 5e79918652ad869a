// The "ListBox" control of list_box.h: its strings and selection, the rows drawn in the
// control's font inside the border, the scroll bar, and mouse and key selection.
#include "platform/win/list_box.h"

#include <algorithm>
#include <string>

#include "platform/win/control_parts.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/internal.h"

using namespace platform::win::detail;

namespace {

// Passed to both ControlState and FreeControlState, so the two calls name the same data.
constexpr char kListData[] = "TorvaneListBox";
// Also the upper limit for the height of the arrow boxes.
constexpr int kScrollWidth = 16;

// The selection may be -1 while the caret still names a row, which is where the keyboard starts
// from.
struct ListData : ControlStrings {
  int caret = 0;      // the row with the focus rectangle
  int top = 0;        // the first row shown
  // True from a press on a row until the button is released or the capture is lost; mouse moves
  // select only in that time.
  bool tracking = false;
};

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Inside the border: where the rows and the scroll bar go.
int BorderWidth(HWND h) {
  // A client edge wins over WS_BORDER when both styles are set.
  if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) return 2;
  return (Style(h) & WS_BORDER) ? 1 : 0;
}
RECT Inner(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  InflateRect(&rc, -BorderWidth(h), -BorderWidth(h));
  return rc;
}
int VisibleRows(HWND h) {
  // Counts whole rows only: 100 pixels with rows of 16 give 6. The minimum of 1 lets a control
  // smaller than a row still scroll.
  return std::max<int>(1, static_cast<int>((Inner(h).bottom - Inner(h).top) / ControlRowHeight(h)));
}
// LBS_DISABLENOSCROLL keeps the bar in place when all rows fit; without WS_VSCROLL there is never
// one.
bool ShowsScrollBar(HWND h, const ListData& d) {
  return (Style(h) & WS_VSCROLL) && (d.Count() > VisibleRows(h) || (Style(h) & LBS_DISABLENOSCROLL));
}
RECT RowsArea(HWND h, const ListData& d) {
  RECT r = Inner(h);
  // The max keeps the rectangle from turning inside out in a control narrower than the bar.
  if (ShowsScrollBar(h, d)) r.right = std::max(r.left, r.right - kScrollWidth);
  return r;
}
// Does not test whether the bar is shown; callers check ShowsScrollBar first.
RECT ScrollArea(HWND h) {
  RECT r = Inner(h);
  r.left = std::max(r.left, r.right - kScrollWidth);
  return r;
}
// The height of each arrow box at the ends of the scroll bar.
int ArrowHeight(const RECT& bar) { return std::min<int>(kScrollWidth, static_cast<int>((bar.bottom - bar.top) / 3)); }

// The top row at which the last item sits on the last whole row: 20 items with 6 visible rows give
// 14.
int MaxTop(HWND h, const ListData& d) { return std::max(0, d.Count() - VisibleRows(h)); }
// Clamps the row, so callers may pass one beyond either end, and repaints only when the top really
// changes.
void SetTop(HWND h, ListData& d, int top) {
  top = std::clamp(top, 0, MaxTop(h, d));
  if (top == d.top) return;
  d.top = top;
  InvalidateRect(h, nullptr, TRUE);
}
// Scrolls no further than needed: with top 0 and 6 visible rows, row 9 moves the top to 4, showing
// rows 4 to 9.
void EnsureVisible(HWND h, ListData& d, int row) {
  if (row < 0) return;
  if (row < d.top) SetTop(h, d, row);
  else if (row >= d.top + VisibleRows(h)) SetTop(h, d, row - VisibleRows(h) + 1);
}

void Notify(HWND h, WORD code) {
  if (Style(h) & LBS_NOTIFY) NotifyParent(h, code);
}

// A selection made by the user: shown, and LBN_SELCHANGE when it changed.
void UserSelect(HWND h, ListData& d, int row) {
  if (d.Count() == 0) return;
  row = std::clamp(row, 0, d.Count() - 1);
  d.caret = row;
  EnsureVisible(h, d, row);
  // Selecting the same row again sends nothing, so a drag within one row notifies the parent once.
  if (row == d.sel) return;
  // Stored before the notification, so a parent that answers it with LB_GETCURSEL gets the new
  // row.
  d.sel = row;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, LBN_SELCHANGE);
}

// The row under a point of the rows area, clamped to the rows shown.
int RowAt(HWND h, const ListData& d, POINT p) {
  RECT area = RowsArea(h, d);
  int row = d.top + static_cast<int>((p.y - area.top) / ControlRowHeight(h));
  // Division rounds toward zero, so a point just above the area would still count as the top row.
  // Choosing the row before it lets a drag past the upper edge scroll up.
  if (p.y < area.top) row = d.top - 1;
  // The limits are those of the whole list, so a drag below the area can name a hidden row, which
  // UserSelect then scrolls into view.
  return std::clamp(row, 0, std::max(0, d.Count() - 1));
}

void PaintScrollBar(HWND h, HDC dc, const ListData& d) {
  RECT bar = ScrollArea(h);
  FillRect(dc, &bar, GetSysColorBrush(COLOR_3DLIGHT));
  int arrow = ArrowHeight(bar);
  RECT up{bar.left, bar.top, bar.right, bar.top + arrow}, down{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  // When nothing can be scrolled the bar keeps its arrows in grey and has no thumb.
  bool enabled = IsWindowEnabled(h) && MaxTop(h, d) > 0;
  for (int which = 0; which < 2; ++which) {
    const RECT& b = which == 0 ? up : down;
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
    // A small triangle, pointing up in the first box and down in the second.
    HBRUSH mark = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // Four lines of 1, 3, 5 and 7 pixels; the first box draws them downwards from the tip, the
    // second upwards.
    for (int i = 0; i < 4; ++i) {
      int y = which == 0 ? cy - 2 + i : cy + 1 - i;
      RECT line{cx - i, y, cx + i + 1, y + 1};
      FillRect(dc, &line, mark);
    }
  }
  if (!enabled) return;
  int track = static_cast<int>(down.top - up.bottom);
  int rows = VisibleRows(h), count = d.Count();
  // The thumb takes the visible share of the track, but at least 8 pixels: 6 of 20 rows on a track
  // of 100 give 30.
  int thumb = std::max(8, track * rows / std::max(1, count));
  // The thumb travels over the track less its own length, so it touches the lower arrow at the
  // last top row. In the same example, top 7 of 14 puts it 35 pixels below the upper arrow.
  int pos = up.bottom + (track - thumb) * d.top / std::max(1, MaxTop(h, d));
  RECT t{bar.left + 1, pos, bar.right - 1, pos + thumb};
  FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &t, GetSysColorBrush(COLOR_BTNSHADOW));
}

void Paint(HWND h, HDC dc, const ListData& d) {
  RECT rc;
  GetClientRect(h, &rc);
  bool enabled = IsWindowEnabled(h);
  HBRUSH face = nullptr;
  // The parent may supply the background brush; without one the colour depends on whether the
  // control is enabled.
  if (HWND parent = GetParent(h))
    face = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(h)));
  if (!face) face = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  // Fills the whole client area, so the border has to be drawn after it.
  FillRect(dc, &rc, face);
  int border = BorderWidth(h);
  if (border == 1) {
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else if (border == 2) {
    RECT outer = rc, inner = rc;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &outer, GetSysColorBrush(COLOR_BTNSHADOW));
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  RECT area = RowsArea(h, d);
  int height = ControlRowHeight(h);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(h));
  SetBkMode(dc, TRANSPARENT);
  for (int row = d.top; row < d.Count(); ++row) {
    RECT r{area.left, area.top + (row - d.top) * height, area.right, area.top + (row - d.top + 1) * height};
    if (r.top >= area.bottom) break;
    // A last row that fits only in part is drawn but cut at the edge, so it does not run over the
    // border.
    r.bottom = std::min(r.bottom, area.bottom);
    DrawListRow(dc, r, d.items[static_cast<size_t>(row)].text, row == d.sel, enabled);
    if (row == d.caret && GetFocus() == h) DrawFocusRect(dc, &r);
  }
  // The old font goes back in before the device context is returned to the caller.
  SelectObject(dc, oldFont);
  if (ShowsScrollBar(h, d)) PaintScrollBar(h, dc, d);
}

// A press on the scroll bar: the arrows move one row, the track a page.
void ScrollBarPress(HWND h, ListData& d, POINT p) {
  RECT bar = ScrollArea(h);
  int arrow = ArrowHeight(bar);
  int rows = VisibleRows(h);
  if (p.y < bar.top + arrow) SetTop(h, d, d.top - 1);
  else if (p.y >= bar.bottom - arrow) SetTop(h, d, d.top + 1);
  else if (p.y < (bar.top + bar.bottom) / 2) SetTop(h, d, d.top - rows);
  else SetTop(h, d, d.top + rows);
}

LRESULT Insert(HWND h, ListData& d, int at, const char* text) {
  if (d.Count() >= platform::win::kListBoxMaxItems) return LB_ERRSPACE;
  std::string s = text ? text : "";
  // A negative row or one past the end means the end; LB_ADDSTRING relies on this by passing -1.
  if (at < 0 || at > d.Count()) at = d.Count();
  // A row given inside the list is used as it is, even with LBS_SORT.
  if ((Style(h) & LBS_SORT) && at == d.Count()) {
    // Sorted lists place a string added at the end by its text.
    auto pos = std::upper_bound(d.items.begin(), d.items.end(), s,
                                [](const std::string& a, const ControlStrings::Item& b) { return a < b.text; });
    at = static_cast<int>(pos - d.items.begin());
  }
  at = d.Insert(at, std::move(s));
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

}  // namespace

namespace platform::win::detail {

// The state is fetched before the switch, and the branches work on it directly. Messages that read
// a row take it from wParam and answer LB_ERR when it is outside the list.
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListData* d = ControlState<ListData>(h, kListData, msg);
  switch (msg) {
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave arrow keys and characters to the list instead of moving
      // the focus with them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
      return Insert(h, *d, -1, reinterpret_cast<const char*>(lParam));
    case LB_INSERTSTRING:
      return Insert(h, *d, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING: {
      if (!d->Valid(wParam)) return LB_ERR;
      d->Erase(static_cast<int>(wParam));
      // After the last row is deleted, caret and top could point past the end; both become 0 for
      // an empty list.
      d->caret = std::clamp(d->caret, 0, std::max(0, d->Count() - 1));
      d->top = std::clamp(d->top, 0, MaxTop(h, *d));
      InvalidateRect(h, nullptr, TRUE);
      return d->Count();
    }
    case LB_RESETCONTENT:
      *d = ListData{};
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return d->Count();
    case LB_GETCURSEL:
      return d->sel;
    case LB_SETCURSEL:
      // Set by the program: no notification. -1 (or a row outside the list) clears it.
      if (!d->Valid(wParam)) {
        d->sel = -1;
        InvalidateRect(h, nullptr, TRUE);
        // Any invalid row has cleared the selection by now; only -1 counts as a proper request and
        // answers 0.
        return static_cast<int>(wParam) == -1 ? 0 : LB_ERR;
      }
      d->sel = d->caret = static_cast<int>(wParam);
      EnsureVisible(h, *d, d->sel);
      InvalidateRect(h, nullptr, TRUE);
      return d->sel;
    case LB_GETSEL:
      if (!d->Valid(wParam)) return LB_ERR;
      return static_cast<int>(wParam) == d->sel;
    case LB_GETTEXTLEN:
      if (!d->Valid(wParam)) return LB_ERR;
      return static_cast<LRESULT>(d->items[wParam].text.size());
    case LB_GETTEXT: {
      // The buffer must hold the text and its terminating zero (LB_GETTEXTLEN + 1).
      if (!d->Valid(wParam) || !lParam) return LB_ERR;
      return d->CopyText(wParam, reinterpret_cast<char*>(lParam));
    }
    case LB_FINDSTRINGEXACT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (!text) return LB_ERR;
      // The search starts behind the given row and wraps round, testing that row last: with 5
      // items and row 3 the order is 4, 0, 1, 2, 3. An invalid row such as -1 starts at 0.
      int start = d->Valid(wParam) ? static_cast<int>(wParam) + 1 : 0;
      for (int i = 0; i < d->Count(); ++i) {
        int row = (start + i) % d->Count();
        if (platform::EqualsNoCase(d->items[static_cast<size_t>(row)].text, text)) return row;
      }
      return LB_ERR;
    }
    case LB_GETITEMDATA:
      return d->Valid(wParam) ? d->items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!d->Valid(wParam)) return LB_ERR;
      d->items[wParam].data = lParam;
      return 0;
    case LB_GETTOPINDEX:
      return d->top;
    case LB_SETTOPINDEX:
      // Row 0 is accepted even for an empty list.
      if (!d->Valid(wParam) && wParam != 0) return LB_ERR;
      SetTop(h, *d, static_cast<int>(wParam));
      return 0;
    case LB_GETITEMHEIGHT:
      return ControlRowHeight(h);
    case LB_GETITEMRECT: {
      if (!d->Valid(wParam) || !lParam) return LB_ERR;
      RECT area = RowsArea(h, *d);
      // The row is relative to the top, so a row scrolled out above gets a rectangle with
      // coordinates above the area.
      int height = ControlRowHeight(h), row = static_cast<int>(wParam) - d->top;
      *reinterpret_cast<RECT*>(lParam) = RECT{area.left, area.top + row * height, area.right,
                                              area.top + (row + 1) * height};
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The focus is taken first, so a press on the scroll bar or below the last row also brings
      // it here.
      SetFocus(h);
      if (ShowsScrollBar(h, *d)) {
        RECT bar = ScrollArea(h);
        if (PtInRect(&bar, p)) {
          ScrollBarPress(h, *d, p);
          return 0;
        }
      }
      RECT area = RowsArea(h, *d);
      if (!PtInRect(&area, p)) return 0;
      // RowAt is not used, because its clamp would turn a press below the last row into a
      // selection of that row.
      int row = d->top + static_cast<int>((p.y - area.top) / ControlRowHeight(h));
      if (row >= d->Count()) return 0;  // below the last row
      // The capture is taken before the selection, so moves outside the control keep arriving
      // during the drag.
      SetCapture(h);
      d->tracking = true;
      UserSelect(h, *d, row);
      // Comes after a possible LBN_SELCHANGE, so the parent already knows the row when it handles
      // the double click.
      if (msg == WM_LBUTTONDBLCLK) Notify(h, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d->tracking && (wParam & MK_LBUTTON)) UserSelect(h, *d, RowAt(h, *d, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_LBUTTONUP:
      if (d->tracking) {
        d->tracking = false;
        // Another window may have taken the capture meanwhile, and it must not lose it here.
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    // Ends the drag when the capture goes elsewhere without a button release.
    case WM_CAPTURECHANGED:
      d->tracking = false;
      return 0;
    case WM_MOUSEWHEEL:
      // One notch is 120 and moves three rows: 120 scrolls up 3 and -240 down 6, while less than a
      // full notch gives 0. The cast to SHORT restores the sign.
      SetTop(h, *d, d->top - static_cast<SHORT>(HIWORD(wParam)) / 120 * 3);
      return 0;
    case WM_KEYDOWN: {
      if (d->Count() == 0) return 0;
      // Without a selection the keys start from the caret, and the first arrow key selects that
      // row instead of stepping past it.
      int from = d->sel >= 0 ? d->sel : d->caret, rows = VisibleRows(h);
      switch (wParam) {
        case VK_UP: case VK_LEFT: UserSelect(h, *d, d->sel < 0 ? from : from - 1); break;
        case VK_DOWN: case VK_RIGHT: UserSelect(h, *d, d->sel < 0 ? from : from + 1); break;
        case VK_HOME: UserSelect(h, *d, 0); break;
        case VK_END: UserSelect(h, *d, d->Count() - 1); break;
        // A page is one row less than what fits, so one row stays as context: from row 10 with 6
        // visible rows it goes to 5. UserSelect clamps at the ends.
        case VK_PRIOR: UserSelect(h, *d, from - (rows - 1)); break;
        case VK_NEXT: UserSelect(h, *d, from + (rows - 1)); break;
        default: break;
      }
      return 0;
    }
    case WM_SETFOCUS:
      // The focus rectangle is drawn only while the list has the focus, so both focus messages
      // need a repaint.
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
    case WM_SIZE:
      // A taller control shows more rows and lowers the highest top: with 20 items and top 14,
      // growing to 10 rows brings the top to 10.
      d->top = std::clamp(d->top, 0, MaxTop(h, *d));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      return PaintControl(h, [&](HDC dc) { Paint(h, dc, *d); });
    case WM_NCDESTROY:
      // This is the last message a window receives, so nothing may use d afterwards.
      FreeControlState(h, kListData, d);
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

}  // namespace platform::win::detail
