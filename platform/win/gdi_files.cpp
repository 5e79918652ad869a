// The GDI calls of gdi.h that read picture files or mark a focus: LoadImageA and
// DrawFocusRect.
#include <algorithm>
#include <string>

#include "platform/base/path.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/internal.h"

HANDLE LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int /*cx, not honoured*/, int /*cy, not honoured*/,
                  UINT flags) {
  if (type != IMAGE_BITMAP || !name) return nullptr;
  if (!(flags & LR_LOADFROMFILE)) return LoadBitmapA(inst, name);
  std::string bytes;
  if (IS_INTRESOURCE(name) || !platform::ReadWholeFile(name, &bytes)) return nullptr;
  HBITMAP bmp = platform::win::detail::BitmapFromFileBytes(std::move(bytes));
  if (!bmp) platform::Trace("LoadImage: %s is no BMP or PNG picture", name);
  return bmp;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  platform::win::DcPixels px;
  if (!rect || !platform::win::GetDcPixels(dc, &px)) return FALSE;
  RECT clip{std::max<LONG>(0, px.clip.left), std::max<LONG>(0, px.clip.top), std::min<LONG>(px.width, px.clip.right),
            std::min<LONG>(px.height, px.clip.bottom)};
  auto invert = [&](LONG x, LONG y) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    uint32_t& p = px.px[static_cast<size_t>(y) * static_cast<size_t>(px.stride) + static_cast<size_t>(x)];
    p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
  };
  const RECT& r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // The dots keep their phase round the corners: a pixel is drawn when x + y is even.
  for (LONG x = r.left; x < r.right; ++x) {
    if (((x + r.top) & 1) == 0) invert(x, r.top);
    if (r.bottom - 1 > r.top && ((x + r.bottom - 1) & 1) == 0) invert(x, r.bottom - 1);
  }
  for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
    if (((r.left + y) & 1) == 0) invert(r.left, y);
    if (r.right - 1 > r.left && ((r.right - 1 + y) & 1) == 0) invert(r.right - 1, y);
  }
  platform::win::MarkDcChanged(dc);
  return TRUE;
}
