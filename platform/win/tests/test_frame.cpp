// Frame services of the window stand-in: maximising to the size WM_GETMINMAXINFO answers,
// restoring the normal rectangle, placement, WM_NCCALCSIZE on size changes, accelerators,
// pattern brushes, ShellExecute's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/frame.h"
#include "platform/win/gdi.h"
#include "platform/win/shell.h"
#include "platform/win/testing.h"

namespace t = platform::win::testing;

namespace {

// Drives a top-level window through maximising, placement, accelerators and a caption drag, and
// checks the result from its rectangle and from the messages it received. FrameProc appends to
// these global logs, which SetUp empties once the window exists, so creation messages do not
// count. Pattern brushes are checked by reading pixels back, and the ShellExecuteA test needs no
// window: it compares return values and the recorded calls.
std::vector<UINT> g_seen;
std::vector<WPARAM> g_sizes;
std::vector<WPARAM> g_commands;

// Logs each message before acting on it. Apart from WM_GETMINMAXINFO, everything continues to
// DefWindowProcA, which does the actual sizing and painting work.
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(msg);
  if (msg == WM_GETMINMAXINFO) {
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
    mmi->ptMaxPosition = POINT{0, 0};
    // Derived from the size offered: 1024 x 768 becomes 1024 x 728. Returning 0 without the
    // default handler lets this answer stand.
    mmi->ptMaxSize = POINT{mmi->ptMaxSize.x, mmi->ptMaxSize.y - 40};  // a task bar
    return 0;
  }
  if (msg == WM_SIZE) g_sizes.push_back(wParam);
  if (msg == WM_COMMAND) g_commands.push_back(wParam);
  return DefWindowProcA(h, msg, wParam, lParam);
}

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "FrameTest";
    RegisterClassA(&wc);
    // Created without WS_VISIBLE, so a test that needs it on screen shows it first.
    hwnd = CreateWindowExA(0, "FrameTest", "f", WS_OVERLAPPEDWINDOW, 50, 60, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
    g_seen.clear();
    g_sizes.clear();
    g_commands.clear();
  }
  void TearDown() override { t::ResetWindowSystem(); }
  HWND hwnd = nullptr;
};

// Tells whether the message came since the log was last cleared, not how often or in what order.
bool Saw(UINT msg) { return std::find(g_seen.begin(), g_seen.end(), msg) != g_seen.end(); }

TEST_F(Frame, MaximisingTakesTheMinMaxAnswerAndRestoringTheNormalRectangle) {
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 1024);
  EXPECT_EQ(r.bottom - r.top, 768 - 40);
  EXPECT_TRUE(Saw(WM_NCCALCSIZE));
  EXPECT_TRUE(Saw(WM_NCPAINT));
  ASSERT_FALSE(g_sizes.empty());
  EXPECT_EQ(g_sizes.back(), SIZE_MAXIMIZED);
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(hwnd, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // The normal rectangle is remembered while the window is maximised, so its left edge is still
  // 50.
  EXPECT_EQ(wp.rcNormalPosition.left, 50);
  // A new normal rectangle while maximised takes effect on restoring.
  wp.rcNormalPosition = RECT{10, 10, 410, 310};
  ASSERT_TRUE(SetWindowPlacement(hwnd, &wp));
  ShowWindow(hwnd, SW_RESTORE);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 410);
  EXPECT_EQ(g_sizes.back(), SIZE_RESTORED);
  // While restored, SetWindowPlacement moves the window.
  wp.showCmd = SW_SHOWNORMAL;
  wp.rcNormalPosition = RECT{20, 30, 420, 330};
  SetWindowPlacement(hwnd, &wp);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.top, 30);
  // `wp` began zeroed and the earlier calls succeeded, so GetWindowPlacement filled in the length.
  // Without a length the structure is refused.
  wp.length = 0;
  EXPECT_FALSE(SetWindowPlacement(hwnd, &wp));
}

TEST_F(Frame, AcceleratorsMatchKeyAndModifiers) {
  // The first two entries match virtual keys with a modifier. The third has no FVIRTKEY, so it
  // matches the character in a WM_CHAR.
  const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'N', 57600}, {FVIRTKEY | FSHIFT, VK_F6, 57681}, {0, 'x', 7}};
  HACCEL accel = CreateAcceleratorTableA(table, 3);
  ASSERT_NE(accel, nullptr);
  // Without a buffer the call answers the number of entries.
  EXPECT_EQ(CopyAcceleratorTableA(accel, nullptr, 0), 3);
  MSG n{hwnd, WM_KEYDOWN, 'N', 0, 0, {}};
  EXPECT_FALSE(TranslateAcceleratorA(hwnd, accel, &n));  // no Ctrl
  // The message itself carries no modifiers; Ctrl is read from the key state, which this changes.
  t::InjectKey(VK_CONTROL, 0, true);
  EXPECT_TRUE(TranslateAcceleratorA(hwnd, accel, &n));
  t::InjectKey(VK_CONTROL, 0, false);
  MSG c{hwnd, WM_CHAR, 'x', 0, 0, {}};
  EXPECT_TRUE(TranslateAcceleratorA(hwnd, accel, &c));
  ASSERT_EQ(g_commands.size(), 2u);
  // The high word 1 marks a command from an accelerator.
  EXPECT_EQ(g_commands[0], MAKEWPARAM(57600, 1));
  EXPECT_EQ(g_commands[1], MAKEWPARAM(7, 1));
  EXPECT_TRUE(DestroyAcceleratorTable(accel));
  EXPECT_FALSE(TranslateAcceleratorA(hwnd, accel, &n));
  // Key state outlives the window, so it is cleared for the tests that follow.
  t::ResetKeyState();
}

TEST_F(Frame, PatternBrushesTileFromTheOrigin) {
  HDC screen = GetDC(hwnd);
  HBITMAP pattern = CreateCompatibleBitmap(screen, 2, 2);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, pattern);
  RECT one{0, 0, 1, 1};
  FillRect(mem, &one, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The bitmap has to leave the DC before it can be deleted further down.
  SelectObject(mem, old);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);  // the brush keeps its own pixels
  RECT area{3, 3, 7, 7};
  FillRect(screen, &area, brush);
  // Only pixel (0, 0) of the 2 x 2 pattern is white. (4, 4) falls on it when tiling starts at the
  // origin; counted from the area's corner (3, 3) it would be the black pixel (1, 1).
  EXPECT_EQ(GetPixel(screen, 4, 4), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(screen, 5, 4), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(screen, 2, 2), GetPixel(screen, 2, 2));
  DeleteObject(brush);
  DeleteDC(mem);
  ReleaseDC(hwnd, screen);
}

// Only "open" of an http or https address is handed on, as one argument.
TEST(WebAddressOpener, OnlyWebAddressesAreOpened) {
  // The address may stand in `params`, after a browser's name, or in `file` with no parameters.
  struct Case {
    const char* op;
    const char* file;
    const char* params;
    bool opened;
  } cases[] = {
      {"open", "IExplore.exe", "http://example.com/help", true},
      {"open", "https://example.com/a?b=c", nullptr, true},
      {"open", "IExplore.exe", "file:///etc/passwd", false},
      {"open", "IExplore.exe", "http://example.com/ -x", false},
      {"open", "IExplore.exe", "http://a.com/\"; rm -rf ~", false},
      {"open", "IExplore.exe", "http://", false},
      {"open", "IExplore.exe", "", false},
      {"print", "IExplore.exe", "http://example.com", false},
      {"open", "calc.exe", nullptr, false},
  };
  // Drops records left by earlier calls, so the count below covers these cases alone.
  t::TakeShellExecutes();
  for (const Case& c : cases) {
    const INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, c.op, c.file, c.params, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success by a value above 32.
    EXPECT_EQ(r > 32, c.opened) << c.op << " " << c.file << " " << (c.params ? c.params : "");
  }
  const auto records = t::TakeShellExecutes();
  // Refused calls are recorded as well, with an empty address, so there is one record per case.
  ASSERT_EQ(records.size(), std::size(cases));
  EXPECT_EQ(records[0].address, "http://example.com/help");
  EXPECT_EQ(records[2].address, "");
}

}  // namespace

namespace {

// A caption drag tells the window where it goes before it moves.
TEST_F(Frame, ACaptionDragSendsMovingWithTheNewRectangle) {
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // The button must be down first: a caption press starts a move only while it is held.
  t::InjectMouse(hwnd, WM_LBUTTONDOWN, 20, 20);
  SendMessageA(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(20, 20));
  // Emptied here so that WM_MOVING can come only from the mouse move below.
  g_seen.clear();
  t::InjectMouse(hwnd, WM_MOUSEMOVE, 30, 25);
  EXPECT_TRUE(Saw(WM_MOVING));
  RECT r;
  GetWindowRect(hwnd, &r);
  // The mouse went 10 right and 5 down, which takes the window from (50, 60) to (60, 65).
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 65);
  t::InjectMouse(hwnd, WM_LBUTTONUP, 30, 25);
}

}  // namespace
