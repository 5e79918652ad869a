// The animated image: frames and delays read from the picture, stepped on the owner's timer
// with the virtual clock, drawn whole, scaled or in part, and what it does without a picture.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/path.h"
#include "platform/win/gdi.h"
#include "platform/win/testing.h"
#include "table_ui/animation_image.h"

namespace {

namespace fs = std::filesystem;

// Frame colours by index: red, green, blue, yellow.
const COLORREF kFrameColour[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};

class AnimationImage : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    dir_ = fs::temp_directory_path() / ("torvane_anim_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &AnimationImage::WndProc;
      wc.lpszClassName = "AnimationOwner";
      RegisterClassA(&wc);
      registered = true;
    }
    owner = CreateWindowExA(0, "AnimationOwner", "", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    mem = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(mem, 40, 40);
    SelectObject(mem, bitmap);
  }
  void TearDown() override {
    s_image = nullptr;
    DeleteDC(mem);
    DeleteObject(bitmap);
    platform::win::testing::ResetWindowSystem();
    fs::remove_all(dir_);
  }
  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimer) {
      ++s_ticks;
      if (s_image) s_image->NextFrame();
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  // A 4 x 2 GIF, frame i filled with colour index i % 4, the given delays in hundredths.
  std::string Gif(const char* name, const std::vector<int>& delays) {
    const fs::path file = dir_ / name;
    int err = 0;
    GifFileType* g = EGifOpenFileName(file.string().c_str(), false, &err);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, 4, 2, 2, 0, map);
    for (size_t i = 0; i < delays.size(); ++i) {
      if (delays.size() > 1) {
        GraphicsControlBlock gcb{};
        gcb.DelayTime = delays[i];
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(EGifGCBToExtension(&gcb, ext)), ext);
      }
      EGifPutImageDesc(g, 0, 0, 4, 2, false, nullptr);
      GifPixelType line[4];
      std::fill(std::begin(line), std::end(line), static_cast<GifPixelType>(i % 4));
      EGifPutLine(g, line, 4);
      EGifPutLine(g, line, 4);
    }
    GifFreeMapObject(map);
    EGifCloseFile(g, &err);
    return platform::ToWindowsPath(file.string());
  }
  COLORREF Shown(CAnimationImage& image) {
    EXPECT_TRUE(image.Draw(mem, 0, 0, 40, 40));
    return GetPixel(mem, 20, 20);
  }

  static constexpr UINT kTimer = 250;
  static inline CAnimationImage* s_image = nullptr;
  static inline int s_ticks = 0;
  fs::path dir_;
  HWND owner = nullptr;
  HDC mem = nullptr;
  HBITMAP bitmap = nullptr;
};

TEST_F(AnimationImage, FramesStepWithTheirOwnDelaysAndStartOver) {
  CAnimationImage image;
  ASSERT_TRUE(image.Load(Gif("three.gif", {10, 0, 50}).c_str()));
  ASSERT_TRUE(image.IsAnimated());
  EXPECT_EQ(image.FrameCount(), 3);
  // 10 hundredths are 100 ms; a zero delay becomes the timer's minimum, not a busy timer.
  EXPECT_EQ(image.Delay(0), 100);
  EXPECT_EQ(image.Delay(1), static_cast<int32_t>(USER_TIMER_MINIMUM));
  EXPECT_EQ(image.Delay(2), 500);
  EXPECT_EQ(image.GetSize().cx, 4);
  EXPECT_EQ(image.GetSize().cy, 2);

  image.SetTimerId(kTimer);
  image.SetOwnerWnd(owner);
  s_image = &image;
  s_ticks = 0;
  image.NextFrame();  // the owner's first call shows frame 0
  EXPECT_EQ(Shown(image), kFrameColour[0]);
  // Each row: advance the clock, then the frame on show and the ticks so far.
  const struct {
    DWORD ms;
    int frame;
    int ticks;
  } steps[] = {{99, 0, 0}, {1, 1, 1}, {9, 1, 1}, {1, 2, 2}, {499, 2, 2}, {1, 0, 3}, {100, 1, 4}};
  for (const auto& s : steps) {
    platform::win::testing::AdvanceClock(s.ms);
    EXPECT_EQ(s_ticks, s.ticks);
    EXPECT_EQ(Shown(image), kFrameColour[s.frame]) << "after " << s.ms << " ms, tick " << s.ticks;
  }
}

TEST_F(AnimationImage, StillPictureArmsNoTimer) {
  CAnimationImage image;
  ASSERT_TRUE(image.Load(Gif("still.gif", {0}).c_str()));
  EXPECT_FALSE(image.IsAnimated());
  image.SetTimerId(kTimer);
  image.SetOwnerWnd(owner);
  s_ticks = 0;
  image.NextFrame();
  platform::win::testing::AdvanceClock(5000);
  EXPECT_EQ(s_ticks, 0);
  EXPECT_EQ(Shown(image), kFrameColour[0]);
}

TEST_F(AnimationImage, DrawsOwnSizeScaledAndInPart) {
  CAnimationImage image;
  ASSERT_TRUE(image.Load(Gif("one.gif", {0}).c_str()));
  const COLORREF back = GetPixel(mem, 0, 0);
  // All four coordinates 0: the picture's own 4 x 2 at (0, 0).
  EXPECT_TRUE(image.Draw(mem, 0, 0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 3, 1), kFrameColour[0]);
  EXPECT_EQ(GetPixel(mem, 4, 1), back);
  EXPECT_EQ(GetPixel(mem, 3, 2), back);
  // The part (1, 0, 3, 2) of the picture into (10, 10, 30, 30).
  image.DrawPart(mem, RECT{10, 10, 30, 30}, RECT{1, 0, 3, 2});
  EXPECT_EQ(GetPixel(mem, 10, 10), kFrameColour[0]);
  EXPECT_EQ(GetPixel(mem, 29, 29), kFrameColour[0]);
  EXPECT_EQ(GetPixel(mem, 30, 30), back);
}

TEST_F(AnimationImage, NothingLoadedOrNoDeviceContextDrawsNothing) {
  CAnimationImage empty;
  EXPECT_FALSE(empty.Draw(mem, 0, 0, 10, 10));
  CAnimationImage missing;
  EXPECT_FALSE(missing.Load((platform::ToWindowsPath(dir_.string()) + "\\missing.gif").c_str()));
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_FALSE(missing.Draw(mem, 0, 0, 10, 10));
  EXPECT_EQ(missing.GetSize().cx, 0);
  missing.SetTimerId(kTimer);
  missing.SetOwnerWnd(owner);
  s_ticks = 0;
  missing.NextFrame();
  platform::win::testing::AdvanceClock(1000);
  EXPECT_EQ(s_ticks, 0);

  CAnimationImage image;
  ASSERT_TRUE(image.Load(Gif("two.gif", {5, 5}).c_str()));
  EXPECT_FALSE(image.Draw(nullptr, 0, 0, 10, 10));
  image.DrawPart(nullptr, RECT{0, 0, 4, 2}, RECT{0, 0, 4, 2});  // must not crash
  // A second load starts again from the new picture.
  ASSERT_TRUE(image.Load(Gif("four.gif", {1, 2, 3, 4}).c_str()));
  EXPECT_EQ(image.FrameCount(), 4);
  EXPECT_EQ(image.FrameIndex(), 0);
}

}  // namespace
