// What the standard controls of dialogs share (not part of the stand-in's API): the window
// text, the control font and its row height, notifications to the parent, the state a control
// keeps in a window property, painting, and the strings with item data and selection of the
// list and combo boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/window.h"

namespace platform::win::detail {

// The window text of a control.
std::string WindowText(HWND h);
// The font the control was given (WM_SETFONT), else the system font.
HFONT ControlFont(HWND h);
// The height of a row of text in the control font, at least 1.
int ControlRowHeight(HWND h);
// WM_COMMAND with the control's id and `code` to its parent, when it has one.
void NotifyParent(HWND h, WORD code);

// The state of type T a control keeps in the window property `prop`: made at the first message
// (but WM_NCDESTROY), freed by FreeControlState at WM_NCDESTROY.
template <class T>
T* ControlState(HWND h, const char* prop, UINT msg) {
  T* d = static_cast<T*>(GetPropA(h, prop));
  if (!d && msg != WM_NCDESTROY) {
    d = new T;
    SetPropA(h, prop, d);
  }
  return d;
}
template <class T>
void FreeControlState(HWND h, const char* prop, T* d) {
  delete d;
  RemovePropA(h, prop);
}

// WM_PAINT of a control: paint(dc) between BeginPaint and EndPaint, unless painting destroyed it.
template <class Paint>
LRESULT PaintControl(HWND h, Paint&& paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc && IsWindow(h)) paint(dc);
  EndPaint(h, &ps);
  return 0;
}

// One row of a list: the highlight behind a selected row (grey when the control is disabled),
// the text in the control font's colours two pixels in, centred vertically on one line.
void DrawListRow(HDC dc, const RECT& row, const std::string& text, bool selected, bool enabled);

// The strings of a list or combo box with their item data, and the selected row (-1 for none).
struct ControlStrings {
  struct Item {
    std::string text;
    LPARAM data = 0;
  };
  std::vector<Item> items;
  int sel = -1;

  int Count() const { return static_cast<int>(items.size()); }
  // A row index as it comes in a message's wParam, inside the list.
  bool Valid(WPARAM i) const { return static_cast<int>(i) >= 0 && static_cast<int>(i) < Count(); }
  // Puts `text` at row `at` (the end when outside 0..Count()); the selection stays on its
  // string. Answers the row.
  int Insert(int at, std::string text);
  // Removes the valid row `at`; the selection stays on its string, none when it was this one.
  void Erase(int at);
  // Copies row i's text and its terminating zero to out (when not null); answers its length.
  LRESULT CopyText(WPARAM i, char* out) const;
};

}  // namespace platform::win::detail
