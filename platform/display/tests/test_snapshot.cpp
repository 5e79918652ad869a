// Composition of a window with its children, and the PNG snapshot of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;
using platform::gfx::DecodedImage;

namespace {

HWND Make(HWND parent, int x, int y, int w, int h, bool visible, uint32_t colour) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SnapTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  DWORD style = (parent ? WS_CHILD : WS_POPUP) | (visible ? WS_VISIBLE : 0);
  HWND hwnd = CreateWindowExA(0, "SnapTestWindow", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  platform::win::Surface* s = platform::win::GetWindowSurface(hwnd);
  if (s)
    for (int r = 0; r < s->height; ++r) std::fill(s->Row(r), s->Row(r) + s->width, colour);
  return hwnd;
}

}  // namespace

TEST(Snapshot, WindowWithChildrenInZOrderClippedToParents) {
  platform::win::testing::ResetWindowSystem();
  HWND top = Make(nullptr, 100, 50, 40, 30, true, 0xFF0000FF);
  HWND child = Make(top, 10, 5, 10, 10, true, 0xFFFF0000);
  Make(top, 0, 0, 40, 30, false, 0xFF00FF00);            // hidden: not shown
  Make(child, 6, 6, 10, 10, true, 0xFFFFFF00);           // grandchild, cut at the child's edge
  Make(top, 35, 25, 10, 10, true, 0xFF00FFFF);           // sticks out of the top window

  fs::path png = fs::temp_directory_path() / ("snap_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(platform::display::SnapshotWindowToPNG(top, png.string()));
  DecodedImage img;
  ASSERT_TRUE(platform::gfx::DecodeImageFile(png.string(), &img));
  fs::remove(png);
  ASSERT_EQ(img.width, 40);
  ASSERT_EQ(img.height, 30);
  const auto& f = img.frames[0];
  EXPECT_EQ(f.at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(f.at(10, 5), 0xFFFF0000u);
  EXPECT_EQ(f.at(19, 14), 0xFFFFFF00u);  // grandchild at (16, 11) inside the child
  EXPECT_EQ(f.at(20, 15), 0xFF0000FFu);  // beyond the child: the grandchild is clipped
  EXPECT_EQ(f.at(39, 29), 0xFF00FFFFu);
  EXPECT_EQ(f.at(30, 20), 0xFF0000FFu);

  // A snapshot of a child alone, and of no window.
  platform::gfx::ImageBuffer c;
  ASSERT_TRUE(platform::display::ComposeWindow(child, &c));
  EXPECT_EQ(c.width, 10);
  EXPECT_EQ(c.at(9, 9), 0xFFFFFF00u);
  DestroyWindow(top);
  EXPECT_FALSE(platform::display::SnapshotWindowToPNG(top, png.string()));
  EXPECT_FALSE(fs::exists(png));
  platform::win::testing::ResetWindowSystem();
}
