// The avatar item window as the table client builds it: where the box lies, the picture drawn
// whole or by its core rectangle, an animated avatar stepping on timer 250 with the virtual
// clock, the links a double click may open, and a row of the game's avatars as a snapshot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "avatar_board/avact_board.h"
#include "platform/base/path.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/win/shell.h"
#include "platform/win/testing.h"

namespace {

namespace fs = std::filesystem;
using platform::gfx::ImageBuffer;

// Takes the folder from TORVANE_GAME_DIR, or the current directory when that is unset, and makes
// it absolute before the conversion, so the picture paths built on it do not depend on a relative
// start.
std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(fs::absolute(dir ? dir : ".").string());
}

// Builds an item with only its id, type and path set here; the tests add the core rectangle or the
// link themselves. A path longer than the field is cut one byte short of its size.
CAvact_Adv_Item Picture(const std::string& path) {
  CAvact_Adv_Item item;
  item.m_nId = 1;
  item.m_nType = 1;
  std::strncpy(item.m_szPath, path.c_str(), sizeof item.m_szPath - 1);
  return item;
}

// Gives each test a fresh window system, a visible 600 x 300 parent and its own picture folder.
// The process id in the folder name keeps test processes running side by side apart.
class AvactBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    dir_ = fs::temp_directory_path() / ("torvane_avact_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The class is registered once per process, although SetUp runs for each test, so the
    // registration has to outlast ResetWindowSystem.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "AvactParent";
      // Win32 accepts a system colour index plus one in place of a brush handle.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
      RegisterClassA(&wc);
      registered = true;
    }
    parent = CreateWindowExA(0, "AvactParent", "", WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
    // The box size is static, shared by the boards rather than held by one window, so it is set
    // again before each test. The expected pixels below rely on 90 x 160.
    CAvact_Board::SetBoxSize(90, 160);
    // Drops launches recorded earlier, so that a test counts only its own.
    platform::win::testing::TakeShellExecutes();
  }
  void TearDown() override {
    platform::win::testing::ResetWindowSystem();
    fs::remove_all(dir_);
  }
  // A 200 x 260 picture: red left of x = 50, blue from there on.
  std::string Halves() {
    ImageBuffer img(200, 260, 0xFF0000FF);
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 50; ++x) img.px[static_cast<size_t>(y) * 200 + x] = 0xFFFF0000;
    const fs::path file = dir_ / "halves.png";
    EXPECT_TRUE(platform::gfx::WritePng(file.string(), img.view()));
    return platform::ToWindowsPath(file.string());
  }
  // Pending messages run first, so paints and timer steps already queued are in the composed
  // picture. Coordinates in the result count from the window's own corner, not from the parent's.
  ImageBuffer Shown(HWND h) {
    platform::win::testing::PumpMessages();
    ImageBuffer img;
    EXPECT_TRUE(platform::display::ComposeWindow(h, &img));
    return img;
  }
  // Masks off alpha, so comparisons look at colour only.
  static uint32_t Rgb(const ImageBuffer& img, int x, int y) { return img.at(x, y) & 0xFFFFFF; }

  fs::path dir_;
  HWND parent = nullptr;
};

TEST(AvactBoardBox, LiesByAlignmentAndBoxSize) {
  const struct {
    RECT client;
    int16_t align;
    SIZE box;
    RECT expected;
  } cases[] = {
      {{0, 0, 90, 160}, 0, {90, 160}, {0, 0, 90, 160}},
      {{0, 0, 120, 200}, 0, {90, 160}, {15, 20, 105, 180}},
      {{0, 0, 120, 200}, 1, {90, 160}, {30, 20, 120, 180}},
      {{0, 0, 120, 200}, 2, {90, 160}, {0, 20, 90, 180}},
      {{0, 0, 120, 200}, 7, {90, 160}, {15, 20, 105, 180}},  // any other value: centred
      {{0, 0, 60, 110}, 0, {60, 110}, {0, 0, 60, 110}},
      {{0, 0, 100, 130}, 0, {60, 110}, {20, 10, 80, 120}},
  };
  for (const auto& c : cases) {
    const RECT r = CAvact_Board::ComputeBox(c.client, c.align, c.box);
    EXPECT_EQ(r.left, c.expected.left) << c.client.right << "x" << c.client.bottom << " align " << c.align;
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

TEST_F(AvactBoard, WindowsTakeIdsTenApartInTheirClass) {
  CAvact_Board a, b;
  ASSERT_TRUE(a.Create(parent));
  ASSERT_TRUE(b.Create(parent));
  // Only a lower bound can be checked here, because boards created by earlier tests in the same
  // process may have taken ids already.
  EXPECT_GE(a.GetWindowId(), kAvactFirstWindowId);
  EXPECT_EQ(b.GetWindowId(), a.GetWindowId() + 10);
  EXPECT_EQ(static_cast<UINT>(GetDlgCtrlID(b.m_hWnd)), b.GetWindowId());
  char cls[32] = {};
  GetClassNameA(a.m_hWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "avactwnd");
  EXPECT_TRUE(GetWindowLongA(a.m_hWnd, GWL_STYLE) & WS_CHILD);
  // A second Create keeps the window but still takes an id.
  HWND first = a.m_hWnd;
  // If a first got id n, b has n + 10 and this call moves a to n + 20 while the window handle
  // stays the same.
  ASSERT_TRUE(a.Create(parent));
  EXPECT_EQ(a.m_hWnd, first);
  EXPECT_EQ(a.GetWindowId(), b.GetWindowId() + 10);
}

TEST_F(AvactBoard, PictureWholeOrByItsCoreRectangle) {
  const std::string halves = Halves();
  // Empty core (10, 20, 10, 50): the whole 200-wide picture into the 90-wide box, so red ends
  // near x = 22; a core (10, 20, 110, 220) shows source x 10 to 100: red ends at x = 40.
  const struct {
    // The first core has equal left and right edges, so it counts as empty and the picture is
    // scaled: 50 * 90 / 200 = 22.5. The second is drawn unscaled from its left edge: 50 - 10 = 40.
    // Squeezing its 100 pixels into 90 would end red at 36 instead.
    int32_t core[4];
    int redUntil;
  } cases[] = {{{10, 20, 10, 50}, 22}, {{10, 20, 110, 220}, 40}};
  for (const auto& c : cases) {
    CAvact_Adv_Item item = Picture(halves);
    std::memcpy(item.m_rcCore, c.core, sizeof c.core);
    CAvact_Board wnd;
    ASSERT_TRUE(wnd.Create(parent));
    wnd.SetItem(&item);
    wnd.Move(RECT{10, 10, 130, 210});  // 120 x 200: the box is (15, 20, 105, 180)
    const ImageBuffer img = Shown(wnd.m_hWnd);
    // Probing two pixels to either side of the edge leaves room for rounding and blending where
    // red meets blue.
    EXPECT_EQ(Rgb(img, 15 + c.redUntil - 2, 100), 0xFF0000u) << c.redUntil;
    EXPECT_EQ(Rgb(img, 15 + c.redUntil + 2, 100), 0x0000FFu) << c.redUntil;
    EXPECT_EQ(Rgb(img, 104, 179), 0x0000FFu);
    // Outside the box the window keeps its button-face background.
    EXPECT_NE(Rgb(img, 10, 100), 0x0000FFu);
    // This point is below the box's bottom edge at 180, in a column that is blue inside the box,
    // so a picture drawn too tall would show here.
    EXPECT_NE(Rgb(img, 60, 190), 0x0000FFu);
    EXPECT_FALSE(wnd.GetAnimation()->IsAnimated());
  }
}

TEST_F(AvactBoard, AnimatedAvatarStepsOnItsTimer) {
  CAvact_Adv_Item item = Picture(GameFolderWin() + "\\qvshow\\robot.gif");
  CAvact_Board wnd;
  ASSERT_TRUE(wnd.Create(parent));
  wnd.SetItem(&item);
  wnd.Move(RECT{0, 0, 90, 160});
  ImageBuffer before = Shown(wnd.m_hWnd);
  ASSERT_NE(wnd.GetAnimation(), nullptr);
  ASSERT_TRUE(wnd.GetAnimation()->IsAnimated());
  EXPECT_EQ(kAvactFrameTimer, 250u);
  // The antenna light at (45, 31) changes colour with every frame, 400 ms apart.
  std::vector<uint32_t> lights{Rgb(before, 45, 31)};
  for (int step = 0; step < 4; ++step) {
    platform::win::testing::AdvanceClock(400);
    lights.push_back(Rgb(Shown(wnd.m_hWnd), 45, 31));
  }
  // A still picture would also pass the comparison of first and last light, so the changes in
  // between are checked first.
  EXPECT_NE(lights[1], lights[0]);
  EXPECT_NE(lights[2], lights[1]);
  EXPECT_EQ(lights[4], lights[0]);  // four frames, then frame 0 again
  // Without an animated image the timer is killed.
  CAvact_Board none;
  ASSERT_TRUE(none.Create(parent));
  // The timer is set by hand on a board that has no item. Its first tick must make the board
  // remove it, and KillTimer then returns FALSE because no such timer is left.
  SetTimer(none.m_hWnd, kAvactFrameTimer, 100, nullptr);
  platform::win::testing::AdvanceClock(100);
  EXPECT_FALSE(KillTimer(none.m_hWnd, kAvactFrameTimer));
}

TEST_F(AvactBoard, DoubleClickOpensOnlyWebAddressesAsOneArgument) {
  // The scheme may be in either case, but something must follow the slashes. A space or a quote is
  // refused because the address is passed as the browser's parameter text, where it could split
  // into further arguments.
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"http://www.example.com/avatar?id=3", true}, {"HTTPS://example.com/", true},
      {"", false}, {"http://", false}, {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
      {"ftp://example.com/", false}, {"http://a.com/ -new-window file:///x", false}, {"http://a.com/\"x", false},
      {"example.com", false},
  };
  for (const auto& c : cases) {
    CAvact_Adv_Item item = Picture("");
    std::strncpy(item.m_szUrl, c.url, sizeof item.m_szUrl - 1);
    CAvact_Board wnd;
    ASSERT_TRUE(wnd.Create(parent));
    wnd.SetItem(&item);
    wnd.Move(RECT{0, 0, 90, 160});
    platform::win::testing::InjectMouse(wnd.m_hWnd, WM_LBUTTONDBLCLK, 40, 40);
    const auto calls = platform::win::testing::TakeShellExecutes();
    // An assertion rather than an expectation, since calls[0] is read next. Taking the calls also
    // empties the record for the next row.
    ASSERT_EQ(calls.size(), c.opened ? 1u : 0u) << c.url;
    if (c.opened) {
      EXPECT_EQ(calls[0].operation, "open");
      EXPECT_EQ(calls[0].file, "IExplore.exe");
      EXPECT_EQ(calls[0].parameters, c.url);
      EXPECT_EQ(calls[0].hwnd, wnd.m_hWnd);
      EXPECT_EQ(calls[0].showCmd, SW_SHOWNORMAL);
    }
  }
  // A full-length address without its terminating zero is read only up to the field's end.
  CAvact_Adv_Item item = Picture("");
  // Fills the field to its last byte, and the seven bytes copied next bring no zero either, so the
  // reader has to stop at the field's size.
  std::memset(item.m_szUrl, 'a', sizeof item.m_szUrl);
  std::memcpy(item.m_szUrl, "http://", 7);
  CAvact_Board wnd;
  ASSERT_TRUE(wnd.Create(parent));
  wnd.SetItem(&item);
  platform::win::testing::InjectMouse(wnd.m_hWnd, WM_LBUTTONDBLCLK, 4, 4);
  const auto calls = platform::win::testing::TakeShellExecutes();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].parameters.size(), sizeof item.m_szUrl);
  // Without an item nothing opens.
  CAvact_Board empty;
  ASSERT_TRUE(empty.Create(parent));
  platform::win::testing::InjectMouse(empty.m_hWnd, WM_LBUTTONDBLCLK, 4, 4);
  EXPECT_TRUE(platform::win::testing::TakeShellExecutes().empty());
}

TEST_F(AvactBoard, TheGamesAvatarsInARow) {
  const char* names[] = {"male.gif", "female.gif", "cat.gif", "robot.gif", "panda.png"};
  std::vector<CAvact_Adv_Item> items;
  // The vector is filled completely before the next loop takes addresses of its elements, because
  // a later push_back could move them.
  for (const char* n : names) items.push_back(Picture(GameFolderWin() + "\\qvshow\\" + n));
  // Declared after the items, so the windows are destroyed before the items they were given.
  std::vector<std::unique_ptr<CAvact_Board>> wnds;
  for (size_t i = 0; i < items.size(); ++i) {
    auto w = std::make_unique<CAvact_Board>();
    ASSERT_TRUE(w->Create(parent));
    w->SetItem(&items[i]);
    // Windows 100 wide at a step of 110 leave gaps of 10; the fifth runs from 450 to 550, inside
    // the 600-wide parent.
    const LONG x = 10 + static_cast<LONG>(i) * 110;
    w->Move(RECT{x, 20, x + 100, 200});
    ASSERT_NE(w->GetAnimation(), nullptr);
    EXPECT_TRUE(w->GetAnimation()->IsLoaded()) << names[i];
    EXPECT_EQ(w->GetAnimation()->GetSize().cx, 90) << names[i];
    EXPECT_EQ(w->GetAnimation()->GetSize().cy, 160) << names[i];
    wnds.push_back(std::move(w));
  }
  // Lets the windows paint before the parent is captured together with them.
  platform::win::testing::PumpMessages();
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  // Only the success of the snapshot is checked here; its pixels are not compared.
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(parent, std::string(out ? out : ".") + "/avatars_row.png"));
}

}  // namespace
