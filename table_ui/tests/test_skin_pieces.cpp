// The skin's bar and frame pieces: how the middle tiles of a bar are cut, the grip mark, the
// frame drawn with its corner's size, the cached frame after a reload, extents of zero.
#include <gtest/gtest.h>

#include "platform/win/gdi.h"
#include "platform/win/testing.h"
#include "table_ui/skin_pieces.h"
#include "table_ui/tests/skin_library_fixture.h"

namespace {

namespace t = platform::win::testing;
using skin_test::SolidBmp;

constexpr uint32_t kLeft = 0xFF0000, kMiddle = 0x00FF00, kRight = 0x0000FF, kBack = 0x404040;

class SkinPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    dir = skin_test::TempFolder("skin_pieces");
    lib = skin_test::LibraryWriter()
              .Bitmap("L", SolidBmp(10, 4, kLeft, 2, 0xFFFFFF))  // column 2 white: DrawTitle skips it
              .Bitmap("M", SolidBmp(10, 4, kMiddle))
              .Bitmap("R", SolidBmp(10, 4, kRight))
              .Bitmap("C", SolidBmp(6, 6, 0xAA0000))
              .Bitmap("E", SolidBmp(3, 3, 0x00AA00))  // edges smaller than the corner
              .Bitmap("C2", SolidBmp(6, 6, 0x0000AA))
              .Load(dir / "pieces.dll");
    ASSERT_NE(lib, nullptr);
    bmp = CreateCompatibleBitmap(nullptr, 80, 40);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bmp);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    FreeLibrary(lib);
    std::filesystem::remove_all(dir);
    t::ResetWindowSystem();
  }
  void Clear() {
    RECT all{0, 0, 80, 40};
    HBRUSH b = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  uint32_t At(int x, int y) {
    COLORREF c = GetPixel(dc, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  std::filesystem::path dir;
  HINSTANCE lib = nullptr;
  HBITMAP bmp = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(SkinPieces, BarMiddleTilesAreCutWhereTheRightPieceBegins) {
  CSkin_Bar bar;
  bar.Load(lib, "L", "M", "R");
  // Width 2 x 10: both ends, and a middle tile of width 0.
  bar.Draw(dc, 0, 0, 20, 4);
  EXPECT_EQ(At(9, 1), kLeft);
  EXPECT_EQ(At(10, 1), kRight);
  EXPECT_EQ(At(20, 1), kBack);
  // Width 35: one full and one half middle tile, then the right piece at 25.
  Clear();
  bar.Draw(dc, 0, 0, 35, 4);
  EXPECT_EQ(At(12, 1), kMiddle);
  EXPECT_EQ(At(24, 1), kMiddle);
  EXPECT_EQ(At(25, 1), kRight);
  EXPECT_EQ(At(34, 1), kRight);
  EXPECT_EQ(At(35, 1), kBack);
}

TEST_F(SkinPieces, TitleLeavesOutTheFirstThreeColumnsAndGripMarksTheMiddle) {
  CSkin_Bar bar;
  bar.Load(lib, "L", "M", "R");
  bar.DrawTitle(dc, 0, 0, 40, 4);
  EXPECT_EQ(At(2, 1), kBack);
  EXPECT_EQ(At(3, 1), kLeft);
  Clear();
  bar.SetColor(RGB(0xFF, 0xFF, 0x00));
  bar.DrawGrip(dc, 0, 0, 75, 4);
  // (75 - 35) / 2 = 20 to 35 + (75 - 25) / 2 = 60, rows 2 and 3.
  EXPECT_EQ(At(20, 2), 0xFFFF00u);
  EXPECT_EQ(At(59, 3), 0xFFFF00u);
  EXPECT_NE(At(60, 2), 0xFFFF00u);
  EXPECT_NE(At(30, 1), 0xFFFF00u);
}

TEST_F(SkinPieces, NothingIsDrawnWithoutTheFirstPieceOrWithoutExtent) {
  CSkin_Bar bar;
  bar.Load(lib, "missing", "M", "R");
  bar.Draw(dc, 0, 0, 40, 4);
  bar.DrawStretched(dc, 0, 0, 40, 4);
  EXPECT_EQ(At(15, 1), kBack);
  CSkin_Frame frame;
  frame.Load(lib, "C", "C", "C", "C", "E", "E", "E", nullptr);  // bottom edge missing
  frame.Draw(dc, 0, 0, 30, 30);
  EXPECT_EQ(At(0, 0), kBack);
  frame.Load(lib, "C", "C", "C", "C", "E", "E", "E", "E");
  frame.Draw(dc, 0, 0, 0, 30);
  frame.Draw(dc, 0, 0, 30, -5);
  frame.DrawCached(dc, 0, 0, 0, 0, 0, 0, 10, 10);
  EXPECT_EQ(At(0, 0), kBack);
}

TEST_F(SkinPieces, FrameEdgesTakeTheCornersSize) {
  CSkin_Frame frame;
  frame.SetColor(RGB(0x10, 0x20, 0x30));
  frame.Load(lib, "C", "C", "C", "C", "E", "E", "E", "E");
  frame.Draw(dc, 0, 0, 30, 30);
  EXPECT_EQ(At(0, 0), 0xAA0000u);
  EXPECT_EQ(At(29, 29), 0xAA0000u);
  // The 3 x 3 edge piece is copied as a 6 x 6 tile; what lies outside the piece stays.
  EXPECT_EQ(At(1, 7), 0x00AA00u);
  // The inside from 5 in at the top left to 10 in at the bottom right.
  EXPECT_EQ(At(15, 15), 0x102030u);
  EXPECT_NE(At(22, 22), 0x102030u);
}

TEST_F(SkinPieces, AReloadedFrameIsDrawnAnewThroughTheCache) {
  CSkin_Frame frame;
  frame.Load(lib, "C", "C", "C", "C", "E", "E", "E", "E");
  frame.DrawCached(dc, 0, 0, 30, 30, 0, 0, 30, 30);
  EXPECT_EQ(At(0, 0), 0xAA0000u);
  frame.Load(lib, "C2", "C2", "C2", "C2", "E", "E", "E", "E");
  frame.DrawCached(dc, 0, 0, 30, 30, 0, 0, 30, 30);
  EXPECT_EQ(At(0, 0), 0x0000AAu);
  // Only the part asked for is copied, from the matching place of the frame.
  Clear();
  frame.DrawCached(dc, 10, 10, 30, 30, 10, 10, 10, 10);
  EXPECT_EQ(At(10, 10), 0x0000AAu);
  EXPECT_EQ(At(25, 25), kBack);
}

TEST_F(SkinPieces, TransparentDrawingKeepsTheTargetWhereTheBitmapIsBlack) {
  HBITMAP b = LoadBitmapA(lib, "L");
  CSkin_Frame frame;
  HBITMAP black = nullptr;
  {
    // A bitmap with a black column: the left piece with column 2 drawn black.
    auto file = skin_test::LibraryWriter().Bitmap("B", SolidBmp(10, 4, kLeft, 2, 0)).Load(dir / "black.dll");
    black = LoadBitmapA(file, "B");
    frame.DrawTransparent(dc, black, 0, 0);
    FreeLibrary(file);
  }
  EXPECT_EQ(At(1, 1), kLeft);
  EXPECT_EQ(At(2, 1), kBack);
  DeleteObject(b);
  DeleteObject(black);
}

}  // namespace
