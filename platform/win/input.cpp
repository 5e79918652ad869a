/*
 * Holds the simulated keyboard, mouse, cursor, message box and metric state, and turns fed input
 * into window messages. Input enters through the Feed and Inject functions, which record the new
 * state before they send a message, so a window procedure that asks for a key or the cursor
 * position sees the state that belongs to the message. Mouse buttons and moves pass through
 * DeliverMouse, keys through FeedKey, and both let the dialog manager's hooks take the event
 * first. The cursor position, focus, capture and active window live in the shared WindowSystem,
 * the rest in one InputState. Message boxes are recorded and answered at once.
 */
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/internal.h"
#include "platform/win/module.h"
#include "platform/win/testing.h"

namespace platform::win::detail {
namespace {

struct InputState {
  // Bit 0x80 means held down and bit 0x01 is the toggle; scan uses only 0x80.
  BYTE vk[256] = {};
  BYTE scan[256] = {};
  // Presses by scan code since the start, never cleared: a reader that polls the key state
  // compares them with the counts of its last read to see a press released in between.
  uint32_t presses[256] = {};
  HCURSOR cursor = nullptr;
  int cursorShow = 0;
  std::vector<testing::MessageBoxRecord> boxes;
  // 0 means that no answer is set and the box type decides.
  int boxAnswer = 0;
  // Values set by a test, which take precedence over the built-in ones.
  std::map<int, int> metrics;
};

// Created on first use and never deleted, so it can still be used while static objects are
// destroyed at exit.
InputState& In() {
  static InputState* s = new InputState;
  return *s;
}

// Scan codes (set 1) of the keys; extended keys carry 0x80 in the key state as DirectInput does.
struct ScanEntry {
  UINT vk;
  UINT scan;
  bool extended;
};
// The order matters, because lookups take the first match: VK_CONTROL stands before VK_LCONTROL,
// so scan code 0x1D maps back to VK_CONTROL. The same holds for VK_SHIFT and VK_MENU.
const ScanEntry kScan[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false},      {'2', 0x03, false},       {'3', 0x04, false},
    {'4', 0x05, false},       {'5', 0x06, false},      {'6', 0x07, false},       {'7', 0x08, false},
    {'8', 0x09, false},       {'9', 0x0A, false},      {'0', 0x0B, false},       {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false},    {'Q', 0x10, false},      {'W', 0x11, false},       {'E', 0x12, false},
    {'R', 0x13, false},       {'T', 0x14, false},      {'Y', 0x15, false},       {'U', 0x16, false},
    {'I', 0x17, false},       {'O', 0x18, false},      {'P', 0x19, false},       {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false}, {'A', 0x1E, false},   {'S', 0x1F, false},
    {'D', 0x20, false},       {'F', 0x21, false},      {'G', 0x22, false},       {'H', 0x23, false},
    {'J', 0x24, false},       {'K', 0x25, false},      {'L', 0x26, false},       {VK_SHIFT, 0x2A, false},
    {VK_LSHIFT, 0x2A, false}, {'Z', 0x2C, false},      {'X', 0x2D, false},       {'C', 0x2E, false},
    {'V', 0x2F, false},       {'B', 0x30, false},      {'N', 0x31, false},       {'M', 0x32, false},
    {VK_RSHIFT, 0x36, false}, {VK_MENU, 0x38, false},  {VK_LMENU, 0x38, false},  {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false},   {VK_F2, 0x3C, false},     {VK_F3, 0x3D, false},
    {VK_F4, 0x3E, false},     {VK_F5, 0x3F, false},    {VK_F6, 0x40, false},     {VK_F7, 0x41, false},
    {VK_F8, 0x42, false},     {VK_F9, 0x43, false},    {VK_F10, 0x44, false},    {VK_NUMLOCK, 0x45, false},
    {VK_SCROLL, 0x46, false}, {VK_F11, 0x57, false},   {VK_F12, 0x58, false},    {VK_HOME, 0x47, true},
    {VK_UP, 0x48, true},      {VK_PRIOR, 0x49, true},  {VK_LEFT, 0x4B, true},    {VK_RIGHT, 0x4D, true},
    {VK_END, 0x4F, true},     {VK_DOWN, 0x50, true},   {VK_NEXT, 0x51, true},    {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true},  {VK_RCONTROL, 0x1D, true}, {VK_RMENU, 0x38, true},
};

const ScanEntry* ByVk(UINT vk) {
  for (const auto& e : kScan)
    if (e.vk == vk) return &e;
  return nullptr;
}

// A key that repeats while held does not toggle again. Two full presses take the byte from 0x00
// through 0x81, 0x01 and 0x80 back to 0x00.
void SetDown(UINT vk, bool down) {
  BYTE& b = In().vk[vk & 0xFF];
  if (down && !(b & 0x80)) b ^= 0x01;  // toggles on each press
  b = static_cast<BYTE>(down ? (b | 0x80) : (b & ~0x80));
}

}  // namespace

void ResetInput() {
  InputState& s = In();
  std::memset(s.vk, 0, sizeof s.vk);
  std::memset(s.scan, 0, sizeof s.scan);
  s.cursor = nullptr;
  s.boxes.clear();
  s.boxAnswer = 0;
  s.metrics.clear();
  Ws().cursorPos = POINT{};
}

// Reads the state as it is now, so UpdateButtonState has to run first: a left press then carries
// MK_LBUTTON and its release does not.
WPARAM MouseKeyFlags() {
  WPARAM k = 0;
  if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  return k;
}

void UpdateButtonState(UINT msg) {
  switch (msg) {
    // A double click message replaces the second press, so it must set the button down as well.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetDown(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetDown(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: SetDown(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetDown(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: SetDown(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetDown(VK_MBUTTON, false); break;
    default: break;
  }
}

// Delivers a mouse message at client coordinates of target.
void DeliverMouse(HWND target, UINT msg, int x, int y, bool viaCapture) {
  if (!IsWindow(target)) return;
  POINT sp{x, y};
  ClientToScreen(target, &sp);
  // Position and buttons are stored before the hook and the first message, and also when the
  // target turns out to be disabled.
  Ws().cursorPos = sp;
  UpdateButtonState(msg);
  if (DragMouseHook(msg, sp)) return;
  // A window that holds the capture gets the bare mouse message: no enabled test, no cursor
  // request and no activation.
  if (!viaCapture) {
    if (!IsWindowEnabled(target)) return;
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, static_cast<int>(msg)));
    bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    // Any message sent here may destroy the target, hence the repeated IsWindow tests.
    if (press && IsWindow(target)) {
      HWND root = GetAncestor(target, GA_ROOT);
      LRESULT ma = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                MAKELPARAM(HTCLIENT, static_cast<int>(msg)));
      if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT && GetActiveWindow() != root) SetActiveWindow(root);
      // The two EAT answers swallow the press itself; with MA_ACTIVATEANDEAT the root has already
      // been activated above.
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
    }
  }
  if (IsWindow(target)) SendMessageA(target, msg, MouseKeyFlags(), MAKELPARAM(x, y));
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

SHORT GetKeyState(int vk) {
  BYTE b = In().vk[vk & 0xFF];
  // The held bit moves to the sign bit, so callers test for a negative value: 0x81 becomes 0x8001.
  return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}
// Only the held bit is reported; there is no bit for a press since the last call.
SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>((In().vk[vk & 0xFF] & 0x80) ? 0x8000 : 0); }
BOOL GetKeyboardState(BYTE state[256]) {
  if (!state) return FALSE;
  std::memcpy(state, In().vk, 256);
  return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
  if (mapType == MAPVK_VK_TO_VSC) {
    const ScanEntry* e = ByVk(code);
    return e ? e->scan : 0;
  }
  if (mapType == MAPVK_VSC_TO_VK)
    for (const auto& e : kScan)
      if (e.scan == code && !e.extended) return e.vk;
  return 0;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = Ws().cursorPos;
  return TRUE;
}
// Only stores the position; no mouse message is sent.
BOOL SetCursorPos(int x, int y) {
  Ws().cursorPos = POINT{x, y};
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR prev = In().cursor;
  In().cursor = cursor;
  return prev;
}
HCURSOR GetCursor() { return In().cursor; }
// Answers the count after the change, which starts at 0 and may go negative.
int ShowCursor(BOOL show) { return show ? ++In().cursorShow : --In().cursorShow; }

// ---- Message boxes ------------------------------------------------------------------------------
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  InputState& s = In();
  s.boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
  platform::Trace("message box \"%s\": %s", caption ? caption : "", text ? text : "");
  // A set answer is returned whatever buttons the box has. Otherwise the low four bits of type,
  // which hold the button set without the icon flags, choose the default.
  if (s.boxAnswer) return s.boxAnswer;
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

BOOL MessageBeep(UINT) { return TRUE; }

// ---- System metrics ---------------------------------------------------------------------------------
int GetSystemMetrics(int index) {
  auto& m = In().metrics;
  if (auto it = m.find(index); it != m.end()) return it->second;
  // Metrics that depend on the screen follow an overridden screen size: with SM_CYSCREEN set to
  // 600, SM_CYFULLSCREEN answers 581, the height less a caption of 19.
  int cx = 1024, cy = 768;
  if (auto it = m.find(SM_CXSCREEN); it != m.end()) cx = it->second;
  if (auto it = m.find(SM_CYSCREEN); it != m.end()) cy = it->second;
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXMAXIMIZED: return cx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED: return cy;
    case SM_CYFULLSCREEN: return cy - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: case SM_CYMENU: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

// Answers only the work area, which is the whole screen here; out must then point to a RECT.
BOOL SystemParametersInfoA(UINT action, UINT, void* out, UINT) {
  if (action == SPI_GETWORKAREA && out) {
    *static_cast<RECT*>(out) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  return FALSE;
}

namespace platform::win {

void ScanCodeState(uint8_t out[256]) { std::memcpy(out, In().scan, 256); }
void ScanCodePresses(uint32_t out[256]) { std::memcpy(out, In().presses, sizeof In().presses); }

void FeedMouseScreen(UINT msg, int screenX, int screenY, WPARAM) {
  HWND cap = Ws().capture;
  POINT p{screenX, screenY};
  // A captured mouse goes to its window even when the point lies outside it.
  HWND target = cap ? cap : WindowFromPoint(p);
  if (!target) {
    // With no window under the point, the position, the buttons and a running caption drag are
    // still kept up to date.
    Ws().cursorPos = p;
    UpdateButtonState(msg);
    DragMouseHook(msg, p);
    return;
  }
  ScreenToClient(target, &p);
  DeliverMouse(target, msg, p.x, p.y, cap != nullptr);
}

// The wheel goes to the window under the point, regardless of capture and focus, and its
// coordinates stay in screen units.
void FeedWheel(int delta, int screenX, int screenY) {
  HWND target = WindowFromPoint(POINT{screenX, screenY});
  if (!target || delta == 0) return;
  // The narrowing casts keep the sign within 16 bits: -120 becomes 0xFF88 and wp 0xFF880000, with
  // nothing spilling into the upper half of a 64-bit value.
  const WPARAM wp = static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16);
  const LPARAM lp = static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(screenX), static_cast<WORD>(screenY))));
  SendMessageA(target, WM_MOUSEWHEEL, wp, lp);
}

void FeedKey(UINT vk, UINT scanCode, bool down) {
  InputState& s = In();
  const ScanEntry* e = ByVk(vk);
  bool extended = e && e->extended;
  // A scan code of 0 means the caller has none, so the table supplies it.
  if (!scanCode && e) scanCode = e->scan;
  // Must be read before SetDown, because the message reports the state before this event.
  bool wasDown = (s.vk[vk & 0xFF] & 0x80) != 0;
  SetDown(vk, down);
  // Windows that ask for the general Shift, Control or Alt key must see its left and right
  // variants too.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) SetDown(VK_SHIFT, down);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) SetDown(VK_CONTROL, down);
  if (vk == VK_LMENU || vk == VK_RMENU) SetDown(VK_MENU, down);
  if (scanCode) {
    // VK_UP has scan code 0x48 and is extended, so it lands at 0xC8, apart from the plain key with
    // the same code.
    BYTE idx = static_cast<BYTE>((scanCode & 0x7F) | (extended ? 0x80 : 0));
    // Repeats of a held key are not counted as presses.
    if (down && !(s.scan[idx] & 0x80)) ++s.presses[idx];
    s.scan[idx] = down ? 0x80 : 0;
  }
  HWND target = Ws().focus ? Ws().focus : Ws().active;
  if (!target) return;
  // Packs a repeat count of 1, the scan code from bit 16, and the extended, previously down and
  // released flags. VK_UP gives 0x01480001 when pressed and 0xC1480001 when released.
  LPARAM lp = static_cast<LPARAM>(1u | ((scanCode & 0xFF) << 16) | (extended ? (1u << 24) : 0u) |
                                  (wasDown ? (1u << 30) : 0u) | (down ? 0u : (1u << 31)));
  MSG m{target, down ? WM_KEYDOWN : WM_KEYUP, vk, lp, GetTickCount(), Ws().cursorPos};
  TranslateMessage(&m);
  // Only presses are offered to the dialog; a key it takes never arrives as WM_KEYDOWN.
  if (down && DialogKeyHook(target, vk, lp)) return;
  SendMessageA(target, m.message, m.wParam, m.lParam);
}

namespace testing {

void InjectMouse(HWND hwnd, UINT msg, int x, int y) {
  HWND cap = Ws().capture;
  // The coordinates belong to hwnd, so they pass through the screen to the capturing window. With
  // client origins at (100, 50) and (80, 40), point (5, 5) becomes (25, 15).
  if (cap && cap != hwnd) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    ScreenToClient(cap, &p);
    DeliverMouse(cap, msg, p.x, p.y, true);
    return;
  }
  DeliverMouse(hwnd, msg, x, y, cap != nullptr);
}

void InjectKey(UINT vk, UINT scanCode, bool down) { FeedKey(vk, scanCode, down); }

// The press counts stay, so counts a reader has saved can still be compared.
void ResetKeyState() {
  std::memset(In().vk, 0, sizeof In().vk);
  std::memset(In().scan, 0, sizeof In().scan);
}

void DeactivateApp() { SetActiveWindow(nullptr); }

std::vector<MessageBoxRecord> TakeMessageBoxes() {
  std::vector<MessageBoxRecord> out;
  // The swap empties the stored list, so each record is handed out once.
  out.swap(In().boxes);
  return out;
}

// 0 goes back to the answers chosen by box type.
void SetMessageBoxAnswer(int answer) { In().boxAnswer = answer; }
HCURSOR CurrentCursor() { return In().cursor; }
void SetSystemMetric(int index, int value) { In().metrics[index] = value; }
void ResetSystemMetrics() { In().metrics.clear(); }

}  // namespace testing
}  // namespace platform::win
