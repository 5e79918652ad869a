/*
 * Draws, blends and scales 32-bit pixels in memory, alpha in the top byte and colour not
 * multiplied by it, with SSE2 for the common case of a picture laid over an opaque target. Blit
 * clips the operation, then picks a route: straight rows, taps computed per column and row, or an
 * inverse mapping for rotated and sheared pictures. Resample does the costly half of the scaled
 * bilinear route once and stores pixels and runs, which BlitResampled can then draw at other
 * positions. No state is kept between calls: what is shared travels in the arguments and in
 * ResampledBlit.
 */
#include "platform/win/raster.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::gfx {
namespace {

// x / 255, rounded, for two 16-bit lanes at bits 0 and 16.
inline uint32_t Div255Lanes(uint32_t x) {
  // A lane may hold at most 255 * 255 = 65025. With 128 added and its own high byte on top it
  // reaches 65407, still below 65536, so nothing carries from the low lane into the high one.
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Exact rounding without a division, for products up to 255 * 255: 200 * 128 = 25600 becomes
// 25728, then (25728 + 100) >> 8 = 100, as 25600 / 255 = 100.4 rounds.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Multiplies the channels, alpha included, by those of m as fractions of 255. A modulate of
// 0x80FFFFFF thus keeps the colour and only fades: alpha 200 becomes 100. Opaque white changes
// nothing and returns early.
inline uint32_t Modulate(uint32_t s, uint32_t m) {
  if (m == 0xFFFFFFFFu) return s;
  uint32_t rb = (s & 0x00FF00FFu);
  uint32_t ag = (s >> 8) & 0x00FF00FFu;
  uint32_t mr = (m >> 16) & 0xFF, mg = (m >> 8) & 0xFF, mb = m & 0xFF, ma = m >> 24;
  uint32_t r = Div255(((rb >> 16) & 0xFF) * mr), b = Div255((rb & 0xFF) * mb);
  uint32_t g = Div255((ag & 0xFF) * mg), a = Div255(((ag >> 16) & 0xFF) * ma);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Source-over of s onto d.
inline uint32_t Over(uint32_t s, uint32_t d, bool keepDestAlpha) {
  // The alpha extremes return early. A fully transparent source hands back d untouched, so
  // keepDestAlpha does not force its alpha to 255 here as it does on the other paths.
  uint32_t a = s >> 24;
  if (a == 255) return keepDestAlpha ? (s | 0xFF000000u) : s;
  if (a == 0) return d;
  uint32_t ia = 255 - a;
  // The weights a and ia add up to 255, so each lane's sum stays within 65025 and red and blue can
  // share one multiplication. Source 200 at alpha 128 over 100 gives 25600 + 12700 = 38300, which
  // rounds to 150.
  uint32_t rb = Div255Lanes((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia);
  uint32_t g = Div255(((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia);
  uint32_t outA = keepDestAlpha ? 255u : a + Div255((d >> 24) * ia);
  return (outA << 24) | rb | (g << 8);
}

// keepDestAlpha means that the target counts as opaque: a plain replacement then stores alpha 255
// whatever the source carries, while without it the source alpha is written through.
inline uint32_t Put(uint32_t s, uint32_t d, bool blend, bool keepDestAlpha) {
  if (blend) return Over(s, d, keepDestAlpha);
  return keepDestAlpha ? (s | 0xFF000000u) : s;
}

// Four source pixels over four target pixels, each channel s * a + d * (255 - a) rounded
// through /255; the alpha of what comes out is 0xFF.
inline __m128i BlendOverOpaque4(__m128i sv, __m128i dv) {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128), c257 = _mm_set1_epi16(257);
  __m128i out[2];
  // Bytes are widened to 16 bits for the products, so a register holds only two pixels; the low
  // pair is done first, then the high pair.
  for (int h = 0; h < 2; ++h) {
    __m128i s16 = h ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
    __m128i d16 = h ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
    // Copies lane 3 of each pixel, its alpha, over all four of its lanes, so that one
    // multiplication weighs the whole pixel.
    __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, a16), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)));
    // (y + (y >> 8)) >> 8 for y = x + 128, which is (y * 257) >> 16 exactly for y below 65536.
    out[h] = _mm_mulhi_epu16(_mm_add_epi16(x, c128), c257);
  }
  // The alpha lanes went through the same sum as the colours and hold no usable alpha; OR-ing the
  // mask in overwrites them with 0xFF.
  return _mm_or_si128(_mm_packus_epi16(out[0], out[1]), alphaMask);
}

// Source-over of a row onto an opaque target (alpha forced to 0xFF), four pixels at a time:
// runs of opaque pixels are stored as they are and transparent ones skipped.
void OverRowOpaqueTarget(uint32_t* d, const uint32_t* s, int n) {
  // The target must already be opaque. In a mixed group a transparent pixel is written back with
  // its colour unchanged but alpha 0xFF, whereas a wholly transparent group is not written at all;
  // the two agree only when the alpha was 0xFF before.
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i a = _mm_and_si128(sv, alphaMask);
    int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask));
    if (opaque == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), BlendOverOpaque4(sv, dv));
  }
  // The last one to three pixels take the scalar route, since a four-pixel load would run past the
  // row; its rounding is the same.
  for (; i < n; ++i) d[i] = Over(s[i], d[i], true);
}

// Bilinear blend of four pixels, weights in 0..256 along each axis.
inline uint32_t Bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
  if ((fx | fy) == 0) return p00;
  // Only w11 is rounded and the others follow by subtraction, so the four add up to exactly 256
  // and a flat area keeps its value. For fx = 128 and fy = 64 they are w11 = 32, w01 = 96, w10 =
  // 32, w00 = 96.
  const uint32_t w11 = (fx * fy + 128) >> 8, w01 = fx - w11, w10 = fy - w11, w00 = 256 - fx - fy + w11;
  const uint32_t m = 0x00FF00FFu;
  uint32_t rb = ((p00 & m) * w00 + (p01 & m) * w01 + (p10 & m) * w10 + (p11 & m) * w11) >> 8;
  // Weights totalling 256 keep a lane within 255 * 256 = 65280, so lanes do not spill over. Alpha
  // and green are left unshifted because their results already sit in the high byte of each lane,
  // where those channels belong; ~m cuts off the fractions.
  uint32_t ag = ((p00 >> 8) & m) * w00 + ((p01 >> 8) & m) * w01 + ((p10 >> 8) & m) * w10 + ((p11 >> 8) & m) * w11;
  return (rb & m) | (ag & ~m);
}

// Rectangles that do not overlap give one whose right or bottom lies before its left or top, so
// callers must test for emptiness before they use it.
ClipRect Intersect(ClipRect a, ClipRect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The cast cuts towards zero, so a negative fraction needs one step down: -0.3 casts to 0 and
// becomes -1. The value must fit an int.
inline int FloorInt(double v) {
  int i = static_cast<int>(v);
  return v < i ? i - 1 : i;
}

// Two neighbouring source indexes, already clamped to the picture, and how to mix them: i0 weighs
// 256 - f. Both are relative to the source rectangle, not to the whole image.
struct Tap {
  int i0, i1;
  uint32_t f;  // weight of i1, 0..256
};

// The source taps of one destination coordinate along one axis.
inline Tap MakeTap(double u, int n, Filter filter) {
  if (filter == Filter::Point) {
    int i = std::clamp(FloorInt(u), 0, n - 1);
    return {i, i, 0};
  }
  // Pixel centres lie at half positions, so u = 2.75 is 0.25 past the centre of pixel 2: i0 = 2
  // and f = 64, that is 192 parts of pixel 2 and 64 of pixel 3.
  double c = u - 0.5;
  int i0 = FloorInt(c);
  uint32_t f = static_cast<uint32_t>((c - i0) * 256.0 + 0.5);
  // A fraction just below 1 rounds up to 256; it is carried into the index so that f stays in
  // 0..255.
  if (f >= 256) {
    f = 0;
    ++i0;
  }
  // i1 must be taken before i0 is clamped. At u = 0.25 the taps are -1 and 0, and both clamp to
  // pixel 0; from a clamped i0 the second tap would be pixel 1 and the edge would blend inwards.
  int i1 = i0 + 1;
  i0 = std::clamp(i0, 0, n - 1);
  i1 = std::clamp(i1, 0, n - 1);
  return {i0, i1, f};
}

// The destination pixels whose centres fall inside [a, b) (either order) along one axis.
inline void Span(double a, double b, int* lo, int* hi) {
  // A negative scale gives the ends in reverse. The results are rounded-up a - 0.5 and b - 0.5,
  // with hi exclusive: 1.5 to 4.2 gives 1 and 4, the pixels with centres 1.5, 2.5 and 3.5. Spans
  // that share an edge neither overlap nor leave a gap.
  if (a > b) std::swap(a, b);
  *lo = -FloorInt(0.5 - a);
  *hi = -FloorInt(0.5 - b);
}

// The scaled bilinear path: a row is resampled in two passes in 16-bit lanes with 7-bit weights
// (the two source rows, then each column's two taps), then laid over an opaque target.
struct alignas(16) Weights8 {
  // Four lanes for the left tap's channels, then four for the right tap's. The 16-byte alignment
  // is required by the aligned load in ResampleRow.
  int16_t v[8];
};

// Columns [x0, x1) of the destination: their taps and 7-bit weights.
void ColumnTaps(const BlitOp& op, int x0, int x1, Tap* cols, Weights8* weights) {
  const int w = op.sr - op.sl;
  const double invX = 1.0 / op.m11;
  for (int x = x0; x < x1; ++x) {
    const Tap t = MakeTap((x + 0.5 - op.dx) * invX, w, Filter::Linear);
    cols[x - x0] = t;
    // Halves the 0..256 weight, rounding up, and takes the other as the rest to 128, so the pair
    // keeps brightness: f = 64 gives 32 and 96.
    const int16_t f = static_cast<int16_t>((t.f + 1) >> 1), nf = static_cast<int16_t>(128 - f);
    weights[x - x0] = Weights8{{nf, nf, nf, nf, f, f, f, f}};
  }
}

// Destination row y, columns as ColumnTaps gave them: the resampled pixels, packed.
void ResampleRow(const BlitOp& op, int y, const Tap* cols, const Weights8* weights, int n, uint32_t* out) {
  // Taps count from the corner of the source rectangle, so base points there. Row offsets are
  // multiplied as ptrdiff_t to keep large images from overflowing an int.
  const uint32_t* base = op.src + static_cast<ptrdiff_t>(op.st) * op.srcStride + op.sl;
  const Tap ty = MakeTap((y + 0.5 - op.dy) * (1.0 / op.m22), op.sb - op.st, Filter::Linear);
  const uint32_t* r0 = base + static_cast<ptrdiff_t>(ty.i0) * op.srcStride;
  const uint32_t* r1 = base + static_cast<ptrdiff_t>(ty.i1) * op.srcStride;
  const short fy = static_cast<short>((ty.f + 1) >> 1);
  const __m128i zero = _mm_setzero_si128(), c64 = _mm_set1_epi16(64);
  const __m128i wy = _mm_set1_epi16(fy), nwy = _mm_set1_epi16(static_cast<short>(128 - fy));
  for (int i = 0; i < n; ++i) {
    const Tap& tx = cols[i];
    // The left tap goes in the low half and the right tap in the high half, matching the lane
    // order of Weights8.
    const uint64_t top = r0[tx.i0] | (static_cast<uint64_t>(r0[tx.i1]) << 32);
    const uint64_t bot = r1[tx.i0] | (static_cast<uint64_t>(r1[tx.i1]) << 32);
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(top)), zero);
    __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bot)), zero);
    // Vertical pass, on both taps at once. The weights add up to 128, so a sum is at most 32640
    // and the added 64 rounds it: 100 and 200 at 96 and 32 give 16064 >> 7 = 125.
    __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, nwy), _mm_mullo_epi16(b, wy)), c64), 7);
    __m128i hsum = _mm_mullo_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(weights[i].v)));
    // Horizontal pass: the weighted right tap is folded onto the weighted left one, leaving the
    // finished pixel in the low four lanes.
    hsum = _mm_add_epi16(hsum, _mm_srli_si128(hsum, 8));
    const __m128i s16 = _mm_srli_epi16(_mm_add_epi16(hsum, c64), 7);
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s16, s16)));
  }
}

// Resampled pixels over an opaque target: a transparent pixel leaves the target as it is (its
// alpha too), an opaque one replaces it, the rest blend; what is written has alpha 0xFF.
inline void OverResampled4(uint32_t* d, const uint32_t* s) {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i a = _mm_and_si128(sv, alphaMask);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
    return;
  }
  const __m128i none = _mm_cmpeq_epi32(a, zero);
  if (_mm_movemask_epi8(none) == 0xFFFF) return;
  const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i r = BlendOverOpaque4(sv, dv);
  // Per-pixel choice: where the source is transparent the old target bits are kept, elsewhere the
  // blend is taken. This makes a group give what Over gives pixel by pixel.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, r)));
}

void OverResampledRow(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) OverResampled4(d + i, s + i);
  // The last one to three pixels one by one: the same sums, rounded the same way.
  for (; i < n; ++i) d[i] = Over(s[i], d[i], true);
}

// A run of opaque pixels: copied, four at a time.
inline void CopyRow(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  for (; i < n; ++i) d[i] = s[i];
}

// Whether Blit takes the scaled bilinear path for op (and its transform is one it draws).
bool ScaledBilinear(const BlitOp& op) {
  // These tests mirror the ones by which Blit chooses its route. Change them together, or Resample
  // would accept operations that Blit draws in another way and the two pictures would differ.
  for (float v : {op.m11, op.m12, op.m21, op.m22, op.dx, op.dy})
    if (!std::isfinite(v) || std::fabs(v) > 1e7f) return false;
  if (!op.src || op.sr <= op.sl || op.sb <= op.st) return false;
  if (op.m12 != 0 || op.m21 != 0 || op.m11 == 0 || op.m22 == 0) return false;
  if (op.m11 == 1 && op.m22 == 1 && op.dx == std::floor(op.dx) && op.dy == std::floor(op.dy)) return false;
  return op.filter == Filter::Linear && op.modulate == 0xFFFFFFFFu && op.blend && op.keepDestAlpha;
}

// The destination pixels of op before any clipping.
void FullSpan(const BlitOp& op, int* x0, int* x1, int* y0, int* y1) {
  Span(op.dx, op.dx + (op.sr - op.sl) * static_cast<double>(op.m11), x0, x1);
  Span(op.dy, op.dy + (op.sb - op.st) * static_cast<double>(op.m22), y0, y1);
}

}  // namespace

// Stores argb as it is, alpha included, without blending; the part of r outside the view is cut
// off.
void FillRect(PixelView dst, ClipRect r, uint32_t argb) {
  r = Intersect(r, {0, 0, dst.width, dst.height});
  if (r.empty()) return;
  for (int y = r.top; y < r.bottom; ++y) std::fill(dst.row(y) + r.left, dst.row(y) + r.right, argb);
}

void Blit(PixelView dst, const BlitOp& op, ClipRect clip) {
  const int w = op.sr - op.sl, h = op.sb - op.st;
  if (!op.src || w <= 0 || h <= 0 || !dst.px) return;
  // Transforms that put the picture nowhere sensible draw nothing.
  for (float v : {op.m11, op.m12, op.m21, op.m22, op.dx, op.dy})
    if (!std::isfinite(v) || std::fabs(v) > 1e7f) return;
  clip = Intersect(clip, {0, 0, dst.width, dst.height});
  if (clip.empty()) return;
  const uint32_t* base = op.src + static_cast<ptrdiff_t>(op.st) * op.srcStride + op.sl;
  const bool keepA = op.keepDestAlpha;

  // No rotation or shear: columns and rows are independent, so the taps of a column can be
  // computed once and reused for every row. A zero scale falls through to the determinant test
  // below.
  if (op.m12 == 0 && op.m21 == 0 && op.m11 != 0 && op.m22 != 0) {
    int x0, x1, y0, y1;
    // The span comes from the unclipped picture and is cut afterwards, while taps are computed
    // from op.dx and op.dy. Clipping therefore hides pixels without shifting or rescaling the
    // rest.
    Span(op.dx, op.dx + w * static_cast<double>(op.m11), &x0, &x1);
    Span(op.dy, op.dy + h * static_cast<double>(op.m22), &y0, &y1);
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    y0 = std::max(y0, clip.top);
    y1 = std::min(y1, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;

    // Unscaled at whole pixels: straight rows.
    if (op.m11 == 1 && op.m22 == 1 && op.dx == std::floor(op.dx) && op.dy == std::floor(op.dy)) {
      const int ox = static_cast<int>(op.dx), oy = static_cast<int>(op.dy);
      for (int y = y0; y < y1; ++y) {
        // The span starts no earlier than ox and oy, so these offsets into the source rectangle
        // are not negative.
        const uint32_t* s = base + static_cast<ptrdiff_t>(y - oy) * op.srcStride + (x0 - ox);
        uint32_t* d = dst.row(y) + x0;
        const int n = x1 - x0;
        if (!op.blend && op.modulate == 0xFFFFFFFFu && !keepA) {
          std::memcpy(d, s, sizeof(uint32_t) * n);
          continue;
        }
        if (op.blend && op.modulate == 0xFFFFFFFFu && keepA) {
          OverRowOpaqueTarget(d, s, n);
          continue;
        }
        for (int i = 0; i < n; ++i) d[i] = Put(Modulate(s[i], op.modulate), d[i], op.blend, keepA);
      }
      return;
    }

    // Per-column taps, on the stack for the widths frames have.
    constexpr int kStackCols = 1024;
    Tap colsOnStack[kStackCols];
    std::vector<Tap> colsOnHeap;
    Tap* cols = colsOnStack;
    if (x1 - x0 > kStackCols) colsOnHeap.resize(x1 - x0), cols = colsOnHeap.data();
    const double invX = 1.0 / op.m11;
    for (int x = x0; x < x1; ++x) cols[x - x0] = MakeTap((x + 0.5 - op.dx) * invX, w, op.filter);
    const bool plain = op.modulate == 0xFFFFFFFFu;
    // The conditions of ScaledBilinear that are still open at this point. Sharing ColumnTaps and
    // ResampleRow with Resample is what keeps a cached picture equal to one drawn directly.
    if (op.filter == Filter::Linear && plain && op.blend && keepA) {
      Weights8 weightsOnStack[kStackCols];
      uint32_t rowOnStack[kStackCols];
      std::vector<Weights8> weightsOnHeap;
      std::vector<uint32_t> rowOnHeap;
      Weights8* weights = weightsOnStack;
      uint32_t* row = rowOnStack;
      if (x1 - x0 > kStackCols) {
        weightsOnHeap.resize(x1 - x0), weights = weightsOnHeap.data();
        rowOnHeap.resize(x1 - x0), row = rowOnHeap.data();
      }
      ColumnTaps(op, x0, x1, cols, weights);
      for (int y = y0; y < y1; ++y) {
        ResampleRow(op, y, cols, weights, x1 - x0, row);
        OverResampledRow(dst.row(y) + x0, row, x1 - x0);
      }
      return;
    }
    for (int y = y0; y < y1; ++y) {
      Tap ty = MakeTap((y + 0.5 - op.dy) / op.m22, h, op.filter);
      const uint32_t* r0 = base + static_cast<ptrdiff_t>(ty.i0) * op.srcStride;
      const uint32_t* r1 = base + static_cast<ptrdiff_t>(ty.i1) * op.srcStride;
      uint32_t* d = dst.row(y);
      for (int x = x0; x < x1; ++x) {
        const Tap& tx = cols[x - x0];
        // Point taps have equal indexes and weight 0, so one read is enough.
        uint32_t p = op.filter == Filter::Point
                         ? r0[tx.i0]
                         : Bilinear(r0[tx.i0], r0[tx.i1], r1[tx.i0], r1[tx.i1], tx.f, ty.f);
        if (!plain) p = Modulate(p, op.modulate);
        d[x] = Put(p, d[x], op.blend, keepA);
      }
    }
    return;
  }

  // General affine: walk the bounding box and map each pixel centre back into the source.
  const double det = static_cast<double>(op.m11) * op.m22 - static_cast<double>(op.m12) * op.m21;
  // A transform that flattens the picture to a line or a point has no inverse and draws nothing.
  if (std::fabs(det) < 1e-12) return;
  // The four source corners, mapped forward, bound the area to walk.
  const double cx[4] = {0.0, double(w), 0.0, double(w)}, cy[4] = {0.0, 0.0, double(h), double(h)};
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
  for (int i = 0; i < 4; ++i) {
    double X = cx[i] * op.m11 + cy[i] * op.m21 + op.dx, Y = cx[i] * op.m12 + cy[i] * op.m22 + op.dy;
    minX = std::min(minX, X), maxX = std::max(maxX, X), minY = std::min(minY, Y), maxY = std::max(maxY, Y);
  }
  int x0, x1, y0, y1;
  Span(minX, maxX, &x0, &x1);
  Span(minY, maxY, &y0, &y1);
  x0 = std::max(x0, clip.left), x1 = std::min(x1, clip.right);
  y0 = std::max(y0, clip.top), y1 = std::min(y1, clip.bottom);
  // Inverse of the 2 x 2 part; the offset is subtracted before it is applied. For a quarter turn
  // with m12 = 1 and m21 = -1 it gives u = Y and v = -X.
  const double i11 = op.m22 / det, i12 = -op.m12 / det, i21 = -op.m21 / det, i22 = op.m11 / det;
  for (int y = y0; y < y1; ++y) {
    uint32_t* d = dst.row(y);
    for (int x = x0; x < x1; ++x) {
      double X = x + 0.5 - op.dx, Y = y + 0.5 - op.dy;
      double u = X * i11 + Y * i21, v = X * i12 + Y * i22;
      // The bounding box also holds pixels outside the turned picture. MakeTap clamps, so without
      // this test the border pixels would be smeared over the box's corners.
      if (u < 0 || v < 0 || u >= w || v >= h) continue;
      Tap tx = MakeTap(u, w, op.filter), ty = MakeTap(v, h, op.filter);
      const uint32_t* r0 = base + static_cast<ptrdiff_t>(ty.i0) * op.srcStride;
      const uint32_t* r1 = base + static_cast<ptrdiff_t>(ty.i1) * op.srcStride;
      uint32_t p = Bilinear(r0[tx.i0], r0[tx.i1], r1[tx.i0], r1[tx.i1], tx.f, ty.f);
      d[x] = Put(Modulate(p, op.modulate), d[x], op.blend, keepA);
    }
  }
}

// Lays one colour through an 8-bit coverage mask whose top left corner lands at x, y. Rows are
// maskPitch bytes apart, and only the part inside the clip and the view is read.
void BlendMask(PixelView dst, const uint8_t* mask, int maskW, int maskH, int maskPitch, int x, int y,
               uint32_t argb, ClipRect clip, bool keepDestAlpha) {
  clip = Intersect(clip, {0, 0, dst.width, dst.height});
  ClipRect r = Intersect(clip, {x, y, x + maskW, y + maskH});
  if (r.empty() || !mask) return;
  const uint32_t ca = argb >> 24, rgb = argb & 0x00FFFFFFu;
  for (int yy = r.top; yy < r.bottom; ++yy) {
    const uint8_t* m = mask + static_cast<ptrdiff_t>(yy - y) * maskPitch;
    uint32_t* d = dst.row(yy);
    for (int xx = r.left; xx < r.right; ++xx) {
      uint32_t cov = m[xx - x];
      if (!cov) continue;
      // Coverage scales the colour's own alpha: 128 of 255 with alpha 128 gives 64. An opaque
      // colour uses the coverage directly.
      uint32_t a = ca == 255 ? cov : Div255(cov * ca);
      d[xx] = Over((a << 24) | rgb, d[xx], keepDestAlpha);
    }
  }
}

namespace {

// Output i is the sum of w[offset[i] + k] times source pixel start[i] + k, for k below count[i].
// Counts differ near the edges, hence the separate offsets.
struct Weights {
  std::vector<int> start;
  std::vector<int> count;
  std::vector<float> w;  // count[i] weights for output i, packed
  std::vector<int> offset;
};

Weights TentWeights(int srcN, int dstN) {
  Weights r;
  r.start.resize(dstN), r.count.resize(dstN), r.offset.resize(dstN);
  const double scale = static_cast<double>(srcN) / dstN;
  // When enlarging, the tent reaches one source pixel each way, which is bilinear. When shrinking
  // it widens with the scale, so that source pixels are averaged instead of skipped.
  const double radius = std::max(1.0, scale);
  for (int i = 0; i < dstN; ++i) {
    double c = (i + 0.5) * scale - 0.5;
    // The whole numbers strictly inside c - radius and c + radius, then cut to the source. From 4
    // pixels to 2, output 0 has c = 0.5 and radius 2: -1 to 2, cut to 0 to 2, with raw weights
    // 0.75, 0.75 and 0.25.
    int lo = static_cast<int>(std::floor(c - radius)) + 1, hi = static_cast<int>(std::ceil(c + radius)) - 1;
    lo = std::max(lo, 0), hi = std::min(hi, srcN - 1);
    if (hi < lo) lo = hi = std::clamp(static_cast<int>(std::lround(c)), 0, srcN - 1);
    r.start[i] = lo, r.count[i] = hi - lo + 1, r.offset[i] = static_cast<int>(r.w.size());
    double sum = 0;
    for (int k = lo; k <= hi; ++k) sum += std::max(0.0, 1.0 - std::fabs(k - c) / radius);
    for (int k = lo; k <= hi; ++k) {
      double wt = std::max(0.0, 1.0 - std::fabs(k - c) / radius);
      // Dividing by the sum brings the weights back to a total of 1, so outputs near an edge,
      // where part of the tent was cut off, do not darken.
      r.w.push_back(static_cast<float>(sum > 0 ? wt / sum : 1.0 / (hi - lo + 1)));
    }
  }
  return r;
}

}  // namespace

// A size of zero or less gives an empty image and an unchanged size a copy. The two axes are
// filtered one after the other, with floats in between so that rounding happens only once, at the
// end.
ImageBuffer Resize(const ImageBuffer& src, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  if (src.width == w && src.height == h) return src;
  if (src.width <= 0 || src.height <= 0) return ImageBuffer(w, h, 0);
  Weights wx = TentWeights(src.width, w), wy = TentWeights(src.height, h);
  // Horizontal pass into float channels, then vertical.
  std::vector<float> tmp(static_cast<size_t>(w) * src.height * 4);
  for (int y = 0; y < src.height; ++y) {
    const uint32_t* s = src.px.data() + static_cast<size_t>(y) * src.width;
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < wx.count[x]; ++k) {
        uint32_t p = s[wx.start[x] + k];
        float wt = wx.w[wx.offset[x] + k];
        acc[0] += wt * (p >> 24), acc[1] += wt * ((p >> 16) & 0xFF), acc[2] += wt * ((p >> 8) & 0xFF),
            acc[3] += wt * (p & 0xFF);
      }
      // Four floats per pixel in the order alpha, red, green, blue; the image is w wide already
      // but still has the source's height.
      float* t = &tmp[(static_cast<size_t>(y) * w + x) * 4];
      for (int c = 0; c < 4; ++c) t[c] = acc[c];
    }
  }
  ImageBuffer out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < wy.count[y]; ++k) {
        const float* t = &tmp[(static_cast<size_t>(wy.start[y] + k) * w + x) * 4];
        float wt = wy.w[wy.offset[y] + k];
        for (int c = 0; c < 4; ++c) acc[c] += wt * t[c];
      }
      uint32_t ch[4];
      for (int c = 0; c < 4; ++c) ch[c] = static_cast<uint32_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
      out.px[static_cast<size_t>(y) * w + x] = (ch[0] << 24) | (ch[1] << 16) | (ch[2] << 8) | ch[3];
    }
  }
  return out;
}

// The whole pixel must equal key, alpha byte included. A match loses its colour too, becoming
// transparent black.
void ApplyColorKey(ImageBuffer& img, uint32_t key) {
  for (uint32_t& p : img.px)
    if (p == key) p = 0;
}

// Nearest-pixel scaling that overwrites the target, alpha included. Equal sizes are copied row by
// row, because the strides may differ.
void StretchCopy(PixelView dst, const uint32_t* src, int srcW, int srcH, int srcStride) {
  if (!dst.px || !src || srcW <= 0 || srcH <= 0) return;
  if (dst.width == srcW && dst.height == srcH) {
    for (int y = 0; y < srcH; ++y)
      std::memcpy(dst.row(y), src + static_cast<ptrdiff_t>(y) * srcStride, sizeof(uint32_t) * srcW);
    return;
  }
  std::vector<int> cols(dst.width);
  // Takes the source column under the centre of target column x, in whole numbers: from 4 columns
  // to 2, x = 0 and 1 read 1 and 3. The result stays below srcW, and 64 bits keep the product from
  // overflowing.
  for (int x = 0; x < dst.width; ++x) cols[x] = static_cast<int>((static_cast<int64_t>(x) * 2 + 1) * srcW / (2 * dst.width));
  for (int y = 0; y < dst.height; ++y) {
    int sy = static_cast<int>((static_cast<int64_t>(y) * 2 + 1) * srcH / (2 * dst.height));
    const uint32_t* s = src + static_cast<ptrdiff_t>(sy) * srcStride;
    uint32_t* d = dst.row(y);
    for (int x = 0; x < dst.width; ++x) d[x] = s[cols[x]];
  }
}

// Answers false, with out untouched, for operations off the scaled bilinear route, empty ones and
// those above the size limits. Run starts and lengths are stored in 16 bits, so the width limit
// must respect that.
bool Resample(const BlitOp& op, ResampledBlit* out) {
  if (!ScaledBilinear(op)) return false;
  int x0, x1, y0, y1;
  FullSpan(op, &x0, &x1, &y0, &y1);
  if (x0 >= x1 || y0 >= y1 || x1 - x0 > kMaxResampledWidth ||
      static_cast<int64_t>(x1 - x0) * (y1 - y0) > kMaxResampledPixels)
    return false;
  const int n = x1 - x0;
  std::vector<Tap> cols(static_cast<size_t>(n));
  std::vector<Weights8> weights(static_cast<size_t>(n));
  ColumnTaps(op, x0, x1, cols.data(), weights.data());
  // Positions are kept relative to the whole part of the offset, so BlitResampled can add another
  // one. The fraction of op.dx and op.dy is baked into the pixels.
  out->left = x0 - static_cast<int>(std::floor(op.dx));
  out->top = y0 - static_cast<int>(std::floor(op.dy));
  out->width = n;
  out->height = y1 - y0;
  out->px.resize(static_cast<size_t>(n) * out->height);
  out->runs.clear();
  // One entry more than there are rows: the runs of row i go from rowRuns[i] up to, but not
  // including, rowRuns[i + 1].
  out->rowRuns.assign(1, 0);
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = &out->px[static_cast<size_t>(y - y0) * n];
    ResampleRow(op, y, cols.data(), weights.data(), n, row);
    // Runs of at least 8 transparent or opaque pixels are skipped or copied; everything between
    // them is blended (which gives those pixels the same result, four at a time).
    auto kindOf = [](uint32_t p) -> uint8_t { return p >> 24 == 0 ? 0 : p >> 24 == 255 ? 1 : 2; };
    for (int i = 0; i < n;) {
      uint8_t kind = kindOf(row[i]);
      int j = i + 1;
      while (j < n && kindOf(row[j]) == kind) ++j;
      if (kind != 2 && j - i < 8) kind = 2;
      // Comparing with rowRuns.back() makes sure the last run belongs to this row, so that merging
      // does not reach into the row above. Pixels of 10 opaque, 3 transparent, 5 half and 20
      // opaque become a copy of 10, a blend of 8 and a copy of 20.
      if (kind == 2 && out->runs.size() > out->rowRuns.back() && out->runs.back().kind == 2) {
        out->runs.back().length = static_cast<uint16_t>(j - out->runs.back().start);
      } else {
        out->runs.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(j - i), kind});
      }
      i = j;
    }
    out->rowRuns.push_back(static_cast<uint32_t>(out->runs.size()));
  }
  return true;
}

void BlitResampled(PixelView dst, const ResampledBlit& r, float dx, float dy, ClipRect clip) {
  if (!dst.px || r.width <= 0 || r.height <= 0) return;
  clip = Intersect(clip, {0, 0, dst.width, dst.height});
  // Only the whole part of dx and dy counts. The result equals a direct Blit when their fractions
  // are those the picture was resampled with.
  const int left = static_cast<int>(std::floor(dx)) + r.left, top = static_cast<int>(std::floor(dy)) + r.top;
  const ClipRect c = Intersect(clip, {left, top, left + r.width, top + r.height});
  if (c.empty()) return;
  const int from = c.left - left, to = c.right - left;  // columns of r drawn
  for (int y = c.top; y < c.bottom; ++y) {
    const uint32_t* s = &r.px[static_cast<size_t>(y - top) * r.width];
    uint32_t* d = dst.row(y) + left;
    for (uint32_t k = r.rowRuns[y - top]; k < r.rowRuns[y - top + 1]; ++k) {
      const ResampledBlit::Run& run = r.runs[k];
      // Cuts the run to the visible columns; a and b index the source row and the target row
      // alike, as both pointers start at the picture's left edge.
      const int a = std::max<int>(run.start, from), b = std::min<int>(run.start + run.length, to);
      if (a >= b || run.kind == 0) continue;
      if (run.kind == 1) {
        CopyRow(d + a, s + a, b - a);
      } else {
        OverResampledRow(d + a, s + a, b - a);
      }
    }
  }
}

}  // namespace platform::gfx
