// One board frame through the software Direct3D device (a 480 x 480 own board and a 100 x 100
// opponent board: background, 121 tiles and a link line), and the same sprites through SDL2's
// software renderer for comparison. The "Game" pair draws the game's own geometry: 11 x 11
// cells of 42 px from a border of 5, so every 40-px tile is scaled, tiles in their hint and
// selection rows, and a link line of 16-px pieces blown up to the cell.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/base/path.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/image.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

using platform::gfx::ImageBuffer;
namespace fs = std::filesystem;

namespace {

constexpr int kTileW = 40, kTileH = 40, kPerRow = 8;

// The pictures of a board: a 512 x 512 background and a tile sheet with rounded-off corners
// (transparent through the colour key) and a half-transparent shade along the bottom.
struct Pictures {
  ImageBuffer background{512, 512};
  ImageBuffer tiles{kTileW * kPerRow, kTileH * 4};
  ImageBuffer line{kTileW * 10, kTileH};
  ImageBuffer pieces{64, 64};  // the game's line sheet: 16 x 16 pieces, 4 a row
  fs::path dir;

  Pictures() {
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) background.px[y * 512 + x] = 0xFF000000u | (x * 0x10101u % 0xFFFFFF) | 0x203040;
    for (int y = 0; y < tiles.height; ++y)
      for (int x = 0; x < tiles.width; ++x) {
        int u = x % kTileW, v = y % kTileH;
        uint32_t p = 0xFFE0D0B0u ^ static_cast<uint32_t>((x / kTileW) * 0x1F3F5F);
        if ((u < 2 || u >= kTileW - 2) && (v < 2 || v >= kTileH - 2)) p = 0xFF000000u;  // key colour
        if (v >= kTileH - 4) p = (p & 0x00FFFFFFu) | 0x80000000u;
        tiles.px[static_cast<size_t>(y) * tiles.width + x] = p;
      }
    for (int y = 0; y < line.height; ++y)
      for (int x = 0; x < line.width; ++x)
        line.px[static_cast<size_t>(y) * line.width + x] = (y > 17 && y < 23) ? 0xFFFF2020u : 0xFF000000u;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int u = x % 16, v = y % 16, k = x / 16 + y / 16 * 4;
        const bool across = k % 2 == 0 && v >= 6 && v < 10, down = k % 2 == 1 && u >= 6 && u < 10;
        pieces.px[static_cast<size_t>(y) * 64 + x] = across || down ? 0xFFFF2020u : 0xFF000000u;
      }
    dir = fs::temp_directory_path() / ("gfx_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform::gfx::WritePng((dir / "bk.png").string(), background.view());
    platform::gfx::WritePng((dir / "tiles.png").string(), tiles.view());
    platform::gfx::WritePng((dir / "line.png").string(), line.view());
    platform::gfx::WritePng((dir / "pieces.png").string(), pieces.view());
  }
  ~Pictures() { fs::remove_all(dir); }
  std::string Win(const char* name) const { return platform::ToWindowsPath((dir / name).string()); }
};

const Pictures& Pics() {
  static Pictures p;
  return p;
}

struct Placement {
  RECT src;
  float x, y, sx, sy;
};

// What one frame draws for a table of the given size, as the board scene lays it out.
void Layout(int table, std::vector<Placement>* bg, std::vector<Placement>* tiles, std::vector<Placement>* line) {
  const float s = table / 480.0f;
  bg->push_back({{0, 0, 480, 480}, 0, 0, s, s});
  for (int i = 0; i < 121; ++i) {
    int t = i % 24, state = i % 7 == 0 ? 3 : 0;
    int frame = (t / kPerRow * 4 + state) * kPerRow + t % kPerRow;
    frame %= kPerRow * 4;
    RECT r{(frame % kPerRow) * kTileW, (frame / kPerRow) * kTileH, 0, 0};
    r.right = r.left + kTileW, r.bottom = r.top + kTileH;
    tiles->push_back({r, (10 + (i % 11) * kTileW) * s, (10 + (i / 11) * kTileH) * s, s, s});
  }
  const int codes[] = {2, 4, 4, 9, 5, 5, 1};
  for (int k = 0; k < 7; ++k) {
    RECT r{codes[k] * kTileW, 0, codes[k] * kTileW + kTileW, kTileH};
    float x = k < 4 ? 10 + (2 + k) * kTileW : 10 + 5 * kTileW;
    float y = k < 4 ? 10 + 2 * kTileH : 10 + (2 + k - 3) * kTileH;
    line->push_back({r, x * s, y * s, s, s});
  }
}

// The game's frame on its 480 x 480 table: the background at its own size, 121 tiles of 40 px
// scaled to the 42-px cells (some in the friend-hint, system-hint and selected rows), and a
// link line along the top row and down the right column.
void GameLayout(std::vector<Placement>* bg, std::vector<Placement>* tiles, std::vector<Placement>* line) {
  constexpr float kBorder = 5, kCell = 42, kScale = kCell / kTileW;
  bg->push_back({{0, 0, 480, 480}, 0, 0, 1, 1});
  for (int i = 0; i < 121; ++i) {
    const int t = i % 8;
    const int state = i % 13 == 0 ? 3 : i % 17 == 0 ? 1 : i % 19 == 0 ? 2 : 0;
    const int frame = state * kPerRow + t;
    RECT r{(frame % kPerRow) * kTileW, (frame / kPerRow) * kTileH, 0, 0};
    r.right = r.left + kTileW, r.bottom = r.top + kTileH;
    tiles->push_back({r, kBorder + (i % 11) * kCell, kBorder + (i / 11) * kCell, kScale, kScale});
  }
  constexpr float kPiece = kCell / 16;
  for (int c = 1; c <= 10; ++c) line->push_back({{0, 0, 16, 16}, kBorder + c * kCell, kBorder, kPiece, kPiece});
  for (int r = 1; r <= 9; ++r) line->push_back({{16, 0, 32, 16}, kBorder + 10 * kCell, kBorder + r * kCell, kPiece, kPiece});
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

uint64_t Digest(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ px[i]) * 1099511628211ull;
  return h;
}

// The game frame as the rasteriser draws it on its own, sprite after sprite into a buffer that is
// cleared first, each sprite resampled as it is drawn: what the window must show after a frame.
uint64_t ReferenceGameFrame(const Pictures& pics) {
  ImageBuffer back(480, 480, 0xFF5987B2);
  ImageBuffer bk = pics.background, tiles = pics.tiles, pieces = pics.pieces;
  for (ImageBuffer* img : {&bk, &tiles, &pieces}) platform::gfx::ApplyColorKey(*img, 0xFF000000);
  std::vector<Placement> pb, pt, pl;
  GameLayout(&pb, &pt, &pl);
  auto draw = [&](const ImageBuffer& img, const Placement& p) {
    platform::gfx::BlitOp op;
    op.src = img.px.data(), op.srcStride = img.width;
    op.sl = p.src.left, op.st = p.src.top, op.sr = p.src.right, op.sb = p.src.bottom;
    op.m11 = p.sx, op.m22 = p.sy, op.dx = p.x, op.dy = p.y;
    op.keepDestAlpha = true;
    platform::gfx::Blit(back.view(), op, {0, 0, 480, 480});
  };
  for (auto& p : pb) draw(bk, p);
  for (auto& p : pt) draw(tiles, p);
  for (auto& p : pl) draw(pieces, p);
  return Digest(back.px.data(), back.px.size());
}

void DeviceFrame(benchmark::State& state, int table, bool game = false, bool sprites = true) {
  const Pictures& pics = Pics();
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchBoard";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND hwnd = CreateWindowExA(0, "BenchBoard", "", WS_POPUP | WS_VISIBLE, 0, 0, table, table, nullptr, nullptr,
                              nullptr, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(31);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = static_cast<UINT>(table);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8, pp.SwapEffect = D3DSWAPEFFECT_DISCARD, pp.Windowed = TRUE;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* dev = nullptr;
  d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev);
  ID3DXSprite* sprite = nullptr;
  D3DXCreateSprite(dev, &sprite);
  auto load = [&](const char* name, UINT w, UINT h) {
    IDirect3DTexture9* t = nullptr;
    D3DXCreateTextureFromFileExA(dev, pics.Win(name).c_str(), w, h, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x70004,
                                 0x70004, 0xFF000000, nullptr, nullptr, &t);
    return t;
  };
  IDirect3DTexture9* bk = load("bk.png", 512, 512);
  IDirect3DTexture9* tiles = load("tiles.png", pics.tiles.width, pics.tiles.height);
  IDirect3DTexture9* line =
      game ? load("pieces.png", pics.pieces.width, pics.pieces.height) : load("line.png", pics.line.width, pics.line.height);
  std::vector<Placement> pb, pt, pl;
  game ? GameLayout(&pb, &pt, &pl) : Layout(table, &pb, &pt, &pl);
  if (!sprites) pt.clear(), pl.clear();
  auto draw = [&](IDirect3DTexture9* tex, const Placement& p) {
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    D3DXVECTOR2 scale(p.sx, p.sy), at(p.x, p.y);
    sprite->Draw(tex, &p.src, &scale, nullptr, 0, &at, 0xFFFFFFFF);
    sprite->End();
  };
  for (auto _ : state) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF5987B2, 1.0f, 0);
    dev->BeginScene();
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    for (auto& p : pb) draw(bk, p);
    for (auto& p : pt) draw(tiles, p);
    for (auto& p : pl) draw(line, p);
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // The bench draws the game's picture, not a cheaper one.
  const platform::win::Surface* shown = platform::win::GetWindowSurface(hwnd);
  if (game && sprites && Digest(shown->pixels.data(), shown->pixels.size()) != ReferenceGameFrame(pics))
    state.SkipWithError("the frame in the window is not the rasteriser's picture");
  line->Release(), tiles->Release(), bk->Release();
  sprite->Release(), dev->Release(), d3d->Release();
  DestroyWindow(hwnd);
}

SDL_Texture* SdlTexture(SDL_Renderer* r, ImageBuffer img) {
  platform::gfx::ApplyColorKey(img, 0xFF000000);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.px.data(), img.width, img.height, 32, img.width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

void SdlFrame(benchmark::State& state, int table, bool game = false) {
  const Pictures& pics = Pics();
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, table, table, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  SDL_Texture* bk = SdlTexture(r, pics.background);
  SDL_Texture* tiles = SdlTexture(r, pics.tiles);
  SDL_Texture* line = SdlTexture(r, game ? pics.pieces : pics.line);
  std::vector<Placement> pb, pt, pl;
  game ? GameLayout(&pb, &pt, &pl) : Layout(table, &pb, &pt, &pl);
  auto draw = [&](SDL_Texture* tex, const Placement& p) {
    SDL_Rect src{p.src.left, p.src.top, p.src.right - p.src.left, p.src.bottom - p.src.top};
    SDL_FRect dst{p.x, p.y, src.w * p.sx, src.h * p.sy};
    SDL_RenderCopyF(r, tex, &src, &dst);
  };
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0x59, 0x87, 0xB2, 0xFF);
    SDL_RenderClear(r);
    for (auto& p : pb) draw(bk, p);
    for (auto& p : pt) draw(tiles, p);
    for (auto& p : pl) draw(line, p);
    SDL_RenderPresent(r);
    benchmark::DoNotOptimize(target->pixels);
  }
  SDL_DestroyTexture(line), SDL_DestroyTexture(tiles), SDL_DestroyTexture(bk);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}

void BM_DeviceBoardFrame480(benchmark::State& s) { DeviceFrame(s, 480); }
void BM_DeviceOpponentFrame100(benchmark::State& s) { DeviceFrame(s, 100); }
void BM_SdlBoardFrame480(benchmark::State& s) { SdlFrame(s, 480); }
void BM_SdlOpponentFrame100(benchmark::State& s) { SdlFrame(s, 100); }
void BM_DeviceGameFrame480(benchmark::State& s) { DeviceFrame(s, 480, true); }
void BM_SdlGameFrame480(benchmark::State& s) { SdlFrame(s, 480, true); }
// The same frame without its tiles and line: clear, background, present. The difference to the
// full frame is the scaled sprites' share.
void BM_DeviceGameFrameNoSprites480(benchmark::State& s) { DeviceFrame(s, 480, true, false); }

// What a software renderer that draws every layer of the game frame whole into a back buffer of
// its own cannot go below on this machine: the same pixels only moved, with no blending and no
// resampling (the back buffer filled, the background's rows and the 121 tile rectangles copied
// in, the back buffer copied out to the window). The device goes below it: it draws straight
// into the window and lays the background down only with the tiles over it.
void BM_MemoryFloorGameFrame480(benchmark::State& state) {
  std::vector<uint32_t> back(480 * 480), window(480 * 480), bk(512 * 512, 0xFF203040u), tiles(42 * 42 * 32, 0xFFE0D0B0u);
  for (auto _ : state) {
    std::fill(back.begin(), back.end(), 0xFF5987B2u);
    for (int y = 0; y < 480; ++y) std::memcpy(&back[y * 480], &bk[y * 512], 480 * sizeof(uint32_t));
    for (int i = 0; i < 121; ++i) {
      const int x0 = 5 + 42 * (i % 11), y0 = 5 + 42 * (i / 11);
      for (int y = 0; y < 42; ++y)
        std::memcpy(&back[(y0 + y) * 480 + x0], &tiles[(i % 32) * 42 * 42 + y * 42], 42 * sizeof(uint32_t));
    }
    std::memcpy(window.data(), back.data(), back.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_DeviceBoardFrame480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBoardFrame480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceOpponentFrame100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlOpponentFrame100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceGameFrame480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlGameFrame480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceGameFrameNoSprites480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryFloorGameFrame480)->Unit(benchmark::kMicrosecond);
