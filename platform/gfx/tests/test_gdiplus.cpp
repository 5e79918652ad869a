// GDI+ pictures: frames and delays, area clones, drawing into a window's surface.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/gfx/gdiplus.h"
#include "platform/gfx/image.h"
#include "platform/win/gdi.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

using namespace Gdiplus;
using platform::gfx::ImageBuffer;
namespace fs = std::filesystem;

namespace {

// Writes small GIF and PNG files to a temporary folder, opens them through GDI+ Image and Bitmap
// objects, and checks what those report and draw. Each test makes its own files with the fixture's
// helpers, which return the UTF-16 path the constructors take. Drawing tests paint through a
// Graphics on a window's DC, then read the pixels of that window's surface, which starts out
// white. The helpers need the folder that SetUp creates and TearDown deletes.
class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("gdiplus_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    platform::win::testing::ResetWindowSystem();
  }
  // The UTF-16 Windows-form path of a file in the test folder.
  std::u16string Path(const char* name) {
    return platform::Cp936ToUtf16(platform::ToWindowsPath((dir_ / name).string()));
  }
  std::u16string Png(const char* name, ImageBuffer img) {
    // EXPECT rather than ASSERT, because a gtest ASSERT returns no value and would not compile in
    // a function that returns a string.
    EXPECT_TRUE(platform::gfx::WritePng((dir_ / name).string(), img.view()));
    return Path(name);
  }
  // Writes one 2 x 2 frame for each delay, in 1/100 s. Frames cycle through red, green and blue,
  // so a drawn pixel tells which frame it came from.
  std::u16string Gif(const char* name, const std::vector<int>& delays) {
    int err = 0;
    GifFileType* g = EGifOpenFileName((dir_ / name).string().c_str(), false, &err);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The delay extension belongs to GIF89a, and the version goes out with the screen descriptor,
    // so it is set before that.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, 2, 2, 2, 0, map);
    for (size_t i = 0; i < delays.size(); ++i) {
      GraphicsControlBlock gcb{};
      gcb.DelayTime = delays[i];
      // Left at zero, this field would make palette entry 0 transparent.
      gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      // A control extension applies to the image after it, so it goes ahead of the image
      // descriptor.
      EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(EGifGCBToExtension(&gcb, ext)), ext);
      EGifPutImageDesc(g, 0, 0, 2, 2, false, nullptr);
      GifPixelType line[2] = {static_cast<GifPixelType>(i % 3 + 1), static_cast<GifPixelType>(i % 3 + 1)};
      EGifPutLine(g, line, 2);
      EGifPutLine(g, line, 2);
    }
    // giflib made its own copy of the map. Closing then completes the file, which has to happen
    // before a test opens the path.
    GifFreeMapObject(map);
    EGifCloseFile(g, &err);
    return Path(name);
  }
  HWND Window(int w, int h) {
    // One registration serves the whole process, so the class is relied on to outlast the reset
    // between tests.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "GdiplusTestWindow";
      RegisterClassA(&wc);
      registered = true;
    }
    HWND hwnd = CreateWindowExA(0, "GdiplusTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    platform::win::Surface* s = platform::win::GetWindowSurface(hwnd);
    for (int y = 0; y < s->height; ++y) std::fill(s->Row(y), s->Row(y) + s->width, 0xFFFFFFFFu);
    return hwnd;
  }
  fs::path dir_;
};

}  // namespace

TEST_F(GdiplusTest, AnimatedPictureFramesAndDelays) {
  Image img(Gif("a.gif", {10, 0, 50}).c_str());
  ASSERT_EQ(img.GetLastStatus(), Ok);
  ASSERT_EQ(img.GetFrameDimensionsCount(), 1u);
  GUID dim{};
  ASSERT_EQ(img.GetFrameDimensionsList(&dim, 1), Ok);
  EXPECT_EQ(dim, FrameDimensionTime);
  EXPECT_EQ(img.GetFrameCount(&dim), 3u);
  // The size covers the PropertyItem header and its values together; item->value points into buf.
  UINT size = img.GetPropertyItemSize(PropertyTagFrameDelay);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> buf(size);
  auto* item = reinterpret_cast<PropertyItem*>(buf.data());
  ASSERT_EQ(img.GetPropertyItem(PropertyTagFrameDelay, size, item), Ok);
  ASSERT_EQ(item->length, 12u);
  const auto* delays = static_cast<const uint32_t*>(item->value);
  EXPECT_EQ(delays[0], 10u); EXPECT_EQ(delays[1], 0u); EXPECT_EQ(delays[2], 50u);
  EXPECT_EQ(img.GetPropertyItem(PropertyTagFrameDelay, size - 1, item), InvalidParameter);

  HWND hwnd = Window(4, 4);
  HDC dc = GetDC(hwnd);
  Graphics g(dc);
  ASSERT_EQ(img.SelectActiveFrame(&dim, 1), Ok);
  // Index 3 is one past the last of three frames. The refused call must leave frame 1 selected,
  // since the draw below expects green.
  EXPECT_EQ(img.SelectActiveFrame(&dim, 3), InvalidParameter);
  EXPECT_EQ(g.DrawImage(&img, 0, 0), Ok);
  EXPECT_EQ(platform::win::GetWindowSurface(hwnd)->Row(1)[1], 0xFF00FF00u);
  ReleaseDC(hwnd, dc);
}

TEST_F(GdiplusTest, StillAndMissingPictures) {
  Image png(Png("still.png", ImageBuffer(3, 2, 0xFF102030)).c_str());
  ASSERT_EQ(png.GetLastStatus(), Ok);
  EXPECT_EQ(png.GetWidth(), 3u); EXPECT_EQ(png.GetHeight(), 2u);
  GUID dim{};
  png.GetFrameDimensionsList(&dim, 1);
  EXPECT_EQ(dim, FrameDimensionPage);
  EXPECT_EQ(png.GetFrameCount(&dim), 1u);
  EXPECT_EQ(png.GetPropertyItemSize(PropertyTagFrameDelay), 0u);  // a still picture has no delays

  Image missing(Path("none.png").c_str());
  EXPECT_NE(missing.GetLastStatus(), Ok);
  EXPECT_EQ(missing.GetWidth(), 0u);
  HWND hwnd = Window(4, 4);
  HDC dc = GetDC(hwnd);
  Graphics g(dc);
  EXPECT_NE(g.DrawImage(&missing, Rect(0, 0, 4, 4)), Ok);
  EXPECT_EQ(platform::win::GetWindowSurface(hwnd)->Row(0)[0], 0xFFFFFFFFu);
  ReleaseDC(hwnd, dc);
}

TEST_F(GdiplusTest, DrawStretchedFromSourceRectanglesAndThroughAColourMatrix) {
  ImageBuffer pic(2, 2, 0xFFFF0000);  // red, with a blue right column
  pic.px[1] = pic.px[3] = 0xFF0000FF;
  Bitmap bmp(Png("pic.png", pic).c_str());
  HWND hwnd = Window(40, 40);
  platform::win::Surface* s = platform::win::GetWindowSurface(hwnd);
  HDC dc = GetDC(hwnd);
  Graphics g(dc);
  // Stretched over the whole client area by three corner points.
  Point corners[3] = {Point(0, 0), Point(40, 0), Point(0, 40)};
  // The points are the top-left, top-right and bottom-left corners. Each source column becomes 20
  // pixels wide, so x = 5 and x = 35 lie well away from the seam at 20.
  ASSERT_EQ(g.DrawImage(&bmp, corners, 3), Ok);
  EXPECT_EQ(s->Row(20)[5], 0xFFFF0000u);
  EXPECT_EQ(s->Row(20)[35], 0xFF0000FFu);
  // The blue column alone, from its source rectangle, into a 10 x 10 box.
  ASSERT_EQ(g.DrawImage(&bmp, Rect(0, 0, 10, 10), 1, 0, 1, 2, UnitPixel), Ok);
  EXPECT_EQ(s->Row(9)[0], 0xFF0000FFu);
  // Row 10 is the first below the box and still shows red from the stretched draw.
  EXPECT_EQ(s->Row(10)[0], 0xFFFF0000u);
  // Half alpha through the colour matrix, over the red.
  ColorMatrix half{{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attrs;
  attrs.SetColorMatrix(&half);
  ASSERT_EQ(g.DrawImage(&bmp, Rect(0, 20, 10, 10), 1, 0, 1, 2, UnitPixel, &attrs), Ok);
  // This pixel was red from the first draw. Blue at half alpha over it leaves about 255 * 0.5, or
  // 0x80, in both channels.
  uint32_t p = s->Row(25)[5];
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x80, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x80, 2);
  EXPECT_EQ(p >> 24, 0xFFu);
  ReleaseDC(hwnd, dc);
}

TEST_F(GdiplusTest, AreaClonesOfABitmap) {
  ImageBuffer strip(6, 2, 0xFF000000);
  for (int y = 0; y < 2; ++y) strip.px[y * 6 + 4] = strip.px[y * 6 + 5] = 0xFF00FF00;
  Bitmap bmp(Png("strip.png", strip).c_str());
  std::unique_ptr<Bitmap> cell(bmp.Clone(Rect(4, 0, 2, 2), PixelFormat32bppARGB));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetWidth(), 2u);
  Color c;
  // Pixel (1, 1) of the clone is (5, 1) of the strip.
  cell->GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFF00FF00u);
  EXPECT_EQ(bmp.Clone(Rect(5, 0, 2, 2), PixelFormat32bppARGB), nullptr);  // reaches past the picture
  Bitmap missing(Path("none.png").c_str());
  EXPECT_EQ(missing.Clone(Rect(0, 0, 1, 1), PixelFormat32bppARGB), nullptr);
}
