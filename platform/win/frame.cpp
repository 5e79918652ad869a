// Frame services of the window stand-in (frame.h): placement and the maximised state, the
// non-client size message, accelerator tables.
#include "platform/win/frame.h"

#include <map>
#include <vector>

#include "platform/win/internal.h"
#include "platform/win/module.h"

namespace platform::win::detail {

namespace {

// Builds the maximised rectangle from the screen size, then lets the window change it through
// WM_GETMINMAXINFO. An untouched answer on a 1024 x 768 screen gives {0, 0, 1024, 768}. The
// tracking sizes are offered to the handler but play no part in the result.
RECT MaximizedRect(HWND hwnd) {
  MINMAXINFO mmi{};
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  mmi.ptMaxSize = POINT{cx, cy};
  mmi.ptMaxPosition = POINT{0, 0};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  mmi.ptMaxTrackSize = POINT{cx, cy};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
              mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

}  // namespace

// Runs after w->style has changed; oldStyle is the style from before. Comparing the two tells
// which state was left and which was entered, and the rectangle is saved, replaced or put back to
// match.
void ApplyShowState(HWND hwnd, DWORD oldStyle) {
  auto w = Find(hwnd);
  if (!w || w->parent) return;  // only top-level windows are maximised
  const bool wasMax = (oldStyle & WS_MAXIMIZE) != 0, wasMin = (oldStyle & WS_MINIMIZE) != 0;
  const bool isMax = (w->style & WS_MAXIMIZE) != 0, isMin = (w->style & WS_MINIMIZE) != 0;
  // The rectangle is saved only when leaving the normal state. Going from minimised to maximised
  // keeps the first one, as w->rect is no longer the normal rectangle by then.
  if (!wasMax && !wasMin && (isMax || isMin)) {
    w->normalRect = w->rect;
    w->normalSaved = true;
  }
  if (isMax && !wasMax) {
    const RECT r = MaximizedRect(hwnd);
    // The WM_GETMINMAXINFO handler runs inside MaximizedRect and may have destroyed the window.
    if (!IsWindow(hwnd)) return;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (!isMax && !isMin && (wasMax || wasMin) && w->normalSaved) {
    const RECT r = w->normalRect;
    // Cleared before the move, so that GetWindowPlacement called from a handler during it reads
    // the live rectangle.
    w->normalSaved = false;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Offers the proposed rectangle in rgrc[0] and the one stored at the moment of the call in the
// other two. A handler sees the caller's own WINDOWPOS through lppos, not a copy.
void SendNcCalcSize(HWND hwnd, WINDOWPOS* pos) {
  auto w = Find(hwnd);
  if (!w) return;
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = RECT{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
  params.rgrc[1] = w->rect;
  params.rgrc[2] = w->rect;
  params.lppos = pos;
  // The answer is the window's own: the stand-in keeps the client area the whole window.
  SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  auto w = Find(hwnd);
  if (!w || !p) return FALSE;
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  p->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  // While maximised or minimised this is the saved rectangle; w->rect then holds the size of that
  // state.
  p->rcNormalPosition = w->normalSaved ? w->normalRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  auto w = Find(hwnd);
  if (!w || !p || p->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  const RECT& r = p->rcNormalPosition;
  const bool restored = !(w->style & (WS_MAXIMIZE | WS_MINIMIZE));
  if (restored) {
    // An unchanged rectangle is not set again, which spares the window a needless move.
    if (r.left != w->rect.left || r.top != w->rect.top || r.right != w->rect.right || r.bottom != w->rect.bottom)
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // The window is not moved now; ApplyShowState uses this rectangle when it is restored.
    w->normalRect = r;
    w->normalSaved = true;
  }
  // SetWindowPos can run the window's handlers, which may have destroyed it. The state is read
  // again below for the same reason.
  if (!IsWindow(hwnd)) return FALSE;
  const UINT now = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // Folds the command codes into the three state codes, so SW_RESTORE on a normal window counts as
  // no change. Any other showCmd leaves the state alone.
  const UINT want = p->showCmd == SW_MAXIMIZE ? SW_SHOWMAXIMIZED : p->showCmd == SW_MINIMIZE ? SW_SHOWMINIMIZED
                                                                  : p->showCmd == SW_RESTORE ? SW_SHOWNORMAL : p->showCmd;
  if (want != now && (want == SW_SHOWMAXIMIZED || want == SW_SHOWMINIMIZED || want == SW_SHOWNORMAL))
    ShowWindow(hwnd, static_cast<int>(want));
  return TRUE;
}

// ---- Accelerators ----------------------------------------------------------------------------
namespace {

std::map<uintptr_t, std::vector<ACCEL>>& Tables() {
  static auto* t = new std::map<uintptr_t, std::vector<ACCEL>>;
  return *t;
}

const std::vector<ACCEL>* TableOf(HACCEL h) {
  auto it = Tables().find(reinterpret_cast<uintptr_t>(h));
  return it == Tables().end() ? nullptr : &it->second;
}

}  // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  const uintptr_t v = NextHandleValue();
  Tables()[v] = std::vector<ACCEL>(entries, entries + count);
  return reinterpret_cast<HACCEL>(v);
}

// Each word is low byte first. A flags word of 0x89 is the last entry (0x80) with fVirt 0x09, a
// virtual key with Ctrl. A resource without one whole entry gives a null handle.
HACCEL LoadAcceleratorsA(HINSTANCE inst, LPCSTR name) {
  HRSRC res = FindResourceA(inst, name, RT_ACCELERATOR);
  if (!res) return nullptr;
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(inst, res)));
  const DWORD size = SizeofResource(inst, res);
  if (!data) return nullptr;
  std::vector<ACCEL> entries;
  for (DWORD at = 0; at + 8 <= size; at += 8) {
    const WORD flags = static_cast<WORD>(data[at] | data[at + 1] << 8);
    entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), static_cast<WORD>(data[at + 2] | data[at + 3] << 8),
                            static_cast<WORD>(data[at + 4] | data[at + 5] << 8)});
    if (flags & 0x80) break;
  }
  return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* out, int count) {
  const auto* t = TableOf(table);
  if (!t) return 0;
  if (!out || count <= 0) return static_cast<int>(t->size());
  const int n = std::min<int>(count, static_cast<int>(t->size()));
  for (int i = 0; i < n; ++i) out[i] = (*t)[static_cast<size_t>(i)];
  return n;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return Tables().erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE; }

// The first matching entry wins. Modifiers must match exactly: with Shift also down, a Ctrl+S
// entry does not fire.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg) {
  const auto* t = TableOf(table);
  if (!t || !msg || !IsWindow(hwnd)) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR) return 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
  for (const ACCEL& a : *t) {
    bool hit;
    if (a.fVirt & FVIRTKEY) {
      hit = msg->message != WM_CHAR && msg->wParam == a.key && ctrl == ((a.fVirt & FCONTROL) != 0) &&
            shift == ((a.fVirt & FSHIFT) != 0) && alt == ((a.fVirt & FALT) != 0);
    } else {
      hit = msg->message == WM_CHAR && msg->wParam == a.key;
    }
    if (hit) {
      // The handler may destroy the table, so the loop must not go on after this call.
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
      return 1;
    }
  }
  return 0;
}
