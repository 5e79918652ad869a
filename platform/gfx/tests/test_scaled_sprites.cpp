// Scaled sprites through the software device: what the board draws every frame (tiles a little
// larger than their sheet frames, the link line's small pieces blown up, the background shrunk),
// drawn again and again. The pictures must not depend on how often a sprite was drawn before,
// and they are the ones this device has always drawn: each case's back buffer is checked
// against its digest taken from the device before scaled sprites were kept between draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/image.h"
#include "platform/gfx/testing.h"
#include "platform/win/gdi.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

using namespace platform::gfx;
namespace fs = std::filesystem;

namespace {

// A 4 x 3 sheet of 40 x 40 frames: colour gradients, corners in the key colour (transparent),
// a half-transparent shade along the bottom and an alpha ramp along the right edge.
ImageBuffer TileSheet() {
  ImageBuffer sheet(160, 120);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      const int u = x % 40, v = y % 40, f = x / 40 + y / 40 * 4;
      uint32_t p = 0xFF000000u | static_cast<uint32_t>((u * 6) << 16 | (v * 6) << 8 | (f * 20));
      if ((u < 3 || u >= 37) && (v < 3 || v >= 37)) p = 0xFF000000u;  // the key colour
      if (v >= 34) p = (p & 0x00FFFFFFu) | 0x80000000u;
      if (u >= 36 && v < 34) p = (p & 0x00FFFFFFu) | static_cast<uint32_t>((255 - (u - 36) * 60) << 24);
      sheet.px[static_cast<size_t>(y) * sheet.width + x] = p;
    }
  return sheet;
}

uint64_t Digest(PixelView v) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      h ^= v.row(y)[x];
      h *= 1099511628211ull;
    }
  return h;
}

class ScaledSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "ScaledSpriteWindow";
      RegisterClassA(&wc);
      registered = true;
    }
    hwnd_ = CreateWindowExA(0, "ScaledSpriteWindow", "board", WS_POPUP | WS_VISIBLE, 0, 0, 480, 480, nullptr,
                            nullptr, nullptr, nullptr);
    dir_ = fs::temp_directory_path() / ("gfx_scaled_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    d3d_ = Direct3DCreate9(31);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8, pp.SwapEffect = D3DSWAPEFFECT_DISCARD, pp.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
    ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
    tiles_ = Load("tiles.png", TileSheet());
    ImageBuffer bk(512, 512);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) bk.px[y * 512 + x] = 0xFF000000u | static_cast<uint32_t>((x ^ y) * 0x010305);
    background_ = Load("bk.png", bk);
    ASSERT_NE(tiles_, nullptr);
    ASSERT_NE(background_, nullptr);
  }
  void TearDown() override {
    if (tiles_) tiles_->Release();
    if (background_) background_->Release();
    if (sprite_) sprite_->Release();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    fs::remove_all(dir_);
    platform::win::testing::ResetWindowSystem();
  }

  IDirect3DTexture9* Load(const char* name, const ImageBuffer& img) {
    fs::path p = dir_ / name;
    EXPECT_TRUE(WritePng(p.string(), const_cast<ImageBuffer&>(img).view()));
    IDirect3DTexture9* tex = nullptr;
    D3DXCreateTextureFromFileExA(dev_, platform::ToWindowsPath(p.string()).c_str(), img.width, img.height, 1, 0,
                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x70004, 0x70004, 0xFF000000, nullptr, nullptr,
                                 &tex);
    return tex;
  }

  struct Sprite {
    IDirect3DTexture9* tex;
    RECT src;
    float sx, sy, x, y;
  };

  // One frame: cleared, the sprites drawn in order with bilinear filtering, and the back buffer's digest.
  uint64_t Frame(const std::vector<Sprite>& sprites, D3DCOLOR clear = 0xFF5987B2) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    for (const Sprite& s : sprites) {
      sprite_->Begin();
      D3DXVECTOR2 scale(s.sx, s.sy), at(s.x, s.y);
      sprite_->Draw(s.tex, &s.src, &scale, nullptr, 0, &at, 0xFFFFFFFF);
      sprite_->End();
    }
    dev_->EndScene();
    platform::gfx::testing::TakeDrawRecords(dev_);
    return Digest(platform::gfx::testing::BackBuffer(dev_));
  }

  static RECT FrameRect(int f) { return RECT{f % 4 * 40, f / 4 * 40, f % 4 * 40 + 40, f / 4 * 40 + 40}; }

  // The board as the game lays it out: 11 x 11 cells of 42 px from a border of 5, tiles in
  // every state row, a link line of 16-px pieces blown up to the cell, the background shrunk.
  std::vector<Sprite> GameBoard() {
    std::vector<Sprite> s;
    s.push_back({background_, {0, 0, 512, 512}, 480.0f / 512, 480.0f / 512, 0, 0});
    for (int i = 0; i < 121; ++i)
      s.push_back({tiles_, FrameRect(i * 5 % 12), 1.05f, 1.05f, 5.0f + 42 * (i % 11), 5.0f + 42 * (i / 11)});
    for (int c = 1; c <= 10; ++c)
      s.push_back({tiles_, {c % 2 * 16, 80, c % 2 * 16 + 16, 96}, 2.625f, 2.625f, 5.0f + 42 * c, 5.0f});
    return s;
  }

  // The game's own frame on its 480 x 480 table: the background's 480 x 480 picture at its own
  // size, every tile scaled from 40 to its 42-px cell in the normal, hint and selected rows, and
  // a link line of 16-px pieces along the top row and down the right column.
  std::vector<Sprite> GameFrame(IDirect3DTexture9* background) {
    std::vector<Sprite> s;
    s.push_back({background, {0, 0, 480, 480}, 1, 1, 0, 0});
    for (int i = 0; i < 121; ++i)
      s.push_back({tiles_, FrameRect((i % 4) + 4 * (i % 13 == 0 ? 2 : i % 7 == 0 ? 1 : 0)), 1.05f, 1.05f,
                   5.0f + 42 * (i % 11), 5.0f + 42 * (i / 11)});
    for (int c = 1; c <= 10; ++c) s.push_back({tiles_, {0, 80, 16, 96}, 2.625f, 2.625f, 5.0f + 42 * c, 5.0f});
    for (int r = 1; r <= 9; ++r) s.push_back({tiles_, {16, 80, 32, 96}, 2.625f, 2.625f, 5.0f + 420, 5.0f + 42 * r});
    return s;
  }

  HWND hwnd_ = nullptr;
  fs::path dir_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  ID3DXSprite* sprite_ = nullptr;
  IDirect3DTexture9* tiles_ = nullptr;
  IDirect3DTexture9* background_ = nullptr;
};

TEST_F(ScaledSprites, TheGameBoardIsTheSamePictureFrameAfterFrame) {
  const std::vector<Sprite> board = GameBoard();
  const uint64_t first = Frame(board);
  EXPECT_EQ(first, 0x39cc609b89ad334full) << std::hex << first;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(board), first) << "frame " << i + 2;
  // The same tiles moved by whole pixels, and then back.
  std::vector<Sprite> moved = board;
  for (Sprite& s : moved) s.x += 3, s.y -= 7;
  const uint64_t shifted = Frame(moved);
  EXPECT_EQ(shifted, 0x3c8b3347decd023cull) << std::hex << shifted;
  EXPECT_EQ(Frame(board), first);
}

// What reaches the window: each step of a game's frames is presented and the window's pixels
// (and the back buffer's) checked against digests taken from the device when every frame was
// drawn into a back buffer of its own and copied out whole at each present. With the board's
// swap effect (discard) the device draws straight into its window between whole presents; a
// copy swap effect keeps its own back buffer. Only a part presented (which the platform allows
// with the copy swap effect alone) shows the difference: with discard the rest of the window
// shows the frame drawn.
TEST_F(ScaledSprites, PresentedFramesReachTheWindowAsTheyAlwaysDid) {
  ImageBuffer opaque(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) opaque.px[y * 512 + x] = 0xFF102030u | static_cast<uint32_t>((x * 7 + y * 3) * 0x010101);
  IDirect3DTexture9* solid = Load("solid.png", opaque);
  ASSERT_NE(solid, nullptr);
  platform::win::Surface* window = platform::win::GetWindowSurface(hwnd_);
  ASSERT_NE(window, nullptr);
  IDirect3DDevice9* dev = dev_;
  ID3DXSprite* sprite = sprite_;
  auto draw = [&](const std::vector<Sprite>& sprites) {
    dev->BeginScene();
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    for (const Sprite& s : sprites) {
      sprite->Begin(D3DXSPRITE_ALPHABLEND);
      D3DXVECTOR2 scale(s.sx, s.sy), at(s.x, s.y);
      sprite->Draw(s.tex, &s.src, &scale, nullptr, 0, &at, 0xFFFFFFFF);
      sprite->End();
    }
    dev->EndScene();
  };
  auto clear = [&](D3DCOLOR c) { dev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0); };
  auto present = [&](const RECT* src = nullptr, const RECT* dst = nullptr) {
    EXPECT_EQ(dev->Present(src, dst, nullptr, nullptr), D3D_OK);
  };
  std::vector<Sprite> shifted = GameFrame(solid);
  shifted[0].x = 3, shifted[0].y = -7;
  const std::vector<Sprite> someTiles(shifted.begin() + 1, shifted.begin() + 40);
  const RECT topLeft{0, 0, 240, 240}, bottomRight{240, 240, 480, 480};
  struct Step {
    const char* what;
    std::function<void()> run;
    uint64_t window, back;
    bool part = false;
  } steps[] = {
      {"the game frame over an opaque background", [&] { clear(0xFF5987B2), draw(GameFrame(solid)), present(); },
       0xe7f4b55f1a97673dull, 0xe7f4b55f1a97673dull},
      {"the same frame again", [&] { clear(0xFF5987B2), draw(GameFrame(solid)), present(); },
       0xe7f4b55f1a97673dull, 0xe7f4b55f1a97673dull},
      {"a background with transparent pixels", [&] { clear(0xFF5987B2), draw(GameFrame(background_)), present(); },
       0xf9781471f4005da0ull, 0xf9781471f4005da0ull},
      {"a background moved off the edges", [&] { clear(0xFF204060), draw(shifted), present(); },
       0x26b3e3eeed1c1052ull, 0x26b3e3eeed1c1052ull},
      {"presented again without drawing", [&] { present(); }, 0x26b3e3eeed1c1052ull, 0x26b3e3eeed1c1052ull},
      {"tiles drawn over the last frame", [&] { draw(someTiles), present(); },
       0x4b936d0242e37b03ull, 0x4b936d0242e37b03ull},
      {"a clear without a colour's alpha", [&] { clear(0x00336699), draw(someTiles), present(); },
       0xb541d50db6a56f47ull, 0xb541d50db6a56f47ull},
      {"a part presented into another part",
       [&] { clear(0xFF5987B2), draw(GameFrame(solid)), present(&topLeft, &bottomRight); },
       0xb2b6de3ee399c57dull, 0xe7f4b55f1a97673dull, true},
      {"the window made smaller", [&] { MoveWindow(hwnd_, 0, 0, 240, 300, FALSE), draw(someTiles), present(); },
       0x42a0578dbd1f7415ull, 0x86e8ea6600cb6940ull},
      {"the window back to its size",
       [&] { MoveWindow(hwnd_, 0, 0, 480, 480, FALSE), clear(0xFF5987B2), draw(GameFrame(solid)), present(); },
       0xe7f4b55f1a97673dull, 0xe7f4b55f1a97673dull},
      {"the window resized between two draws",
       [&] {
         const std::vector<Sprite> frame = GameFrame(solid);
         clear(0xFF5987B2), draw({frame.begin(), frame.begin() + 60});
         MoveWindow(hwnd_, 0, 0, 300, 240, FALSE), draw({frame.begin() + 60, frame.end()}), present();
       },
       0x3294a5a7886299a6ull, 0xe7f4b55f1a97673dull},
      {"back to its size between the clear and the draws",
       [&] {
         clear(0xFF336699), MoveWindow(hwnd_, 0, 0, 480, 480, FALSE), draw(shifted), present();
         clear(0xFF5987B2), MoveWindow(hwnd_, 0, 0, 480, 200, FALSE), draw(GameFrame(solid));
         MoveWindow(hwnd_, 0, 0, 480, 480, FALSE), present();
       },
       0xe7f4b55f1a97673dull, 0xe7f4b55f1a97673dull},
      {"a part cleared over the frame",
       [&] {
         const D3DRECT part{100, 100, 200, 150};
         clear(0xFF5987B2), draw(GameFrame(solid));
         dev->Clear(1, &part, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), draw(someTiles), present();
       },
       0xf14c71406c782e8dull, 0xf14c71406c782e8dull},
      {"the window painted over between two frames",
       [&] {
         clear(0xFF5987B2), draw(GameFrame(solid)), present();
         HDC dc = GetDC(hwnd_);
         HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
         const RECT band{0, 200, 480, 260};
         FillRect(dc, &band, brush);
         DeleteObject(brush);
         ReleaseDC(hwnd_, dc);
         draw(someTiles), present();
       },
       0x86e8ea6600cb6940ull, 0x86e8ea6600cb6940ull},
      {"a background released before the present",
       [&] {
         IDirect3DTexture9* again = Load("again.png", opaque);
         clear(0xFF5987B2), draw(GameFrame(again)), again->Release(), present();
       },
       0xe7f4b55f1a97673dull, 0xe7f4b55f1a97673dull},
  };
  for (const D3DSWAPEFFECT effect : {D3DSWAPEFFECT_DISCARD, D3DSWAPEFFECT_COPY}) {
    SCOPED_TRACE(effect == D3DSWAPEFFECT_COPY ? "copy" : "discard");
    if (effect == D3DSWAPEFFECT_COPY) {
      D3DPRESENT_PARAMETERS pp{};
      pp.BackBufferWidth = pp.BackBufferHeight = 480;
      pp.BackBufferFormat = D3DFMT_X8R8G8B8, pp.SwapEffect = D3DSWAPEFFECT_COPY, pp.Windowed = TRUE;
      ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
      ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    }
    for (const Step& s : steps) {
      s.run();
      platform::gfx::testing::TakeDrawRecords(dev);
      const PixelView back = platform::gfx::testing::BackBuffer(dev);
      const uint64_t w = Digest({window->pixels.data(), window->width, window->height, window->stride});
      const uint64_t b = Digest(back);
      EXPECT_EQ(b, s.back) << s.what << ": back buffer 0x" << std::hex << b;
      if (s.part && effect == D3DSWAPEFFECT_DISCARD) {
        // The frame, with its top-left quarter presented over the bottom-right one.
        ImageBuffer shown(480, 480);
        for (int y = 0; y < 480; ++y)
          for (int x = 0; x < 480; ++x)
            shown.px[y * 480 + x] = x >= 240 && y >= 240 ? back.row(y - 240)[x - 240] : back.row(y)[x];
        EXPECT_EQ(w, Digest(shown.view())) << s.what;
      } else {
        EXPECT_EQ(w, s.window) << s.what << ": window 0x" << std::hex << w;
      }
    }
  }
  sprite->Release(), dev->Release();
  solid->Release();
}

TEST_F(ScaledSprites, AFrameDrawnInAWindowOutlivesTheWindow) {
  HWND other = CreateWindowExA(0, "ScaledSpriteWindow", "other", WS_POPUP | WS_VISIBLE, 0, 0, 480, 480, nullptr,
                               nullptr, nullptr, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8, pp.SwapEffect = D3DSWAPEFFECT_DISCARD, pp.Windowed = TRUE;
  IDirect3DDevice9* dev = nullptr;
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, other, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  auto frame = [&] {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF5987B2, 1.0f, 0);
    dev->BeginScene();
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    for (const Sprite& s : GameFrame(background_)) {
      sprite->Begin(D3DXSPRITE_ALPHABLEND);
      D3DXVECTOR2 scale(s.sx, s.sy), at(s.x, s.y);
      sprite->Draw(s.tex, &s.src, &scale, nullptr, 0, &at, 0xFFFFFFFF);
      sprite->End();
    }
    dev->EndScene();
  };
  frame();
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  frame();  // drawn in the window this time
  DestroyWindow(other);
  EXPECT_EQ(Digest(platform::gfx::testing::BackBuffer(dev)), 0xf9781471f4005da0ull);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  sprite->Release(), dev->Release();
}

TEST_F(ScaledSprites, EachScaleAndPlacementDrawsWhatItAlwaysDrew) {
  struct Case {
    const char* what;
    float sx, sy, x, y;
    int frame;
    D3DCOLOR clear;
    uint64_t digest;
  } cases[] = {
      {"a tile a little larger", 1.05f, 1.05f, 47, 89, 0, 0xFF5987B2, 0x62f7aa30386dd201ull},
      {"a line piece blown up", 2.625f, 2.625f, 131, 5, 5, 0xFF5987B2, 0x23c2dd4cb69b0f81ull},
      {"shrunk", 0.9375f, 0.9375f, 20, 30, 6, 0xFF5987B2, 0x504f544bcbc1f6acull},
      {"unequal axes", 1.5f, 0.75f, 100, 100, 7, 0xFF5987B2, 0xcf4e857b1e0f55f7ull},
      {"between pixels", 1.05f, 1.05f, 10.25f, 7.5f, 3, 0xFF5987B2, 0xffe25e93a57849adull},
      {"mirrored", -1.05f, 1.05f, 200, 60, 9, 0xFF5987B2, 0x4da32359f867149full},
      {"cut by the right and bottom edges", 1.05f, 1.05f, 460, 455, 1, 0xFF5987B2, 0x53f028923cc40f61ull},
      {"cut by the left and top edges", 2.625f, 2.625f, -50, -33, 2, 0xFF5987B2, 0x9139bd9ff9c8b9f0ull},
      {"over a target cleared without alpha", 1.05f, 1.05f, 47, 89, 10, 0x005987B2, 0x32c41b70c6cdb12eull},
      {"a picture blown up too large to keep", 3.0f, 3.0f, -300, -200, -1, 0xFF5987B2, 0x16ce2d978143c8d1ull},
  };
  for (const Case& c : cases) {
    // Drawn alone, then once more: the second frame must be the first one again.
    std::vector<Sprite> one{{tiles_, FrameRect(c.frame), c.sx, c.sy, c.x, c.y}};
    if (c.frame < 0) one = {{background_, {0, 0, 512, 512}, c.sx, c.sy, c.x, c.y}};
    const uint64_t alone = Frame(one, c.clear);
    EXPECT_EQ(alone, c.digest) << c.what << ": " << std::hex << alone;
    EXPECT_EQ(Frame(one, c.clear), alone) << c.what;
  }
}

TEST_F(ScaledSprites, ManyScalesDoNotChangeWhatATileLooksLike) {
  // Enough different scales that the texture's kept sprites outgrow their bound and start over.
  const std::vector<Sprite> tile{{tiles_, FrameRect(4), 1.05f, 1.05f, 47, 89}};
  const uint64_t before = Frame(tile);
  std::vector<Sprite> many;
  for (int i = 1; i <= 800; ++i) many.push_back({tiles_, FrameRect(i % 12), 1.0f + i * 0.001f, 1.0f, 5, 5});
  Frame(many);
  EXPECT_EQ(Frame(tile), before);
  Frame(many);
  EXPECT_EQ(Frame(tile), before);
}

}  // namespace
