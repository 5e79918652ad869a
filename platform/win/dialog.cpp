/*
 * Builds dialogs from templates, runs the nested loop of modal ones and supplies their default
 * message and key handling; it also moves windows by their caption and tracks mouse-leave. The
 * creating functions parse a template and hand it to CreateFromTemplate, which sends WM_INITDIALOG
 * once the controls exist. DefDlgProcA then offers each message to the dialog procedure before
 * handling it itself. EndDialog only hides the dialog and records the result in its window record;
 * the loop in DialogBoxParamA sees that flag, enables the owner again and destroys the dialog.
 */
#include <cstring>

#include "platform/win/afxwin.h"
#include "platform/win/dialog.h"
#include "platform/win/internal.h"
#include "platform/win/module.h"

namespace platform::win::detail {
namespace {

// A window being moved by its caption: where the press was and where the window stood.
struct CaptionDrag {
  HWND hwnd = nullptr;
  POINT start{};
  POINT origin{};
};
// The one drag in progress, idle while hwnd is null. The object is never deleted, so the reference
// stays valid even during static destruction at exit.
CaptionDrag& Drag() {
  static CaptionDrag* d = new CaptionDrag;
  return *d;
}

// The state is cleared before WM_EXITSIZEMOVE goes out, so a handler that starts a new drag or
// feeds mouse input does not meet the old one.
void EndDrag() {
  HWND h = Drag().hwnd;
  Drag() = CaptionDrag{};
  if (IsWindow(h)) SendMessageA(h, WM_EXITSIZEMOVE, 0, 0);
}

// Owner-drawn buttons count as push buttons here, so Enter can press them; check boxes, radio
// buttons and group boxes do not.
bool IsPushButton(HWND h) {
  auto w = Find(h);
  if (!w || !platform::EqualsNoCase(w->cls->name, "Button")) return false;
  DWORD type = w->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// The top-level dialog that a window belongs to (a dialog inside a dialog hands its keys up).
HWND OwningDialog(HWND h) {
  // The climb goes on to the end of the parent chain and keeps the last match, so the outermost
  // matching dialog wins. The result is null when no window in the chain qualifies.
  HWND found = nullptr;
  for (auto w = Find(h); w; w = Find(w->parent))
    if (w->isDialog && !(w->style & WS_CHILD)) found = w->handle;
  return found;
}

}  // namespace

// The single slot for mouse-leave tracking: TrackMouseEvent fills it, CheckMouseLeave empties it
// when the leave is reported.
HWND& LeaveTracked() {
  static HWND tracked = nullptr;
  return tracked;
}

// The window whose mouse-leave is tracked gets WM_MOUSELEAVE once the mouse is elsewhere.
void CheckMouseLeave(POINT screen) {
  HWND& t = LeaveTracked();
  if (!t) return;
  RECT r;
  // Being inside the rectangle is not enough: another window may cover that point. The tracked
  // window must be the one under the cursor or hold the capture.
  if (IsWindow(t) && IsWindowVisible(t) && GetWindowRect(t, &r) && PtInRect(&r, screen) &&
      (WindowFromPoint(screen) == t || GetCapture() == t))
    return;
  // Tracking lasts for one leave. The slot is emptied first and the message is posted, not sent,
  // so the window can ask for tracking again when it handles it.
  HWND gone = t;
  t = nullptr;
  if (IsWindow(gone)) PostMessageA(gone, WM_MOUSELEAVE, 0, 0);
}

// Forgets the drag and the tracked window without sending either of them a closing message.
void ResetDialogs() {
  Drag() = CaptionDrag{};
  LeaveTracked() = nullptr;
}

void BeginCaptionDrag(HWND hwnd, POINT) {
  // Like the platform's move loop, a drag lasts while the left button is held and follows the
  // cursor from where it is now (callers often pass client coordinates in the message).
  if (!IsWindow(hwnd) || GetKeyState(VK_LBUTTON) >= 0) return;
  POINT screen = Ws().cursorPos;
  // The top-level window is what moves, even when the press was reported for one of its children.
  HWND root = GetAncestor(hwnd, GA_ROOT);
  RECT r;
  GetWindowRect(root, &r);
  // A drag still open is finished first, so its window gets WM_EXITSIZEMOVE before the new state
  // replaces it.
  if (Drag().hwnd) EndDrag();
  Drag() = CaptionDrag{root, screen, POINT{r.left, r.top}};
  SendMessageA(root, WM_ENTERSIZEMOVE, 0, 0);
}

// Answers true when the drag has used up the mouse message. Mouse-leave is checked first, for
// every message, whether or not a drag is running.
bool DragMouseHook(UINT msg, POINT screen) {
  CheckMouseLeave(screen);
  CaptionDrag& d = Drag();
  if (!d.hwnd) return false;
  // The window was destroyed during the drag: the state is dropped and the message goes on as
  // ordinary input.
  if (!IsWindow(d.hwnd)) {
    Drag() = CaptionDrag{};
    return false;
  }
  if (msg == WM_MOUSEMOVE) {
    // The window is told where it is going (WM_MOVING, which may change the rectangle).
    RECT r;
    GetWindowRect(d.hwnd, &r);
    // The position is the starting origin plus the whole cursor travel, not a step from the last
    // position, so changes made in WM_MOVING do not add up. With origin 100, a press at 250 and
    // the cursor at 270, x is 120.
    const int x = d.origin.x + screen.x - d.start.x, y = d.origin.y + screen.y - d.start.y;
    RECT to{x, y, x + r.right - r.left, y + r.bottom - r.top};
    SendMessageA(d.hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&to));
    // The WM_MOVING handler may have destroyed the window.
    if (!IsWindow(d.hwnd)) return true;
    SetWindowPos(d.hwnd, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }
  if (msg == WM_LBUTTONUP) {
    SetWindowPos(d.hwnd, nullptr, d.origin.x + screen.x - d.start.x, d.origin.y + screen.y - d.start.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EndDrag();
    return true;
  }
  if (msg == WM_RBUTTONDOWN) {  // the platform ends a move on any other button
    EndDrag();
    return true;
  }
  return false;
}

// Turns Enter and Esc into a WM_COMMAND for the owning dialog. True means the key is used up;
// false lets it reach the target as a normal key.
bool DialogKeyHook(HWND target, UINT vk, LPARAM lParam) {
  if (vk != VK_RETURN && vk != VK_ESCAPE) return false;
  HWND dlg = OwningDialog(target);
  if (!dlg || !IsWindowVisible(dlg) || !IsWindowEnabled(dlg)) return false;
  if (target != dlg) {
    MSG m{target, WM_KEYDOWN, vk, lParam, GetTickCount(), Ws().cursorPos};
    // The focused control is asked before the dialog takes the key, so one that answers
    // DLGC_WANTALLKEYS keeps its Enter and Esc.
    LRESULT code = SendMessageA(target, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&m));
    if (code & DLGC_WANTALLKEYS) return false;
  }
  int id = IDCANCEL;
  if (vk == VK_RETURN) {
    HWND focus = GetFocus();
    // The focused button must be a direct child, because its id is looked up again among the
    // children of dlg below. A button inside a nested dialog falls through to the default id.
    if (focus && IsChild(dlg, focus) && IsPushButton(focus) && GetParent(focus) == dlg) {
      id = GetDlgCtrlID(focus);
    } else {
      LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
      // The high word tells a real default id from the plain 0 that means none; without a default,
      // Enter acts as IDOK.
      id = HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(def)) : IDOK;
    }
  }
  HWND control = GetDlgItem(dlg, id);
  // A disabled button still uses up the key, with a beep. When no control has the id, the command
  // is sent all the same, with a null control handle.
  if (control && !IsWindowEnabled(control)) {
    MessageBeep(0);
    return true;
  }
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
  return true;
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

namespace {

// For these messages the dialog procedure's return value is itself the answer; for others it only
// says "handled" and the answer is in DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == 0x0039 ||
         msg == 0x002E || msg == 0x002F || msg == 0x0037;
}

// Carries the focus decision out to DialogBoxParamA, which can apply it only after it has shown
// the dialog.
struct Created {
  HWND firstTab = nullptr;
  LRESULT focus = 0;  // what WM_INITDIALOG answered
};

// Creates the dialog and its controls and sends WM_INITDIALOG; a modeless dialog whose template
// says WS_VISIBLE is shown as well (a modal one is shown by its loop).
HWND CreateFromTemplate(HINSTANCE inst, const platform::win::DialogTemplate& t, HWND parent, DLGPROC dlgProc,
                        LPARAM initParam, bool modal = false, Created* created = nullptr) {
  HFONT font = nullptr;
  if (t.fontPointSize > 0) {
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading. 8 points at 96 dpi
    // give 10.67, which MulDiv rounds to 11, so lfHeight is -11.
    lf.lfHeight = -MulDiv(t.fontPointSize, 96, 72);
    lf.lfWeight = t.fontWeight ? t.fontWeight : FW_NORMAL;
    lf.lfItalic = t.fontItalic ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(t.fontCharSet);
    std::strncpy(lf.lfFaceName, t.fontFace.c_str(), LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
  }
  SIZE bu = platform::win::DialogBaseUnits(t.fontPointSize, t.fontFace);
  // Template units are quarters of the base width and eighths of the base height. With base units
  // of 6 by 13, a size of 50 by 14 becomes 75 by 23 pixels.
  int x = MulDiv(t.x, bu.cx, 4), y = MulDiv(t.y, bu.cy, 8);
  int cx = MulDiv(t.cx, bu.cx, 4), cy = MulDiv(t.cy, bu.cy, 8);
  bool child = (t.style & WS_CHILD) != 0;
  if (!child && (t.style & DS_CENTER)) {
    x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
  }
  const char* cls = t.className.empty() ? MAKEINTRESOURCEA(32770) : t.className.c_str();
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run.
  HWND h = CreateWindowExA(t.exStyle, cls, t.caption.c_str(), t.style & ~WS_VISIBLE, x, y, cx, cy, parent, nullptr,
                           inst, nullptr);
  if (!h) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  auto w = Find(h);
  // Until this flag is set DefDlgProcA does not call a dialog procedure, so messages sent during
  // creation get default handling only.
  w->isDialog = true;
  w->baseUnits = bu;
  // The window record holds the font from here on, which is why the later early returns do not
  // delete it.
  w->ownedFont = font;
  // The extra bytes must cover the DWLP_ slots before the dialog procedure is stored in one of
  // them.
  if (w->extra.size() < static_cast<size_t>(DLGWINDOWEXTRA)) w->extra.resize(DLGWINDOWEXTRA, 0);
  SetWindowLongPtrA(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dlgProc));
  if (font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND firstTab = nullptr;
  for (const auto& it : t.items) {
    // Creating a control sends messages whose handlers may destroy the dialog, so it is checked
    // again before each one.
    if (!IsWindow(h)) return nullptr;
    int ix = MulDiv(it.x, bu.cx, 4), iy = MulDiv(it.y, bu.cy, 8);
    int icx = MulDiv(it.cx, bu.cx, 4), icy = MulDiv(it.cy, bu.cy, 8);
    HWND c = CreateWindowExA(it.exStyle, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD, ix, iy, icx, icy,
                             h, reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)), inst, nullptr);
    if (!c) {
      platform::Trace("dialog: control %d of class %s could not be created", it.id, it.className.c_str());
      continue;
    }
    if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!firstTab && (it.style & WS_TABSTOP)) firstTab = c;
    // The first default push button with a nonzero id wins; later ones do not replace it.
    if (!w->defId && platform::EqualsNoCase(it.className, "Button") && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      w->defId = it.id;
  }
  if (!IsWindow(h)) return nullptr;
  // The procedure gets the first tab stop as the proposed focus. A nonzero answer accepts it; zero
  // means the procedure has placed the focus itself.
  LRESULT focus = SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam);
  if (!IsWindow(h)) return nullptr;
  if (created) *created = Created{firstTab, focus};
  // A modal dialog is returned hidden; showing it and setting the focus are left to its loop.
  if (modal) return h;
  if (t.style & WS_VISIBLE) ShowWindow(h, child ? SW_SHOWNA : SW_SHOWNORMAL);
  if (focus && firstTab && !child && IsWindowVisible(h)) SetFocus(firstTab);
  return h;
}

// A missing resource fails silently, a damaged one leaves a trace; t is filled in for use only
// when the answer is true.
bool LoadTemplate(HINSTANCE inst, LPCSTR templateName, platform::win::DialogTemplate* t) {
  HRSRC r = FindResourceA(inst, templateName, RT_DIALOG);
  if (!r) return false;
  const void* data = LockResource(LoadResource(inst, r));
  if (!platform::win::ReadDialogTemplate(data, SizeofResource(inst, r), t)) {
    platform::Trace("dialog: damaged template");
    return false;
  }
  return true;
}

}  // namespace

HWND CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC dlgProc, LPARAM initParam) {
  if (!tmpl) return nullptr;
  uint32_t total;
  std::memcpy(&total, tmpl, 4);  // the template starts with its own size
  platform::win::DialogTemplate t;
  if (!platform::win::ReadDialogTemplate(tmpl, total, &t)) {
    platform::Trace("dialog: damaged template");
    return nullptr;
  }
  return CreateFromTemplate(inst, t, parent, dlgProc, initParam);
}

HWND CreateDialogParamA(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC dlgProc, LPARAM initParam) {
  platform::win::DialogTemplate t;
  if (!LoadTemplate(inst, templateName, &t)) return nullptr;
  return CreateFromTemplate(inst, t, parent, dlgProc, initParam);
}

INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC dlgProc, LPARAM initParam) {
  platform::win::DialogTemplate t;
  if (!LoadTemplate(inst, templateName, &t)) return -1;
  t.style &= ~(WS_CHILD | WS_VISIBLE);  // a modal dialog is always a pop-up
  t.style |= WS_POPUP;
  // A child window given as owner is replaced by its top-level window, since that is the one to
  // disable.
  HWND top = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  Created created;
  HWND dlg = CreateFromTemplate(inst, t, top, dlgProc, initParam, true, &created);
  if (!dlg) return -1;
  // The owner is enabled again at the end only if it was enabled here. A nested dialog thus leaves
  // an owner disabled that someone else had disabled.
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, FALSE);
  // The record is looked up afresh each time because any handler may have destroyed the dialog,
  // which also counts as ended.
  auto ended = [dlg] {
    auto w = Find(dlg);
    return !w || w->dialogEnded;
  };
  // EndDialog may have been called during WM_INITDIALOG. Showing the dialog then would clear
  // dialogEnded through WM_SHOWWINDOW, and the loop would not finish.
  if (!ended()) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    if (created.focus && created.firstTab && IsWindow(created.firstTab)) SetFocus(created.firstTab);
  }
  while (!ended()) {
    MSG m;
    BOOL r = GetMessageA(&m, nullptr, 0, 0);
    if (r == 0) {
      // The quit message is put back so that the outer loop ends too; this dialog then answers
      // IDCANCEL.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (r == -1) break;
    if (IsDialogMessageA(dlg, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  INT_PTR result = IDCANCEL;
  // The result must be read before DestroyWindow, while the window record still exists.
  if (auto w = Find(dlg); w && w->dialogEnded) result = w->dialogResult;
  // The owner is enabled before the dialog goes away, because a disabled window cannot take over
  // the activation.
  if (reenable && IsWindow(top)) EnableWindow(top, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (top && IsWindowVisible(top)) SetActiveWindow(top);
  return result;
}

BOOL IsDialogMessageA(HWND dlg, MSG* msg) {
  if (!msg || !IsWindow(dlg) || msg->message != WM_KEYDOWN) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  return DialogKeyHook(msg->hwnd, static_cast<UINT>(msg->wParam), msg->lParam) ? TRUE : FALSE;
}

namespace platform::win {
bool DialogEnded(HWND dlg, INT_PTR* result) {
  auto w = Find(dlg);
  if (!w || !w->dialogEnded) return false;
  if (result) *result = w->dialogResult;
  return true;
}
}  // namespace platform::win

LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(dlg);
  if (!w) return 0;
  auto proc = w->isDialog ? reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dlg, DWLP_DLGPROC)) : nullptr;
  if (proc) {
    // Cleared for each message, so a procedure that answers TRUE without setting a result yields
    // 0, not the result of an earlier message.
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
    LRESULT r = CallProcGuarded(proc, dlg, msg, wParam, lParam);
    if (msg == WM_INITDIALOG) return r;  // FALSE: the procedure placed the focus itself
    if (r) {
      if (ReturnsDirectly(msg)) return r;
      return IsWindow(dlg) ? GetWindowLongPtrA(dlg, DWLP_MSGRESULT) : 0;
    }
    // The procedure declined the message but may have destroyed the dialog, which leaves nothing
    // to handle.
    if (!IsWindow(dlg)) return 0;
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      // Closing is only a request: the dialog procedure gets IDCANCEL as if the button were
      // clicked, and the dialog stays if it does not act on it.
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      // The dialog's face: the brush that WM_CTLCOLORDLG answers, else the button face.
      HDC dc = reinterpret_cast<HDC>(wParam);
      HBRUSH b = reinterpret_cast<HBRUSH>(SendMessageA(dlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dlg)));
      RECT rc;
      GetClientRect(dlg, &rc);
      if (b) FillRect(dc, &rc, b);
      else FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SHOWWINDOW:
      // Showing a dialog again starts a new run, so the end of the previous one is forgotten.
      // Hiding leaves the flag alone, as EndDialog hides too.
      if (wParam) w->dialogEnded = false;
      return DefWindowProcA(dlg, msg, wParam, lParam);
    case DM_GETDEFID:
      return w->defId ? MAKELONG(static_cast<WORD>(w->defId), DC_HASDEFID) : 0;
    // The old default loses its look before the new one gains it. Owner-drawn buttons pass
    // IsPushButton, but the exact type tests keep their style from being overwritten.
    case DM_SETDEFID: {
      int old = w->defId;
      w->defId = static_cast<int>(wParam);
      // Plain push buttons show which one is the default.
      if (HWND o = GetDlgItem(dlg, old); o && old != w->defId && IsPushButton(o))
        if ((GetWindowLongA(o, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          SendMessageA(o, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (HWND n = GetDlgItem(dlg, w->defId); n && IsPushButton(n))
        if ((GetWindowLongA(n, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
          SendMessageA(n, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    default:
      return DefWindowProcA(dlg, msg, wParam, lParam);
  }
}

// Converts dialog units to pixels in place, with the base units saved at creation. With 6 by 13,
// the point 4, 8 maps to 6, 13.
BOOL MapDialogRect(HWND dlg, RECT* rect) {
  auto w = Find(dlg);
  if (!w || !rect) return FALSE;
  SIZE bu = w->baseUnits;
  *rect = RECT{MulDiv(rect->left, bu.cx, 4), MulDiv(rect->top, bu.cy, 8), MulDiv(rect->right, bu.cx, 4),
               MulDiv(rect->bottom, bu.cy, 8)};
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

BOOL EndDialog(HWND dlg, INT_PTR result) {
  auto w = Find(dlg);
  if (!w) return FALSE;
  ShowWindow(dlg, SW_HIDE);
  // Hiding runs handlers that may destroy the dialog, so the record is looked up again before the
  // result is stored.
  if (auto still = Find(dlg)) {
    still->dialogEnded = true;
    still->dialogResult = result;
  }
  return TRUE;
}

// There is one tracked window at a time: a new request replaces the previous one, and a cancel
// works only for the window that is being tracked.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  HWND& t = LeaveTracked();
  if (tme->dwFlags & TME_CANCEL) {
    if ((tme->dwFlags & TME_LEAVE) && t == tme->hwndTrack) t = nullptr;
    return TRUE;
  }
  if (!(tme->dwFlags & TME_LEAVE)) return TRUE;
  if (!IsWindow(tme->hwndTrack)) return FALSE;
  t = tme->hwndTrack;
  CheckMouseLeave(Ws().cursorPos);  // already outside: the leave comes at once
  return TRUE;
}
