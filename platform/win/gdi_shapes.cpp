/*
 * Implements the calls over process-wide maps keyed by handle: regions, blocks of memory, window
 * looks and the current point of each DC. A region is a list of horizontal bands, and the
 * operations that build or combine regions cut the plane at every edge, decide each piece, then
 * merge equal neighbours so that equal areas get equal lists. Window looks tie a window to the
 * region it owns and to its layered state; they are swept for dead windows on lookup, as no call
 * here is told of a window's end. Drawing goes through DcPixels or the window's surface and is
 * followed by a change mark.
 */
#include "platform/win/gdi_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/text.h"
#include "platform/win/internal.h"
#include "platform/win/module.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace platform::win::detail {
namespace {

// ---- Pens and lines ----
std::map<HDC, POINT>& Positions() {
  // Allocated once and never freed, so the map still works while other statics are destroyed at
  // exit; the other maps here do the same. A DC without an entry gets (0, 0) through operator[].
  static auto* m = new std::map<HDC, POINT>;
  return *m;
}

// Fills a width by width square around (x, y), testing each pixel against the clip. Odd widths are
// centred; even ones lean right and down: width 3 covers x-1 to x+1, width 2 covers x and x+1.
void Plot(const DcPixels& p, int x, int y, int width, uint32_t argb) {
  const int half = (width - 1) / 2;
  for (int yy = y - half; yy < y - half + width; ++yy) {
    if (yy < p.clip.top || yy >= p.clip.bottom) continue;
    for (int xx = x - half; xx < x - half + width; ++xx)
      if (xx >= p.clip.left && xx < p.clip.right) p.px[static_cast<size_t>(yy) * p.stride + xx] = argb;
  }
}

// ---- Regions: horizontal bands, each with sorted, disjoint spans ----
struct Band {
  // Rows from top up to, not including, bottom, the same half-open rule as the spans, so touching
  // bands share an edge value but no row.
  int top, bottom;
  std::vector<std::pair<int, int>> spans;  // [left, right)
};
struct Region {
  // An empty list is the empty region. A stored band always has at least one span, which Box
  // relies on.
  std::vector<Band> bands;  // sorted, disjoint, no two neighbours alike
  // While set, DeleteRegionObject refuses the region, and SetWindowRgn refuses it for another
  // window.
  HWND owner = nullptr;     // the window that owns it (SetWindowRgn)
};

std::map<uintptr_t, std::unique_ptr<Region>>& Regions() {
  static auto* m = new std::map<uintptr_t, std::unique_ptr<Region>>;
  return *m;
}

// Null for a null handle or one that is not a live region; callers use this as their handle check.
// The pointer is good until the region is erased from the map.
Region* R(HRGN h) {
  auto it = Regions().find(reinterpret_cast<uintptr_t>(h));
  return it == Regions().end() ? nullptr : it->second.get();
}

// Expects bands already in the stored form, as FromRects returns them, and hands out a fresh
// handle for them.
HRGN AddRegion(std::vector<Band> bands) {
  const uintptr_t v = NextHandleValue();
  auto r = std::make_unique<Region>();
  r->bands = std::move(bands);
  Regions()[v] = std::move(r);
  return reinterpret_cast<HRGN>(v);
}

// Sorts the spans, drops empty ones and merges those that overlap or touch: [5,8) [0,5) [7,9)
// becomes [0,9). Merging touching spans matters because Coalesce compares span lists for equality.
void Normalise(std::vector<std::pair<int, int>>* spans) {
  std::sort(spans->begin(), spans->end());
  std::vector<std::pair<int, int>> out;
  for (auto s : *spans) {
    if (s.second <= s.first) continue;
    if (!out.empty() && s.first <= out.back().second) out.back().second = std::max(out.back().second, s.second);
    else out.push_back(s);
  }
  *spans = std::move(out);
}

// Drops empty bands and joins touching bands with the same spans.
std::vector<Band> Coalesce(std::vector<Band> in) {
  std::vector<Band> out;
  for (auto& b : in) {
    if (b.spans.empty() || b.bottom <= b.top) continue;
    // A gap between bands keeps them apart even when their spans match. Without the join, a
    // rectangle cut at a neighbour's edge would stay in two bands and KindOf would call it
    // complex.
    if (!out.empty() && out.back().bottom == b.top && out.back().spans == b.spans) out.back().bottom = b.bottom;
    else out.push_back(std::move(b));
  }
  return out;
}

// Union of the rectangles, empty ones ignored. Every top and bottom is a cut, so a rectangle
// covers a strip wholly or not at all. (0,0,10,10) with (5,5,15,15) gives rows 0-5 [0,10), 5-10
// [0,15) and 10-15 [5,15).
std::vector<Band> FromRects(const RECT* rects, size_t n) {
  std::vector<int> ys;
  for (size_t i = 0; i < n; ++i)
    if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top) {
      ys.push_back(rects[i].top);
      ys.push_back(rects[i].bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Band> bands;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    Band b{ys[k], ys[k + 1], {}};
    for (size_t i = 0; i < n; ++i)
      if (rects[i].top <= b.top && rects[i].bottom >= b.bottom && rects[i].right > rects[i].left)
        b.spans.emplace_back(rects[i].left, rects[i].right);
    Normalise(&b.spans);
    bands.push_back(std::move(b));
  }
  return Coalesce(std::move(bands));
}

// Finds the band that contains the whole strip, or null where the region has nothing. The strip
// must not straddle a band edge, which CombineBands ensures by cutting at the edges of both
// regions.
const std::vector<std::pair<int, int>>* SpansAt(const std::vector<Band>& bands, int top, int bottom) {
  for (const Band& b : bands)
    if (b.top <= top && b.bottom >= bottom) return &b.spans;
  return nullptr;
}

// Applies the mode to one strip; a null list counts as empty. All span ends become cuts, so each
// piece is uniformly in or out of both lists. For [0,10) and [5,15), RGN_XOR keeps 0-5 and 10-15,
// RGN_AND keeps 5-10.
std::vector<std::pair<int, int>> CombineSpans(const std::vector<std::pair<int, int>>* a,
                                              const std::vector<std::pair<int, int>>* b, int mode) {
  std::vector<int> xs;
  for (auto* l : {a, b})
    if (l)
      for (auto s : *l) xs.push_back(s.first), xs.push_back(s.second);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto in = [](const std::vector<std::pair<int, int>>* l, int x) {
    if (!l) return false;
    for (auto s : *l)
      if (s.first <= x && x < s.second) return true;
    return false;
  };
  std::vector<std::pair<int, int>> out;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    // Testing the left end is enough, since no span starts or stops inside the piece.
    const bool ia = in(a, xs[k]), ib = in(b, xs[k]);
    bool keep = false;
    switch (mode) {
      case RGN_AND: keep = ia && ib; break;
      case RGN_OR: keep = ia || ib; break;
      case RGN_XOR: keep = ia != ib; break;
      case RGN_DIFF: keep = ia && !ib; break;
      default: keep = ia; break;
    }
    if (!keep) continue;
    // Adjoining kept pieces grow one span, which keeps the output in the same form as Normalise
    // gives.
    if (!out.empty() && out.back().second == xs[k]) out.back().second = xs[k + 1];
    else out.emplace_back(xs[k], xs[k + 1]);
  }
  return out;
}

// Builds a new list and leaves both inputs alone, so CombineRgn may be given a destination that is
// also a source. Strips where nothing is kept come out with no spans and are dropped by Coalesce.
std::vector<Band> CombineBands(const std::vector<Band>& a, const std::vector<Band>& b, int mode) {
  std::vector<int> ys;
  for (auto* l : {&a, &b})
    for (const Band& band : *l) ys.push_back(band.top), ys.push_back(band.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Band> out;
  for (size_t k = 0; k + 1 < ys.size(); ++k)
    out.push_back(Band{ys[k], ys[k + 1], CombineSpans(SpansAt(a, ys[k], ys[k + 1]), SpansAt(b, ys[k], ys[k + 1]), mode)});
  return Coalesce(std::move(out));
}

// Counting bands and spans is valid only because the lists are fully merged; a single rectangle is
// then exactly one band with one span.
int KindOf(const Region& r) {
  if (r.bands.empty()) return NULLREGION;
  return r.bands.size() == 1 && r.bands[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Top and bottom come from the first and last band because bands are sorted; left and right need a
// pass over all bands, though only over the outer spans of each.
RECT Box(const Region& r) {
  if (r.bands.empty()) return RECT{0, 0, 0, 0};
  RECT box{INT32_MAX, r.bands.front().top, INT32_MIN, r.bands.back().bottom};
  for (const Band& b : r.bands) {
    box.left = std::min<LONG>(box.left, b.spans.front().first);
    box.right = std::max<LONG>(box.right, b.spans.back().second);
  }
  return box;
}

std::vector<RECT> Rects(const Region& r) {
  std::vector<RECT> out;
  for (const Band& b : r.bands)
    for (auto s : b.spans) out.push_back(RECT{s.first, b.top, s.second, b.bottom});
  return out;
}

// ---- Windows: shapes and layered content ----
struct WindowLook {
  HRGN shape = nullptr;    // owned
  // Set by the last UpdateLayeredWindow; IsLayeredWithAlpha also checks the window's current
  // style.
  bool layeredAlpha = false;
};
std::map<HWND, WindowLook>& Looks() {
  static auto* m = new std::map<HWND, WindowLook>;
  return *m;
}

// Forgets the windows that are gone, deleting the regions they owned.
void ForgetDeadWindows() {
  for (auto it = Looks().begin(); it != Looks().end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    // Erased from the map directly, as DeleteRegionObject would refuse a region that has an owner.
    if (it->second.shape) Regions().erase(reinterpret_cast<uintptr_t>(it->second.shape));
    it = Looks().erase(it);
  }
}

// Sweeps first, so a handle of a dead window finds nothing. SetWindowRgn and UpdateLayeredWindow
// call it for the sweep alone, before they create or reach their entry.
WindowLook* LookOf(HWND hwnd) {
  ForgetDeadWindows();
  auto it = Looks().find(hwnd);
  return it == Looks().end() ? nullptr : &it->second;
}

// ---- Global memory ----
struct Block {
  std::vector<unsigned char> bytes;
  // Calls to GlobalLock not yet matched by GlobalUnlock; above 0 the bytes must stay where they
  // are.
  int locks = 0;
};
std::map<uintptr_t, std::unique_ptr<Block>>& Blocks() {
  static auto* m = new std::map<uintptr_t, std::unique_ptr<Block>>;
  return *m;
}
Block* B(HGLOBAL h) {
  auto it = Blocks().find(reinterpret_cast<uintptr_t>(h));
  return it == Blocks().end() ? nullptr : it->second.get();
}

// ---- The system's user-interface library, as GetProcAddress finds it ----
HMODULE User32() {
  // Just a unique value drawn on first use, with no loaded module behind it. It stays the same
  // afterwards, so SystemProc can recognise it by comparison.
  static HMODULE h = reinterpret_cast<HMODULE>(NextHandleValue());
  return h;
}

}  // namespace

BOOL DeleteRegionObject(HGDIOBJ obj) {
  Region* r = R(static_cast<HRGN>(obj));
  if (!r || r->owner) return FALSE;  // a window's shape belongs to the window
  Regions().erase(reinterpret_cast<uintptr_t>(obj));
  return TRUE;
}

DWORD RegionObjectType(HGDIOBJ obj) { return R(static_cast<HRGN>(obj)) ? OBJ_REGION : 0; }

HMODULE SystemModuleHandle(const char* name) {
  if (!name) return nullptr;
  std::string n = name;
  if (EqualsNoCase(n, "USER32.DLL") || EqualsNoCase(n, "USER32")) return User32();
  return nullptr;
}

FARPROC SystemProc(HMODULE module, const char* name) {
  // An ordinal is a small number in place of a string pointer, so it must be turned away before
  // strcmp reads it.
  if (module != User32() || !name || IS_INTRESOURCE(name)) return nullptr;
  if (std::strcmp(name, "UpdateLayeredWindow") == 0) return reinterpret_cast<FARPROC>(&::UpdateLayeredWindow);
  return nullptr;
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

// ---- Pens and lines ----
HPEN CreatePen(int style, int width, COLORREF color) { return MakePen(color, width, style == PS_NULL); }

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (GetObjectType(dc) != OBJ_DC) return FALSE;
  POINT& p = Positions()[dc];
  if (previous) *previous = p;
  p = POINT{x, y};
  return TRUE;
}

// The current point moves to (x, y) even when nothing can be drawn, so a chain of LineTo calls
// continues correctly with a null pen.
BOOL LineTo(HDC dc, int x, int y) {
  if (GetObjectType(dc) != OBJ_DC) return FALSE;
  POINT& at = Positions()[dc];
  const POINT from = at;
  at = POINT{x, y};
  COLORREF color = 0;
  int width = 1;
  platform::win::DcPixels px;
  if (!SelectedPen(dc, &color, &width) || !platform::win::GetDcPixels(dc, &px)) return TRUE;
  // COLORREF holds red in its lowest byte while the pixels hold blue there, so the channels are
  // swapped and alpha is set to opaque: 0x0000FF, pure red, becomes 0xFFFF0000.
  const uint32_t argb = 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  // Bresenham from `from` up to, not including, (x, y).
  int x0 = from.x, y0 = from.y;
  const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
  const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
  // err weighs the x steps against the y steps; dy is kept negative. From (0,0) to (3,1), dx = 3,
  // dy = -1 and err starts at 2; the loop plots (0,0), (1,0) and (2,1), then stops at the end
  // point.
  int err = dx + dy;
  while (x0 != x || y0 != y) {
    Plot(px, x0, y0, width, argb);
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
  platform::win::MarkDcChanged(dc);
  return TRUE;
}

// ---- DIB sections ----
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared before any check, so the caller reads null after every refusal.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biHeight >= 0 ||
      h.biWidth <= 0) {
    platform::Trace("CreateDIBSection: only 32-bit BI_RGB top-down sections (%d bits, height %d), refused",
                    h.biBitCount, static_cast<int>(h.biHeight));
    return nullptr;
  }
  uint32_t* px = nullptr;
  // The height is negative at this point, so negating it gives the number of rows.
  HBITMAP bmp = MakePixelBitmap(h.biWidth, -h.biHeight, 0, &px);
  if (bmp && bits) *bits = px;
  return bmp;
}

// ---- Regions ----
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Corners may come in any order. Equal edges still give a valid handle, to an empty region.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return AddRegion(FromRects(&r, 1));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
  if (xform) platform::Trace("ExtCreateRegion: transforms not supported, refused");
  // dwSize is where the rectangles start. It has to be checked against count here, or the unsigned
  // subtraction below would wrap.
  if (xform || !data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      data->rdh.iType != RDH_RECTANGLES || data->rdh.dwSize > count)
    return nullptr;
  // Dividing the room, instead of multiplying nCount, cannot overflow. With count 64 and dwSize 32
  // there is room for (64 - 32) / 16 = 2 rectangles.
  const size_t room = (count - data->rdh.dwSize) / sizeof(RECT);
  if (data->rdh.nCount > room) {
    platform::Trace("ExtCreateRegion: %u rectangles do not fit in %u bytes, refused",
                    static_cast<unsigned>(data->rdh.nCount), static_cast<unsigned>(count));
    return nullptr;
  }
  std::vector<RECT> rects(data->rdh.nCount);
  if (!rects.empty())
    std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + data->rdh.dwSize, rects.size() * sizeof(RECT));
  return AddRegion(FromRects(rects.data(), rects.size()));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = R(dst);
  Region* ra = R(a);
  // RGN_COPY ignores b, so a stands in for it and the null test below holds for every mode.
  Region* rb = mode == RGN_COPY ? ra : R(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  d->bands = mode == RGN_COPY ? ra->bands : CombineBands(ra->bands, rb->bands, mode);
  return KindOf(*d);
}

int GetRgnBox(HRGN rgn, RECT* box) {
  Region* r = R(rgn);
  if (!r || !box) return ERROR;
  *box = Box(*r);
  return KindOf(*r);
}

// Right and bottom edges are outside: a region of (0,0,10,10) contains (9,9) but not (10,9).
BOOL PtInRegion(HRGN rgn, int x, int y) {
  Region* r = R(rgn);
  if (!r) return FALSE;
  for (const Band& b : r->bands)
    if (b.top <= y && y < b.bottom)
      for (auto s : b.spans)
        if (s.first <= x && x < s.second) return TRUE;
  return FALSE;
}

DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data) {
  Region* r = R(rgn);
  if (!r) return 0;
  const std::vector<RECT> rects = Rects(*r);
  // A 32-byte header plus 16 bytes for each rectangle, so two rectangles need 64. The same number
  // is returned whether or not anything was written; the caller tells the cases apart by its own
  // count.
  const DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!data || count < need) return need;
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                            static_cast<DWORD>(rects.size() * sizeof(RECT)), Box(*r)};
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return need;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  if (!IsWindow(hwnd)) return 0;
  Region* r = rgn ? R(rgn) : nullptr;
  // All refusals come before any change, so a failed call leaves the old shape in place and the
  // region with the caller.
  if (rgn && (!r || (r->owner && r->owner != hwnd))) return 0;
  LookOf(hwnd);
  WindowLook& look = Looks()[hwnd];
  // Setting the region the window already owns must not delete it, hence the comparison.
  if (look.shape && look.shape != rgn) Regions().erase(reinterpret_cast<uintptr_t>(look.shape));
  look.shape = rgn;
  if (r) r->owner = hwnd;
  if (platform::win::Surface* s = platform::win::GetWindowSurface(hwnd)) s->MarkChanged();
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  WindowLook* look = LookOf(hwnd);
  Region* d = R(rgn);
  Region* s = look && look->shape ? R(look->shape) : nullptr;
  if (!s || !d) return ERROR;
  // A copy of the bands: the window keeps its own region, and later changes to rgn do not reach
  // it.
  d->bands = s->bands;
  return KindOf(*d);
}

// ---- Layered windows ----
BOOL UpdateLayeredWindow(HWND hwnd, HDC /*dstDc: not used*/, POINT* dst, SIZE* size, HDC srcDc, POINT* src,
                         COLORREF /*key: not honoured*/, BLENDFUNCTION* blend, DWORD flags) {
  if (!IsWindow(hwnd) || !(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
    platform::Trace("UpdateLayeredWindow: not a layered window, refused");
    return FALSE;
  }
  if (flags & ULW_COLORKEY) platform::Trace("UpdateLayeredWindow: colour key not honoured");
  platform::win::DcPixels from;
  if (!srcDc || !platform::win::GetDcPixels(srcDc, &from)) return FALSE;
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  POINT at = dst ? *dst : POINT{wr.left, wr.top};
  SIZE sz = size ? *size : SIZE{wr.right - wr.left, wr.bottom - wr.top};
  if (sz.cx <= 0 || sz.cy <= 0) return FALSE;
  // Skipped when neither place nor size changes, so updates that only bring a new picture do not
  // call SetWindowPos.
  if (at.x != wr.left || at.y != wr.top || sz.cx != wr.right - wr.left || sz.cy != wr.bottom - wr.top) {
    // Top-level windows are placed in screen coordinates; a child's position is its parent's.
    POINT place = at;
    if (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(hwnd), &place);
    SetWindowPos(hwnd, nullptr, place.x, place.y, sz.cx, sz.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Fetched after the resize, because the copy loop runs over the surface's own width and height.
  platform::win::Surface* s = platform::win::GetWindowSurface(hwnd);
  if (!s) return FALSE;
  s->BeforeChange();
  const POINT origin = src ? *src : POINT{0, 0};
  const bool alpha = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
  // 255 means no scaling; it also applies when ULW_ALPHA or blend is absent.
  const uint32_t constant = (flags & ULW_ALPHA) && blend ? blend->SourceConstantAlpha : 255;
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      const int sx = origin.x + x, sy = origin.y + y;
      // Places beyond the source stay 0: transparent with source alpha, black and opaque
      // otherwise, before the constant is applied.
      uint32_t p = 0;
      if (sx >= 0 && sy >= 0 && sx < from.width && sy < from.height)
        p = from.px[static_cast<size_t>(sy) * from.stride + sx];
      if (!alpha) p |= 0xFF000000u;
      if (constant != 255) {
        // Rounds to the nearest value. Colours are scaled along with alpha to stay premultiplied:
        // at constant 128 an opaque pixel with a channel of 200 gets alpha 128 and channel 100.
        auto scale = [constant](uint32_t c) { return (c * constant + 127) / 255; };
        p = (scale(p >> 24) << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
            scale(p & 0xFF);
      }
      s->Row(y)[x] = p;
    }
  LookOf(hwnd);
  // Opaque pixels with a constant below 255 now carry partial alpha too, so they also need
  // composing.
  Looks()[hwnd].layeredAlpha = alpha || constant != 255;
  s->MarkChanged();
  return TRUE;
}

// ---- Global memory ----
HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  (void)flags;  // blocks start zeroed whatever is asked
  auto b = std::make_unique<Block>();
  // At least one byte, so GlobalLock has an address to give; GlobalSize then answers 1 for a
  // request of 0.
  b->bytes.assign(std::max<size_t>(bytes, 1), 0);
  const uintptr_t v = NextHandleValue();
  Blocks()[v] = std::move(b);
  return reinterpret_cast<HGLOBAL>(v);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT) {
  Block* b = B(mem);
  // Resizing may move the bytes and leave locked pointers dangling, so a locked block is refused
  // and stays as it was.
  if (!b || b->locks > 0) return nullptr;
  b->bytes.resize(std::max<size_t>(bytes, 1), 0);
  return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
  Block* b = B(mem);
  if (!b) return nullptr;
  ++b->locks;
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block* b = B(mem);
  if (!b || b->locks == 0) return FALSE;
  // TRUE means still locked: after two locks, the first unlock answers TRUE and the second FALSE.
  return --b->locks > 0;
}

size_t GlobalSize(HGLOBAL mem) {
  Block* b = B(mem);
  return b ? b->bytes.size() : 0;
}

// The lock count is not consulted; pointers from GlobalLock end with the block.
HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!B(mem)) return mem;
  Blocks().erase(reinterpret_cast<uintptr_t>(mem));
  return nullptr;
}

namespace platform::win {

// A window shaped with an empty region answers true with no rectangles, which differs from false,
// where the whole window shows.
bool GetWindowShape(HWND hwnd, std::vector<RECT>* rects) {
  WindowLook* look = LookOf(hwnd);
  Region* r = look && look->shape ? R(look->shape) : nullptr;
  if (!r) return false;
  if (rects) *rects = Rects(*r);
  return true;
}

bool IsLayeredWithAlpha(HWND hwnd) {
  WindowLook* look = LookOf(hwnd);
  // The style is read afresh, since the stored flag outlasts the removal of WS_EX_LAYERED.
  return look && look->layeredAlpha && (GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

bool GetRegionRects(HRGN rgn, std::vector<RECT>* rects) {
  Region* r = R(rgn);
  if (!r) return false;
  if (rects) *rects = Rects(*r);
  return true;
}

}  // namespace platform::win
