// Test hooks of the window stand-in: the virtual clock, injected input, recorded message
// boxes, the current cursor and the screen metrics.
#pragma once

#include <string>
#include <vector>

#include "platform/win/window.h"

namespace platform::win::testing {

// Advances the virtual clock by ms, firing every timer that falls due on the way in time
// order (a timer of period p fires at each multiple of p), each WM_TIMER dispatched at once.
PLATFORM_API void AdvanceClock(DWORD ms);
// Serves every posted message (and due paints) without waiting and without moving the clock;
// answers the number of messages dispatched. A WM_QUIT found is left for the loop.
PLATFORM_API int PumpMessages();

// Mouse messages at client coordinates of a window (WM_MOUSEMOVE, WM_LBUTTONDOWN/UP,
// WM_RBUTTONDOWN/UP, ...): WM_SETCURSOR first, then the message, to the capture window
// instead when there is one. The button state follows the message.
PLATFORM_API void InjectMouse(HWND hwnd, UINT msg, int x, int y);
inline void Click(HWND hwnd, int x, int y) {
  InjectMouse(hwnd, WM_LBUTTONDOWN, x, y);
  InjectMouse(hwnd, WM_LBUTTONUP, x, y);
}
// Key down / up by virtual key and scan code (0: the usual scan code of vk).
PLATFORM_API void InjectKey(UINT vk, UINT scanCode, bool down);
// Clears the whole key state (between tests).
PLATFORM_API void ResetKeyState();
// Another program comes to the foreground: no window of ours is active any more.
PLATFORM_API void DeactivateApp();

struct MessageBoxRecord {
  HWND owner;
  std::string text;     // cp936
  std::string caption;  // cp936
  UINT type;
};
// Answers and clears the boxes recorded so far.
PLATFORM_API std::vector<MessageBoxRecord> TakeMessageBoxes();
// The answer of the following boxes; 0 restores the default (the first button of the box).
PLATFORM_API void SetMessageBoxAnswer(int answer);

// The cursor last set with SetCursor, and what a cursor handle was loaded from.
PLATFORM_API HCURSOR CurrentCursor();
// Resource number of a cursor loaded by number (standard cursors: their IDC_ value), else 0.
PLATFORM_API int CursorResourceId(HCURSOR cursor);
PLATFORM_API HINSTANCE CursorModule(HCURSOR cursor);

// The display's colour depth that GetDeviceCaps(BITSPIXEL) answers (32 until a reset).
PLATFORM_API void SetDisplayBitsPerPixel(int bits);
PLATFORM_API void SetSystemMetric(int index, int value);
PLATFORM_API void ResetSystemMetrics();

// Destroys every window, kills every timer, empties the queue, sets the virtual clock to 0
// and clears records and the key state: a clean window system for the next test.
PLATFORM_API void ResetWindowSystem();

}  // namespace platform::win::testing
