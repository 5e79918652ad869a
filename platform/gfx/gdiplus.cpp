/*
 * Decodes picture files into 32-bit frames held in memory and draws them, scaled or skewed, onto a
 * device context or another image. Loading fills a Data record whose status stays with the image,
 * and the size, frame and pixel methods consult that status before they touch the picture. The
 * DrawImage overloads reduce their arguments to a source rectangle plus three destination corners,
 * and Graphics::Draw turns those into one BlitOp for the shared rasterizer. Errors come back as a
 * Status and are also left in last_ on many paths, so a caller can ask later. Frames are
 * row-packed, which the offset arithmetic throughout relies on.
 */
#include "platform/gfx/gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/gfx/image.h"
#include "platform/win/gdi.h"
#include "platform/win/surface.h"

namespace Gdiplus {

using platform::gfx::ImageBuffer;

// What an image owns. A status other than Ok makes activePixels return null and the sizes 0,
// whatever the picture holds. picture.delaysMs must have one entry for each frame, because
// GetPropertyItem indexes it by frame number; code that adds a frame by hand adds a delay too.
struct Image::Data {
  platform::gfx::DecodedImage picture;
  bool timeFrames = false;  // an animated-picture format (GIF): frames along the time dimension
  Status status = Ok;
};

namespace {

// Returns a record in every case, with failure told by its status, so the constructor never has to
// deal with a null pointer. A file that cannot be opened gives FileNotFound; one that opens but
// does not decode gives UnknownImageFormat.
std::shared_ptr<Image::Data> Load(const WCHAR* filename) {
  auto d = std::make_shared<Image::Data>();
  if (!filename) {
    d->status = InvalidParameter;
    return d;
  }
  std::u16string_view w(filename);
  // The path goes through code page 936 before it is mapped to a native one, so a character
  // outside that code page does not survive the trip.
  std::string native = platform::ToLinuxPath(platform::Utf16ToCp936(w));
  FILE* f = std::fopen(native.c_str(), "rb");
  if (!f) {
    d->status = FileNotFound;
    return d;
  }
  unsigned char magic[3] = {};
  size_t n = std::fread(magic, 1, 3, f);
  std::fclose(f);
  // Decided by the file's first bytes, not its extension: a GIF with a .png name still reports
  // time frames. A file shorter than three bytes fails the count test.
  d->timeFrames = n == 3 && magic[0] == 'G' && magic[1] == 'I' && magic[2] == 'F';
  if (!platform::gfx::DecodeImageFile(native, &d->picture)) {
    // Drops whatever a failed decode may have left, so no partial picture stays behind the error
    // status.
    d->picture = {};
    d->status = UnknownImageFormat;
  }
  return d;
}

ULONG_PTR g_nextToken = 1;

}  // namespace

// Hands out a fresh token and sets up nothing else; the output structure is left unwritten. Images
// and drawing here do not check that this was called.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  *token = g_nextToken++;
  return Ok;
}

// No state hangs on the token, so images and graphics objects still alive keep working after this
// call.
void GdiplusShutdown(ULONG_PTR) {}

// Keeps its own copy of the matrix, so the caller's may go away at once. The flags and the adjust
// type have no effect: the matrix applies to every pixel drawn with these attributes.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags, ColorAdjustType) {
  if (!matrix) return InvalidParameter;
  matrix_ = *matrix;
  hasMatrix_ = true;
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType) {
  hasMatrix_ = false;
  return Ok;
}

Image::Image() : data_(std::make_shared<Data>()) {}
// Copies the load status into last_ so that the first GetLastStatus already reports a failed load.
Image::Image(const WCHAR* filename, BOOL) : data_(Load(filename)) { last_ = data_->status; }
Image* Image::FromFile(const WCHAR* filename, BOOL cm) { return new Image(filename, cm); }
Image::~Image() = default;

// Reading consumes a passing error: last_ falls back to the status of the picture itself. After a
// bad SelectActiveFrame on a good image the first call gives InvalidParameter and the second Ok,
// while a failed load is reported on each call.
Status Image::GetLastStatus() const {
  Status s = last_;
  last_ = data_->status;
  return s;
}

// Assigns the record's contents rather than sharing the pointer, so the clone has a Data of its
// own. The result is a plain Image even when called on a Bitmap, and a failed image clones into
// one with the same failure. The caller owns it.
Image* Image::Clone() const {
  Image* c = new Image();
  *c->data_ = *data_;
  c->active_ = active_;
  c->last_ = data_->status;
  return c;
}

UINT Image::GetWidth() const { return data_->status == Ok ? static_cast<UINT>(data_->picture.width) : 0; }
UINT Image::GetHeight() const { return data_->status == Ok ? static_cast<UINT>(data_->picture.height) : 0; }
UINT Image::GetFrameDimensionsCount() const { return data_->status == Ok ? 1 : 0; }

// An image has just one dimension, so only ids[0] is written even when count is larger.
Status Image::GetFrameDimensionsList(GUID* ids, UINT count) const {
  if (data_->status != Ok) return last_ = data_->status;
  if (!ids || count < 1) return last_ = InvalidParameter;
  ids[0] = data_->timeFrames ? FrameDimensionTime : FrameDimensionPage;
  return Ok;
}

// Asking with the dimension the image does not have gives 0 and leaves InvalidParameter in last_.
// A GIF answers to time and anything else to page.
UINT Image::GetFrameCount(const GUID* dimension) const {
  if (data_->status != Ok || !dimension) return 0;
  const GUID own = data_->timeFrames ? FrameDimensionTime : FrameDimensionPage;
  if (*dimension != own) {
    last_ = InvalidParameter;
    return 0;
  }
  return static_cast<UINT>(data_->picture.frames.size());
}

Status Image::SelectActiveFrame(const GUID* dimension, UINT index) {
  if (data_->status != Ok) return last_ = data_->status;
  // GetFrameCount returns 0 for a foreign dimension, so the index test rejects that case as well,
  // even for index 0.
  if (!dimension || index >= GetFrameCount(dimension)) return last_ = InvalidParameter;
  active_ = index;
  return Ok;
}

// The header plus four bytes per frame: three frames need sizeof(PropertyItem) + 12. Zero means
// there is no such property, and GetPropertyItem relies on that.
UINT Image::GetPropertyItemSize(PROPID id) const {
  if (data_->status != Ok || id != PropertyTagFrameDelay || !data_->timeFrames) {
    last_ = PropertyNotFound;
    return 0;
  }
  return static_cast<UINT>(sizeof(PropertyItem) + 4 * data_->picture.frames.size());
}

// Fills one caller-supplied block: the header first, then the delays directly behind it. The value
// pointer leads into that same block, so it holds only while the block stays where it is, and it
// must not be freed separately.
Status Image::GetPropertyItem(PROPID id, UINT size, PropertyItem* buffer) const {
  const UINT need = GetPropertyItemSize(id);
  if (need == 0) return last_ = PropertyNotFound;
  if (!buffer || size < need) return last_ = InvalidParameter;
  const size_t n = data_->picture.frames.size();
  auto* values = reinterpret_cast<uint8_t*>(buffer) + sizeof(PropertyItem);
  for (size_t i = 0; i < n; ++i) {
    // The division drops the remainder: 100 ms becomes 10, 125 ms becomes 12.
    uint32_t cs = static_cast<uint32_t>(data_->picture.delaysMs[i] / 10);  // hundredths of a second
    std::memcpy(values + 4 * i, &cs, 4);
  }
  buffer->id = id;
  buffer->length = static_cast<ULONG>(4 * n);
  buffer->type = PropertyTagTypeLong;
  buffer->value = values;
  return Ok;
}

// The single gate to the pixels. The range test also covers an image with no frames, where active_
// is 0 and the status is Ok.
const uint32_t* Image::activePixels() const {
  if (data_->status != Ok || active_ >= data_->picture.frames.size()) return nullptr;
  return data_->picture.frames[active_].px.data();
}

Bitmap::Bitmap(const WCHAR* filename, BOOL cm) : Image(filename, cm) {}

Bitmap::Bitmap(INT width, INT height, PixelFormat) {
  // Widened to 64 bits before multiplying, so a huge size cannot overflow past the limit. 8192 x
  // 8192 is exactly 1 << 26 pixels and still allowed.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 26)) {
    data_->status = last_ = InvalidParameter;
    return;
  }
  data_->picture.width = width, data_->picture.height = height;
  data_->picture.frames.emplace_back(width, height, 0);
  // Keeps delaysMs as long as frames.
  data_->picture.delaysMs.push_back(0);
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL cm) { return new Bitmap(filename, cm); }

// Copies the area out of the active frame into a still bitmap with a single frame; the requested
// pixel format is ignored. An area that reaches over an edge is refused, not trimmed: with a width
// of 100, X = 90 and Width = 10 pass, Width = 11 does not.
Bitmap* Bitmap::Clone(const Rect& r, PixelFormat) const {
  const uint32_t* px = activePixels();
  const int w = data_->picture.width, h = data_->picture.height;
  if (!px || r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.X + r.Width > w || r.Y + r.Height > h) {
    last_ = px ? InvalidParameter : data_->status;
    return nullptr;
  }
  Bitmap* b = new Bitmap();
  b->data_->picture.width = r.Width, b->data_->picture.height = r.Height;
  ImageBuffer cell(r.Width, r.Height);
  // Row by row because the strides differ: the source steps by the full width w, the cell by
  // r.Width.
  for (int y = 0; y < r.Height; ++y)
    std::memcpy(cell.px.data() + static_cast<size_t>(y) * r.Width, px + static_cast<size_t>(r.Y + y) * w + r.X,
                sizeof(uint32_t) * r.Width);
  b->data_->picture.frames.push_back(std::move(cell));
  b->data_->picture.delaysMs.push_back(0);
  return b;
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) const {
  return Clone(Rect(x, y, width, height), format);
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const {
  const uint32_t* px = activePixels();
  if (!px) return last_ = data_->status;
  if (!color || x < 0 || y < 0 || x >= data_->picture.width || y >= data_->picture.height)
    return last_ = InvalidParameter;
  *color = Color(px[static_cast<size_t>(y) * data_->picture.width + x]);
  return Ok;
}

// Writes to the active frame only; the other frames of an animation stay as they are.
Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!activePixels()) return last_ = data_->status;
  if (x < 0 || y < 0 || x >= data_->picture.width || y >= data_->picture.height) return last_ = InvalidParameter;
  data_->picture.frames[active_].px[static_cast<size_t>(y) * data_->picture.width + x] = color.GetValue();
  return Ok;
}

// Only tests that the context has pixels. The view is not kept: Draw fetches it again on each
// call, so no surface pointer is held between draws.
Graphics::Graphics(HDC hdc) : hdc_(hdc) {
  platform::win::DcPixels target;
  if (!hdc || !platform::win::GetDcPixels(hdc, &target)) last_ = InvalidParameter;
}
Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }
// Holds the bare pointer without owning it, so the image must outlive this object.
Graphics::Graphics(Image* image) : target_(image) {
  if (!image || !image->activePixels()) last_ = InvalidParameter;
}
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }
Graphics::~Graphics() = default;

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  interpolation_ = mode;
  return Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image) return last_ = InvalidParameter;
  return DrawImage(image, Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  return DrawImage(image, Rect(x, y, width, height));
}
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
  return DrawImage(image, RectF(x, y, width, height));
}
Status Graphics::DrawImage(Image* image, const Rect& d) {
  return DrawImage(image, RectF(REAL(d.X), REAL(d.Y), REAL(d.Width), REAL(d.Height)));
}
// Null has to be caught here because the image's size is read before Draw could check it.
Status Graphics::DrawImage(Image* image, const RectF& d) {
  if (!image) return last_ = InvalidParameter;
  return Draw(image, 0, 0, image->GetWidth(), image->GetHeight(), {d.X, d.Y}, {d.X + d.Width, d.Y},
              {d.X, d.Y + d.Height}, nullptr);
}
Status Graphics::DrawImage(Image* image, const Point* p, INT count) {
  if (!image || !p || count != 3) return last_ = InvalidParameter;
  return Draw(image, 0, 0, image->GetWidth(), image->GetHeight(), {REAL(p[0].X), REAL(p[0].Y)},
              {REAL(p[1].X), REAL(p[1].Y)}, {REAL(p[2].X), REAL(p[2].Y)}, nullptr);
}
Status Graphics::DrawImage(Image* image, const PointF* p, INT count) {
  if (!image || !p || count != 3) return last_ = InvalidParameter;
  return Draw(image, 0, 0, image->GetWidth(), image->GetHeight(), p[0], p[1], p[2], nullptr);
}
// The destination corners are built from the source size, so each source pixel covers one
// destination pixel.
Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit) {
  if (unit != UnitPixel) return last_ = NotImplemented;
  return Draw(image, srcX, srcY, srcWidth, srcHeight, {REAL(x), REAL(y)}, {REAL(x + srcWidth), REAL(y)},
              {REAL(x), REAL(y + srcHeight)}, nullptr);
}
Status Graphics::DrawImage(Image* image, const Rect& d, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return last_ = NotImplemented;
  const PointF p0(REAL(d.X), REAL(d.Y));
  return Draw(image, srcX, srcY, srcWidth, srcHeight, p0, {p0.X + d.Width, p0.Y}, {p0.X, p0.Y + d.Height},
              attributes);
}
Status Graphics::DrawImage(Image* image, const RectF& d, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight,
                           Unit unit, const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return last_ = NotImplemented;
  return Draw(image, srcX, srcY, srcWidth, srcHeight, {d.X, d.Y}, {d.X + d.Width, d.Y}, {d.X, d.Y + d.Height},
              attributes);
}
Status Graphics::DrawImage(Image* image, const Point* p, INT count, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           Unit unit, const ImageAttributes* attributes, void*, void*) {
  if (!p || count != 3) return last_ = InvalidParameter;
  if (unit != UnitPixel) return last_ = NotImplemented;
  return Draw(image, srcX, srcY, srcWidth, srcHeight, {REAL(p[0].X), REAL(p[0].Y)}, {REAL(p[1].X), REAL(p[1].Y)},
              {REAL(p[2].X), REAL(p[2].Y)}, attributes);
}

namespace {

// Puts one 0xAARRGGBB pixel through the matrix. Row 4 is the constant offset added to each
// channel, and the fifth column is not read. Results are clamped before rounding: with m[3][3] =
// 0.5 and the rest of column 3 zero, alpha 255 gives 127.5 and is stored as 128.
uint32_t ApplyMatrix(uint32_t p, const ColorMatrix& m) {
  const float in[4] = {((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f,
                       (p >> 24) / 255.0f};
  uint32_t out[4];
  for (int j = 0; j < 4; ++j) {
    float v = m.m[4][j];
    for (int i = 0; i < 4; ++i) v += in[i] * m.m[i][j];
    out[j] = static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  }
  return (out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
}

}  // namespace

// Maps the source rectangle onto the parallelogram with corners p0 (top-left), p1 (top-right) and
// p2 (bottom-left). Targets and pixels are checked first, then the source is clipped to the
// picture, recoloured if asked, and blitted.
Status Graphics::Draw(Image* image, double sx, double sy, double sw, double sh, PointF p0, PointF p1, PointF p2,
                      const ImageAttributes* attributes) {
  if (!image || (!hdc_ && !target_)) return last_ = InvalidParameter;
  const uint32_t* px = image->activePixels();
  if (!px) return last_ = image->GetLastStatus() == Ok ? InvalidParameter : image->GetLastStatus();
  const int iw = static_cast<int>(image->GetWidth()), ih = static_cast<int>(image->GetHeight());

  platform::gfx::PixelView dst;
  bool opaqueTarget = false;
  if (hdc_) {
    // A window's surface or the bitmap of a memory DC.
    platform::win::DcPixels target;
    if (!platform::win::GetDcPixels(hdc_, &target)) return last_ = InvalidParameter;
    dst = {target.px, target.width, target.height, target.stride};
    opaqueTarget = true;
  } else if (target_ && target_->activePixels()) {
    // The target's own frame is written through the const accessor. Its rows are packed, so the
    // stride equals the width.
    dst = {const_cast<uint32_t*>(target_->activePixels()), static_cast<int>(target_->GetWidth()),
           static_cast<int>(target_->GetHeight()), static_cast<int>(target_->GetWidth())};
  } else {
    return last_ = InvalidParameter;
  }
  // An empty source counts as success, and returning here keeps the divisions by sw and sh below
  // away from zero.
  if (sw <= 0 || sh <= 0) return last_ = Ok;
  // The source rectangle is read only where it lies inside the picture.
  const int l = std::max(0, static_cast<int>(std::floor(sx))), t = std::max(0, static_cast<int>(std::floor(sy)));
  // Fractional edges widen to whole pixels: sx = 10.5 with sw = 4 reads columns 10 to 14.
  const int r = std::min(iw, static_cast<int>(std::ceil(sx + sw))), b = std::min(ih, static_cast<int>(std::ceil(sy + sh)));
  if (r <= l || b <= t) return last_ = Ok;
  const double ax = (p1.X - p0.X) / sw, ay = (p1.Y - p0.Y) / sw;  // per source pixel along u
  const double bx = (p2.X - p0.X) / sh, by = (p2.Y - p0.Y) / sh;  // along v
  // How far clipping moved the source corner. The scale still comes from the unclipped rectangle,
  // so the visible part lands where it would have anyway: sx = -2, sw = 10 drawn from x = 100 to
  // 120 gives ax = 2, u0 = 2 and a start at 104.
  const double u0 = l - sx, v0 = t - sy;

  std::vector<uint32_t> adjusted;
  const uint32_t* src = px;
  int srcStride = iw, sl = l, st = t;
  // Recolours only the clipped part into a packed copy, so stride and source origin switch to that
  // copy's. The vector is declared outside this block because the blit reads from it.
  if (attributes && attributes->colorMatrix()) {
    adjusted.resize(static_cast<size_t>(r - l) * (b - t));
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        adjusted[static_cast<size_t>(y - t) * (r - l) + (x - l)] =
            ApplyMatrix(px[static_cast<size_t>(y) * iw + x], *attributes->colorMatrix());
    src = adjusted.data(), srcStride = r - l, sl = 0, st = 0;
  }
  platform::gfx::BlitOp op;
  op.src = src, op.srcStride = srcStride;
  op.sl = sl, op.st = st, op.sr = sl + (r - l), op.sb = st + (b - t);
  op.m11 = static_cast<float>(ax), op.m12 = static_cast<float>(ay);
  op.m21 = static_cast<float>(bx), op.m22 = static_cast<float>(by);
  op.dx = static_cast<float>(p0.X + u0 * ax + v0 * bx), op.dy = static_cast<float>(p0.Y + u0 * ay + v0 * by);
  op.blend = true;
  // Set only for a device context, whose pixels keep the alpha they have; an image target does not
  // ask for that.
  op.keepDestAlpha = opaqueTarget;
  // Nearest neighbour is the one mode that samples points; the others, bicubic included, share the
  // linear filter.
  op.filter = interpolation_ == InterpolationModeNearestNeighbor ? platform::gfx::Filter::Point
                                                                 : platform::gfx::Filter::Linear;
  platform::gfx::Blit(dst, op, {0, 0, dst.width, dst.height});
  // Reports the change once the pixels are in place. Draws that ended early as empty do not get
  // here and report nothing.
  if (hdc_) platform::win::MarkDcChanged(hdc_);
  return last_ = Ok;
}

}  // namespace Gdiplus
