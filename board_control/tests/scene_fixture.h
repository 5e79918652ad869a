// Shared pieces of the scene tests: a clean window system with every test hook cleared, a
// control window that hands its timers to a scene and records the messages the scene sends
// it, and small hand-made sprite sheets written into a temporary resource folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_control/game.h"
#include "platform/base/path.h"
#include "platform/gfx/image.h"
#include "platform/gfx/testing.h"
#include "platform/input/dinput.h"
#include "platform/sound/dmusic.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace scene_test {

namespace fs = std::filesystem;
using platform::gfx::ImageBuffer;
using platform::gfx::testing::DrawKind;
using platform::gfx::testing::DrawRecord;

// Sheet geometry of the hand-made tile sheet: 8 x 8 frames, 8 to a row, 8 sheet rows (two
// blocks of four: types 0-7 and 8-15).
constexpr int kTileFrame = 8;
constexpr int kTilesPerRow = 8;
constexpr int kTileSheetRows = 8;
// Line sheet: 10 frames of 8 x 8, 4 to a row. Banner: 3 frames of 10 x 5, 3 to a row.
constexpr int kLineFrame = 8;
constexpr int kBannerW = 10, kBannerH = 5;
constexpr uint32_t kBackgroundColour = 0xFF204060u;

// A distinct, never black, colour for frame f of a sheet.
inline uint32_t FrameColour(int f, uint32_t base) { return base | (static_cast<uint32_t>(f + 1) << 16); }
constexpr uint32_t kTileBase = 0xFF0000A0u, kLineBase = 0xFF00C000u, kSmallBase = 0xFF00E0E0u;

// Messages the scene sent to its control window.
struct Sent {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

inline std::vector<Sent>& SentMessages() {
  static std::vector<Sent> sent;
  return sent;
}

inline LRESULT ControlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* game = reinterpret_cast<CGame*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  if (m == WM_TIMER) {
    if (game && (w == kKeyboardTimer || w == kIgnoredTimer || w >= kFirstAnimationTimer)) game->OnTimer(w);
    return 0;
  }
  if (m >= WM_LINK_RESULT && m <= WM_LINK_RELOAD) {
    SentMessages().push_back({m, w, l});
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

inline FileInfo Info(int imageW, int imageH, int frameW, int frameH, int perRow, const std::string& path) {
  FileInfo fi{};
  fi.image_width = static_cast<int16_t>(imageW);
  fi.image_height = static_cast<int16_t>(imageH);
  fi.frame_width = static_cast<int16_t>(frameW);
  fi.frame_height = static_cast<int16_t>(frameH);
  fi.frames_per_row = static_cast<int16_t>(perRow);
  std::strncpy(fi.path, path.c_str(), sizeof fi.path - 1);
  return fi;
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORVANE_NO_AUDIO", "1", 1);
    platform::win::testing::ResetWindowSystem();
    platform::gfx::testing::ResetGraphicsHooks();
    platform::input::ResetInputHooks();
    platform::sound::SetCreateFailure(false, false);
    platform::sound::ClearPlayedSounds();
    SentMessages().clear();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ControlProc;
      wc.lpszClassName = "SceneTestControl";
      RegisterClassA(&wc);
      WNDCLASSA main{};
      main.lpfnWndProc = DefWindowProcA;
      main.lpszClassName = "SceneTestMain";
      RegisterClassA(&main);
      registered = true;
    }
    main_ = CreateWindowExA(0, "SceneTestMain", "table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                            nullptr, nullptr, nullptr);
    hwnd_ = CreateWindowExA(0, "SceneTestControl", "board", WS_CHILD | WS_VISIBLE, 0, 0, 480, 480, main_, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    SetForegroundWindow(main_);
    font_ = CreateFontA(-13, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "黑体");
    dir_ = fs::temp_directory_path() / ("scene_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "image");
    fs::create_directories(dir_ / "wav");
    WriteSheets();
  }

  void TearDown() override {
    DropGame();
    EXPECT_EQ(platform::gfx::testing::LiveDeviceCount(), 0);
    if (font_) DeleteObject(font_);
    platform::win::testing::ResetWindowSystem();
    platform::input::ResetInputHooks();
    platform::sound::SetCreateFailure(false, false);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A scene on the control window with the board's table size, border 0 and 8 x 8 nodes.
  CGame& MakeGame(int w = 480, int h = 480) {
    DropGame();
    game_ = new CGame();
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(game_));
    game_->InitDevice(hwnd_, w, h, font_);
    game_->SetBorder(0);
    game_->SetNodeSize(kTileFrame, kTileFrame);
    return *game_;
  }
  void DropGame() {
    if (hwnd_ && IsWindow(hwnd_)) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    delete game_;
    game_ = nullptr;
  }

  // Windows-form path of a file of the resource folder.
  std::string WinPath(const fs::path& p) const { return platform::ToWindowsPath(p.string()); }
  std::string Folder() const { return WinPath(dir_); }

  static ImageBuffer FramedSheet(int w, int h, int fw, int fh, int perRow, int frames, uint32_t base) {
    ImageBuffer img(w, h, 0xFF000000u);
    for (int f = 0; f < frames; ++f) {
      const int ox = (f % perRow) * fw, oy = (f / perRow) * fh;
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) img.px[static_cast<size_t>(oy + y) * w + ox + x] = FrameColour(f, base);
    }
    return img;
  }

  // A short 16-bit mono PCM wave file.
  static void WriteWav(const fs::path& p) {
    const uint32_t samples = 64, dataBytes = samples * 2;
    std::string b = "RIFF";
    auto u32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&b](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
    u32(36 + dataBytes);
    b += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    b += "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(i * 300));
    std::ofstream(p, std::ios::binary) << b;
  }

  // The file names of the sounds played so far, in order.
  static std::vector<std::string> Played() {
    std::vector<std::string> names;
    for (const auto& r : platform::sound::PlayedSounds()) {
      const size_t slash = r.file.find_last_of("\\/");
      names.push_back(slash == std::string::npos ? r.file : r.file.substr(slash + 1));
    }
    return names;
  }

  void WriteSheets() {
    for (const char* name : {"SOUND53.WAV", "SWPCM166.WAV", "modem.wav", "butup.wav"}) WriteWav(dir_ / "wav" / name);
    const int tw = kTileFrame * kTilesPerRow, th = kTileFrame * kTileSheetRows;
    ImageBuffer tiles = FramedSheet(tw, th, kTileFrame, kTileFrame, kTilesPerRow, kTilesPerRow * kTileSheetRows, kTileBase);
    // Frame 0 has a black (colour-keyed) pixel at its centre.
    tiles.px[static_cast<size_t>(4) * tw + 4] = 0xFF000000u;
    ASSERT_TRUE(platform::gfx::WritePng((dir_ / "tiles.png").string(), tiles.view()));
    ASSERT_TRUE(platform::gfx::WritePng((dir_ / "small.png").string(),
                                        FramedSheet(32, 8, 8, 8, 4, 4, kSmallBase).view()));
    ASSERT_TRUE(platform::gfx::WritePng((dir_ / "line.png").string(),
                                        FramedSheet(32, 24, kLineFrame, kLineFrame, 4, 10, kLineBase).view()));
    ASSERT_TRUE(platform::gfx::WritePng((dir_ / "banner.png").string(),
                                        FramedSheet(30, 5, kBannerW, kBannerH, 3, 3, 0xFF808000u).view()));
    ASSERT_TRUE(platform::gfx::WritePng((dir_ / "image" / "bk.png").string(),
                                        ImageBuffer(512, 512, kBackgroundColour).view()));
  }

  FileInfo TileInfo() const {
    return Info(kTileFrame * kTilesPerRow, kTileFrame * kTileSheetRows, kTileFrame, kTileFrame, kTilesPerRow,
                WinPath(dir_ / "tiles.png"));
  }
  FileInfo LineInfo() const { return Info(32, 24, kLineFrame, kLineFrame, 4, WinPath(dir_ / "line.png")); }
  FileInfo BannerInfo() const { return Info(30, 5, kBannerW, kBannerH, 3, WinPath(dir_ / "banner.png")); }
  FileInfo SmallInfo() const { return Info(32, 8, 8, 8, 4, WinPath(dir_ / "small.png")); }

  // Loads every sheet of the scene.
  void LoadSheets(CGame& g) {
    g.SetResourceDir(Folder().c_str());
    g.AddLinkImage(TileInfo());
    FileInfo line = LineInfo(), banner = BannerInfo(), small = SmallInfo();
    g.InitLineImage(line);
    g.InitScoreImage(banner);
    g.InitSmallCardImage(&small);
  }

  // The sprite draws of the last frame drawn, in order.
  std::vector<DrawRecord> Sprites() {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : platform::gfx::testing::TakeDrawRecords(game_->m_pDevice))
      if (r.kind == DrawKind::SpriteDraw || r.kind == DrawKind::Text) out.push_back(r);
    return out;
  }
  uint32_t Pixel(int x, int y) {
    platform::gfx::PixelView v = platform::gfx::testing::BackBuffer(game_->m_pDevice);
    return v.row(y)[x] | 0xFF000000u;
  }

  HWND main_ = nullptr;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  CGame* game_ = nullptr;
  fs::path dir_;
};

}  // namespace scene_test
