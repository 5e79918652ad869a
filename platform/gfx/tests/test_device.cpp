// The software Direct3D device: creation, clear and present into the window surface, textures
// with the colour key, sprites, the text font, and a lost device brought back by a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/base/path.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/image.h"
#include "platform/gfx/testing.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

using namespace platform::gfx;
using platform::gfx::testing::DrawKind;
using platform::gfx::testing::DrawRecord;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kClear = 0xFF5987B2;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    platform::gfx::testing::ResetGraphicsHooks();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "GfxTestWindow";
      RegisterClassA(&wc);
      registered = true;
    }
    hwnd_ = CreateWindowExA(0, "GfxTestWindow", "board", WS_POPUP | WS_VISIBLE, 0, 0, 480, 480, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    dir_ = fs::temp_directory_path() / ("gfx_device_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (sprite_) sprite_->Release();
    if (font_) font_->Release();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    EXPECT_EQ(platform::gfx::testing::LiveDeviceCount(), 0);
    fs::remove_all(dir_);
    platform::win::testing::ResetWindowSystem();
  }

  // The device set-up of the board scene: back buffer of the table size in the display format.
  HRESULT Create(UINT w = 480, UINT h = 480) {
    d3d_ = Direct3DCreate9(31);
    if (!d3d_) return E_FAIL;
    D3DDISPLAYMODE mode{};
    if (HRESULT hr = d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode); FAILED(hr)) return hr;
    pp_ = D3DPRESENT_PARAMETERS{};
    pp_.BackBufferWidth = w, pp_.BackBufferHeight = h, pp_.BackBufferFormat = mode.Format;
    pp_.SwapEffect = D3DSWAPEFFECT_DISCARD, pp_.Windowed = TRUE;
    pp_.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &pp_, &dev_);
    if (SUCCEEDED(hr)) hr = D3DXCreateSprite(dev_, &sprite_);
    return hr;
  }

  // A Windows-form path of a picture written into the test folder.
  std::string Picture(const char* name, ImageBuffer img) {
    fs::path p = dir_ / name;
    EXPECT_TRUE(WritePng(p.string(), img.view()));
    return platform::ToWindowsPath(p.string());
  }

  IDirect3DTexture9* Load(const std::string& path, UINT w, UINT h) {
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileExA(dev_, path.c_str(), w, h, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x70004,
                                           0x70004, 0xFF000000, nullptr, nullptr, &tex),
              D3D_OK);
    return tex;
  }

  uint32_t Back(int x, int y) {
    PixelView v = platform::gfx::testing::BackBuffer(dev_);
    return v.row(y)[x];
  }

  std::vector<DrawRecord> Records(DrawKind kind) {
    std::vector<DrawRecord> out;
    for (auto& r : platform::gfx::testing::DrawRecords(dev_))
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  HWND hwnd_ = nullptr;
  fs::path dir_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  ID3DXSprite* sprite_ = nullptr;
  ID3DXFont* font_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
};

}  // namespace

TEST_F(DeviceTest, CreationFailuresLeaveNoDevice) {
  platform::gfx::testing::SetDirect3DUnavailable(true);
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  platform::gfx::testing::SetDirect3DUnavailable(false);

  platform::gfx::testing::SetDeviceCreationFails(true);
  EXPECT_TRUE(FAILED(Create()));
  EXPECT_EQ(dev_, nullptr);
  EXPECT_EQ(platform::gfx::testing::DeviceOfWindow(hwnd_), nullptr);
  platform::gfx::testing::SetDeviceCreationFails(false);

  // No vertex processing kind, or no window: refused as the platform refuses them.
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE, pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  IDirect3DDevice9* dev = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, 0, &pp, &dev), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(dev, nullptr);

  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 480u);  // zero sizes come from the window's client area
  EXPECT_EQ(platform::gfx::testing::DeviceOfWindow(hwnd_), dev);
  dev->Release();
}

TEST_F(DeviceTest, ClearAndPresentIntoTheWindowSurface) {
  ASSERT_EQ(Create(), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
  D3DRECT part{10, 10, 20, 20};
  dev_->Clear(1, &part, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
  EXPECT_EQ(Back(0, 0), kClear);
  EXPECT_EQ(Back(15, 15), 0xFFFF0000u);  // the back buffer has no alpha: always opaque
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  platform::win::Surface* s = platform::win::GetWindowSurface(hwnd_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->width, 480);
  EXPECT_EQ(s->Row(479)[479], kClear);
  EXPECT_EQ(s->Row(15)[15], 0xFFFF0000u);

  // A smaller back buffer is stretched over the whole client area.
  dev_->Release(), sprite_->Release(), d3d_->Release();
  dev_ = nullptr, sprite_ = nullptr, d3d_ = nullptr;
  ASSERT_EQ(Create(100, 100), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  D3DRECT corner{0, 0, 10, 10};
  dev_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  dev_->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(s->Row(47)[47], 0xFF0000FFu);
  EXPECT_EQ(s->Row(49)[49], 0xFF00FF00u);
}

TEST_F(DeviceTest, TexturesResizeAndTurnTheColourKeyTransparent) {
  ASSERT_EQ(Create(), D3D_OK);
  ImageBuffer pic(4, 4, 0xFF000000);  // opaque black border around a white 2 x 2 middle
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) pic.px[y * 4 + x] = 0xFFFFFFFF;
  // Upper-case path given, lower-case file on disk: found without regard to case.
  std::string path = Picture("key.png", pic);
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  IDirect3DTexture9* tex = Load(path, 16, 16);
  ASSERT_NE(tex, nullptr);
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 16u);

  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
  dev_->BeginScene();
  sprite_->Begin();
  D3DXVECTOR2 scale(1, 1), at(100, 100);
  EXPECT_EQ(sprite_->Draw(tex, nullptr, &scale, nullptr, 0, &at, 0xFFFFFFFF), D3D_OK);
  sprite_->End();
  dev_->EndScene();
  EXPECT_EQ(Back(100, 100), kClear);  // key colour: transparent
  EXPECT_EQ(Back(115, 115), kClear);
  EXPECT_EQ(Back(108, 108), 0xFFFFFFFFu);  // the middle, resampled to the texture size
  EXPECT_EQ(Back(99, 108), kClear);
  tex->Release();

  IDirect3DTexture9* missing = nullptr;
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileExA(dev_, "Z:\\nowhere\\bk.png", 512, 512, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, 0x70004, 0x70004, 0xFF000000, nullptr, nullptr,
                                                  &missing)));
  EXPECT_EQ(missing, nullptr);
}

TEST_F(DeviceTest, SpritesClipScaleTranslateAndBlend) {
  ASSERT_EQ(Create(), D3D_OK);
  // A 2-frame sheet: frame 0 red, frame 1 green with a half-transparent blue pixel.
  ImageBuffer sheet(8, 4, 0xFFFF0000);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) sheet.px[y * 8 + x] = 0xFF00FF00;
  sheet.px[4] = 0x800000FF;
  IDirect3DTexture9* tex = Load(Picture("sheet.png", sheet), 8, 4);
  ASSERT_NE(tex, nullptr);
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  platform::gfx::testing::TakeDrawRecords(dev_);

  EXPECT_EQ(sprite_->Draw(tex, nullptr, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);  // no Begin
  dev_->BeginScene();
  sprite_->Begin();
  // Frame 1 at (10, 20), twice as large; its right part asked beyond the texture is clipped.
  RECT frame1{4, 0, 12, 4};
  D3DXVECTOR2 scale(2, 2), at(10, 20);
  sprite_->Draw(tex, &frame1, &scale, nullptr, 0, &at, 0xFFFFFFFF);
  // Frame 0 through the sprite transform, with a centre point.
  D3DXMATRIX m;
  D3DXVECTOR2 half(0.5f, 0.5f), to(100, 100);
  D3DXMatrixTransformation2D(&m, nullptr, 0, &half, nullptr, 0, &to);
  sprite_->SetTransform(&m);
  RECT frame0{0, 0, 4, 4};
  D3DXVECTOR3 centre(2, 2, 0), pos(0, 0, 0);
  sprite_->Draw(tex, &frame0, &centre, &pos, 0xFFFFFFFF);
  // A rectangle wholly outside the texture draws nothing.
  RECT outside{20, 0, 24, 4};
  sprite_->Draw(tex, &outside, &scale, nullptr, 0, &at, 0xFFFFFFFF);
  sprite_->End();
  dev_->EndScene();

  auto draws = Records(DrawKind::SpriteDraw);
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].result, D3DERR_INVALIDCALL);
  draws.erase(draws.begin());
  EXPECT_EQ(draws[0].source, (RECT{4, 0, 8, 4}));
  EXPECT_FLOAT_EQ(draws[0].x, 10); EXPECT_FLOAT_EQ(draws[0].y, 20);
  EXPECT_FLOAT_EQ(draws[0].scaleX, 2);
  EXPECT_FLOAT_EQ(draws[1].x, 99); EXPECT_FLOAT_EQ(draws[1].y, 99);
  EXPECT_FLOAT_EQ(draws[1].scaleY, 0.5f);
  EXPECT_TRUE(draws[2].source.right <= draws[2].source.left);
  EXPECT_NE(draws[0].texture.find("sheet.png"), std::string::npos);

  // Frame 1 covers (10, 20)-(18, 28): green, and nothing of the clipped part beyond.
  EXPECT_EQ(Back(15, 25), 0xFF00FF00u);
  EXPECT_EQ(Back(18, 25), 0xFF000000u);
  EXPECT_EQ(Back(9, 25), 0xFF000000u);
  // The half-transparent blue texel blended over black.
  uint32_t blended = Back(10, 20);
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), 0x80, 8);
  EXPECT_EQ(blended >> 24, 0xFFu);
  // Frame 0 at half size, centred on (100, 100): (99, 99)-(101, 101) red.
  EXPECT_EQ(Back(99, 99), 0xFFFF0000u);
  EXPECT_EQ(Back(100, 100), 0xFFFF0000u);
  EXPECT_EQ(Back(98, 100), 0xFF000000u);
  EXPECT_EQ(Back(101, 100), 0xFF000000u);

  // Begin without alpha blending copies the texel as it is, and the colour modulates.
  dev_->BeginScene();
  sprite_->Begin(0);
  D3DXVECTOR2 one(1, 1), at2(200, 200);
  sprite_->Draw(tex, &frame1, &one, nullptr, 0, &at2, 0xFF808080);
  sprite_->End();
  dev_->EndScene();
  EXPECT_EQ(Back(200, 200), 0xFF000080u);
  EXPECT_EQ(Back(201, 200), 0xFF008000u);
  tex->Release();
}

TEST_F(DeviceTest, FontFromWindowFontDrawsCentredText) {
  ASSERT_EQ(Create(), D3D_OK);
  HFONT hf = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  ASSERT_EQ(D3DXCreateFontA(dev_, hf, &font_), D3D_OK);
  ID3DXFont* none = nullptr;
  EXPECT_TRUE(FAILED(D3DXCreateFontA(dev_, static_cast<HFONT>(nullptr), &none)));
  EXPECT_EQ(none, nullptr);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  RECT banner{140, 190, 340, 290};
  const DWORD fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  EXPECT_EQ(font_->DrawText(nullptr, "第3名", -1, &banner, fmt, 0xFF000000), 0);  // outside a scene
  dev_->BeginScene();
  EXPECT_GT(font_->DrawText("第3名", -1, &banner, fmt, 0xFF000000), 0);
  dev_->EndScene();

  auto texts = Records(DrawKind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].result, D3DERR_INVALIDCALL);
  EXPECT_EQ(texts[1].text, "第3名");
  EXPECT_EQ(texts[1].flags, fmt);
  EXPECT_EQ(texts[1].rect, banner);
  // The ink is centred in the banner, as measured in the pixels.
  PixelView v = platform::gfx::testing::BackBuffer(dev_);
  int l = 480, r = 0, t = 480, b = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 480; ++x)
      if (v.row(y)[x] != 0xFFFFFFFF) {
        l = std::min(l, x), r = std::max(r, x + 1), t = std::min(t, y), b = std::max(b, y + 1);
      }
  ASSERT_LT(l, r);
  EXPECT_GE(l, 140); EXPECT_LE(r, 340); EXPECT_GE(t, 190); EXPECT_LE(b, 290);
  EXPECT_NEAR((l + r) / 2.0, 240, 3);
  EXPECT_NEAR((t + b) / 2.0, 240, 4);
  DeleteObject(hf);
}

TEST_F(DeviceTest, LostDeviceComesBackThroughReset) {
  ASSERT_EQ(Create(), D3D_OK);
  ASSERT_EQ(D3DXCreateFontA(dev_, -13, 0, FW_NORMAL, 1, FALSE, 134, 0, 0, 0, "黑体", &font_), D3D_OK);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
  dev_->Present(nullptr, nullptr, nullptr, nullptr);
  platform::win::Surface* s = platform::win::GetWindowSurface(hwnd_);

  platform::gfx::testing::LoseDevice(dev_, 2);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(s->Row(0)[0], kClear);  // nothing reached the window
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_DEVICELOST);  // not yet restorable
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // The sprite and the font still hold device resources: the reset is refused.
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  sprite_->Release(), sprite_ = nullptr;
  font_->Release(), font_ = nullptr;
  platform::gfx::testing::FailNextResets(dev_, 1);
  EXPECT_TRUE(FAILED(dev_->Reset(&pp_)));
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
  DWORD filter = 0;
  dev_->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
  EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));  // a reset restores the default states
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(s->Row(0)[0], 0xFF00FF00u);
}

TEST_F(DeviceTest, UnreadRecordsStayBounded) {
  ASSERT_EQ(Create(), D3D_OK);
  for (DWORD i = 0; i < 40000; ++i) dev_->Clear(0, nullptr, 0, i, 1.0f, 0);
  auto records = platform::gfx::testing::DrawRecords(dev_);
  EXPECT_LE(records.size(), 16384u);
  EXPECT_GE(records.size(), 8192u);
  EXPECT_EQ(records.back().color, 39999u);  // the newest are the ones kept, oldest first
  for (size_t i = 1; i < records.size(); ++i) ASSERT_EQ(records[i].color, records[i - 1].color + 1) << i;
}

TEST(Matrices, TransformationAndProjection) {
  D3DXMATRIX m;
  D3DXVECTOR2 scale(2, 3), centre(1, 1), move(10, 20);
  D3DXMatrixTransformation2D(&m, nullptr, 0, &scale, &centre, static_cast<float>(M_PI / 2), &move);
  // (1, 1) scales to (2, 3), turns a quarter about (1, 1) to (-1, 2), then moves to (9, 22).
  float x = 1 * m._11 + 1 * m._21 + m._41, y = 1 * m._12 + 1 * m._22 + m._42;
  EXPECT_NEAR(x, 9, 1e-4); EXPECT_NEAR(y, 22, 1e-4);

  D3DXMATRIX p;
  D3DXMatrixPerspectiveFovLH(&p, 45.0f, 1.3333334f, 0.1f, 100.0f);
  // A point on the near plane maps to depth 0, one on the far plane to depth 1.
  auto depth = [&](float z) { return (z * p._33 + p._43) / (z * p._34 + p._44); };
  EXPECT_NEAR(depth(0.1f), 0, 1e-5); EXPECT_NEAR(depth(100.0f), 1, 1e-5);
  EXPECT_NEAR(p._22 / p._11, 1.3333334f, 1e-5);
}
