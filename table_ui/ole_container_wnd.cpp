/*
 * Turns two renders of one picture into alpha, and alpha into a window region.
 * ComputeAlphaFromRenders stores alpha in each pixel's top byte; RegionFromAlpha scans that byte
 * row by row and hands each run to a RegionBuilder. The builder batches rectangles in a growable
 * memory block and merges full batches into one region. RegionFromAlpha frees the block itself,
 * and its caller owns the returned region.
 */
#include "table_ui/ole_container_wnd.h"

#include <cstdio>

namespace {

constexpr DWORD kRectsPerGrowth = 100;
constexpr DWORD kRectsPerRegion = 3000;

struct RegionBuilder {
  HGLOBAL block = nullptr;
  RGNDATA* data = nullptr;
  DWORD room = 0;  // rectangles the block holds
  HRGN result = nullptr;

  static size_t BytesFor(DWORD rects) { return sizeof(RGNDATAHEADER) + rects * sizeof(RECT); }

  bool Start() {
    block = GlobalAlloc(GMEM_MOVEABLE, BytesFor(kRectsPerGrowth));
    data = block ? static_cast<RGNDATA*>(GlobalLock(block)) : nullptr;
    if (!data) return false;
    room = kRectsPerGrowth;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nRgnSize = 0;
    ResetBatch();
    return true;
  }
  void ResetBatch() {
    data->rdh.nCount = 0;
    // Inverted bounds, so the first rectangle added replaces all four sides.
    data->rdh.rcBound = RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
  }
  RECT* Rects() { return reinterpret_cast<RECT*>(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER)); }

  // Reallocation may move the block, so pointers taken from Rects() before this call are stale. On
  // failure the old block is locked again and keeps its rectangles, ready for Flush.
  bool Grow() {
    GlobalUnlock(block);
    HGLOBAL bigger = GlobalReAlloc(block, BytesFor(room + kRectsPerGrowth), GMEM_MOVEABLE);
    if (!bigger) {
      data = static_cast<RGNDATA*>(GlobalLock(block));
      return false;
    }
    block = bigger;
    data = static_cast<RGNDATA*>(GlobalLock(block));
    room += kRectsPerGrowth;
    return data != nullptr;
  }

  // The rectangles gathered so far become a region, ORed into the result.
  void Flush() {
    HRGN part = ExtCreateRegion(nullptr, static_cast<DWORD>(BytesFor(room)), data);
    if (!part) return;
    if (!result) {
      // The first batch's region is adopted as the result; later ones are merged and deleted.
      result = part;
    } else {
      CombineRgn(result, result, part, RGN_OR);
      DeleteObject(part);
    }
  }

  bool Add(const RECT& r) {
    if (data->rdh.nCount >= room && !Grow()) return false;
    Rects()[data->rdh.nCount++] = r;
    RECT& b = data->rdh.rcBound;
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
    if (platform::TraceEnabled()) {
      char line[96];
      std::snprintf(line, sizeof line, "pData->rdh.nCount=%d,(%d,%d,%d,%d)", static_cast<int>(data->rdh.nCount),
                    static_cast<int>(b.left), static_cast<int>(b.top), static_cast<int>(b.right),
                    static_cast<int>(b.bottom));
      OutputDebugStringA(line);
    }
    // The block keeps its room of 3000 after a reset, so later batches need no growth.
    if (data->rdh.nCount == kRectsPerRegion) {
      Flush();
      ResetBatch();
    }
    return true;
  }
};

}  // namespace

void ComputeAlphaFromRenders(uint32_t* black, const uint32_t* white, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t b = black[i], w = white[i];
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((w >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      sum += d > 0 ? d : 0;  // a channel darker over white than over black lets nothing through
    }
    // Half-transparent red is (128,0,0) over black and (255,127,127) over white: differences of
    // 127 average 127, giving alpha 128. Equal renders give 255.
    const uint32_t alpha = static_cast<uint32_t>(255 - sum / 3);
    black[i] = (b & 0x00FFFFFFu) | (alpha << 24);
  }
}

HRGN RegionFromAlpha(const uint32_t* pixels, int width, int height, bool* found) {
  if (found) *found = false;
  RegionBuilder rb;
  if (!rb.Start()) return nullptr;
  bool any = false;
  for (int y = 0; pixels && y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width;) {
      if ((row[x] >> 24) <= 4) {
        ++x;
        continue;
      }
      // Alphas 0, 9, 9, 0 give a rectangle from x 1 to 3, the right edge being exclusive.
      const int x0 = x;
      while (x < width && (row[x] >> 24) > 4) ++x;
      any = true;
      if (!rb.Add(RECT{x0, y, x, y + 1})) break;
      ++x;  // the pixel that ends the run is not opaque
    }
  }
  // Adds the last, partly filled batch. It runs even when no run was found, so `found` has to be
  // reported separately from the region.
  rb.Flush();
  GlobalUnlock(rb.block);
  GlobalFree(rb.block);
  if (found) *found = any;
  return rb.result;
}
