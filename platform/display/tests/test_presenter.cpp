// The SDL2 presenter over SDL's dummy video driver: windows shown, mouse and keys fed back
// as window messages at the right window and coordinates; the display's keyboard focus
// activates and deactivates the windows, and with them the foreground-only keyboard.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/display/display.h"
#include "platform/input/dinput.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace {

// One recorded message. The tests compare these by position, so arrival order matters as much as
// content.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Shared by all tests and filled by Record. Showing and activating windows records messages too,
// so a test clears it right before the input it wants to check.
std::vector<Seen> g_seen;

// Keeps only the messages the tests ask about. Moves, left releases and right presses are left
// out, so a click adds one entry and fixed indexes into g_seen stay meaningful.
LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONUP || msg == WM_KEYDOWN ||
      msg == WM_CLOSE || msg == WM_ACTIVATEAPP)
    g_seen.push_back({hwnd, msg, wParam, lParam});
  // The default handling of WM_CLOSE destroys the window. Swallowing it keeps the handle usable
  // after a close request has been checked.
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A nonzero kind replaces the choice between child and pop-up: with a parent and WS_POPUP, the
// parent becomes the owner instead. The pop-ups have no frame, so client area and window rectangle
// coincide, and the given position and size are also those of the SDL window.
HWND Make(HWND parent, int x, int y, int w, int h, DWORD kind = 0) {
  static bool registered = false;
  // Registered once per process, so the class has to outlive the ResetWindowSystem calls between
  // tests.
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Record;
    wc.lpszClassName = "PresenterTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  DWORD style = (kind ? kind : parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
  return CreateWindowExA(0, "PresenterTestWindow", "桌", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// Gives 0 when nothing matches, which is no valid SDL id. Show creates the SDL window at the
// window's own top left corner, so the tests must keep their top-level windows at distinct
// positions. Ids from 64 up are not searched.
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

// Only queues the event; it takes effect in the next PumpDisplay. The id must belong to a window
// shown in an earlier round, or WindowOf finds nothing and the event is dropped.
void PushWindowEvent(Uint32 id, Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id, e.window.event = event;
  SDL_PushEvent(&e);
}

// No window id is set, because FeedEvent reads only the key symbol and the direction.
void PushKey(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

// Queues a left press and its release at one client position. SDL_PushEvent stamps each event with
// the current time, so two calls in a row fall well within kDoubleClickMs and only position,
// window and class decide about a double click.
void PushPress(Uint32 id, int x, int y) {
  SDL_Event e{};
  e.button.windowID = id, e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
  e.button.clicks = 2;  // SDL counts any quick second press as a double click
  e.type = SDL_MOUSEBUTTONDOWN;
  SDL_PushEvent(&e);
  // The type is the first member shared by the whole event union, so changing it leaves the button
  // data in place for the release.
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
}

// Reduces the record to the kinds of left press, in order, so activation messages in between don't
// disturb the comparison.
std::vector<UINT> Presses() {
  std::vector<UINT> out;
  for (const Seen& s : g_seen)
    if (s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONDBLCLK) out.push_back(s.msg);
  return out;
}

// Both values must match: WM_ACTIVATEAPP with FALSE counts deactivations only.
int Count(UINT msg, WPARAM wParam) {
  int n = 0;
  for (const Seen& s : g_seen) n += s.msg == msg && s.wParam == wParam;
  return n;
}

}  // namespace

TEST(Presenter, FeedsMouseAndKeysBackToTheWindows) {
  platform::win::testing::ResetWindowSystem();
  // Must come before StartDisplay, which refuses to start when neither a display server nor a
  // video driver is named in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_TRUE(platform::display::StartDisplay()) << SDL_GetError();
  HWND top = Make(nullptr, 100, 50, 40, 30);
  HWND child = Make(top, 10, 5, 10, 10);
  // This round creates the SDL window. Events pushed before it would have no window to map to.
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
  // The release needs no press before it, as FeedEvent translates each event by itself. (2, 3)
  // lies outside the child, which starts at (10, 5), so the top window gets it.
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT, e.button.x = 2, e.button.y = 3;
  SDL_PushEvent(&e);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.windowID = id, k.key.keysym.sym = SDLK_LEFT;
  // The key event's window id is not used for routing, so the focus is set explicitly.
  SetFocus(top);
  SDL_PushEvent(&k);
  SDL_Event c{};
  c.type = SDL_WINDOWEVENT;
  c.window.windowID = id, c.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&c);
  platform::display::PumpDisplay();
  // The close request is posted rather than sent, so it reaches Record only when messages are
  // pumped, behind the input.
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
  // The round drops entries whose window is no longer visible and destroys their SDL windows.
  platform::display::PumpDisplay();
  EXPECT_EQ(SdlWindowAt(100, 50), 0u);
  // Stopped before the reset, while the pump window and the handles kept in g_shown still exist.
  platform::display::StopDisplay();
  EXPECT_FALSE(platform::display::DisplayRunning());
  platform::win::testing::ResetWindowSystem();
}

TEST(Presenter, DisplayFocusDrivesActivationAndTheForegroundKeyboard) {
  platform::win::testing::ResetWindowSystem();
  platform::win::testing::ResetKeyState();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_TRUE(platform::display::StartDisplay()) << SDL_GetError();
  HWND main = Make(nullptr, 0, 0, 60, 40);
  HWND other = Make(nullptr, 200, 0, 30, 20);  // shown last: active
  platform::display::PumpDisplay();
  const Uint32 mainId = SdlWindowAt(0, 0), otherId = SdlWindowAt(200, 0);
  ASSERT_TRUE(mainId && otherId);
  ASSERT_EQ(GetForegroundWindow(), other);

  // The board's keyboard: non-exclusive, foreground only, on the main window.
  IDirectInput8* di = nullptr;
  IDirectInputDevice8* kb = nullptr;
  ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, reinterpret_cast<void**>(&di),
                               nullptr), DI_OK);
  ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
  ASSERT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(kb->SetCooperativeLevel(main, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  // Foreground-only access is refused because the other window, not main, is in the foreground.
  EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
  uint8_t state[256] = {};

  // The user gives the main window the keyboard and taps SPACE: press and release arrive in
  // the same round, between two polls of the keyboard.
  g_seen.clear();
  // The order matters: the loss is noted in g_focusLost and the gain clears it. Both have to be in
  // one round, since SyncActivation judges a loss left over at the end of a round.
  PushWindowEvent(otherId, SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(mainId, SDL_WINDOWEVENT_FOCUS_GAINED);
  platform::display::PumpDisplay();
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(Count(WM_ACTIVATEAPP, FALSE), 0);  // a move between our own windows
  ASSERT_EQ(kb->Acquire(), DI_OK);
  PushKey(SDLK_SPACE, true);
  PushKey(SDLK_SPACE, false);
  platform::display::PumpDisplay();
  EXPECT_EQ(Count(WM_KEYDOWN, VK_SPACE), 1);
  // The key is already up again by this poll. The first read must still report it as down, so that
  // a short tap is not lost, and the second shows the release.
  ASSERT_EQ(kb->GetDeviceState(256, state), DI_OK);
  EXPECT_TRUE(state[DIK_SPACE] & 0x80);
  ASSERT_EQ(kb->GetDeviceState(256, state), DI_OK);
  EXPECT_FALSE(state[DIK_SPACE] & 0x80);

  // Another program takes the keyboard: the application is deactivated and the keyboard lost.
  g_seen.clear();
  PushWindowEvent(mainId, SDL_WINDOWEVENT_FOCUS_LOST);
  // No gain follows the loss, so SyncActivation clears the active window at the end of this round.
  platform::display::PumpDisplay();
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(Count(WM_ACTIVATEAPP, FALSE), 1);
  EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_INPUTLOST);

  // Back to the main window while it is disabled under a window it owns: that window is
  // activated, as a click on a blocked owner does.
  HWND modal = Make(main, 20, 300, 30, 20, WS_POPUP);
  // Takes away any activation gained by creating the pop-up, so the check below can pass only
  // through the focus event.
  SetActiveWindow(nullptr);
  EnableWindow(main, FALSE);
  platform::display::PumpDisplay();
  PushWindowEvent(mainId, SDL_WINDOWEVENT_FOCUS_GAINED);
  platform::display::PumpDisplay();
  EXPECT_EQ(GetForegroundWindow(), modal);
  EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
  EnableWindow(main, TRUE);
  DestroyWindow(modal);
  PushWindowEvent(mainId, SDL_WINDOWEVENT_FOCUS_GAINED);
  platform::display::PumpDisplay();
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(kb->Acquire(), DI_OK);

  kb->Release();
  di->Release();
  platform::display::StopDisplay();
  platform::win::testing::ResetWindowSystem();
}

TEST(Presenter, DoubleClicksOnlyForClassesThatAskAndWithinTheDoubleClickRectangle) {
  platform::win::testing::ResetWindowSystem();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_TRUE(platform::display::StartDisplay()) << SDL_GetError();
  WNDCLASSA wc{};
  // The style is what WantsDoubleClicks looks up; the window procedure is the same as for the
  // plain class.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Record;
  wc.lpszClassName = "PresenterTestDoubleClicks";
  RegisterClassA(&wc);
  HWND plain = Make(nullptr, 0, 0, 50, 50);
  HWND wants = CreateWindowExA(0, "PresenterTestDoubleClicks", "", WS_POPUP | WS_VISIBLE, 300, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(plain && wants);
  platform::display::PumpDisplay();
  const Uint32 plainId = SdlWindowAt(0, 0), wantsId = SdlWindowAt(300, 0);
  ASSERT_TRUE(plainId && wantsId);
  const UINT down = WM_LBUTTONDOWN, dbl = WM_LBUTTONDBLCLK;
  // The first press is at x = 10. IsDoubleClick doubles the distance before comparing it with the
  // rectangle's width: x = 11 gives 2, which must fit, and x = 16 gives 12, which must not. The
  // plain window is pressed twice at the same spot, so only its class can refuse.
  struct Case {
    const char* what;
    Uint32 id;
    int secondX;
    std::vector<UINT> seen;
  };
  for (const Case& c : {Case{"a class without double clicks gets two presses", plainId, 10, {down, down}},
                        Case{"a class with them gets a double click", wantsId, 11, {down, dbl}},
                        Case{"a second press outside the rectangle is a press", wantsId, 16, {down, down}}}) {
    SCOPED_TRACE(c.what);
    g_seen.clear();
    PushPress(c.id, 10, 10);
    PushPress(c.id, c.secondX, 10);
    platform::display::PumpDisplay();
    EXPECT_EQ(Presses(), c.seen);
    // A press far away keeps the cases apart.
    g_seen.clear();
    // Becomes the last press remembered. The next one at (10, 10) is 20 away, doubled 40, and so
    // starts afresh even on the same window.
    PushPress(c.id, 30, 30);
    platform::display::PumpDisplay();
  }
  // A third quick press after a double click is a press again.
  g_seen.clear();
  // 10 away from the press at (30, 30), doubled 20, so this one counts as a first press.
  PushPress(wantsId, 20, 20);
  PushPress(wantsId, 20, 20);
  PushPress(wantsId, 20, 20);
  platform::display::PumpDisplay();
  EXPECT_EQ(Presses(), (std::vector<UINT>{down, dbl, down}));
  platform::display::StopDisplay();
  platform::win::testing::ResetWindowSystem();
}

namespace {

// The left half is the pop-up's content; the right half is see-through.
LRESULT CALLBACK HalfSeeThrough(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The hit test carries screen coordinates, hence the window rectangle. For a pop-up from x = 150
  // to 190 the middle is 170: 155 is content, while 185 answers HTTRANSPARENT and the search goes
  // on below.
  if (msg == WM_NCHITTEST) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return GET_X_LPARAM(lParam) < (r.left + r.right) / 2 ? HTCLIENT : HTTRANSPARENT;
  }
  return Record(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(Presenter, OwnedLayeredPopUpsShowInsideTheirOwnerAndLetClicksThroughTheirClearParts) {
  platform::win::testing::ResetWindowSystem();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_TRUE(platform::display::StartDisplay()) << SDL_GetError();
  HWND top = Make(nullptr, 100, 50, 200, 100);
  WNDCLASSA wc{};
  wc.lpfnWndProc = HalfSeeThrough;
  wc.lpszClassName = "PresenterTestPopUp";
  RegisterClassA(&wc);
  // Being layered and owned by top makes it an overlay: PumpDisplay skips it and ComposeInto draws
  // it into the owner's picture.
  HWND popup = CreateWindowExA(WS_EX_LAYERED, "PresenterTestPopUp", "", WS_POPUP | WS_VISIBLE, 150, 70, 40, 20, top,
                               nullptr, nullptr, nullptr);
  platform::display::PumpDisplay();
  const Uint32 id = SdlWindowAt(100, 50);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(SdlWindowAt(150, 70), 0u);  // no window of its own

  g_seen.clear();
  // Both presses carry the owner's SDL id, since the pop-up has none. FeedEvent turns them into
  // screen positions, and the hit test there picks the window.
  PushPress(id, 55, 25);  // (155, 75): the pop-up's content
  PushPress(id, 85, 25);  // (185, 75): see-through, the owner below
  platform::display::PumpDisplay();
  platform::win::testing::PumpMessages();
  std::vector<HWND> pressed;
  for (const Seen& s : g_seen)
    if (s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONDBLCLK) pressed.push_back(s.hwnd);
  EXPECT_EQ(pressed, (std::vector<HWND>{popup, top}));
  platform::display::StopDisplay();
  platform::win::testing::ResetWindowSystem();
}
