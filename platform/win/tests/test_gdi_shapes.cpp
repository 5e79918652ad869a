// Pens and lines, DIB sections, regions and the windows that own them, layered windows and
// their function as programs find it, and movable global memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace t = platform::win::testing;

namespace {

// The tests leave windows such as below and layered undestroyed, so each one counts on the reset
// in SetUp to start from a fresh window system.
class Shapes : public ::testing::Test {
 protected:
  void SetUp() override { t::ResetWindowSystem(); }
};

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The result of RegisterClassA is ignored because a test may call this twice, and registering the
// same class name again fails harmlessly. The popup style gives no border or caption, so x and y
// are screen coordinates and w by h is all client area.
HWND MakeWindow(DWORD exStyle, int x, int y, int w, int h) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "ShapesTest";
  RegisterClassA(&wc);
  return CreateWindowExA(exStyle, "ShapesTest", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr,
                         nullptr);
}

std::vector<RECT> RectsOf(HRGN rgn) {
  std::vector<RECT> r;
  platform::win::GetRegionRects(rgn, &r);
  return r;
}

// The comparison depends on order: the same rectangles listed in another order count as different,
// so the tests also pin the order of bands, top to bottom and then left to right.
bool Same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(RECT)) != 0) return false;
  return true;
}

TEST_F(Shapes, RegionsFromRectanglesCombineIntoBands) {
  // Two overlapping rectangles given as region data, then combined with a third.
  struct {
    RGNDATAHEADER rdh;
    RECT r[2];
  } data{{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 2, 0, {0, 0, 0, 0}}, {{0, 0, 4, 2}, {2, 1, 6, 3}}};
  // The header's bounding box and data size are left zero, so the bounds checked below must come
  // from the rectangles themselves.
  HRGN a = ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<RGNDATA*>(&data));
  ASSERT_NE(a, nullptr);
  // Row 0 is covered by the first rectangle only, giving 0..4. Row 1 is covered by both, and 0..4
  // with 2..6 merges into 0..6. Row 2 has only the second, 2..6.
  EXPECT_TRUE(Same(RectsOf(a), {{0, 0, 4, 1}, {0, 1, 6, 2}, {2, 2, 6, 3}}));
  RECT box{};
  EXPECT_EQ(GetRgnBox(a, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 3);
  // Right and bottom edges are exclusive and each band is tested by itself: x = 5 lies inside the
  // middle band, which ends at 6, but outside the top one, which ends at 4.
  EXPECT_TRUE(PtInRegion(a, 5, 1));
  EXPECT_FALSE(PtInRegion(a, 5, 0));

  HRGN b = CreateRectRgn(1, 0, 3, 10);
  // CombineRgn needs an existing region to write into, so d starts empty and is overwritten by
  // each case.
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  // Bands with equal spans join. For RGN_AND, the first two bands of a both cut down to 1..3 and
  // become one rectangle of height 2, while the third starts at 2 and stays apart. For RGN_OR,
  // everything below row 3 comes from b alone.
  struct Case {
    int mode;
    std::vector<RECT> want;
    int kind;
  } cases[] = {
      {RGN_AND, {{1, 0, 3, 2}, {2, 2, 3, 3}}, COMPLEXREGION},
      {RGN_DIFF, {{0, 0, 1, 1}, {3, 0, 4, 1}, {0, 1, 1, 2}, {3, 1, 6, 2}, {3, 2, 6, 3}}, COMPLEXREGION},
      {RGN_OR, {{0, 0, 4, 1}, {0, 1, 6, 2}, {1, 2, 6, 3}, {1, 3, 3, 10}}, COMPLEXREGION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
    EXPECT_TRUE(Same(RectsOf(d), c.want));
  }
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_OR), ERROR);

  // Region data: too few bytes for the count given is refused; GetRegionData gives it back.
  data.rdh.nCount = 3;
  // The buffer still holds two rectangles, so accepting a count of 3 would mean reading past its
  // end.
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<RGNDATA*>(&data)), nullptr);
  // A null buffer asks for the size. It is three rectangles, not the two passed in, because the
  // region is kept as bands.
  const DWORD need = GetRegionData(a, 0, nullptr);
  EXPECT_EQ(need, sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));
  std::vector<char> back(need);
  EXPECT_EQ(GetRegionData(a, need, reinterpret_cast<RGNDATA*>(back.data())), need);
  EXPECT_EQ(reinterpret_cast<RGNDATA*>(back.data())->rdh.nCount, 3u);
  for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(a));
}

TEST_F(Shapes, AWindowOwnsItsRegionUntilTheNextOneOrItsEnd) {
  HWND w = MakeWindow(0, 0, 0, 10, 10);
  HRGN first = CreateRectRgn(0, 0, 5, 5);
  // Success hands the region to the window, so from here the caller may neither delete nor reuse
  // the handle.
  ASSERT_EQ(SetWindowRgn(w, first, TRUE), 1);
  EXPECT_FALSE(DeleteObject(first));  // the window's now
  std::vector<RECT> shape;
  ASSERT_TRUE(platform::win::GetWindowShape(w, &shape));
  EXPECT_TRUE(Same(shape, {{0, 0, 5, 5}}));
  // GetWindowRgn fills a region the caller supplies. This one stays the caller's and is deleted at
  // the end.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(w, copy), SIMPLEREGION);

  HWND below = MakeWindow(0, 0, 0, 10, 10);
  // The later window starts on top, so w has to be raised before the hit test can reach it first.
  // The flags make the zero position and size ignored.
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{2, 2}), w);
  EXPECT_EQ(WindowFromPoint(POINT{7, 7}), below);  // outside the shape

  HRGN second = CreateRectRgn(1, 1, 2, 2);
  ASSERT_EQ(SetWindowRgn(w, second, FALSE), 1);
  EXPECT_EQ(GetObjectType(first), 0u);  // the old one is gone
  EXPECT_EQ(GetObjectType(second), OBJ_REGION);

  // Refused: the caller keeps its region.
  HRGN mine = CreateRectRgn(0, 0, 1, 1);
  // Ownership passes only on success. With a handle that is no window the call returns 0, and the
  // DeleteObject below must still work.
  EXPECT_EQ(SetWindowRgn(reinterpret_cast<HWND>(uintptr_t{12345}), mine, TRUE), 0);
  EXPECT_TRUE(DeleteObject(mine));

  DestroyWindow(w);
  EXPECT_FALSE(platform::win::GetWindowShape(w, nullptr));
  EXPECT_EQ(GetObjectType(second), 0u);
  DeleteObject(copy);
}

TEST_F(Shapes, DibSectionPixelsAreWhatTheDcDraws) {
  BITMAPINFO bi{};
  // The negative height makes row 0 the first in memory. With 4 pixels of 32 bits to a row, pixel
  // (x, y) is px[y * 4 + x].
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  auto* px = static_cast<uint32_t*>(bits);
  EXPECT_EQ(px[0], 0u);
  SelectObject(dc, bmp);
  RECT r{1, 1, 3, 2};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  EXPECT_EQ(px[1 * 4 + 1], 0xFFFF0000u);  // blue, green, red, alpha in memory
  // Written straight to memory and read back through the DC. GetPixel drops the alpha byte 0x80
  // and returns only the colour.
  px[2 * 4 + 3] = 0x80102030u;
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0x10, 0x20, 0x30));

  // Only 32-bit top-down sections.
  bi.bmiHeader.biHeight = 3;
  EXPECT_EQ(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // A failed call clears the pointer, so px is the only remaining way to the first section's
  // pixels.
  EXPECT_EQ(bits, nullptr);
  DeleteObject(red);
  // The DC goes first, because a bitmap still selected into a DC can't be deleted.
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST_F(Shapes, LinesLeaveOutTheirLastPointAndTheNullPenDrawsNothing) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 6, 4);
  SelectObject(dc, bmp);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  SelectObject(dc, pen);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 4, 1);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dc, x, 1), x < 4 ? RGB(0, 255, 0) : RGB(0, 0, 0)) << x;
  POINT was{};
  // The current position moves to the line's end even though that pixel isn't drawn, so a
  // following LineTo would start at 4 without a gap.
  MoveToEx(dc, 0, 3, &was);
  EXPECT_EQ(was.x, 4);
  SelectObject(dc, GetStockObject(NULL_PEN));
  LineTo(dc, 5, 3);
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 0));
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(pen);
}

TEST_F(Shapes, LayeredWindowsTakeTheirPictureFromTheSourceDc) {
  // The address found by name must be that of the linked function, whatever the case of the module
  // name. The calls below go through this pointer.
  auto fn = reinterpret_cast<PFN_UpdateLayeredWindow>(
      GetProcAddress(GetModuleHandleA("USER32.DLL"), "UpdateLayeredWindow"));
  ASSERT_EQ(fn, &UpdateLayeredWindow);
  EXPECT_EQ(GetProcAddress(GetModuleHandleA("user32.dll"), "NoSuchFunction"), nullptr);

  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC src = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(src, bmp);
  auto* px = static_cast<uint32_t*>(bits);
  px[0] = 0x80400000u;  // half-transparent red, premultiplied
  // The section is 3 pixels wide, so index 4 is row 1, column 1, which is checked on the window's
  // surface below.
  px[4] = 0xFF00FF00u;

  HWND plain = MakeWindow(0, 0, 0, 3, 2);
  POINT at{20, 30};
  SIZE size{3, 2};
  // A constant alpha of 255 leaves the per-pixel alpha unscaled, so the surface should hold
  // exactly the source values.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(fn(plain, nullptr, &at, &size, src, nullptr, 0, &blend, ULW_ALPHA));

  HWND layered = MakeWindow(WS_EX_LAYERED, 0, 0, 1, 1);
  // The call also moves and resizes: a 1 x 1 window at the origin ends up at 20, 30 with its right
  // edge at 20 + 3 and its bottom at 30 + 2.
  ASSERT_TRUE(fn(layered, nullptr, &at, &size, src, nullptr, 0, &blend, ULW_ALPHA));
  RECT wr{};
  GetWindowRect(layered, &wr);
  EXPECT_EQ(wr.left, 20);
  EXPECT_EQ(wr.top, 30);
  EXPECT_EQ(wr.right, 23);
  EXPECT_EQ(wr.bottom, 32);
  platform::win::Surface* s = platform::win::GetWindowSurface(layered);
  ASSERT_EQ(s->width, 3);
  EXPECT_EQ(s->Row(0)[0], 0x80400000u);
  EXPECT_EQ(s->Row(1)[1], 0xFF00FF00u);
  EXPECT_EQ(s->Row(0)[1], 0u);
  EXPECT_TRUE(platform::win::IsLayeredWithAlpha(layered));
  EXPECT_FALSE(platform::win::IsLayeredWithAlpha(plain));
  DeleteDC(src);
  DeleteObject(bmp);
}

TEST_F(Shapes, GlobalBlocksGrowKeepingTheirBytes) {
  // A movable block is known by its handle. Its address holds only between GlobalLock and
  // GlobalUnlock, so p is fetched again after growing.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefgh", 8);
  EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE), nullptr);  // not while locked
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 32u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "abcdefgh", 8), 0);
  // The added bytes are expected to read as zero, though no zeroing flag was passed.
  EXPECT_EQ(p[31], 0);
  GlobalUnlock(h);
  // GlobalFree returns null on success and the handle itself on failure, so the second call
  // reports a block already freed.
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalLock(h), nullptr);
}

}  // namespace
