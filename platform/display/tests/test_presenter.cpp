// The SDL2 presenter over SDL's dummy video driver: windows shown, mouse and keys fed back
// as window messages at the right window and coordinates.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/display/display.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_KEYDOWN || msg == WM_CLOSE)
    g_seen.push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Make(HWND parent, int x, int y, int w, int h) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Record;
    wc.lpszClassName = "PresenterTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
  return CreateWindowExA(0, "PresenterTestWindow", "桌", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

Uint32 SdlWindowAt(int x, int y) {
  // The presenter's only SDL window, found by position.
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (!w) continue;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(w, &wx, &wy);
    if (wx == x && wy == y) return id;
  }
  return 0;
}

}  // namespace

TEST(Presenter, FeedsMouseAndKeysBackToTheWindows) {
  platform::win::testing::ResetWindowSystem();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_TRUE(platform::display::StartDisplay()) << SDL_GetError();
  HWND top = Make(nullptr, 100, 50, 40, 30);
  HWND child = Make(top, 10, 5, 10, 10);
  platform::display::PumpDisplay();
  Uint32 id = SdlWindowAt(100, 50);
  ASSERT_NE(id, 0u);
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GetWindowFromID(id), &w, &h);
  EXPECT_EQ(w, 40); EXPECT_EQ(h, 30);

  g_seen.clear();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id, e.button.button = SDL_BUTTON_LEFT, e.button.clicks = 1, e.button.x = 15, e.button.y = 10;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT, e.button.x = 2, e.button.y = 3;
  SDL_PushEvent(&e);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.windowID = id, k.key.keysym.sym = SDLK_LEFT;
  SetFocus(top);
  SDL_PushEvent(&k);
  SDL_Event c{};
  c.type = SDL_WINDOWEVENT;
  c.window.windowID = id, c.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&c);
  platform::display::PumpDisplay();
  platform::win::testing::PumpMessages();

  ASSERT_GE(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].hwnd, child);  // (15, 10) of the top window is (5, 5) of the child
  EXPECT_EQ(g_seen[0].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(g_seen[0].lParam), 5); EXPECT_EQ(GET_Y_LPARAM(g_seen[0].lParam), 5);
  EXPECT_EQ(g_seen[1].hwnd, top);
  EXPECT_EQ(g_seen[1].msg, WM_RBUTTONUP);
  EXPECT_EQ(GET_X_LPARAM(g_seen[1].lParam), 2); EXPECT_EQ(GET_Y_LPARAM(g_seen[1].lParam), 3);
  EXPECT_EQ(g_seen[2].msg, WM_KEYDOWN);
  EXPECT_EQ(g_seen[2].wParam, static_cast<WPARAM>(VK_LEFT));
  EXPECT_EQ(g_seen[3].msg, WM_CLOSE);
  EXPECT_EQ(g_seen[3].hwnd, top);

  // A hidden window leaves the display.
  ShowWindow(top, SW_HIDE);
  platform::display::PumpDisplay();
  EXPECT_EQ(SdlWindowAt(100, 50), 0u);
  platform::display::StopDisplay();
  EXPECT_FALSE(platform::display::DisplayRunning());
  platform::win::testing::ResetWindowSystem();
}
