// The movie pop-up with the platform's movie control stand-in from the module of stand-in
// controls: an animated picture's frames on the virtual clock, a Flash movie's picture twin, a
// movie it cannot play shown by name, the region path, and a snapshot of pop-ups composed over
// the table.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/base/path.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/win/testing.h"
#include "table_ui/flash_wnd.h"

namespace fs = std::filesystem;
namespace t = platform::win::testing;

namespace {

// 8 x 8 frames of one colour each (red, green, blue) with a transparent top-left quarter;
// delays in hundredths of a second.
void WriteGif(const std::string& path, const std::vector<int>& delays) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  ASSERT_NE(g, nullptr);
  // Index 0 is the entry made transparent below, so its black is not meant to show; indexes 1 to 3
  // are the frame colours.
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // This must come before the screen descriptor, because giflib writes the version stamp with it
  // and the graphics control extension belongs to GIF89.
  EGifSetGifVersion(g, true);
  ASSERT_EQ(EGifPutScreenDesc(g, 8, 8, 2, 0, map), GIF_OK);
  for (size_t i = 0; i < delays.size(); ++i) {
    // A graphics control block applies to the image that follows it, so a new one is written ahead
    // of each frame to carry that frame's delay.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.DelayTime = delays[i];
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    ASSERT_EQ(EGifPutImageDesc(g, 0, 0, 8, 8, false, nullptr), GIF_OK);
    for (int y = 0; y < 8; ++y) {
      GifPixelType line[8];
      // Frame 0 gets index 1 (red), frame 1 green, frame 2 blue, and a fourth frame would be red
      // again. The 4 x 4 corner keeps index 0.
      for (int x = 0; x < 8; ++x) line[x] = static_cast<GifPixelType>(x < 4 && y < 4 ? 0 : i % 3 + 1);
      EGifPutLine(g, line, 8);
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(g, &err);
}

// A round glow: a gold disc whose alpha falls off towards its rim.
void WriteGlowPng(const std::string& path, int size) {
  platform::gfx::ImageBuffer img(size, size, 0);
  // The centre lies between pixels for an even size: 31.5 for 64, which keeps the disc
  // symmetrical.
  const double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c) / c;
      // Pixels at or beyond the rim keep the zero the buffer was created with, which is fully
      // clear.
      if (d >= 1) continue;
      // The alpha falls with the square of the distance: halfway out, d = 0.5 gives 255 * 0.75,
      // cut to 191, and a green of 210. The colour is not multiplied by the alpha.
      const uint32_t a = static_cast<uint32_t>(255 * (1 - d * d));
      const uint32_t g = static_cast<uint32_t>(180 + 60 * (1 - d));
      img.px[static_cast<size_t>(y) * size + x] = (a << 24) | (255u << 16) | (g << 8) | 40u;
    }
  ASSERT_TRUE(platform::gfx::WritePng(path, img.view()));
}

LRESULT CALLBACK Board(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH felt = CreateSolidBrush(RGB(24, 92, 60));
    FillRect(dc, &rc, felt);
    DeleteObject(felt);
    HPEN line = CreatePen(PS_SOLID, 2, RGB(210, 180, 90));
    HGDIOBJ old = SelectObject(dc, line);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, rc.right - 10, 10);
    LineTo(dc, rc.right - 10, rc.bottom - 10);
    LineTo(dc, 10, rc.bottom - 10);
    LineTo(dc, 10, 10);
    // The pen has to leave the device context before it is deleted; the brush above was never
    // selected, so it needed no such step.
    SelectObject(dc, old);
    DeleteObject(line);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(250, 240, 200));
    RECT label{0, rc.bottom - 40, rc.right, rc.bottom - 16};
    DrawTextA(dc, "玩家甲 给 玩家乙 发送了一个魔法动作", -1, &label, DT_CENTER | DT_SINGLELINE);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// Runs the pop-ups against the control from the loaded module. Each test writes its pictures into
// a directory of its own, makes pop-ups over one 320 x 220 board window, then reads pixels or
// shapes back.
class FlashMovie : public module_test::ModuleHostTest {
 protected:
  FlashMovie() : ModuleHostTest(module_test::GameModulePath("PtbControls.so")) {}
  void SetUp() override {
    ModuleHostTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("flash_movie_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Board;
    wc.lpszClassName = "FlashMovieBoard";
    RegisterClassA(&wc);
    board_ = CreateWindowExA(0, "FlashMovieBoard", "table", WS_POPUP | WS_VISIBLE, 0, 0, 320, 220, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    // The pop-ups hold controls that come from the module, so they are destroyed before the base
    // fixture is torn down.
    wnds_.clear();
    ModuleHostTest::TearDown();
    // With an error code, a failed clean-up does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string WinPath(const char* name) { return platform::ToWindowsPath((dir_ / name).string()); }

  // Makes a pop-up over the board. Without layered, the function pointer is left unset and the
  // style is left out, which leads to the region path. The fixture owns the result, and the
  // pointer stays valid until TearDown even when the vector grows.
  CFlashWnd* Make(bool layered, int x, int y, int w, int h) {
    auto wnd = std::make_unique<CFlashWnd>();
    if (layered)
      wnd->m_pfnUpdateLayeredWindow = reinterpret_cast<PFN_UpdateLayeredWindow>(
          GetProcAddress(GetModuleHandleA("USER32.DLL"), "UpdateLayeredWindow"));
    EXPECT_TRUE(wnd->Create(CLSID_ShockwaveFlash, layered ? WS_EX_LAYERED : 0,
                            WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, board_, nullptr,
                            reinterpret_cast<LPARAM>(board_)));
    // Create is given no size, so the pop-up gets its place and size here, before a movie is
    // played.
    SetWindowPos(wnd->GetHostWindow(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    wnds_.push_back(std::move(wnd));
    return wnds_.back().get();
  }

  // Coordinates count from the pop-up's own top-left corner, not the screen's, and must lie inside
  // its surface.
  static uint32_t At(CFlashWnd* w, int x, int y) {
    return platform::win::GetWindowSurface(w->GetHostWindow())->Row(y)[x];
  }
  static LONG Frame(CFlashWnd* w) {
    // No frame has the number -1, so a call that leaves f untouched cannot pass for frame 0.
    LONG f = -1;
    w->GetControl()->get_FrameNum(&f);
    return f;
  }

  fs::path dir_;
  HWND board_ = nullptr;
  std::vector<std::unique_ptr<CFlashWnd>> wnds_;
};

TEST_F(FlashMovie, AnAnimatedPictureAdvancesOnTheVirtualClockAndLoops) {
  WriteGif((dir_ / "rose.gif").string(), {5, 0, 20});  // 50 ms, none (100 ms), 200 ms
  CFlashWnd* w = Make(true, 40, 30, 16, 16);
  EXPECT_TRUE(w->FixesTransparency());  // the stand-in answers version 8: two renders a frame
  ASSERT_TRUE(w->Play(WinPath("rose.gif").c_str(), "给你"));
  // Scaled twice to the window; the transparent quarter is clear, the rest opaque red.
  EXPECT_EQ(At(w, 12, 12), 0xFFFF0000u);
  // In the 16 x 16 window, (2, 2) falls on picture pixel (1, 1) in the clear quarter, while (12,
  // 12) falls on (6, 6).
  EXPECT_EQ(At(w, 2, 2) >> 24, 0u);
  struct Step {
    DWORD ms;
    LONG frame;
    uint32_t colour;
  } steps[] = {{49, 0, 0xFFFF0000u}, {1, 1, 0xFF00FF00u}, {99, 1, 0xFF00FF00u}, {1, 2, 0xFF0000FFu},
               {200, 0, 0xFFFF0000u}};
  // The steps add up to 49, 50, 149, 150 and 350 ms. Each change is tested 1 ms before it is due
  // and again on time, and at 350 ms the picture is back at its first frame.
  for (const Step& s : steps) {
    t::AdvanceClock(s.ms);
    EXPECT_EQ(Frame(w), s.frame);
    EXPECT_EQ(At(w, 12, 12), s.colour);
  }
  // Playing it again starts at the first frame.
  t::AdvanceClock(50);
  EXPECT_EQ(Frame(w), 1);
  ASSERT_TRUE(w->Play(WinPath("rose.gif").c_str(), nullptr));
  EXPECT_EQ(Frame(w), 0);
  platform::com::Bstr name(u"tipword.text"), value;
  // The second Play passed a null text, and the text set by the first is still there.
  ASSERT_EQ(w->GetControl()->GetVariable(name.get(), value.out()), S_OK);
  EXPECT_EQ(platform::com::Cp936FromBstr(value.get()), "给你");
}

TEST_F(FlashMovie, AFlashMoviePlaysItsPictureTwinOrShowsItsName) {
  // Only the GIF is written. The path played below ends in .swf and names no existing file, so the
  // red pixel has to come from the picture of the same base name.
  WriteGif((dir_ / "kiss.gif").string(), {10, 10});
  CFlashWnd* w = Make(true, 40, 30, 8, 8);
  ASSERT_TRUE(w->Play(WinPath("kiss.swf").c_str(), nullptr));
  EXPECT_EQ(At(w, 6, 6), 0xFFFF0000u);

  CFlashWnd* named = Make(true, 100, 30, 120, 30);
  // No file called wave exists with any extension, which leaves the name to be shown.
  ASSERT_TRUE(named->Play(WinPath("wave.swf").c_str(), nullptr));
  EXPECT_EQ(At(named, 1, 1) >> 24, 0xC0u);  // the plate
  bool text = false;
  for (int x = 0; x < 120 && !text; ++x)
    for (int y = 0; y < 30 && !text; ++y) {
      const uint32_t p = At(named, x, y);
      // The plate's alpha of 0xC0 fails the first condition, so a match must be a light, nearly
      // opaque pixel of the lettering.
      text = (p >> 24) > 0xE0 && ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
    }
  EXPECT_TRUE(text);
}

TEST_F(FlashMovie, WithoutTheLayeredFunctionTheStandInShapesTheWindow) {
  WriteGif((dir_ / "rose.gif").string(), {10});
  CFlashWnd* w = Make(false, 40, 30, 8, 8);
  ASSERT_TRUE(w->Play(WinPath("rose.gif").c_str(), nullptr));
  std::vector<RECT> shape;
  ASSERT_TRUE(platform::win::GetWindowShape(w->GetHostWindow(), &shape));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that already exists, hence the empty one made above; the
  // copy belongs to the test, which deletes it.
  ASSERT_NE(GetWindowRgn(w->GetHostWindow(), rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, 1, 1));  // the transparent quarter
  EXPECT_TRUE(PtInRegion(rgn, 5, 1));
  EXPECT_TRUE(PtInRegion(rgn, 1, 5));
  DeleteObject(rgn);
}

TEST_F(FlashMovie, SnapshotOfPopUpsOverTheTable) {
  WriteGlowPng((dir_ / "glow.png").string(), 64);
  WriteGif((dir_ / "rose.gif").string(), {10});
  // The board has to be painted before it is composed, or there would be no felt to compare with.
  UpdateWindow(board_);
  t::PumpMessages();
  // The 64-pixel glow is stretched to 96 and covers 40 to 136 both ways, so its centre is at (88,
  // 88) and its radius is about 48.
  CFlashWnd* glow = Make(true, 40, 40, 96, 96);
  ASSERT_TRUE(glow->Play(WinPath("glow.png").c_str(), nullptr));
  CFlashWnd* shaped = Make(false, 190, 50, 64, 64);
  ASSERT_TRUE(shaped->Play(WinPath("rose.gif").c_str(), nullptr));
  CFlashWnd* named = Make(true, 100, 140, 120, 26);
  ASSERT_TRUE(named->Play(WinPath("wave.swf").c_str(), nullptr));
  t::PumpMessages();

  platform::gfx::ImageBuffer img;
  ASSERT_TRUE(platform::display::ComposeWindow(board_, &img));
  // The glow's centre is gold, its rim lets the felt through, its corners are felt alone.
  const uint32_t centre = img.at(88, 88), rim = img.at(88, 44), corner = img.at(42, 42);
  EXPECT_GT((centre >> 16) & 0xFF, 200u);
  // (42, 42) is inside the pop-up's rectangle but about 65 pixels from the glow's centre, and (30,
  // 30) is outside the pop-up, so both must be plain felt.
  EXPECT_EQ(corner, img.at(30, 30));
  // The rim sample is 44 pixels above the centre: d is about 0.92 and the alpha about 40 of 255.
  // Its red must therefore lie between the felt's and the gold's.
  EXPECT_LT((rim >> 16) & 0xFF, (centre >> 16) & 0xFF);
  EXPECT_GT((rim >> 16) & 0xFF, (corner >> 16) & 0xFF);
  // The shaped pop-up: its transparent quarter shows the table, the rest the frame.
  EXPECT_EQ(img.at(195, 55), img.at(185, 55));
  // Each picture pixel covers 8 x 8 here. (240, 100) is (50, 50) in the pop-up, which is picture
  // pixel (6, 6), outside the clear quarter.
  EXPECT_EQ(img.at(240, 100), 0xFFFF0000u);
  const std::string out = std::string(TORVANE_BUILD_DIR) + "/snapshots/flash_popups.png";
  fs::create_directories(fs::path(out).parent_path());
  // Only the writing is checked; the picture is not compared with a stored one.
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(board_, out));
}

}  // namespace
