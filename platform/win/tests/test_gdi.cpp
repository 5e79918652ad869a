// GDI drawing: device contexts over window surfaces and memory bitmaps, fills and copies, and
// text measured and laid out through the font rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/win/testing.h"
#include "platform/win/text.h"
#include "platform/win/win.h"

namespace t = platform::win::testing;

namespace {

class Gdi : public ::testing::Test {
 protected:
  void SetUp() override { t::ResetWindowSystem(); }
};

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
};

// The box of the pixels that differ from the background colour.
Ink InkOf(HDC dc, int w, int h, COLORREF background) {
  Ink k;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x, y) != background) {
        k.left = std::min(k.left, x), k.right = std::max(k.right, x + 1);
        k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y + 1);
      }
  return k;
}

// A pattern brush repeats its bitmap from the DC's origin and keeps its own copy of it.
TEST_F(Gdi, APatternBrushRepeatsItsBitmapFromTheOrigin) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP pattern = CreateCompatibleBitmap(mem, 3, 2);
  HGDIOBJ old = SelectObject(mem, pattern);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT dot{1, 1, 2, 2};
  FillRect(mem, &dot, red);  // black with one red pixel at (1, 1)
  SelectObject(mem, old);
  HBRUSH brush = CreatePatternBrush(pattern);
  ASSERT_NE(brush, nullptr);
  DeleteObject(pattern);

  HBITMAP target = CreateCompatibleBitmap(mem, 10, 10);
  SelectObject(mem, target);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  const RECT all{0, 0, 10, 10};
  FillRect(mem, &all, white);
  const RECT part{2, 2, 9, 7};
  EXPECT_TRUE(FillRect(mem, &part, brush));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 9 && y >= 2 && y < 7;
      const COLORREF expected = !inside ? RGB(255, 255, 255) : (x % 3 == 1 && y % 2 == 1 ? RGB(255, 0, 0) : 0);
      EXPECT_EQ(GetPixel(mem, x, y), expected) << x << "," << y;
    }
  // A bitmap without pixels gives no brush.
  EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
  DeleteObject(brush);
  DeleteObject(white);
  DeleteObject(red);
  DeleteDC(mem);
  DeleteObject(target);
}

TEST_F(Gdi, FillsAndCopiesBetweenMemoryBitmapsAndWindowSurfaces) {
  HDC mem = CreateCompatibleDC(nullptr);
  RECT all{0, 0, 20, 10};
  EXPECT_EQ(GetPixel(mem, 0, 0), CLR_INVALID);  // no bitmap: draws nowhere
  EXPECT_TRUE(FillRect(mem, &all, GetSysColorBrush(COLOR_WINDOW)));
  HBITMAP bmp = CreateCompatibleBitmap(mem, 20, 10);
  HGDIOBJ old = SelectObject(mem, bmp);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, red);
  RECT inner{5, 2, 10, 6};
  FillRect(mem, &inner, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 5, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 10, 6), RGB(255, 0, 0));  // right and bottom edges are outside
  EXPECT_EQ(FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);

  HWND w = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(w);
  RECT wr{0, 0, 40, 30};
  FillRect(dc, &wr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // A copy that reads past the source's edge copies only what is there.
  BitBlt(dc, 30, 0, 20, 10, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 30, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 35, 2), RGB(255, 255, 255));
  BitBlt(dc, 0, 20, 10, 10, mem, 15, 5, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 4, 24), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 25), 0u);  // beyond the source: untouched
  // Stretched twice as large; extents of zero or less draw nothing.
  StretchBlt(dc, 0, 0, 20, 20, mem, 5, 2, 5, 4, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 9, 7), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 10, 8), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 19, 19), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 20, 19), 0u);
  StretchBlt(dc, 0, 0, -5, 5, mem, 0, 0, 5, 5, SRCCOPY);
  BitBlt(dc, 0, 0, 0, 5, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  // The surface holds what was drawn, opaque.
  platform::win::Surface* s = platform::win::GetWindowSurface(w);
  EXPECT_EQ(s->Row(0)[30], 0xFFFF0000u);
  ReleaseDC(w, dc);
  SelectObject(mem, old);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// A BMP file written out by hand: header, optional palette, rows padded to 4 bytes.
std::string Bmp(int w, int h, int bpp, const std::string& palette, const std::string& rows) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
  };
  uint32_t dataAt = 54 + static_cast<uint32_t>(palette.size());
  return "BM" + le(dataAt + static_cast<uint32_t>(rows.size()), 4) + le(0, 4) + le(dataAt, 4) + le(40, 4) +
         le(static_cast<uint32_t>(w), 4) + le(static_cast<uint32_t>(h), 4) + le(1, 2) + le(bpp, 2) + le(0, 4) +
         le(static_cast<uint32_t>(rows.size()), 4) + le(0, 4) + le(0, 4) +
         le(static_cast<uint32_t>(palette.size() / 4), 4) + le(0, 4) + palette + rows;
}

TEST_F(Gdi, ResourceBitmapsAreDecodedForCopies) {
  // 3 x 2, 24 bits, bottom-up: the first row in the file is the bottom one (blue green red
  // bytes); 2 x 2, 8 bits with a palette, top-down; and the first one cut short.
  std::string rgb24 = Bmp(3, 2, 24, "",
                          std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\0\0\0", 12) +
                              std::string("\xFF\xFF\xFF\x00\x00\x00\x80\x80\x80\0\0\0", 12));
  std::string pal8 = Bmp(2, -2, 8, std::string("\x00\x00\x00\x00\x00\x00\xFF\x00", 8),
                         std::string("\x01\x00\0\0\x00\x01\0\0", 8));
  // A height of -2^31 and a width of 2^31 - 1: sides no picture has.
  std::string tall = Bmp(2, INT32_MIN, 24, "", std::string(8, '\0'));
  std::string wide = Bmp(INT32_MAX, 1, 24, "", std::string(8, '\0'));
  std::vector<platform::win::ResourceEntry> entries(5);
  const std::string files[5] = {rgb24, pal8, rgb24.substr(0, rgb24.size() - 5), tall, wide};
  for (int i = 0; i < 5; ++i) {
    entries[i].type.number = 2;
    entries[i].name.number = static_cast<uint16_t>(700 + i);
    entries[i].data = files[i];
  }
  static std::string table = platform::win::WriteResourceTable(entries);
  platform::win::RegisterModuleResources(reinterpret_cast<const void*>(&Bmp),
                                         reinterpret_cast<const unsigned char*>(table.data()), table.size());
  HINSTANCE self = platform::win::ThisModuleInstance();
  HDC mem = CreateCompatibleDC(nullptr);

  HBITMAP b24 = LoadBitmapA(self, MAKEINTRESOURCEA(700));
  BITMAP bm{};
  ASSERT_TRUE(GetObjectA(b24, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  SelectObject(mem, b24);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 2, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 2, 1), RGB(0, 0, 255));
  // Stretched into a window: each source pixel twice as wide.
  HWND w = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 6, 2, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(w);
  StretchBlt(dc, 0, 0, 6, 2, mem, 0, 0, 3, 2, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 5, 0), RGB(128, 128, 128));
  ReleaseDC(w, dc);

  SelectObject(mem, LoadBitmapA(self, MAKEINTRESOURCEA(701)));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));  // palette entry 1, top row first
  EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 0));

  SelectObject(mem, LoadBitmapA(self, MAKEINTRESOURCEA(702)));
  EXPECT_EQ(GetPixel(mem, 0, 0), CLR_INVALID);  // damaged: nothing to draw from

  for (int id : {703, 704}) {
    HBITMAP b = LoadBitmapA(self, MAKEINTRESOURCEA(id));
    ASSERT_TRUE(GetObjectA(b, sizeof bm, &bm)) << id;
    EXPECT_EQ(bm.bmWidth, 0) << id;
    EXPECT_EQ(bm.bmHeight, 0) << id;
    SelectObject(mem, b);
    EXPECT_EQ(GetPixel(mem, 0, 0), CLR_INVALID) << id;
  }
  DeleteDC(mem);
}

TEST_F(Gdi, TextIsMeasuredWithTheSelectedFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT song = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HFONT arial = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SelectObject(dc, song);
  SIZE cjk;
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "连接服务器", -1, &cjk));
  EXPECT_EQ(cjk.cx, 60);  // five full-width characters of 12 pixels
  SelectObject(dc, arial);
  SIZE wide, narrow, none;
  GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
  GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
  GetTextExtentPoint32A(dc, "", 0, &none);
  EXPECT_GT(wide.cx, 2 * narrow.cx);
  EXPECT_EQ(none.cx, 0);
  // The same numbers as the rasteriser's own measure.
  auto font = platform::gfx::OpenFont({"Arial", -12});
  EXPECT_EQ(wide.cx, platform::gfx::MeasureText(*font, "WWWW").cx);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, wide.cy);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  DeleteDC(dc);
  DeleteObject(song);
  DeleteObject(arial);
}

TEST_F(Gdi, DrawTextCentresOneLineAndBreaksWords) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 60);
  SelectObject(dc, bmp);
  HFONT f = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  SelectObject(dc, f);
  RECT all{0, 0, 200, 60};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 255));
  RECT r = all;
  int h = DrawTextA(dc, "同意", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_GT(h, 0);
  Ink k = InkOf(dc, 200, 60, RGB(255, 255, 255));
  ASSERT_TRUE(k.any());
  EXPECT_NEAR((k.left + k.right) / 2.0, 100, 2);
  EXPECT_NEAR((k.top + k.bottom) / 2.0, 30, 3);
  EXPECT_LE(k.right - k.left, 24);
  bool blue = false;  // the ink is the text colour (blended at the glyph edges)
  for (int x = k.left; x < k.right && !blue; ++x)
    for (int y = k.top; y < k.bottom && !blue; ++y) {
      COLORREF c = GetPixel(dc, x, y);
      blue = GetBValue(c) > 200 && GetRValue(c) < 100 && GetGValue(c) < 100;
    }
  EXPECT_TRUE(blue);

  // DT_VCENTER needs DT_SINGLELINE; DT_WORDBREAK wraps into the width and answers the height.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  r = all;
  DrawTextA(dc, "同意", -1, &r, DT_VCENTER);
  EXPECT_LT(InkOf(dc, 200, 60, RGB(255, 255, 255)).top, 6);
  RECT narrow{0, 0, 40, 60};  // room for three characters a line
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  EXPECT_EQ(DrawTextA(dc, "同意 不同意", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);

  // An opaque background fills the text's cells with the background colour.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 255, 0));
  r = RECT{10, 10, 200, 60};
  DrawTextA(dc, "同意", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 9, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 40, 10), RGB(255, 255, 255));
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(f);
}

TEST_F(Gdi, PaintingGoesIntoTheWindowSurface) {
  // A push button paints its face and centred caption when the loop serves its paint.
  HWND host = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  HWND b = CreateWindowExA(0, "Button", "确定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, host, nullptr,
                           nullptr, nullptr);
  t::PumpMessages();
  HDC dc = GetDC(b);
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_BTNFACE));
  Ink k = InkOf(dc, 80, 30, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(k.left, 0);  // the frame
  int text = 0;
  for (int x = 20; x < 60; ++x)
    for (int y = 6; y < 24; ++y) text += GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE);
  EXPECT_GT(text, 10);
  ReleaseDC(b, dc);
}

}  // namespace
