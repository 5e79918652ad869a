// The GDI+ stand-in: pictures from files with their frames and frame delays, area clones, and
// drawing into a device context's window surface (stretched, from source rectangles, through
// a colour matrix).
#pragma once

#include <memory>
#include <vector>

#include "platform/base/base.h"
#include "platform/win/handles.h"

namespace Gdiplus {

using REAL = float;
using UINT32 = uint32_t;
using ARGB = DWORD;
using PROPID = ULONG;
using PixelFormat = INT;
using GraphicsState = UINT;

// Result codes with GDI+'s own numbering, so programs that compare or print the numbers see the
// usual ones. Only some of them are produced by this implementation.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

// Source rectangles are accepted in UnitPixel only; the DrawImage overloads that take a unit
// answer NotImplemented for the others.
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
// The value is stored and returned as set, but drawing only tells NearestNeighbor from the rest.
enum InterpolationMode {
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};
// Accepted for source compatibility with GDI+; neither these flags nor the adjust types below
// change how a matrix is applied.
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };
enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
};

// The formats can be passed, but pixels are held as 32-bit ARGB whichever one is named.
constexpr PixelFormat PixelFormatDontCare = 0;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

// The one property an image answers, and only for a GIF. Other ids, the loop count among them,
// give PropertyNotFound.
constexpr PROPID PropertyTagFrameDelay = 0x5100;
constexpr PROPID PropertyTagLoopCount = 0x5101;
constexpr WORD PropertyTagTypeShort = 3, PropertyTagTypeLong = 4;

// An image belongs to exactly one dimension: time for a GIF, page for other files and for bitmaps
// made in memory.
inline constexpr GUID FrameDimensionTime{0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
inline constexpr GUID FrameDimensionPage{0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};
// No image reports this dimension; GetFrameCount returns 0 for it.
inline constexpr GUID FrameDimensionResolution{
    0x84236F7B, 0x3BD3, 0x428F, {0x8D, 0xAB, 0x4E, 0xA1, 0x43, 0x9C, 0xA3, 0x15}};

// GdiplusVersion must be 1 or startup fails; the remaining fields are not read.
struct GdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};
PLATFORM_API Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
PLATFORM_API void GdiplusShutdown(ULONG_PTR token);

struct Point {
  INT X = 0, Y = 0;
  Point() = default;
  Point(INT x, INT y) : X(x), Y(y) {}
};
struct PointF {
  REAL X = 0, Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
};
// Holds a size, not a far corner: the right edge is X + Width and is itself outside, so Rect(2, 0,
// 3, 1) covers columns 2 to 4.
struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};
struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};

// A colour packed as 0xAARRGGBB, the same layout as the frames' pixels, so GetPixel and SetPixel
// move it without conversion. Default is opaque black.
class Color {
 public:
  Color() = default;
  explicit Color(ARGB argb) : argb_(argb) {}
  // The arguments are widened before shifting so the alpha byte can reach the top bits: (0x80,
  // 0xFF, 0, 0) becomes 0x80FF0000.
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_((DWORD(a) << 24) | (DWORD(r) << 16) | (DWORD(g) << 8) | b) {}
  ARGB GetValue() const { return argb_; }
  // The cast to BYTE cuts off the higher channels, so no mask is needed.
  BYTE GetA() const { return BYTE(argb_ >> 24); }
  BYTE GetR() const { return BYTE(argb_ >> 16); }
  BYTE GetG() const { return BYTE(argb_ >> 8); }
  BYTE GetB() const { return BYTE(argb_); }

 private:
  ARGB argb_ = 0xFF000000;
};

// Header of the block that GetPropertyItem fills. Allocate GetPropertyItemSize bytes, not
// sizeof(PropertyItem), since the values follow in the same block.
struct PropertyItem {
  PROPID id;
  ULONG length;  // bytes of value
  WORD type;
  void* value;
};

// Row-vector colour transform: [r g b a 1] x m, channels in 0..1.
struct ColorMatrix {
  // Indexed [input][output]; row 4 is the offset, in the 0..1 scale, so 0.5 there adds half of
  // full brightness.
  REAL m[5][5];
};

// Optional colour change for a draw. Draw reads it during the call and keeps no reference to it.
class PLATFORM_API ImageAttributes {
 public:
  ImageAttributes() = default;
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  // Only switches the matrix off; colorMatrix then returns null and pixels are drawn unchanged.
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  const ColorMatrix* colorMatrix() const { return hasMatrix_ ? &matrix_ : nullptr; }

 private:
  ColorMatrix matrix_{};
  bool hasMatrix_ = false;
};

class Graphics;

// Base of pictures, carrying two kinds of error: the lasting one inside Data and the latest one in
// last_. Copying is disabled; Clone is the way to get a second image.
class PLATFORM_API Image {
 public:
  // A picture file (a Windows-form UTF-16 path). The object exists even when the file cannot be
  // read; it then reports the error through GetLastStatus and draws nothing.
  explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  // The result is never null, even for an unreadable file, so test GetLastStatus. The caller
  // deletes it.
  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  // Virtual so that a Bitmap can be deleted through an Image pointer.
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Status GetLastStatus() const;
  Image* Clone() const;
  UINT GetWidth() const;
  UINT GetHeight() const;
  UINT GetFrameDimensionsCount() const;
  Status GetFrameDimensionsList(GUID* ids, UINT count) const;
  UINT GetFrameCount(const GUID* dimension) const;
  // Changes which frame later draws, pixel access and area clones use. On failure the earlier
  // choice stays.
  Status SelectActiveFrame(const GUID* dimension, UINT index);
  UINT GetPropertyItemSize(PROPID id) const;
  // size must be at least what GetPropertyItemSize returned for the same id; a smaller buffer is
  // left unwritten.
  Status GetPropertyItem(PROPID id, UINT size, PropertyItem* buffer) const;

  // The pixels of the active frame (0xAARRGGBB), for drawing; null without a picture.
  const uint32_t* activePixels() const;
  // Defined in the source file, so users of this header do not depend on the decoder's types.
  struct Data;

 protected:
  Image();
  // Set by each constructor and never null; the methods use it without a check.
  std::shared_ptr<Data> data_;
  UINT active_ = 0;
  // Mutable because const queries record their errors here as well.
  mutable Status last_ = Ok;
};

// An image whose pixels can also be read, written and cut out. It adds no data of its own, only
// operations on the active frame.
class PLATFORM_API Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  // A size that is not positive, or above the pixel limit, leaves an object with InvalidParameter
  // as its lasting status and no pixels.
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  // A new bitmap of an area of the active frame; null when the area is not inside the picture.
  Bitmap* Clone(const Rect& rect, PixelFormat format) const;
  Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format) const;
  Status GetPixel(INT x, INT y, Color* color) const;
  Status SetPixel(INT x, INT y, const Color& color);

 private:
  // For Clone, which starts from an empty bitmap and adds the frame itself.
  Bitmap() = default;
};

// Draws images onto one target fixed at construction, either a device context or an image. It owns
// neither, and both must stay valid while it is used.
class PLATFORM_API Graphics {
 public:
  // Draws into the surface of the device context's window.
  explicit Graphics(HDC hdc);
  static Graphics* FromHDC(HDC hdc);
  // Draws into the active frame of a bitmap.
  explicit Graphics(Image* image);
  static Graphics* FromImage(Image* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // Unlike Image's version this does not reset the value; the next draw overwrites it, with Ok on
  // success.
  Status GetLastStatus() const { return last_; }
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const { return interpolation_; }

  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
  Status DrawImage(Image* image, const Rect& dest);
  Status DrawImage(Image* image, const RectF& dest);
  // Three points: the destination's top-left, top-right and bottom-left corners.
  Status DrawImage(Image* image, const Point* destPoints, INT count);
  Status DrawImage(Image* image, const PointF* destPoints, INT count);
  // The source rectangle (pixels) at its own size at (x, y).
  Status DrawImage(Image* image, INT x, INT y, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit srcUnit);
  // The abort callback and its data are ignored: a draw runs to its end.
  Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit srcUnit,
                   const ImageAttributes* attributes = nullptr, void* abortCallback = nullptr,
                   void* callbackData = nullptr);
  Status DrawImage(Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, Unit srcUnit,
                   const ImageAttributes* attributes = nullptr, void* abortCallback = nullptr,
                   void* callbackData = nullptr);
  Status DrawImage(Image* image, const Point* destPoints, INT count, INT srcX, INT srcY, INT srcWidth,
                   INT srcHeight, Unit srcUnit, const ImageAttributes* attributes = nullptr,
                   void* abortCallback = nullptr, void* callbackData = nullptr);

 private:
  // Where the DrawImage overloads meet. The source is in pixels and may reach outside the picture,
  // in which case that part of the destination stays untouched.
  Status Draw(Image* image, double sx, double sy, double sw, double sh, PointF p0, PointF p1, PointF p2,
              const ImageAttributes* attributes);

  // At most one of these two is set, by the constructor used; with both null, drawing fails with
  // InvalidParameter.
  HDC hdc_ = nullptr;
  Image* target_ = nullptr;
  InterpolationMode interpolation_ = InterpolationModeBilinear;
  Status last_ = Ok;
};

}  // namespace Gdiplus
