// The image button: which picture it shows for its state, hover only on flat buttons, and its
// caption on grey without pictures.
#include <unistd.h>

#include "platform/gfx/image.h"
#include "platform/win/surface.h"
#include "table_ui/image_button.h"
#include "table_ui/tests/dialog_fixture.h"

using namespace dialog_test;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

class ImageButton : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("torvane_image_button_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (auto [name, colour] : {std::pair{"red.png", kRed}, {"blue.png", kBlue}, {"green.png", kGreen}}) {
      platform::gfx::ImageBuffer b(8, 8, colour);
      platform::gfx::WritePng((dir_ / name).string(), b.view());
    }
  }
  void TearDown() override {
    fs::remove_all(dir_);
    DialogFixture::TearDown();
  }
  std::string Path(const char* name) const { return platform::ToWindowsPath((dir_ / name).string()); }

  // An owner-drawn push button in the table window, attached to `b`.
  HWND Attach(CImageButton& b, DWORD extraStyle, const char* caption = "同意") {
    HWND h = CreateWindowExA(0, "Button", caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | extraStyle, 20, 20, 50, 20,
                             table, reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr, nullptr);
    EXPECT_TRUE(b.SubclassWindow(h));
    return h;
  }
  // The centre pixel after the next paint, over a white background.
  uint32_t Shown(HWND h) {
    platform::win::Surface* s = platform::win::GetWindowSurface(h);
    std::fill(s->pixels.begin(), s->pixels.end(), kWhite);
    InvalidateRect(h, nullptr, TRUE);
    t::PumpMessages();
    return s->Row(10)[25];
  }
  fs::path dir_;
};

TEST_F(ImageButton, ShowsThePictureOfItsState) {
  CImageButton b;
  HWND h = Attach(b, BS_FLAT);
  b.SetImages3(Path("red.png").c_str(), Path("blue.png").c_str(), Path("green.png").c_str());
  EXPECT_EQ(Shown(h), kRed);
  EnableWindow(h, FALSE);
  EXPECT_EQ(Shown(h), kBlue);
  EnableWindow(h, TRUE);
  EXPECT_EQ(Shown(h), kRed);

  // Hover: only once enabled, while the mouse is over it; the leave takes it back.
  t::InjectMouse(h, WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(Shown(h), kRed);
  b.SetHoverEnabled(TRUE);
  t::InjectMouse(h, WM_MOUSEMOVE, 6, 5);
  EXPECT_TRUE(b.IsHovering());
  EXPECT_EQ(Shown(h), kGreen);
  // New normal and disabled pictures keep the hover picture.
  b.SetImages(Path("blue.png").c_str(), Path("blue.png").c_str());
  EXPECT_EQ(Shown(h), kGreen);
  t::InjectMouse(table, WM_MOUSEMOVE, 300, 300);
  t::PumpMessages();  // the posted leave
  EXPECT_FALSE(b.IsHovering());
  EXPECT_EQ(Shown(h), kBlue);
}

TEST_F(ImageButton, NonFlatButtonNeverHovers) {
  CImageButton b;
  HWND h = Attach(b, 0);
  b.SetImages3(Path("red.png").c_str(), Path("red.png").c_str(), Path("green.png").c_str());
  b.SetHoverEnabled(TRUE);
  t::InjectMouse(h, WM_MOUSEMOVE, 5, 5);
  EXPECT_FALSE(b.IsHovering());
  EXPECT_EQ(Shown(h), kRed);
}

TEST_F(ImageButton, WithoutPicturesShowsItsCaptionOnGrey) {
  CImageButton b;
  HWND h = Attach(b, 0, "同意");
  Shown(h);
  platform::win::Surface* s = platform::win::GetWindowSurface(h);
  EXPECT_EQ(s->Row(0)[0], 0xFF808080u);
  int ink = 0, left = 50, right = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x)
      if (s->Row(y)[x] != 0xFF808080u) ++ink, left = std::min(left, x), right = std::max(right, x + 1);
  EXPECT_GT(ink, 20);
  EXPECT_NEAR((left + right) / 2.0, 25, 2);  // centred

  // A picture that cannot be read draws nothing: the background stays as it was.
  b.SetImages(Path("missing.png").c_str(), Path("missing.png").c_str());
  EXPECT_EQ(Shown(h), kWhite);
}

TEST_F(ImageButton, PicturesAlsoDrawIntoMemoryBitmaps) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 16, 16);
  SelectObject(mem, bmp);
  auto red = LoadPicture(Path("red.png"));
  {
    Gdiplus::Graphics g(mem);
    EXPECT_EQ(g.DrawImage(red.get(), 4, 4, 8, 8), Gdiplus::Ok);
  }
  EXPECT_EQ(GetPixel(mem, 8, 8), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 2, 2), RGB(0, 0, 0));
  DeleteDC(mem);
  DeleteObject(bmp);
}

}  // namespace
