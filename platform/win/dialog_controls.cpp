// The standard controls that dialogs hold: push buttons (owner-drawn too), check and radio
// boxes as plain buttons, and static text, frames and pictures.
#include <algorithm>

#include "platform/win/control_parts.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/internal.h"

using namespace platform::win::detail;

namespace {

// Names of the window properties that hold each control's state; the window procedures remove them
// at WM_NCDESTROY.
constexpr char kButtonState[] = "TorvaneButtonState";
constexpr char kStaticImage[] = "TorvaneStaticImage";

// Button state bits, kept as a window property.
constexpr uintptr_t kPushed = 1, kTracking = 2, kChecked = 4, kSpace = 8;

// The bits are stored in the property value itself, with no allocation behind it. A button without
// the property reads as 0: not pressed and not checked.
uintptr_t State(HWND h) { return reinterpret_cast<uintptr_t>(GetPropA(h, kButtonState)); }
void SetState(HWND h, uintptr_t s) {
  // An unchanged state causes no repaint, so callers may set the same bits again on each mouse
  // move.
  if (State(h) == s) return;
  SetPropA(h, kButtonState, reinterpret_cast<HANDLE>(s));
  InvalidateRect(h, nullptr, TRUE);
}

DWORD Type(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK; }
bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW; }

// The mark changes before the parent is told, so a handler that asks BM_GETCHECK sees the new
// value. Plain check and radio boxes wait for a BM_SETCHECK instead. The notification comes last
// because its handler may destroy the button.
void Clicked(HWND h) {
  DWORD type = Type(h);
  if (type == BS_AUTOCHECKBOX) SetState(h, State(h) ^ kChecked);
  if (type == BS_AUTORADIOBUTTON) SetState(h, State(h) | kChecked);
  NotifyParent(h, BN_CLICKED);
}

// Draws a one-pixel border inside r. Right and bottom are exclusive in a RECT, hence the -1 there.
// The bottom and right lines are drawn last and so own the two corners they share with the others.
void Edge(HDC dc, RECT r, COLORREF topLeft, COLORREF bottomRight) {
  HBRUSH a = CreateSolidBrush(topLeft), b = CreateSolidBrush(bottomRight);
  RECT t{r.left, r.top, r.right, r.top + 1}, l{r.left, r.top, r.left + 1, r.bottom};
  RECT bt{r.left, r.bottom - 1, r.right, r.bottom}, rt{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &t, a);
  FillRect(dc, &l, a);
  FillRect(dc, &bt, b);
  FillRect(dc, &rt, b);
  DeleteObject(a);
  DeleteObject(b);
}

void PaintButton(HWND h, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  DWORD type = Type(h);
  uintptr_t st = State(h);
  bool enabled = IsWindowEnabled(h), focused = GetFocus() == h;
  if (type == BS_OWNERDRAW) {
    // The parent draws the whole button from this request; nothing else is painted here, not even
    // the background.
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE, 0, h, dc, rc, 0};
    if (st & kPushed) dis.itemState |= ODS_SELECTED;
    if (focused) dis.itemState |= ODS_FOCUS;
    if (!enabled) dis.itemState |= ODS_DISABLED;
    if (HWND p = GetParent(h)) SendMessageA(p, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID),
                                            reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HBRUSH face = nullptr;
  if (HWND p = GetParent(h))
    face = reinterpret_cast<HBRUSH>(SendMessageA(p, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(h)));
  FillRect(dc, &rc, face ? face : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  std::string text = WindowText(h);
  if (IsPush(type)) {
    RECT r = rc;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // The black frame takes the outermost pixel, so the raised or pressed edge moves one pixel
      // inwards.
      InflateRect(&r, -1, -1);
    }
    if (st & kPushed) {
      Edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
      // Shifting the rectangle by one pixel moves the caption down and right, which makes the
      // button look pressed.
      OffsetRect(&r, 1, 1);
    } else {
      Edge(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    }
    DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else if (type != BS_GROUPBOX) {
    // Check and radio boxes: a 13-pixel box, then the text.
    int top = (rc.bottom - 13) / 2;
    // The box is centred vertically: in a control 20 pixels high top is 3, so the box covers rows
    // 3 to 15.
    RECT box{0, top, 13, top + 13};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    Edge(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (st & kChecked) {
      // The mark is a 7-pixel square, 3 pixels inside the box on each side.
      RECT mark{3, top + 3, 10, top + 10};
      FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // Text starts at 17, which leaves 4 pixels after the box.
    RECT r{17, 0, rc.right, rc.bottom};
    DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  } else {
    // The frame starts 6 pixels down so that its top line runs at mid-height of the 13-pixel
    // caption row.
    RECT frame{0, 6, rc.right, rc.bottom};
    Edge(dc, frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT r{8, 0, rc.right, 13};
    DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE);
  }
  // The DC must not keep the control's font selected after painting.
  SelectObject(dc, oldFont);
}

// A press can come from the mouse (kTracking) or the space bar (kSpace); kPushed is only the
// pressed look they share. A click is reported on release, and only if the matching press began on
// this button.
LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE: {
      DWORD type = Type(h);
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsPush(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return type == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Type(h) == BS_GROUPBOX) return 0;
      SetFocus(h);
      // With the capture, the button still hears of moves and of the release when the cursor has
      // left it.
      SetCapture(h);
      SetState(h, State(h) | kPushed | kTracking);
      return 0;
    case WM_MOUSEMOVE:
      if (State(h) & kTracking) {
        RECT rc;
        GetClientRect(h, &rc);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Dragging off the button raises it and coming back presses it again, while kTracking
        // keeps the press alive.
        SetState(h, PtInRect(&rc, p) ? State(h) | kPushed : State(h) & ~kPushed);
      }
      return 0;
    case WM_LBUTTONUP: {
      uintptr_t st = State(h);
      // A release without a press that began here is not a click.
      if (!(st & kTracking)) return 0;
      RECT rc;
      GetClientRect(h, &rc);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The bits are cleared before the capture is released and the click reported, since both can
      // run other handlers. The earlier test needs the old bits, so they were copied to st.
      SetState(h, st & ~(kPushed | kTracking));
      if (GetCapture() == h) ReleaseCapture();
      // Releasing outside the button cancels the click.
      if (PtInRect(&rc, p)) Clicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the release may not arrive here; the press is dropped
      // without a click.
      if (reinterpret_cast<HWND>(lParam) != h) SetState(h, State(h) & ~(kPushed | kTracking));
      return 0;
    case WM_KEYDOWN:
      // Key repeat sends WM_KEYDOWN again and again while space is held; kSpace lets only the
      // first one through.
      if (wParam == VK_SPACE && !(State(h) & kSpace)) SetState(h, State(h) | kPushed | kSpace);
      return 0;
    case WM_KEYUP:
      // A space pressed in another control and released here does not click, because kSpace is not
      // set.
      if (wParam == VK_SPACE && (State(h) & kSpace)) {
        SetState(h, State(h) & ~(kPushed | kSpace));
        Clicked(h);
      }
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus abandons a press by space without a click. A mouse press keeps kTracking
      // and can still end in one.
      SetState(h, State(h) & ~(kPushed | kSpace));
      // SetState repaints only on a change of bits, but the focus mark of an owner-drawn button
      // must go in any case.
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      // The click is reported at once, without the pressed look; a disabled button ignores it.
      if (IsWindowEnabled(h)) Clicked(h);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
      // The low 16 bits hold the button styles and are replaced as a whole; the high 16 bits, with
      // window styles such as WS_CHILD and WS_TABSTOP, stay.
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu)));
      if (LOWORD(static_cast<uintptr_t>(lParam))) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_GETSTATE: {
      uintptr_t st = State(h);
      // The internal bits differ from the message's values and are translated: checked, pressed
      // and focused gives 1 + 4 + 8 = 13.
      return ((st & kChecked) ? BST_CHECKED : 0) | ((st & kPushed) ? BST_PUSHED : 0) |
             (GetFocus() == h ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      // This changes the look only: without kTracking or kSpace a later release does not count as
      // a click.
      SetState(h, wParam ? State(h) | kPushed : State(h) & ~kPushed);
      return 0;
    case BM_GETCHECK:
      return (State(h) & kChecked) ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Any value other than BST_CHECKED clears the mark.
      SetState(h, wParam == BST_CHECKED ? State(h) | kChecked : State(h) & ~kChecked);
      return 0;
    case WM_SETTEXT: {
      // The default handler stores the text first, so that the repaint shows the new caption.
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      return PaintControl(h, [&](HDC dc) { PaintButton(h, dc); });
    case WM_NCDESTROY:
      // The property holds bits, not a pointer, so there is nothing to free.
      RemovePropA(h, kButtonState);
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

// Each picture or frame type paints and returns on its own; the types left over are drawn as text
// with the parent's choice of background.
void PaintStatic(HWND h, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  DWORD type = style & SS_TYPEMASK;
  HWND parent = GetParent(h);
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE, 0, h, dc, rc, 0};
    if (parent) SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (type == SS_BLACKRECT || type == SS_WHITERECT) {
    FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(type == SS_BLACKRECT ? BLACK_BRUSH : WHITE_BRUSH)));
    return;
  }
  if (type == SS_BITMAP) {
    HBITMAP bmp = static_cast<HBITMAP>(GetPropA(h, kStaticImage));
    BITMAP bm{};
    // Without a bitmap, or when its size cannot be read, nothing is drawn.
    if (!bmp || !GetObjectA(bmp, sizeof bm, &bm)) return;
    HDC mem = CreateCompatibleDC(dc);
    SelectObject(mem, bmp);
    int x = 0, y = 0;
    // The offset turns negative for a bitmap larger than the control, which crops it evenly: 60
    // pixels in a width of 40 start at -10.
    if (style & SS_CENTERIMAGE) x = (rc.right - bm.bmWidth) / 2, y = (rc.bottom - bm.bmHeight) / 2;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // Only the memory DC is deleted; the bitmap belongs to whoever set it.
    DeleteDC(mem);
    return;
  }
  if (type == SS_ICON) return;
  // These defaults are set before WM_CTLCOLORSTATIC is sent, so the parent's handler can override
  // the colours and the background mode in the DC.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(h)))
                    : nullptr;
  FillRect(dc, &rc, b ? b : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(h));
  UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  if (type != SS_SIMPLE) format |= DT_WORDBREAK;
  else format |= DT_SINGLELINE;
  // DT_VCENTER works only together with DT_SINGLELINE, so centring vertically gives up word
  // wrapping.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  std::string text = WindowText(h);
  DrawTextA(dc, text.c_str(), -1, &rc, format);
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE: {
      // The previous handle is read before it is replaced and is returned to the sender, which may
      // then delete it; the control frees no picture itself.
      HANDLE old = GetPropA(h, kStaticImage);
      SetPropA(h, kStaticImage, reinterpret_cast<HANDLE>(lParam));
      // A bitmap picture takes the size of its bitmap unless it keeps its own.
      DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
      BITMAP bm{};
      // Both exempt styles keep the control's own size. The type test comes first, so GetObjectA
      // is not asked about a handle given to an icon control.
      if ((style & SS_TYPEMASK) == SS_BITMAP && !(style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) && lParam &&
          GetObjectA(reinterpret_cast<HGDIOBJ>(lParam), sizeof bm, &bm))
        SetWindowPos(h, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(GetPropA(h, kStaticImage));
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintControl(h, [&](HDC dc) { PaintStatic(h, dc); });
    case WM_NCDESTROY:
      // Only the property goes; the picture it names is left to its owner.
      RemovePropA(h, kStaticImage);
      return 0;
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

}  // namespace

namespace platform::win::detail {

// Finds the window procedure of a built-in control, ignoring the case of the class name; null
// means the class is not one of them.
WNDPROC StandardControlProc(const std::string& className) {
  if (platform::EqualsNoCase(className, "Button")) return ButtonProc;
  if (platform::EqualsNoCase(className, "Static")) return StaticProc;
  if (platform::EqualsNoCase(className, "ListBox")) return ListBoxProc;
  if (platform::EqualsNoCase(className, "ComboBox")) return ComboBoxProc;
  if (platform::EqualsNoCase(className, "Edit")) return EditProc;
  return nullptr;
}

}  // namespace platform::win::detail
