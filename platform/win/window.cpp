/*
 * Keeps a tree of windows in process memory and gives it the Win32 calls for classes, creation,
 * messages, geometry, focus and painting. Shared state sits in the one WindowSystem from Ws():
 * handles map to shared Window objects, and the top-level and child lists run from the topmost
 * window down. Messages are plain nested calls through SendMessageA, so a handler can destroy or
 * reorder windows in the middle of an operation. For that reason the code holds a shared_ptr,
 * tests IsWindow after sending and walks copies of lists where handlers may run. Invalidation only
 * marks a window; the painting happens later through WM_PAINT, BeginPaint and the window's
 * surface.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "platform/base/base.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_shapes.h"
#include "platform/win/internal.h"
#include "platform/win/module.h"

namespace platform::win::detail {

// Handles run 0x10000, 0x10004, 0x10008 and so on. They start above 0xFFFF, so they do not collide
// with the broadcast handle or with small special values such as HWND_TOP, and a destroyed
// window's value is not handed out again.
uintptr_t NextHandleValue() {
  static std::atomic<uintptr_t> next{0x10000};
  return next.fetch_add(4);
}

WindowSystem& Ws() {
  static WindowSystem* ws = new WindowSystem;  // lives until the process ends
  return *ws;
}

// The returned pointer keeps the Window object alive even after it is erased from the map. A
// non-null pointer held across a message therefore does not prove that the window still exists;
// ask IsWindow again.
std::shared_ptr<Window> Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& w = Ws().windows;
  auto it = w.find(hwnd);
  return it == w.end() ? nullptr : it->second;
}

// Stops an exception at the window procedure, so that it does not unwind through the code that
// sent the message. The sender then sees 0, which for WM_NCCREATE means that creation is refused.
LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  try {
    return proc(hwnd, msg, wParam, lParam);
  } catch (const std::exception& e) {
    platform::Trace("window %p message 0x%04X: exception caught: %s", static_cast<void*>(hwnd), msg, e.what());
  } catch (...) {
    platform::Trace("window %p message 0x%04X: exception caught", static_cast<void*>(hwnd), msg);
  }
  return 0;
}

namespace {

std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE inst) {
  EnsureStandardClasses();
  auto& classes = Ws().classes;
  // An integer atom is looked up by scanning the registrations, as the map is keyed by name.
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& [n, list] : classes)
      for (auto& c : list)
        if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = classes.find(name);
  // UnregisterClassA can leave an empty list behind, so a found name alone is not enough for
  // front() below.
  if (it == classes.end() || it->second.empty()) return nullptr;
  for (auto& c : it->second)
    if (c->inst == inst) return c;
  // No registration of this instance: the oldest one under the name serves, which is how callers
  // reach the standard classes without knowing their instance.
  return it->second.front();
}

LRESULT StaticLikeProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Takes the handle out of the list that w.parent selects and leaves w's own fields alone. It must
// therefore run before w.parent is changed, or it would search the wrong list.
void Unlink(Window& w) {
  auto& ws = Ws();
  if (w.parent) {
    if (auto p = Find(w.parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    }
  } else {
    auto& t = ws.topLevels;
    t.erase(std::remove(t.begin(), t.end(), w.handle), t.end());
  }
}

// Climbs from h through its parents and counts h itself as within; owners are not followed.
bool IsWithin(HWND ancestor, HWND h) {
  for (auto w = Find(h); w; w = Find(w->parent))
    if (w->handle == ancestor) return true;
  return false;
}

// Order matters here: the window gets WM_DESTROY while its children still exist, then the children
// go, then it gets WM_NCDESTROY as the last message before its handle stops resolving. Capture,
// focus and activation are dropped first, so handlers do not find them on a dying window.
void DestroyTree(HWND h) {
  auto w = Find(h);
  if (!w) return;
  // Makes a DestroyWindow call from one of the handlers below return FALSE instead of starting
  // over.
  w->destroying = true;
  auto& ws = Ws();
  if (ws.capture && IsWithin(h, ws.capture)) ws.capture = nullptr;
  if (ws.focus && IsWithin(h, ws.focus)) ws.focus = nullptr;
  if (ws.active == h) ws.active = nullptr;
  SendMessageA(h, WM_DESTROY, 0, 0);
  // A copy, because each destroyed child unlinks itself from w->children. A child that a handler
  // has already destroyed is skipped by the Find at the top.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  KillTimersOf(h);
  SendMessageA(h, WM_NCDESTROY, 0, 0);
  Unlink(*w);
  ws.windows.erase(h);
  // Freed last, since handlers may still use the font up to WM_NCDESTROY.
  if (w->ownedFont) DeleteObject(w->ownedFont);
}

// A child's rect is relative to its parent, so the parents' origins are added up: a child at (10,
// 20) in a top-level window at (100, 50) starts at (110, 70). Windows have no separate frame here,
// so the window origin is also the client origin.
RECT ScreenRect(const Window& w) {
  RECT r = w.rect;
  for (auto p = Find(w.parent); p; p = Find(p->parent)) OffsetRect(&r, p->rect.left, p->rect.top);
  return r;
}

// Fits an existing surface to the window rect, keeping the overlapping pixels and setting the new
// ones to 0. Going from 4 by 3 to 6 by 2 copies four pixels in each of rows 0 and 1 and leaves
// columns 4 and 5 at zero. A window without a surface gets none here.
void ResizeSurface(Window& w) {
  if (!w.surface) return;
  int cw = std::max<LONG>(0, w.rect.right - w.rect.left), ch = std::max<LONG>(0, w.rect.bottom - w.rect.top);
  Surface& s = *w.surface;
  if (s.width == cw && s.height == ch) return;
  // Called while the old pixels and dimensions still agree; MarkChanged follows once the new ones
  // do.
  s.BeforeChange();
  std::vector<uint32_t> px(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0);
  for (int y = 0; y < std::min(ch, s.height); ++y)
    std::memcpy(px.data() + static_cast<size_t>(y) * cw, s.Row(y), sizeof(uint32_t) * std::min(cw, s.width));
  s.pixels = std::move(px);
  // Rows are packed without padding, which the copy above relies on when it steps by cw.
  s.width = s.stride = cw;
  s.height = ch;
  s.MarkChanged();
}

}  // namespace

void EnsureStandardClasses() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a nested call returns at once instead of registering the classes
  // twice.
  done = true;
  // Plain stand-ins for the platform's control classes until the controls exist.
  for (const char* name : {"Button", "Static", "Edit", "ListBox", "ComboBox", "ScrollBar"}) {
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = Ws().nextAtom++;
    c->style = CS_GLOBALCLASS;
    c->proc = StandardControlProc(name);
    // A control without a procedure of its own behaves as a plain window with default handling.
    if (!c->proc) c->proc = StaticLikeProc;
    Ws().classes[name].push_back(c);
  }
  // The common controls' tooltip.
  for (auto [name, proc] : {std::pair<const char*, WNDPROC>{"tooltips_class32", ToolTipProc()}}) {
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = Ws().nextAtom++;
    c->style = CS_GLOBALCLASS | CS_DBLCLKS;
    c->proc = proc;
    c->cursor = LoadCursorA(nullptr, IDC_ARROW);
    Ws().classes[name].push_back(c);
  }
  auto d = std::make_shared<WindowClass>();
  d->name = "#32770";
  // The dialog class has this fixed atom, so it does not draw one from nextAtom.
  d->atom = 32770;
  d->style = CS_GLOBALCLASS;
  d->proc = DefDlgProcA;
  d->wndExtra = DLGWINDOWEXTRA;
  Ws().classes[d->name].push_back(d);
}

// Destroys the windows with their usual messages, then empties the tables. Windows that handlers
// created in the meantime are not in the copied list and may be dropped by the clear without
// messages.
void DestroyAllWindows() {
  std::vector<HWND> tops = Ws().topLevels;
  for (HWND h : tops) DestroyWindow(h);
  Ws().windows.clear();
  Ws().topLevels.clear();
  Ws().focus = Ws().capture = Ws().active = nullptr;
}

// Picks a window that is due for WM_PAINT. A hidden window, or one under a hidden parent, keeps
// its mark and is passed over until it can be seen.
HWND FirstWindowWithUpdate() {
  for (auto& [h, w] : Ws().windows)
    if (w->hasUpdate && IsWindowVisible(h)) return h;
  return nullptr;
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

// ---- Classes ------------------------------------------------------------------------------
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureStandardClasses();
  // An integer name becomes text, for example "#100" for 100, so it can key the same map as
  // ordinary names.
  std::string name = IS_INTRESOURCE(wc->lpszClassName) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(wc->lpszClassName))
                                                        : std::string(wc->lpszClassName);
  auto& list = Ws().classes[name];
  // The same name may be registered once per instance; a second registration by one instance
  // fails.
  for (auto& c : list)
    if (c->inst == wc->hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = Ws().nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  // A negative count is cut to 0, because CreateWindowExA turns it into an unsigned size for the
  // extra bytes.
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->inst = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // The name is copied, as the caller's structure may go away; an integer menu id is not kept in
  // menuName.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
  c->iconSmall = wc->hIconSm;
  list.push_back(c);
  return c->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

// Removes the registration of exactly this instance, without FindClass's fallback to another one.
// Windows of the class hold their own shared reference to it and keep their procedure.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE inst) {
  if (!className || IS_INTRESOURCE(className)) return FALSE;
  auto it = Ws().classes.find(className);
  if (it == Ws().classes.end()) return FALSE;
  auto& list = it->second;
  for (auto c = list.begin(); c != list.end(); ++c)
    if ((*c)->inst == inst) {
      list.erase(c);
      return TRUE;
    }
  return FALSE;
}

BOOL GetClassInfoExA(HINSTANCE inst, LPCSTR className, WNDCLASSEXA* out) {
  auto c = FindClass(className, inst);
  if (!c || !out) return FALSE;
  *out = WNDCLASSEXA{sizeof(WNDCLASSEXA), c->style, c->proc, c->clsExtra, c->wndExtra, c->inst, c->icon,
                     c->cursor, c->background, nullptr, className, c->iconSmall};
  return TRUE;
}

// Copies at most size - 1 characters and returns the count without the terminator: "Button" into a
// buffer of 4 gives "But" and 3.
int GetClassNameA(HWND hwnd, LPSTR buf, int size) {
  auto w = Find(hwnd);
  if (!w || !buf || size <= 0) return 0;
  int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
  std::memcpy(buf, w->cls->name.data(), n);
  buf[n] = 0;
  return n;
}

// ---- Creation and destruction ---------------------------------------------------------------
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param) {
  auto cls = FindClass(className, inst);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  auto parentWin = Find(parent);
  // A child cannot exist without a live parent, while a pop-up with an unknown parent is simply
  // created without an owner.
  if (child && !parentWin) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A default x also replaces a top-level window's y, so a y given along with it is ignored; a
  // child keeps its y.
  if (x == CW_USEDEFAULT) x = 0, y = child ? y : 0;
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : 640;
    height = child ? 0 : 480;
  }
  auto w = std::make_shared<Window>();
  w->handle = reinterpret_cast<HWND>(NextHandleValue());
  w->cls = cls;
  w->proc = cls->proc;
  // Held back so that ShowWindow at the end sees a hidden window and goes through the whole
  // showing sequence.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->inst = inst;
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  if (child) {
    w->parent = parent;
    // For a child this parameter carries the control id that GetDlgItem looks for; for other
    // windows it is just passed on in the CREATESTRUCT.
    w->id = static_cast<int>(reinterpret_cast<intptr_t>(menuOrId));
    // A new child goes to the end of the list, below its older siblings, whereas a new top-level
    // window goes to the front.
    parentWin->children.push_back(w->handle);
  } else {
    // Ownership is recorded on the top-level window, even when the caller passed one of its
    // children.
    w->owner = parentWin ? GetAncestor(parent, GA_ROOT) : nullptr;
    Ws().topLevels.insert(Ws().topLevels.begin(), w->handle);
  }
  HWND h = w->handle;
  Ws().windows[h] = w;

  CREATESTRUCTA cs{param, inst, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // The default procedure stores the window text on this message and returns TRUE. On refusal
  // WM_NCDESTROY is sent, so state kept per window can be released, but WM_DESTROY is not.
  if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    SendMessageA(h, WM_NCDESTROY, 0, 0);
    Unlink(*w);
    Ws().windows.erase(h);
    return nullptr;
  }
  // A window that answers -1 has been through WM_NCCREATE and may have children by now, so it gets
  // the full destruction.
  if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
  SendMessageA(h, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  // Tested again, because the WM_SIZE or WM_MOVE handler may have closed the window.
  if (!IsWindow(h)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(h, child ? SW_SHOWNA : SW_SHOW);
  return h;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Destruction is already under way further up the call stack, and that call will finish it.
  if (w->destroying) return FALSE;
  if (!w->parent) {
    // Owned windows go first.
    std::vector<HWND> owned;
    // The owned windows are gathered first and destroyed afterwards, since destruction changes
    // topLevels. One that is already gone by its turn just makes the nested call fail.
    for (HWND t : Ws().topLevels)
      if (auto o = Find(t); o && o->owner == hwnd) owned.push_back(t);
    for (HWND o : owned) DestroyWindow(o);
  }
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

// Unlike SendMessageA this does not catch exceptions; one thrown by the called procedure goes on
// to the caller.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The broadcast handle reaches the top-level windows but not their children, and the single
  // results are discarded.
  if (hwnd == reinterpret_cast<HWND>(0xFFFF)) {
    std::vector<HWND> tops = Ws().topLevels;
    for (HWND t : tops) SendMessageA(t, msg, wParam, lParam);
    return 0;
  }
  auto w = Find(hwnd);  // keeps the window object alive during the call
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallProcGuarded(w->proc, hwnd, msg, wParam, lParam);
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A missing control gives a null handle, for which SendMessageA sets the error and returns 0.
  return SendMessageA(GetDlgItem(dlg, id), msg, wParam, lParam);
}

BOOL InSendMessage() { return FALSE; }

// ---- Default handling -------------------------------------------------------------------------
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      // A size of 0 must end here, as wParam - 1 would wrap to a huge unsigned count.
      if (wParam == 0 || !lParam) return 0;
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      // Only the handle is stored; this font is not the ownedFont that DestroyTree deletes.
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(static_cast<uintptr_t>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // An empty paint still matters: BeginPaint takes the update mark off, without which the window
    // would stay due for painting.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return w->cls->background ? 1 : 0;
    case WM_SETCURSOR: {
      // The parent is asked first and can settle the cursor for its children by returning nonzero.
      if (w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The cast to SHORT restores negative hit codes: 0xFFFF becomes -1, which is HTTRANSPARENT.
      int hit = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
      if (hit == HTCLIENT) {
        if (w->cls->cursor) {
          SetCursor(w->cls->cursor);
          return TRUE;
        }
        return FALSE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT r;
      GetWindowRect(hwnd, &r);
      return PtInRect(&r, p) ? HTCLIENT : HTNOWHERE;
    }
    case WM_MOUSEACTIVATE:
      // A nonzero answer from a parent decides; otherwise the click activates the window.
      if (w->parent) {
        LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) {
        HWND f = Ws().focus;
        // Focus already on a descendant stays there. A minimized window does not take the focus on
        // activation.
        if (!f || !IsChild(hwnd, f)) SetFocus(hwnd);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      // SetWindowPos has added these flags where nothing changed, so a pure move sends no WM_SIZE
      // and a pure resize no WM_MOVE.
      if (!(wp->flags & SWP_NOSIZE))
        SendMessageA(hwnd, WM_SIZE,
                     (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
      if (!(wp->flags & SWP_NOMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before comparing, so 0xF062 still
      // counts as SC_CLOSE (0xF060). WM_CLOSE is sent instead of destroying directly, so the
      // window can decline.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTCAPTION))
        BeginCaptionDrag(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      // Each unhandled step climbs one parent, until a procedure answers or the top-level window
      // returns 0.
      if (w->parent) return SendMessageA(w->parent, msg, wParam, lParam);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(w->cls->icon);
    default:
      return 0;
  }
}

// ---- Tree ----------------------------------------------------------------------------------
HWND GetParent(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  // For a top-level window the owner is returned, so the result is not always a parent in the
  // tree.
  return w->parent ? w->parent : w->owner;
}

// Moves the window to the front of its new siblings, or among the top-level windows for a null
// parent. Its rect and styles stay as they are, so the same numbers are now relative to the new
// parent.
HWND SetParent(HWND child, HWND newParent) {
  auto w = Find(child);
  if (!w) return nullptr;
  auto np = Find(newParent);
  if (newParent && !np) return nullptr;
  HWND old = w->parent;
  // Must come before w->parent changes, because Unlink chooses the list by it.
  Unlink(*w);
  if (np) {
    w->parent = newParent;
    np->children.insert(np->children.begin(), child);
  } else {
    w->parent = nullptr;
    Ws().topLevels.insert(Ws().topLevels.begin(), child);
  }
  return old ? old : GetDesktopWindow();
}

HWND GetDesktopWindow() {
  // The desktop is a bare handle without a Window object behind it, so Find and IsWindow do not
  // know it.
  static HWND desktop = reinterpret_cast<HWND>(NextHandleValue());
  return desktop;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      while (w->parent) w = Find(w->parent);
      return w->handle;
    case GA_ROOTOWNER:
      while (w->parent) w = Find(w->parent);
      // An owner that no longer exists ends the climb, and the last live window is the answer.
      while (w->owner)
        if (auto o = Find(w->owner)) w = o;
        else break;
      return w->handle;
    default:
      return nullptr;
  }
}

// Points into the live list, so the result is good only until that list or the parent goes away.
// The front is the top of the stacking order.
static const std::vector<HWND>* SiblingList(const Window& w) {
  if (!w.parent) return &Ws().topLevels;
  auto p = Find(w.parent);
  return p ? &p->children : nullptr;
}

// With siblings A, B, C from top to bottom, GW_HWNDNEXT of B is C and GW_HWNDPREV is A; past
// either end the result is null.
HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  const auto* sib = SiblingList(*w);
  if (!sib || sib->empty()) return nullptr;
  auto it = std::find(sib->begin(), sib->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST:
      return sib->front();
    case GW_HWNDLAST:
      return sib->back();
    case GW_HWNDNEXT:
      return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == sib->end() || it == sib->begin()) ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) return Ws().topLevels.empty() ? nullptr : Ws().topLevels.front();
  return GetWindow(hwnd, GW_CHILD);
}

// IsWithin counts the window itself, so equality is excluded here.
BOOL IsChild(HWND parent, HWND hwnd) { return parent != hwnd && hwnd && IsWithin(parent, hwnd); }

// Visits a window before its descendants. The callback may destroy windows, hence the copied list
// and the IsWindow test; if it destroys the very window it was given, the walk below that one
// finds nothing and goes on with the next sibling.
static bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  auto w = Find(parent);
  if (!w) return true;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!IsWindow(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumDescendants(c, proc, lParam)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // FALSE tells that the callback stopped the walk; an unknown parent counts as a finished walk
  // over nothing.
  return EnumDescendants(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops = Ws().topLevels;
  for (HWND t : tops)
    if (IsWindow(t) && !proc(t, lParam)) return FALSE;
  return TRUE;
}

// Looks from the topmost top-level window down and returns the first match. The class name is
// compared without regard to case, the title exactly; a null argument does not filter.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (HWND t : Ws().topLevels) {
    auto w = Find(t);
    if (!w) continue;
    if (className && !IS_INTRESOURCE(className) && !platform::EqualsNoCase(w->cls->name, className)) continue;
    if (windowName && w->text != windowName) continue;
    return t;
  }
  return nullptr;
}

// Searches direct children, not deeper ones, and returns the first when an id occurs twice.
HWND GetDlgItem(HWND parent, int id) {
  auto w = Find(parent);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (auto cw = Find(c); cw && cw->id == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = Find(hwnd);
  return w && w->parent ? w->id : 0;
}

// ---- Window data ----------------------------------------------------------------------------
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->inst);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // The cast to LONG extends the sign: a style with WS_POPUP (0x80000000) comes back negative
      // where LONG_PTR is 64 bits wide.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      // Extra bytes are read at pointer width where that fits and as a LONG otherwise. With 12
      // extra bytes and 8-byte pointers, index 4 reads eight bytes and index 8 reads four.
      // SetWindowLongPtrA picks the width by the same tests, so both sides agree. memcpy is used
      // because the offset need not be aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read before the change; a caller that replaces the procedure needs the old one to pass
  // messages on with CallWindowProcA.
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      w->inst = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      // A child's parent is not changed this way; that takes SetParent, which also keeps the lists
      // in step.
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID:
      w->id = static_cast<int>(value);
      break;
    case GWL_STYLE: {
      DWORD s = static_cast<DWORD>(value);
      // The visible bit is first kept and then flipped if the new value differs from the old, so
      // it ends as requested. No message is sent and nothing is invalidated, unlike with
      // ShowWindow.
      w->style = (s & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
      if ((s & WS_VISIBLE) != (old & WS_VISIBLE)) w->style ^= WS_VISIBLE;
      break;
    }
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
        std::memcpy(w->extra.data() + index, &value, sizeof value);
      else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v = static_cast<LONG>(value);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
      } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
  }
  return old;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  auto w = Find(hwnd);
  if (!w || !name) return FALSE;
  // Integer names share the map with strings in the form "#5"; GetPropA and RemovePropA must build
  // the key in the same way.
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name;
  w->props[key] = data;
  return TRUE;
}
HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  auto w = Find(hwnd);
  if (!w || !name) return nullptr;
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name;
  auto it = w->props.find(key);
  return it == w->props.end() ? nullptr : it->second;
}
// Returns the stored handle without closing it, so releasing the data stays with the caller.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  HANDLE h = GetPropA(hwnd, name);
  if (auto w = Find(hwnd); w && name)
    w->props.erase(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
  return h;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  // Goes through WM_SETTEXT, so a control's own procedure sees the change; a null text counts as
  // empty.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}
int GetWindowTextA(HWND hwnd, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  // Cleared first, so the buffer holds a valid empty string even if the window is missing or does
  // not answer.
  buf[0] = 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buf)));
}
int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dlg, id), text); }
UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
  return static_cast<UINT>(GetWindowTextA(GetDlgItem(dlg, id), buf, size));
}

// ---- Geometry -------------------------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  RECT& r = w->rect;
  // Parts the caller leaves alone are filled with current values, so the structure sent to the
  // window is complete.
  if (flags & SWP_NOMOVE) x = r.left, y = r.top;
  if (flags & SWP_NOSIZE) cx = r.right - r.left, cy = r.bottom - r.top;
  WINDOWPOS wp{hwnd, insertAfter, x, y, std::max(0, cx), std::max(0, cy), flags};
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!IsWindow(hwnd)) return FALSE;
  // Checked after WM_WINDOWPOSCHANGING, because the handler may have altered the numbers. The
  // added flags keep the later steps from treating an unchanged place or size as a change.
  if (wp.x == r.left && wp.y == r.top) wp.flags |= SWP_NOMOVE;
  if (wp.cx == r.right - r.left && wp.cy == r.bottom - r.top) wp.flags |= SWP_NOSIZE;
  if (!(wp.flags & SWP_NOSIZE)) {
    SendNcCalcSize(hwnd, &wp);
    if (!IsWindow(hwnd)) return FALSE;
  }
  r = RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
  // Must follow the new rect, from which the surface takes its size.
  ResizeSurface(*w);
  if (!(flags & SWP_NOZORDER)) {
    auto* sib = const_cast<std::vector<HWND>*>(SiblingList(*w));
    if (sib) {
      // The handle is taken out before it is inserted again, so it stays in the list just once.
      // With A, B, C, placing C after A gives A, C, B; an insertAfter that is not a sibling puts
      // the window in front.
      sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      if (insertAfter == HWND_BOTTOM) sib->push_back(hwnd);
      else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)
        sib->insert(sib->begin(), hwnd);
      else {
        auto it = std::find(sib->begin(), sib->end(), insertAfter);
        sib->insert(it == sib->end() ? sib->begin() : it + 1, hwnd);
      }
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // A pure move keeps its pixels and needs no new painting.
  if (!(wp.flags & SWP_NOSIZE) && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // A top-level window's frame is painted again after a size change (there is none to paint
  // here; the message is for the window's own bookkeeping, as WM_NCCALCSIZE is).
  if (IsWindow(hwnd) && !w->parent && !(wp.flags & SWP_NOSIZE) && (w->style & WS_VISIBLE))
    SendMessageA(hwnd, WM_NCPAINT, 1, 0);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  auto w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(*w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  RECT r;
  if (!pt || !GetWindowRect(hwnd, &r)) return FALSE;
  pt->x += r.left;
  pt->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  RECT r;
  if (!pt || !GetWindowRect(hwnd, &r)) return FALSE;
  pt->x -= r.left;
  pt->y -= r.top;
  return TRUE;
}

// A null handle stands for the screen, whose origin stays at zero. From a window at (100, 50) to
// one at (30, 10) the shift is (70, 40), so (5, 5) becomes (75, 45). The shift is returned with x
// in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  RECT a{}, b{};
  if (from) GetWindowRect(from, &a);
  if (to) GetWindowRect(to, &b);
  int dx = a.left - b.left, dy = a.top - b.top;
  for (UINT i = 0; pts && i < count; ++i) pts[i].x += dx, pts[i].y += dy;
  return MAKELONG(static_cast<uint32_t>(dx), static_cast<uint32_t>(dy));
}

// Goes down into the first child that contains the point, which is the topmost one. Hidden and
// disabled children are passed over, so the point falls to a sibling beneath or to the parent.
static HWND DeepestAt(HWND h, POINT screen) {
  auto w = Find(h);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
    RECT r = ScreenRect(*cw);
    if (PtInRect(&r, screen)) return DeepestAt(c, screen);
  }
  return h;
}

HWND WindowFromPoint(POINT screenPt) {
  const std::vector<HWND> tops = Ws().topLevels;  // a hit test may change the order
  for (HWND t : tops) {
    auto w = Find(t);
    // A top-level rect is already in screen coordinates, so it can be compared directly.
    if (!w || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, screenPt)) continue;
    // A shaped window is there only inside its region; one that answers HTTRANSPARENT (the
    // see-through parts of a pop-up) lets the point through to the windows below.
    std::vector<RECT> shape;
    if (platform::win::GetWindowShape(t, &shape)) {
      const POINT local{screenPt.x - w->rect.left, screenPt.y - w->rect.top};
      if (std::none_of(shape.begin(), shape.end(), [&](const RECT& r) { return PtInRect(&r, local) != FALSE; }))
        continue;
    }
    if ((w->exStyle & WS_EX_LAYERED) &&
        SendMessageA(t, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screenPt.x), static_cast<WORD>(screenPt.y))) ==
            HTTRANSPARENT)
      continue;
    return DeepestAt(t, screenPt);
  }
  return nullptr;
}

// Takes client coordinates and looks one level deep. Unlike WindowFromPoint it also returns hidden
// and disabled children; a point in no child gives the parent, one outside the client area gives
// null.
HWND ChildWindowFromPoint(HWND parent, POINT clientPt) {
  auto w = Find(parent);
  if (!w) return nullptr;
  RECT cr;
  GetClientRect(parent, &cr);
  if (!PtInRect(&cr, clientPt)) return nullptr;
  for (HWND c : w->children)
    if (auto cw = Find(c); cw && PtInRect(&cw->rect, clientPt)) return c;
  return parent;
}

// ---- Visibility and state --------------------------------------------------------------------
BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  if (cmd == SW_HIDE) {
    if (!was) return FALSE;
    SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!IsWindow(hwnd)) return TRUE;
    // Cleared after WM_SHOWWINDOW, so the handler still finds the window visible.
    w->style &= ~WS_VISIBLE;
    auto& ws = Ws();
    if (ws.focus && (ws.focus == hwnd || IsChild(hwnd, ws.focus))) ws.focus = nullptr;
    if (ws.active == hwnd) {
      ws.active = nullptr;
      SendMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    return TRUE;
  }
  const DWORD oldStyle = w->style;
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
    w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
  else if (cmd == SW_MAXIMIZE)
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
  else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  ApplyShowState(hwnd, oldStyle);
  if (!IsWindow(hwnd)) return FALSE;
  if (!was) {
    SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!IsWindow(hwnd)) return FALSE;
    w->style |= WS_VISIBLE;
    if (!w->parent) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    if (!IsWindow(hwnd)) return FALSE;
    InvalidateRect(hwnd, nullptr, TRUE);
    // InvalidateRect sends no messages, so the live child list cannot change during this loop.
    for (HWND c : w->children)
      if (IsWindowVisible(c)) InvalidateRect(c, nullptr, TRUE);
  }
  bool activates = cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_SHOWMAXIMIZED || cmd == SW_RESTORE ||
                   cmd == SW_SHOWDEFAULT;
  // Children and windows with WS_EX_NOACTIVATE, such as the tooltip, are shown without taking
  // activation.
  if (activates && !w->parent && !(w->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  // The window's own bit is not enough: a hidden parent hides it too.
  for (; w; w = Find(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hwnd) {
  auto w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before. WM_ENABLE goes out only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    auto& ws = Ws();
    // The disabled bit is set by now, so a handler cannot put the focus straight back on this
    // window.
    if (ws.focus && (ws.focus == hwnd || IsChild(hwnd, ws.focus))) SetFocus(nullptr);
    if (ws.capture == hwnd) ReleaseCapture();
    SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// ---- Focus, capture, activation ------------------------------------------------------------------
HWND SetFocus(HWND hwnd) {
  auto& ws = Ws();
  HWND prev = ws.focus;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  if (hwnd && !IsWindowEnabled(hwnd)) return nullptr;
  if (hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (ws.active != root) SetActiveWindow(root);
    // Read again, since activation may have moved the focus.
    prev = ws.focus;
  }
  if (prev == hwnd) return prev;
  ws.focus = hwnd;
  if (prev && IsWindow(prev)) SendMessageA(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have set the focus elsewhere; then this window must not be told
  // that it has it.
  if (hwnd && ws.focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return prev;
}

HWND GetFocus() { return Ws().focus; }

HWND SetCapture(HWND hwnd) {
  auto& ws = Ws();
  HWND prev = ws.capture;
  if (!IsWindow(hwnd)) return prev;
  ws.capture = hwnd;
  // Taking the capture again for the same window sends nothing.
  if (prev && prev != hwnd) SendMessageA(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return prev;
}

BOOL ReleaseCapture() {
  auto& ws = Ws();
  HWND c = ws.capture;
  // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing to
  // release and the calls end.
  ws.capture = nullptr;
  if (c) SendMessageA(c, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Ws().capture; }

// Stores the new window before sending anything, which stops nested calls for the same window from
// repeating the messages. The old window is deactivated first, then the new one activated.
HWND SetActiveWindow(HWND hwnd) {
  auto& ws = Ws();
  HWND prev = ws.active;
  if (hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    // Activation belongs to top-level windows, so a child stands for its root.
    hwnd = GetAncestor(hwnd, GA_ROOT);
  }
  if (prev == hwnd) return prev;
  ws.active = hwnd;
  if (!hwnd && ws.focus) SetFocus(nullptr);
  if (prev && IsWindow(prev)) {
    SendMessageA(prev, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(prev, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  }
  // WM_ACTIVATEAPP marks the change between no active window and some active window; a switch
  // between two windows does not send it.
  if (!prev && hwnd) SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  // A handler of the messages above may have activated another window, whose own call has then
  // done the telling.
  if (hwnd && ws.active == hwnd) {
    SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(prev));
  }
  if (!hwnd && prev && IsWindow(prev)) SendMessageA(prev, WM_ACTIVATEAPP, FALSE, 0);
  return prev;
}

HWND GetActiveWindow() { return Ws().active; }
BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}
HWND GetForegroundWindow() { return Ws().active; }

// ---- Painting -----------------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    for (HWND t : Ws().topLevels) InvalidateRect(t, nullptr, erase);
    return TRUE;
  }
  auto w = Find(hwnd);
  if (!w) return FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT r = client;
  if (rect) IntersectRect(&r, rect, &client);
  // A given rectangle that lies wholly outside the client area leaves no mark.
  if (IsRectEmpty(&r) && rect) return TRUE;
  if (w->hasUpdate) UnionRect(&w->update, &w->update, &r);
  else w->update = r;
  w->hasUpdate = true;
  // Lets UpdateWindow tell whether the window was invalidated again while it was painting.
  ++w->invalidations;
  // Once asked for, erasing stays due until it is carried out or the whole window is validated.
  w->erase = w->erase || erase;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  // Only validating the whole window takes the mark off; after a partial call the pending update
  // stays as it was.
  if (!rect) {
    w->hasUpdate = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  auto w = Find(hwnd);
  if (!w || !w->hasUpdate) {
    if (rect) SetRectEmpty(rect);
    return FALSE;
  }
  if (rect) *rect = w->update;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->hasUpdate && IsWindowVisible(hwnd)) {
    uint64_t before = w->invalidations;
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    // A handler that did not call BeginPaint leaves the mark set, which would make the window due
    // for ever, so it is cleared here. If the count grew during the paint, there is new work and
    // the mark stays.
    if (auto still = Find(hwnd); still && still->invalidations == before) still->hasUpdate = false;
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_ALLCHILDREN)
    if (auto w = Find(hwnd)) {
      std::vector<HWND> kids = w->children;
      // Children are marked with the same flags but without RDW_UPDATENOW, so that flag alone
      // paints just this window at once.
      for (HWND c : kids) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
    }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

static BOOL BeginPaintErase(HWND hwnd, HDC dc) {
  auto w = Find(hwnd);
  if (!w || !w->erase) return FALSE;
  // Cleared before sending, so an erase requested by the handler itself is kept for the next
  // paint.
  w->erase = false;
  // TRUE means that the background is still undone: the window answered 0, and whoever paints has
  // to fill it. BeginPaint passes this on as fErase.
  return SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = Find(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  ps->hdc = GetDC(hwnd);
  // Taken before the erase message and before the mark is cleared below.
  ps->rcPaint = w->hasUpdate ? w->update : RECT{};
  ps->fErase = BeginPaintErase(hwnd, ps->hdc);
  if (auto still = Find(hwnd)) still->hasUpdate = false;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

// ---- Surfaces -----------------------------------------------------------------------------------
namespace platform::win {

// Creates the surface on first use. The window owns it, so the pointer ends with the window; a
// resize keeps the Surface object but replaces its pixels, so row pointers must not be kept across
// one.
Surface* GetWindowSurface(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  if (!w->surface) {
    w->surface = std::make_unique<Surface>();
    ResizeSurface(*w);
  }
  return w->surface.get();
}

std::vector<HWND> TopLevelWindowsBottomUp() {
  // The stored order runs from the top down; reversed, it lets windows drawn in sequence cover
  // those beneath them.
  return std::vector<HWND>(Ws().topLevels.rbegin(), Ws().topLevels.rend());
}

std::vector<HWND> ChildrenBottomUp(HWND parent) {
  auto w = Find(parent);
  if (!w) return {};
  return std::vector<HWND>(w->children.rbegin(), w->children.rend());
}

bool IsInForeground(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  // An unknown handle has no root and must give false even when no window is active.
  return root && root == Ws().active;
}

}  // namespace platform::win
