// Software rasteriser shared by the Direct3D, GDI+ and display stand-ins: 32-bit 0xAARRGGBB
// pixel buffers, fills, scaled and transformed blits with alpha blending, resampling.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/base.h"

namespace platform::gfx {

// A window onto 32-bit pixels owned elsewhere; stride is in pixels.
struct PixelView {
  uint32_t* px = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  uint32_t* row(int y) const { return px + static_cast<ptrdiff_t>(y) * stride; }
};

// Pixels owned by the buffer.
struct ImageBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> px;

  ImageBuffer() = default;
  ImageBuffer(int w, int h, uint32_t fill = 0)
      : width(w > 0 ? w : 0), height(h > 0 ? h : 0), px(static_cast<size_t>(width) * height, fill) {}
  PixelView view() { return {px.data(), width, height, width}; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Integer clip rectangle, right and bottom exclusive.
struct ClipRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

enum class Filter { Point, Linear };

// A source rectangle of `src` drawn through an affine transform (row-vector convention, as the
// Direct3D matrices): a point (u, v) of the rectangle, relative to its top-left corner, lands at
//   x = u * m11 + v * m21 + dx,  y = u * m12 + v * m22 + dy.
struct BlitOp {
  const uint32_t* src = nullptr;
  int srcStride = 0;
  int sl = 0, st = 0, sr = 0, sb = 0;  // inside the source, already clipped to it
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  uint32_t modulate = 0xFFFFFFFF;  // colour multiplied into each source pixel
  bool blend = true;               // source-over with the source alpha; else copy
  bool keepDestAlpha = false;      // targets without alpha (X8R8G8B8) stay opaque
  Filter filter = Filter::Linear;
};

// What Blit lays over an opaque target for a scaled, bilinear, source-over draw (axis-aligned,
// not 1:1 at whole pixels, colour white, keepDestAlpha), resampled once: the same source
// rectangle at the same scale and the same fraction of a pixel of position gives the same
// pixels wherever it lands, so a sprite drawn frame after frame need only be laid over.
struct ResampledBlit {
  int left = 0, top = 0;  // of the pixels, from (floor(dx), floor(dy))
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  // Each row as runs of transparent (skipped), opaque (copied) and other pixels (blended).
  struct Run {
    uint16_t start, length;
    uint8_t kind;  // 0 transparent, 1 opaque, 2 blended
  };
  std::vector<Run> runs;
  std::vector<uint32_t> rowRuns;  // height + 1 offsets into runs
};
// Larger draws are not resampled ahead (Resample answers false).
constexpr int kMaxResampledPixels = 1 << 20, kMaxResampledWidth = 0xFFFF;

PLATFORM_API void FillRect(PixelView dst, ClipRect r, uint32_t argb);
PLATFORM_API void Blit(PixelView dst, const BlitOp& op, ClipRect clip);
// Source-over of one colour through an 8-bit coverage mask placed at (x, y).
PLATFORM_API void BlendMask(PixelView dst, const uint8_t* mask, int maskW, int maskH, int maskPitch, int x,
                            int y, uint32_t argb, ClipRect clip, bool keepDestAlpha);
// False (out untouched) unless op is a draw of the kind ResampledBlit describes and not too large.
PLATFORM_API bool Resample(const BlitOp& op, ResampledBlit* out);
// Exactly what Blit(dst, op, clip) draws, for an op resampled into r whose position has the
// same fraction of a pixel as (dx, dy): laid over at (dx, dy).
PLATFORM_API void BlitResampled(PixelView dst, const ResampledBlit& r, float dx, float dy, ClipRect clip);
// Resamples to w x h with a triangle (tent) filter; the same size gives an exact copy.
PLATFORM_API ImageBuffer Resize(const ImageBuffer& src, int w, int h);
// Every pixel equal to `key` becomes transparent black.
PLATFORM_API void ApplyColorKey(ImageBuffer& img, uint32_t key);
// Nearest-neighbour stretch of a whole buffer into a whole view (copy, no blending).
PLATFORM_API void StretchCopy(PixelView dst, const uint32_t* src, int srcW, int srcH, int srcStride);

}  // namespace platform::gfx
