/*
 * Drives the window system through its Win32 calls and checks message order, re-entrancy,
 * exceptions, input routing, window surfaces and painting. The Windows fixture resets the system
 * before each of its tests and points a shared log at its own vector; LoggingProc writes there, so
 * a test clears the log and then compares what one action produced. The other window procedures
 * are lambdas that record into static locals. Input, clock and message boxes are driven through
 * the testing namespace, and nothing posted is delivered until PumpMessages runs.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace t = platform::win::testing;

namespace {

// LoggingProc writes through this pointer without a null check, so it must point at a live vector
// before a TestLogging window receives a logged message.
std::vector<std::string>* g_log = nullptr;
// Counts entries into the WM_USER + 1 handler and is never decremented, so a test zeroes it before
// checking it.
int g_depth = 0;

LRESULT LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  char name[64] = "";
  if (m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY) GetWindowTextA(h, name, sizeof name);
  switch (m) {
    case WM_CREATE: g_log->push_back(std::string("create ") + name); break;
    case WM_DESTROY: g_log->push_back(std::string("destroy ") + name); break;
    case WM_NCDESTROY: g_log->push_back(std::string("ncdestroy ") + name); break;
    case WM_SIZE: g_log->push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l))); break;
    case WM_USER + 1:
      // Re-entrant: a message sent from inside the handling of the same message.
      ++g_depth;
      if (w > 0) SendMessageA(h, WM_USER + 1, w - 1, 0);
      // Read after the nested sends have finished, so every level returns the final count, not its
      // own depth.
      return static_cast<LRESULT>(g_depth);
    case WM_USER + 2:
      throw std::runtime_error("failure inside a handler");
    case WM_USER + 3:
      // The nested destroy messages run through this same procedure before the call returns; the 7
      // must still reach the sender although the window is gone.
      DestroyWindow(h);  // destroying itself while its procedure runs
      return 7;
  }
  return DefWindowProcA(h, m, w, l);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier fixture's vector no longer exists by now, so resetting first would log those
    // destroy messages into freed memory.
    g_log = &log_;  // the reset below destroys the windows of the test before
    t::ResetWindowSystem();
    // Static because the class stays registered across resets. The flag is set after the
    // assertion, so a failed registration is tried again by the next test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = LoggingProc;
      wc.lpszClassName = "TestLogging";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
  }
  std::vector<std::string> log_;
};

TEST_F(Windows, CreationAndDestructionOrder) {
  HWND top = CreateWindowExA(0, "TestLogging", "top", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(top);
  HWND child = CreateWindowExA(0, "TestLogging", "child", WS_CHILD | WS_VISIBLE, 5, 6, 40, 30, top,
                               reinterpret_cast<HMENU>(77), nullptr, nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(GetDlgItem(top, 77), child);
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(GetParent(child), top);
  RECT r;
  GetWindowRect(child, &r);
  // Child positions are relative to the parent's client area, and this popup has no frame: 10 + 5
  // = 15 across and 20 + 6 = 26 down.
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  EXPECT_FALSE(IsWindowVisible(child));  // the parent is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(GetActiveWindow(), top);
  // Drops the messages from creation and showing, so the comparison below sees the destruction
  // alone.
  log_.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY travels from parent to child, while WM_NCDESTROY comes child first, so a parent
  // outlives its children.
  EXPECT_EQ(log_, (std::vector<std::string>{"destroy top", "destroy child", "ncdestroy child", "ncdestroy top"}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(SendMessageA(child, WM_USER + 1, 0, 0), 0);  // a stale handle reaches nothing
}

TEST_F(Windows, SendMessageIsReentrantAndSurvivesSelfDestruction) {
  HWND h = CreateWindowExA(0, "TestLogging", "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_depth = 0;
  // The handler runs with w = 3, 2, 1 and 0, which makes four entries.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 3, 0), 4);
  EXPECT_EQ(g_depth, 4);
  EXPECT_EQ(SendMessageA(h, WM_USER + 3, 0, 0), 7);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, ExceptionsStopAtTheDispatchPoint) {
  HWND h = CreateWindowExA(0, "TestLogging", "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // A throwing handler gives the sender 0 instead of letting the exception unwind into the calling
  // code.
  EXPECT_EQ(SendMessageA(h, WM_USER + 2, 0, 0), 0);
  PostMessageA(h, WM_USER + 2, 0, 0);
  PostMessageA(h, WM_USER + 1, 0, 0);
  g_depth = 0;
  // The failing message counts as dispatched too, hence 2.
  EXPECT_EQ(t::PumpMessages(), 2);
  EXPECT_EQ(g_depth, 1);  // the message after the failing one was still served
  // A lambda without captures is needed to convert to a plain timer callback, so the counter is
  // static and is zeroed again for repeated runs.
  static int fired = 0;
  fired = 0;
  SetTimer(h, 5, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    ++fired;
    throw 42;
  });
  t::AdvanceClock(25);
  // A 10 ms timer advanced by 25 ms is due at 10 and 20. The second firing shows that a thrown
  // int, not derived from std::exception, neither escapes nor stops the timer.
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(IsWindow(h));
}

TEST_F(Windows, TextFontAndSurfaceFollowTheWindow) {
  HWND h = CreateWindowExA(0, "TestLogging", "标题", WS_POPUP, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
  char buf[4];
  // The title takes two bytes per character, four in all. Three bytes plus the terminator fit, so
  // the cut falls inside the second character.
  EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 3);  // truncated to the buffer
  EXPECT_EQ(GetWindowTextLengthA(h), 4);
  HFONT f = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
  // LoggingProc handles neither font message, so this checks that DefWindowProcA stores and
  // returns the handle.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), f);
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "黑体");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);

  platform::win::Surface* s = platform::win::GetWindowSurface(h);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 64);
  EXPECT_EQ(s->height, 32);
  // Pixel (2, 1) lies inside both the old 64x32 and the new 100x50 area, so it must survive the
  // resize.
  s->Row(1)[2] = 0xFF112233;
  log_.clear();
  MoveWindow(h, 0, 0, 100, 50, TRUE);
  // Resizing updates the same Surface object in place, so a pointer taken earlier still sees the
  // new size. The stride equals the width because it counts pixels, not bytes.
  EXPECT_EQ(platform::win::GetWindowSurface(h), s);
  EXPECT_EQ(s->width, 100);
  EXPECT_EQ(s->stride, 100);
  EXPECT_EQ(s->Row(1)[2], 0xFF112233u);  // kept where it overlaps
  EXPECT_EQ(log_, std::vector<std::string>{"size 100x50"});
}

TEST_F(Windows, MouseGoesToTheCaptureWindowAndSetsTheCursor) {
  static std::vector<std::pair<HWND, LPARAM>> clicks;
  clicks.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN) clicks.push_back({h, l});
    return DefWindowProcA(h, m, w, l);
  };
  wc.hCursor = LoadCursorA(nullptr, IDC_HAND);
  wc.lpszClassName = "TestClicks";
  // Initialised once per process, so running the test again does not register the same class name
  // twice.
  static bool once = RegisterClassA(&wc) != 0;
  ASSERT_TRUE(once);
  HWND top = CreateWindowExA(0, "TestClicks", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND a = CreateWindowExA(0, "TestClicks", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "TestClicks", "", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top, nullptr, nullptr, nullptr);
  // Screen (170, 110) is (70, 10) inside top; b starts at x = 60, so it receives (10, 10).
  platform::win::FeedMouseScreen(WM_LBUTTONDOWN, 170, 110, 0);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, b);
  EXPECT_EQ(GET_X_LPARAM(clicks[0].second), 10);
  EXPECT_EQ(t::CursorResourceId(t::CurrentCursor()), 32649);
  SetCapture(a);
  // Point (5, 5) in b is (65, 5) in top, and a sits at top's origin, so the captured click arrives
  // with x = 65, outside a's own 50 pixels.
  t::InjectMouse(b, WM_LBUTTONDOWN, 5, 5);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].first, a);
  EXPECT_EQ(GET_X_LPARAM(clicks[1].second), 65);  // in a's client coordinates
  // Capture has to go first, otherwise the next click would reach a and say nothing about disabled
  // windows.
  ReleaseCapture();
  EnableWindow(b, FALSE);
  t::InjectMouse(b, WM_LBUTTONDOWN, 5, 5);
  // The parent shares this procedure, so an unchanged count also shows that the click was not
  // passed on to top.
  EXPECT_EQ(clicks.size(), 2u);  // disabled windows take no clicks
}

TEST_F(Windows, AWheelTurnGoesUnderThePointerAndOnToTheParent) {
  static std::vector<std::pair<HWND, WPARAM>> turns;
  turns.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_MOUSEWHEEL) turns.push_back({h, w});
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "TestWheel";
  static bool once = RegisterClassA(&wc) != 0;
  ASSERT_TRUE(once);
  HWND top = CreateWindowExA(0, "TestWheel", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND child = CreateWindowExA(0, "TestWheel", "", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top, nullptr, nullptr, nullptr);
  platform::win::FeedWheel(-240, 170, 110);  // two notches towards the user, over the child
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].first, child);
  EXPECT_EQ(turns[1].first, top);  // the child does not scroll: its parent gets the turn
  // HIWORD yields an unsigned 65296 here; the cast to SHORT restores the sign.
  EXPECT_EQ(static_cast<SHORT>(HIWORD(static_cast<DWORD>(turns[0].second))), -240);
  platform::win::FeedWheel(120, 5, 5);  // over no window: nothing
  EXPECT_EQ(turns.size(), 2u);
}

TEST_F(Windows, KeyStateByVirtualKeyAndScanCodeAndForeground) {
  HWND h = CreateWindowExA(0, "TestLogging", "w", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  EXPECT_TRUE(platform::win::IsInForeground(h));
  t::InjectKey(VK_SPACE, 0, true);
  t::InjectKey(VK_UP, 0, true);
  uint8_t scan[256];
  platform::win::ScanCodeState(scan);
  // The table holds one byte per scan code, 0x80 while the key is down. Extended keys have 0x80
  // added to their code, so up (0x48) is found at 0xC8.
  EXPECT_EQ(scan[0x39], 0x80);  // space
  EXPECT_EQ(scan[0xC8], 0x80);  // up, an extended key
  // The down state is the top bit of a 16-bit signed result, so a held key reads as negative.
  EXPECT_LT(GetKeyState(VK_SPACE), 0);
  EXPECT_LT(GetAsyncKeyState(VK_SPACE), 0);
  t::InjectKey(VK_SPACE, 0, false);
  platform::win::ScanCodeState(scan);
  EXPECT_EQ(scan[0x39], 0);
  EXPECT_EQ(GetKeyState(VK_SPACE) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SPACE) & 1, 1);  // toggled by the press
  t::DeactivateApp();
  EXPECT_FALSE(platform::win::IsInForeground(h));
  // VK_UP was pressed and never released, so the state is cleared for later tests.
  t::ResetKeyState();
}

TEST_F(Windows, MessageBoxesAreRecordedAndAnswered) {
  EXPECT_EQ(MessageBoxA(nullptr, "IID_IDirectMusicLoader8 没建立", "", MB_OK), IDOK);
  // Without a set answer, a yes/no box answers IDYES.
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), IDYES);
  t::SetMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "q2", "c", MB_YESNO), IDNO);
  auto boxes = t::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "IID_IDirectMusicLoader8 没建立");
  EXPECT_EQ(boxes[2].type, MB_YESNO);
  // Taking the list also empties it.
  EXPECT_TRUE(t::TakeMessageBoxes().empty());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  t::SetSystemMetric(SM_CXSCREEN, 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
}

}  // namespace

namespace {

TEST(Painting, PaintMessagesComeWhenIdleAndOnlyWhileInvalid) {
  // This test does not use the fixture, so it has to reset the window system itself.
  t::ResetWindowSystem();
  static int paints = 0, erases = 0;
  static bool again = false;
  paints = erases = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_PAINT) {
      ++paints;
      PAINTSTRUCT ps;
      // BeginPaint validates the window, which stops further WM_PAINT, and sends WM_ERASEBKGND
      // when an erase is pending.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      if (again) {
        // Cleared before invalidating, so one extra frame follows; otherwise the pump would find a
        // new paint each time.
        again = false;
        InvalidateRect(h, nullptr, FALSE);  // an animation asks for the next frame
      }
      return 0;
    }
    if (m == WM_ERASEBKGND) {
      ++erases;
      return 1;
    }
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "TestPaint";
  static bool once = RegisterClassA(&wc) != 0;
  ASSERT_TRUE(once);
  HWND h = CreateWindowExA(0, "TestPaint", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                           nullptr);
  EXPECT_EQ(t::PumpMessages(), 1);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(erases, 1);
  EXPECT_EQ(t::PumpMessages(), 0);  // valid now: no more paints
  again = true;
  InvalidateRect(h, nullptr, FALSE);
  // One paint comes from the call above and one from the handler's own invalidation. Both pass
  // FALSE for erasing, so the erase count stays at 1.
  EXPECT_EQ(t::PumpMessages(), 2);
  EXPECT_EQ(erases, 1);
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_EQ(t::PumpMessages(), 0);  // hidden windows are not painted
  InvalidateRect(h, nullptr, TRUE);
  ShowWindow(h, SW_SHOWNA);
  UpdateWindow(h);
  // UpdateWindow paints at once without the pump: 1 + 2 + 1 = 4, and nothing is left for the pump
  // afterwards.
  EXPECT_EQ(paints, 4);
  EXPECT_EQ(t::PumpMessages(), 0);
}

}  // namespace
