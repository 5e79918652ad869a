/*
 * Keeps fonts, bitmaps, brushes, pens, device contexts and cursors in one table keyed by handle
 * value, and draws with them in software on 32-bit pixels. A drawing call finds its device
 * context, asks TargetOf for the pixels behind it (a window's surface or the selected bitmap),
 * clips, writes, and ends with Changed so that a window surface is told. A device context holds
 * the handles of its selected objects, not the objects, and looks them up again when drawing.
 * Bitmap files are decoded at their first drawing and fonts opened at their first use.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/internal.h"
#include "platform/win/module.h"
#include "platform/win/raster.h"
#include "platform/win/testing.h"
#include "platform/win/text.h"

namespace platform::win::detail {
namespace {

enum class Kind { Font, Bitmap, Brush, Pen, Dc, Cursor };

// One record serves every kind, and the fields of other kinds stay at their defaults. `width` is a
// bitmap's width or a pen's thickness, and `hollow` marks a brush or a pen that draws nothing.
// `kind` has no default, so it must be set before the object is added.
struct GdiObject {
  Kind kind;
  // Such an object survives DeleteObject, DestroyCursor and ResetGdi. The stock table, the system
  // colour brushes and the standard cursors rely on this to give out the same handle again.
  bool stock = false;
  LOGFONTA font{};
  std::shared_ptr<platform::gfx::TextFont> textFont;  // opened on first use
  std::string bytes;  // bitmap or cursor file
  int width = 0, height = 0;
  // One ARGB value a pixel, top row first and without padding, so a row is exactly `width` long.
  // Empty means not decoded yet or not decodable.
  std::vector<uint32_t> pixels;  // made by CreateCompatibleBitmap, or decoded from `bytes`
  bool decodeTried = false;
  bool hollow = false;           // NULL_BRUSH
  // Device context: a window's (hwnd) or a memory one (memory, drawing into the bitmap).
  HWND hwnd = nullptr;
  bool memory = false;
  // The selected handle for each OBJ_ type. It does not keep the object alive: after a deletion
  // the lookup fails and drawing falls back to a default or does nothing.
  std::map<UINT, HGDIOBJ> selected;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  COLORREF color = 0;
  HINSTANCE module = nullptr;  // cursor
  int resId = 0;
  std::string resName;
  std::shared_ptr<GdiObject> pattern;  // a pattern brush's own copy of its bitmap
};

// Allocated once and never destroyed, so handles can still be looked up while other static objects
// are being torn down.
std::map<uintptr_t, std::shared_ptr<GdiObject>>& Objects() {
  static auto* m = new std::map<uintptr_t, std::shared_ptr<GdiObject>>;
  return *m;
}

// The pointer stays good while the handle is in the table: adding other objects does not move it,
// but erasing the handle frees it. Null and unknown handles give null.
GdiObject* Get(const void* h) {
  auto it = Objects().find(reinterpret_cast<uintptr_t>(h));
  return it == Objects().end() ? nullptr : it->second.get();
}

void* Add(std::shared_ptr<GdiObject> o) {
  uintptr_t v = NextHandleValue();
  Objects()[v] = std::move(o);
  return reinterpret_cast<void*>(v);
}

// A cursor has no code of its own, so GetObjectType answers 0 for it.
UINT TypeOf(Kind k) {
  switch (k) {
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Dc: return OBJ_DC;
    default: return 0;
  }
}

// Only the number GetDeviceCaps reports for BITSPIXEL. Drawing stays at 32 bits a pixel whatever
// it says.
int g_bitsPerPixel = 32;  // the display's colour depth (testing::SetDisplayBitsPerPixel)

std::map<int, void*>& Stock() {
  static auto* m = new std::map<int, void*>;
  return *m;
}

}  // namespace

void ResetGdi() {
  g_bitsPerPixel = 32;
  // Stock objects stay; everything else goes.
  auto& objs = Objects();
  // erase returns the next element, which keeps the iterator valid while the map shrinks. Stock
  // entries must stay because their handles are also cached outside this table.
  for (auto it = objs.begin(); it != objs.end();)
    it = it->second->stock ? std::next(it) : objs.erase(it);
}

// With `shared` the cursor counts as a stock object and is never freed. `bytes` keeps the
// resource's picture as it is; DrawIconEx decodes it at each drawing.
HICON MakeCursorObject(HINSTANCE module, int resId, const std::string& name, const std::string& bytes, bool shared) {
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Cursor;
  o->stock = shared;
  o->module = module;
  o->resId = resId;
  o->resName = name;
  o->bytes = bytes;
  return static_cast<HICON>(Add(std::move(o)));
}

}  // namespace platform::win::detail

using namespace platform::win::detail;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Font;
  o->font = *lf;
  // The caller's name may fill the whole array, so an end is forced; the name is later read as a C
  // string.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Add(std::move(o)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so a longer name is
  // cut and still ends in a zero.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// A null `out` asks for the size needed. A font may be copied in part, as far as `size` reaches,
// while a bitmap needs room for the whole BITMAP. Other kinds answer 0.
int GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
  GdiObject* o = Get(obj);
  if (!o) return 0;
  if (o->kind == Kind::Font) {
    if (!out) return sizeof(LOGFONTA);
    int n = std::min<int>(size, sizeof(LOGFONTA));
    if (n <= 0) return 0;
    std::memcpy(out, &o->font, static_cast<size_t>(n));
    return n;
  }
  if (o->kind == Kind::Bitmap) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    // Describes the pixels as they are kept after decoding, not the file's own format: a bitmap
    // 100 wide reports 400 bytes a row and 32 bits even when it came from an 8-bit file. The bits
    // pointer is null.
    BITMAP bm{0, o->width, o->height, o->width * 4, 1, 32, nullptr};
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* o = Get(obj);
  // Regions are not in this table, so a handle not found here is handed to the region code.
  if (!o) return DeleteRegionObject(obj);
  // These have their own ends: ReleaseDC or DeleteDC for a device context, DestroyCursor for a
  // cursor.
  if (o->kind == Kind::Dc || o->kind == Kind::Cursor) return FALSE;
  if (o->stock) return TRUE;
  Objects().erase(reinterpret_cast<uintptr_t>(obj));
  return TRUE;
}

// Makes each stock object at its first request and returns the same handle from then on. An
// unknown index gives null and leaves nothing behind in either table.
HGDIOBJ GetStockObject(int index) {
  auto& s = Stock();
  if (auto it = s.find(index); it != s.end()) return it->second;
  auto o = std::make_shared<GdiObject>();
  o->stock = true;
  switch (index) {
    case WHITE_BRUSH: o->kind = Kind::Brush; o->color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: o->kind = Kind::Brush; o->color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: o->kind = Kind::Brush; o->color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: o->kind = Kind::Brush; o->color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: o->kind = Kind::Brush; o->color = 0; break;
    case NULL_BRUSH: o->kind = Kind::Brush; o->hollow = true; break;
    case WHITE_PEN: o->kind = Kind::Pen; o->color = RGB(255, 255, 255); break;
    case BLACK_PEN: case NULL_PEN: o->kind = Kind::Pen; break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT:
      o->kind = Kind::Font;
      o->font.lfHeight = -12;
      o->font.lfWeight = FW_NORMAL;
      std::strcpy(o->font.lfFaceName, "Courier New");
      break;
    case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT: case DEFAULT_GUI_FONT:
      o->kind = Kind::Font;
      o->font.lfHeight = -12;
      o->font.lfWeight = FW_NORMAL;
      o->font.lfCharSet = GB2312_CHARSET;
      std::strcpy(o->font.lfFaceName, "宋体");
      break;
    default:
      return nullptr;
  }
  void* h = Add(std::move(o));
  s[index] = h;
  return h;
}

// Works on magnitudes in 64 bits, where the product of two ints always fits, and puts the sign
// back at the end. MulDiv(-7, 1, 2) takes (7 + 1) / 2 = 4 and gives -4. A zero denominator or a
// result beyond an int gives -1, which a caller cannot tell from a true -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = static_cast<int64_t>(number) * numerator;
  int64_t d = denominator;
  bool negative = (p < 0) != (d < 0);
  int64_t ap = p < 0 ? -p : p, ad = d < 0 ? -d : d;
  int64_t r = (ap + ad / 2) / ad;  // halves round away from zero
  if (negative) r = -r;
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return static_cast<int>(r);
}

HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResourceA(inst, name, RT_BITMAP);
  if (!r) return nullptr;
  const char* data = static_cast<const char*>(LockResource(LoadResource(inst, r)));
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Bitmap;
  o->bytes.assign(data, SizeofResource(inst, r));
  // The result is not checked: a picture of an unknown format still gets a handle, with both sides
  // left at 0. BitmapFromFileBytes refuses such a picture instead.
  platform::win::PictureSize(o->bytes, &o->width, &o->height);
  return static_cast<HBITMAP>(Add(std::move(o)));
}

namespace platform::win::detail {

// Only the header is read here, for the size. A PNG therefore gets a handle with its true size,
// but EnsurePixels decodes only BMP and leaves it without pixels.
HBITMAP BitmapFromFileBytes(std::string bytes) {
  int width = 0, height = 0;
  if (!platform::win::PictureSize(bytes, &width, &height)) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Bitmap;
  o->bytes = std::move(bytes);
  o->width = width;
  o->height = height;
  return static_cast<HBITMAP>(Add(std::move(o)));
}

}  // namespace platform::win::detail

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // The product is taken in 64 bits, since two large ints would overflow. The limit is 2^26
  // pixels, so 8192 x 8192 is just allowed.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 26)) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Bitmap;
  o->width = width;
  o->height = height;
  // A new bitmap is opaque black.
  o->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
  return static_cast<HBITMAP>(Add(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Brush;
  // Only the three colour bytes are kept; the top byte of a COLORREF is dropped.
  o->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Add(std::move(o)));
}

// A fixed palette. An index outside the list gives black, the same value as a listed black entry.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: case COLOR_MENUTEXT: case COLOR_BTNTEXT: case COLOR_CAPTIONTEXT: case COLOR_WINDOWFRAME:
      return RGB(0, 0, 0);
    case COLOR_BTNFACE: case COLOR_MENU: case COLOR_SCROLLBAR: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(212, 208, 200);
    case COLOR_HIGHLIGHT: case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    default: return 0;
  }
}

// One brush for each index, made at the first request and marked stock so that a caller's
// DeleteObject does no harm. The lookup in the object table makes a new brush if the cached handle
// is no longer known.
HBRUSH GetSysColorBrush(int index) {
  static auto* brushes = new std::map<int, HBRUSH>;
  if (auto it = brushes->find(index); it != brushes->end() && Get(it->second)) return it->second;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Brush;
  o->stock = true;
  o->color = GetSysColor(index);
  HBRUSH h = static_cast<HBRUSH>(Add(std::move(o)));
  (*brushes)[index] = h;
  return h;
}

// Every call makes a new device context with default colours and nothing selected, so settings do
// not carry over from an earlier one. A null window is accepted. The context stays in the table
// until ReleaseDC, DeleteDC or ResetGdi removes it.
HDC GetDC(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Dc;
  o->hwnd = hwnd;
  return static_cast<HDC>(Add(std::move(o)));
}

int ReleaseDC(HWND, HDC dc) {
  GdiObject* o = Get(dc);
  if (!o || o->kind != Kind::Dc) return 0;
  Objects().erase(reinterpret_cast<uintptr_t>(dc));
  return 1;
}

HWND WindowFromDC(HDC dc) {
  GdiObject* o = Get(dc);
  return o && o->kind == Kind::Dc ? o->hwnd : nullptr;
}

// Returns the handle selected before for the same type, or null when nothing of that type had been
// selected yet. A null object is refused and changes nothing, so passing back such a null leaves
// the current selection in place.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  GdiObject* d = Get(dc);
  GdiObject* o = Get(obj);
  if (!d || d->kind != Kind::Dc || !o) return nullptr;
  UINT type = TypeOf(o->kind);
  if (type == OBJ_BITMAP && !d->memory) return nullptr;  // only memory DCs take bitmaps
  HGDIOBJ prev = d->selected.count(type) ? d->selected[type] : nullptr;
  d->selected[type] = obj;
  return prev;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  GdiObject* d = Get(dc);
  if (!d || d->kind != Kind::Dc) return nullptr;
  auto it = d->selected.find(type);
  return it == d->selected.end() ? nullptr : it->second;
}

DWORD GetObjectType(HGDIOBJ obj) {
  GdiObject* o = Get(obj);
  return o ? TypeOf(o->kind) : RegionObjectType(obj);
}

int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return g_bitsPerPixel;
    default: return 0;
  }
}

// The context starts without a bitmap. Until one is selected TargetOf finds no pixels, and drawing
// on it has no effect.
HDC CreateCompatibleDC(HDC) {
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Dc;
  o->memory = true;
  return static_cast<HDC>(Add(std::move(o)));
}

BOOL DeleteDC(HDC dc) {
  GdiObject* o = Get(dc);
  if (!o || o->kind != Kind::Dc) return FALSE;
  Objects().erase(reinterpret_cast<uintptr_t>(dc));
  return TRUE;
}

namespace {

// A COLORREF has red in its lowest byte and a pixel has blue there, so the two ends swap. RGB(10,
// 36, 106) is 0x006A240A as a COLORREF and becomes 0xFF0A246A.
uint32_t ToArgb(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}
COLORREF ToColorref(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// What a drawing call writes to: the pixels, and the rectangle its writes must stay inside.
struct Target {
  platform::gfx::PixelView view;
  platform::gfx::ClipRect clip;
};

// Reads n bytes, low byte first, by going from the last to the first. The bytes 36 00 give 0x0036.
// Nothing is checked here, so the caller must know that at + n lies within the string.
uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The pixels of a BMP file: 1, 4, 8, 24 and 32 bits a pixel, uncompressed (32 bits with or
// without bit fields), bottom-up or top-down. Every offset is checked; a damaged file gives
// no pixels.
bool DecodeBmp(const std::string& b, int* width, int* height, std::vector<uint32_t>* out) {
  // 54 bytes are the 14-byte file header and the smallest info header accepted, 40 bytes. All the
  // fixed fields read below lie inside them.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t dataAt = Le(b, 10, 4), header = Le(b, 14, 4);
  if (header < 40 || 14ull + header > b.size()) return false;
  const int32_t w = static_cast<int32_t>(Le(b, 18, 4)), h = static_cast<int32_t>(Le(b, 22, 4));
  const uint32_t bpp = Le(b, 28, 2), compression = Le(b, 30, 4);
  uint32_t colours = Le(b, 46, 4);
  // A negative height means top-down rows. INT32_MIN is refused because it has no positive
  // counterpart in an int.
  if (w <= 0 || h == 0 || h == INT32_MIN) return false;
  const int64_t absH = h < 0 ? -static_cast<int64_t>(h) : h;
  if (static_cast<int64_t>(w) * absH > (1 << 26)) return false;
  if (!(compression == 0 || (compression == 3 && bpp == 32))) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0 means the full palette, 256 colours at 8 bits. A count above what the depth can
    // address is cut to the same number.
    if (colours == 0 || colours > (1u << bpp)) colours = 1u << bpp;
    const size_t at = 14 + header;
    if (at + 4ull * colours > b.size()) return false;
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(0xFF000000u | (Le(b, at + 4 * i, 4) & 0xFFFFFF));
  }
  // Rows are padded to whole 4-byte units. Five pixels at 24 bits are 120 bits: (120 + 31) / 32 =
  // 4 units, 16 bytes.
  const uint64_t stride = (static_cast<uint64_t>(w) * bpp + 31) / 32 * 4;
  if (dataAt + stride * static_cast<uint64_t>(absH) > b.size()) return false;
  out->assign(static_cast<size_t>(w) * static_cast<size_t>(absH), 0xFF000000u);
  for (int64_t row = 0; row < absH; ++row) {
    const size_t src = dataAt + static_cast<size_t>(stride * static_cast<uint64_t>(row));
    // Bottom-up files store the last row first. With 10 rows, stored row 0 goes to y = 9.
    const int64_t y = h > 0 ? absH - 1 - row : row;
    uint32_t* dst = out->data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c;
      if (bpp == 24 || bpp == 32) {
        // The three bytes are blue, green and red, which read low byte first give 0xRRGGBB. The
        // fourth byte of a 32-bit pixel is ignored and the result is opaque.
        c = 0xFF000000u | (Le(b, src + static_cast<size_t>(x) * (bpp / 8), 3) & 0xFFFFFF);
      } else {
        const size_t bit = static_cast<size_t>(x) * bpp;
        const unsigned char byte = static_cast<unsigned char>(b[src + bit / 8]);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and takes the
        // high half of the byte, x = 1 shifts by 0 and takes the low half. An index past a short
        // palette becomes black.
        const uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        c = index < palette.size() ? palette[index] : 0xFF000000u;
      }
      dst[x] = c;
    }
  }
  *width = w;
  *height = static_cast<int>(absH);
  return true;
}

// Bitmaps loaded from files and resources get their pixels on first drawing.
void EnsurePixels(GdiObject* b) {
  // The flag is set before decoding, so a file that cannot be decoded is tried once and not at
  // every drawing. Width and height are replaced by those of the decoded picture, so they match
  // the pixel array.
  if (!b->pixels.empty() || b->bytes.empty() || b->decodeTried) return;
  b->decodeTried = true;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  if (DecodeBmp(b->bytes, &w, &h, &px)) {
    b->pixels = std::move(px);
    b->width = w;
    b->height = h;
  }
}

GdiObject* Dc(HDC dc) {
  GdiObject* d = Get(dc);
  return d && d->kind == Kind::Dc ? d : nullptr;
}

// Finds the pixels behind a device context. False means there are none: no context, no bitmap or
// an undecodable one selected, or a window without a surface. Most callers treat that as a drawing
// that succeeded without showing anything.
bool TargetOf(GdiObject* d, Target* t) {
  if (!d) return false;
  if (d->memory) {
    auto it = d->selected.find(OBJ_BITMAP);
    GdiObject* b = it == d->selected.end() ? nullptr : Get(it->second);
    if (b) EnsurePixels(b);
    if (!b || b->pixels.empty()) return false;
    t->view = platform::gfx::PixelView{b->pixels.data(), b->width, b->height, b->width};
  } else {
    platform::win::Surface* s = platform::win::GetWindowSurface(d->hwnd);
    if (!s || s->pixels.empty()) return false;
    // Told before the pointer to the pixels is taken, also when the caller only reads, as GetPixel
    // does.
    s->BeforeChange();
    t->view = platform::gfx::PixelView{s->pixels.data(), s->width, s->height, s->stride};
  }
  // The clip starts at 0, 0 and covers the whole view. Loops bounded by it never see a negative
  // coordinate.
  t->clip = platform::gfx::ClipRect{0, 0, t->view.width, t->view.height};
  return true;
}

// Called after the writes. Only a window's surface needs to know; a memory context's bitmap has
// nobody to tell.
void Changed(GdiObject* d) {
  if (d && !d->memory)
    if (platform::win::Surface* s = platform::win::GetWindowSurface(d->hwnd)) s->MarkChanged();
}

bool BrushColor(HBRUSH brush, uint32_t* argb) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // Windows lets a system colour index plus one stand in for a brush handle, so these small values
  // are taken as colours before the object table is asked. COLOR_WINDOW + 1 gives white.
  if (v > 0 && v <= 31) {
    *argb = ToArgb(GetSysColor(static_cast<int>(v - 1)));
    return true;
  }
  GdiObject* b = Get(brush);
  // False for a hollow brush as well as for a handle that is no brush: in both cases there is no
  // colour to paint with.
  if (!b || b->kind != Kind::Brush || b->hollow) return false;
  *argb = ToArgb(b->color);
  return true;
}

platform::gfx::ClipRect ClipOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A missing, deleted or never selected font falls back to the system font. The opened font is kept
// in the font object, so later calls and other contexts reuse it; the reference is good only as
// long as that object stays.
const platform::gfx::TextFont& FontOf(GdiObject* d) {
  auto it = d->selected.find(OBJ_FONT);
  GdiObject* f = it == d->selected.end() ? nullptr : Get(it->second);
  if (!f || f->kind != Kind::Font) f = Get(GetStockObject(SYSTEM_FONT));
  if (!f->textFont) {
    platform::gfx::FontRequest req;
    req.face = f->font.lfFaceName;
    req.height = f->font.lfHeight;
    req.weight = f->font.lfWeight ? f->font.lfWeight : FW_NORMAL;
    req.italic = f->font.lfItalic != 0;
    req.underline = f->font.lfUnderline != 0;
    f->textFont = platform::gfx::OpenFont(req);
  }
  return *f->textFont;
}

// The pattern repeats from the DC's origin; a pattern without pixels fills nothing.
int FillPattern(GdiObject* d, const RECT& rect, const GdiObject& pattern) {
  Target t;
  if (pattern.pixels.empty() || pattern.width <= 0 || pattern.height <= 0) return 0;
  if (!TargetOf(d, &t)) return d ? 1 : 0;
  // Cutting to the clip first keeps x and y at 0 or above, which the remainders below need to be
  // valid indices. With a pattern 8 wide, x = 10 reads column 2.
  const int x0 = std::max<int>(rect.left, t.clip.left), x1 = std::min<int>(rect.right, t.clip.right);
  const int y0 = std::max<int>(rect.top, t.clip.top), y1 = std::min<int>(rect.bottom, t.clip.bottom);
  for (int y = y0; y < y1; ++y) {
    const uint32_t* src = pattern.pixels.data() + static_cast<size_t>(y % pattern.height) * pattern.width;
    uint32_t* row = t.view.row(y);
    for (int x = x0; x < x1; ++x) row[x] = 0xFF000000u | src[x % pattern.width];
  }
  Changed(d);
  return 1;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  GdiObject* d = Dc(dc);
  Target t;
  uint32_t argb;
  // Pattern brushes must be caught before BrushColor: their own colour field is left at 0 and
  // would paint solid black.
  if (GdiObject* b = Get(brush); rect && b && b->kind == Kind::Brush && b->pattern) return FillPattern(d, *rect, *b->pattern);
  if (!rect || !BrushColor(brush, &argb)) return 0;
  // No pixels to paint on still counts as success.
  if (!TargetOf(d, &t)) return 1;
  platform::gfx::ClipRect r = ClipOf(*rect);
  r = {std::max(r.left, t.clip.left), std::max(r.top, t.clip.top), std::min(r.right, t.clip.right),
       std::min(r.bottom, t.clip.bottom)};
  platform::gfx::FillRect(t.view, r, argb);
  Changed(d);
  return 1;
}

namespace {

// An icon whose picture is a BMP: black is its transparent colour (its mask), the rest is
// copied, stretched to cx x cy (0: its own size).
BOOL DrawBmpIcon(GdiObject* d, GdiObject* ic, int x, int y, int cx, int cy) {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // The picture is decoded again at each drawing; nothing is kept in the icon.
  if (!DecodeBmp(ic->bytes, &w, &h, &px)) return FALSE;  // an icon without a picture draws nothing
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  Target t;
  if (!TargetOf(d, &t)) return TRUE;
  // Black is the icon's transparent colour (its mask).
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      const int tx = x + i, ty = y + j;
      if (tx < t.clip.left || ty < t.clip.top || tx >= t.clip.right || ty >= t.clip.bottom) continue;
      // Nearest sample: a 16-pixel picture drawn 32 high takes row 5 * 16 / 32 = 2 for j = 5.
      const uint32_t c = px[static_cast<size_t>(j * h / cy) * static_cast<size_t>(w) + static_cast<size_t>(i * w / cx)];
      if ((c & 0xFFFFFF) == 0) continue;
      t.view.px[static_cast<size_t>(ty) * static_cast<size_t>(t.view.stride) + static_cast<size_t>(tx)] = c;
    }
  Changed(d);
  return TRUE;
}

}  // namespace

// Four strips one pixel thick, all inside the rectangle, since right and bottom are exclusive. The
// corners are painted twice, which does not show with an opaque fill. An empty or inverted
// rectangle draws nothing and gives 0.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  const RECT& r = *rect;
  RECT sides[4] = {{r.left, r.top, r.right, r.top + 1}, {r.left, r.bottom - 1, r.right, r.bottom},
                   {r.left, r.top, r.left + 1, r.bottom}, {r.right - 1, r.top, r.right, r.bottom}};
  int ok = 1;
  for (const RECT& side : sides) ok &= FillRect(dc, &side, brush);
  return ok;
}

namespace {

// Works on whole pixels and sets the alpha byte again each time, since the XOR of two opaque
// pixels would leave it 0. A code not listed acts as a plain copy.
uint32_t Combine(uint32_t dst, uint32_t src, DWORD rop) {
  switch (rop) {
    case SRCAND: return 0xFF000000u | (dst & src);
    case SRCPAINT: return 0xFF000000u | (dst | src);
    case SRCINVERT: return 0xFF000000u | ((dst ^ src) & 0xFFFFFF);
    default: return 0xFF000000u | src;
  }
}

// Copies (or stretches, nearest sample) the source rectangle; reads outside the source and
// writes outside the destination's clip are left out.
BOOL Transfer(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  GdiObject* d = Dc(dst);
  if (!d || w <= 0 || h <= 0) return d ? TRUE : FALSE;
  Target dt;
  if (!TargetOf(d, &dt)) return TRUE;
  // These codes use no source, so `src` is not looked at and may be null.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
    uint32_t argb = rop == WHITENESS ? 0xFFFFFFFFu : 0xFF000000u;
    if (rop == PATCOPY) {
      auto it = d->selected.find(OBJ_BRUSH);
      // Without a selected brush that has a colour the area is left as it is, and the call still
      // succeeds.
      if (it == d->selected.end() || !BrushColor(static_cast<HBRUSH>(it->second), &argb)) return TRUE;
    }
    platform::gfx::ClipRect r{std::max(x, dt.clip.left), std::max(y, dt.clip.top), std::min(x + w, dt.clip.right),
                              std::min(y + h, dt.clip.bottom)};
    platform::gfx::FillRect(dt.view, r, argb);
    Changed(d);
    return TRUE;
  }
  GdiObject* s = Dc(src);
  if (!s || sw <= 0 || sh <= 0) return s ? TRUE : FALSE;
  Target st;
  if (!TargetOf(s, &st)) return TRUE;
  // The source may be the destination itself: read from a copy of the area.
  std::vector<uint32_t> copy(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
  // Marks which pixels of the copy really came from the source. Without it, parts of the rectangle
  // beyond the source would be drawn as zeros instead of leaving the destination untouched.
  std::vector<uint8_t> inside(copy.size(), 0);
  for (int j = 0; j < sh; ++j) {
    int yy = sy + j;
    if (yy < 0 || yy >= st.view.height) continue;
    for (int i = 0; i < sw; ++i) {
      int xx = sx + i;
      if (xx < 0 || xx >= st.view.width) continue;
      copy[static_cast<size_t>(j) * sw + i] = st.view.row(yy)[xx];
      inside[static_cast<size_t>(j) * sw + i] = 1;
    }
  }
  int y0 = std::max(y, dt.clip.top), y1 = std::min(y + h, dt.clip.bottom);
  int x0 = std::max(x, dt.clip.left), x1 = std::min(x + w, dt.clip.right);
  for (int yy = y0; yy < y1; ++yy) {
    // Counted from the unclipped top edge, so clipping does not shift the picture. With y = 10, h
    // = 20 and sh = 10, row 15 reads source row 5 * 10 / 20 = 2. As yy - y is below h, the result
    // stays below sh.
    int j = static_cast<int>(static_cast<int64_t>(yy - y) * sh / h);
    uint32_t* row = dt.view.row(yy);
    for (int xx = x0; xx < x1; ++xx) {
      int i = static_cast<int>(static_cast<int64_t>(xx - x) * sw / w);
      size_t k = static_cast<size_t>(j) * sw + i;
      if (inside[k]) row[xx] = Combine(row[xx], copy[k], rop);
    }
  }
  Changed(d);
  return TRUE;
}

}  // namespace

// Equal source and destination sizes make the scaling in Transfer one to one.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  return Transfer(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  return Transfer(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

int SetStretchBltMode(HDC dc, int mode) {
  GdiObject* d = Dc(dc);
  if (!d) return 0;
  int old = d->stretchMode;
  d->stretchMode = mode;
  return old;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Target t;
  // CLR_INVALID stands both for a point outside the pixels and for a context that has none.
  if (!TargetOf(Dc(dc), &t) || x < 0 || y < 0 || x >= t.view.width || y >= t.view.height) return CLR_INVALID;
  return ToColorref(t.view.row(y)[x]);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  GdiObject* d = Dc(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->textColor;
  d->textColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetTextColor(HDC dc) {
  GdiObject* d = Dc(dc);
  return d ? d->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  GdiObject* d = Dc(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->bkColor;
  d->bkColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetBkColor(HDC dc) {
  GdiObject* d = Dc(dc);
  return d ? d->bkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  GdiObject* d = Dc(dc);
  // Returns the mode before, or 0 when the context or the new mode is not valid; nothing is
  // changed then.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) {
  GdiObject* d = Dc(dc);
  return d ? d->bkMode : 0;
}

// Text, alignment and wrapping are left to DrawTextLayout; this adds the font, the colours, the
// clip and the background. A negative count means the text ends at its zero byte, otherwise
// exactly `count` bytes are used.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  GdiObject* d = Dc(dc);
  if (!d || !text || !rect) return 0;
  std::string_view s(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
  const platform::gfx::TextFont& font = FontOf(d);
  // Measuring comes before the search for pixels, so it also works on a context that has none.
  if (format & DT_CALCRECT) return platform::gfx::DrawTextLayout(font, nullptr, s, rect, format, 0);
  Target t;
  if (!TargetOf(d, &t)) return platform::gfx::DrawTextLayout(font, nullptr, s, rect, format, 0);
  if (d->bkMode == OPAQUE) {
    // The text's cells in the background colour: the block the layout takes, aligned as drawn.
    RECT box = *rect;
    // Measures into a copy, so the caller's rectangle keeps its values for the drawing below.
    platform::gfx::DrawTextLayout(font, nullptr, s, &box, format | DT_CALCRECT, 0);
    int bw = box.right - box.left, bh = box.bottom - box.top;
    int bx = rect->left, by = rect->top;
    // The measured block is moved to where the text will stand: 40 wide and centred between 0 and
    // 100, it starts at (0 + 100 - 40) / 2 = 30.
    if (format & DT_CENTER) bx = (rect->left + rect->right - bw) / 2;
    else if (format & DT_RIGHT) bx = rect->right - bw;
    // Vertical alignment counts only for a single line; wrapped text starts at the top.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) by = (rect->top + rect->bottom - bh) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) by = rect->bottom - bh;
    platform::gfx::ClipRect r{bx, by, bx + bw, by + bh};
    if (!(format & DT_NOCLIP))
      r = {std::max<int>(r.left, rect->left), std::max<int>(r.top, rect->top), std::min<int>(r.right, rect->right),
           std::min<int>(r.bottom, rect->bottom)};
    // The surface clip applies even with DT_NOCLIP, which lifts only the caller's rectangle; a
    // write beyond the view would leave the pixel array.
    r = {std::max(r.left, t.clip.left), std::max(r.top, t.clip.top), std::min(r.right, t.clip.right),
         std::min(r.bottom, t.clip.bottom)};
    platform::gfx::FillRect(t.view, r, ToArgb(d->bkColor));
  }
  // Drawn after the background, which would otherwise cover the letters.
  int h = platform::gfx::DrawTextLayout(font, &t.view, s, rect, format, ToArgb(d->textColor), &t.clip);
  Changed(d);
  return h;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  if (!Dc(dc) || !text) return FALSE;
  // A rectangle of 2^30 - 1 each way leaves the text as good as unbounded, and adding it to x or y
  // stays within an int for positions up to 2^30.
  RECT r{x, y, x + 0x3FFFFFFF, y + 0x3FFFFFFF};
  DrawTextA(dc, text, count, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
  GdiObject* d = Dc(dc);
  // A null text is accepted when count is 0 or less and is measured as empty.
  if (!d || !size || (!text && count > 0)) return FALSE;
  std::string_view s = text ? std::string_view(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count))
                            : std::string_view();
  *size = platform::gfx::MeasureText(FontOf(d), s);
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
  GdiObject* d = Dc(dc);
  if (!d || !out) return FALSE;
  platform::gfx::FontMetrics m = platform::gfx::GetFontMetrics(FontOf(d));
  auto it = d->selected.find(OBJ_FONT);
  GdiObject* f = it == d->selected.end() ? nullptr : Get(it->second);
  *out = TEXTMETRICA{};
  out->tmHeight = m.height;
  out->tmAscent = m.ascent;
  out->tmDescent = m.descent;
  // The part of the line height that lies above the font's em size, never below 0.
  out->tmInternalLeading = std::max(0, m.height - m.emPixels);
  out->tmAveCharWidth = m.averageWidth;
  out->tmMaxCharWidth = m.maxWidth;
  // A stored weight of 0 means no preference and is reported as FW_NORMAL, the weight FontOf asks
  // for in that case.
  out->tmWeight = f && f->kind == Kind::Font && f->font.lfWeight ? f->font.lfWeight : FW_NORMAL;
  out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
  out->tmFirstChar = 0x20;
  out->tmLastChar = static_cast<CHAR>(0x7E);
  out->tmDefaultChar = '?';
  out->tmBreakChar = ' ';
  out->tmItalic = f && f->kind == Kind::Font ? f->font.lfItalic : 0;
  out->tmUnderlined = f && f->kind == Kind::Font ? f->font.lfUnderline : 0;
  out->tmCharSet = f && f->kind == Kind::Font ? f->font.lfCharSet : DEFAULT_CHARSET;
  return TRUE;
}

// ---- Cursors and icons ------------------------------------------------------------------------
static HICON LoadPicture(HINSTANCE inst, LPCSTR name, LPCSTR type) {
  if (!name) return nullptr;
  // An integer name gives the id; a string name gives 0 and is kept as text further down instead.
  int id = IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : 0;
  if (!inst) {
    // Standard cursors and icons: one shared handle each.
    static std::map<std::pair<int, bool>, HICON>* shared = new std::map<std::pair<int, bool>, HICON>;
    if (!id) return nullptr;
    // The same number can name both a cursor and an icon, so the kind is part of the key.
    auto key = std::make_pair(id, type == RT_CURSOR);
    auto it = shared->find(key);
    if (it != shared->end() && Get(it->second)) return it->second;
    HICON h = MakeCursorObject(nullptr, id, "", "", true);
    (*shared)[key] = h;
    return h;
  }
  HRSRC r = FindResourceA(inst, name, type);
  if (!r) return nullptr;
  const char* data = static_cast<const char*>(LockResource(LoadResource(inst, r)));
  // The bytes are copied, so the cursor does not depend on the resource data. Each call makes a
  // new handle, which the caller ends with DestroyCursor or DestroyIcon.
  return MakeCursorObject(inst, id, id ? "" : name, std::string(data, SizeofResource(inst, r)), false);
}

HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) { return LoadPicture(inst, name, RT_CURSOR); }
HICON LoadIconA(HINSTANCE inst, LPCSTR name) { return LoadPicture(inst, name, RT_ICON); }

BOOL DestroyCursor(HCURSOR cursor) {
  GdiObject* o = Get(cursor);
  if (!o || o->kind != Kind::Cursor) return FALSE;
  // A shared cursor stays, and the call still answers TRUE, so callers need not know which sort
  // they hold.
  if (!o->stock) Objects().erase(reinterpret_cast<uintptr_t>(cursor));
  return TRUE;
}
BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  GdiObject* b = Get(bitmap);
  if (!b || b->kind != Kind::Bitmap) return nullptr;
  // A bitmap from a file may not have been drawn yet and has no pixels until now.
  EnsurePixels(b);
  if (b->pixels.empty()) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Brush;
  // A full copy: the bitmap may be deleted or drawn on afterwards without changing the brush.
  o->pattern = std::make_shared<GdiObject>(*b);
  return static_cast<HBRUSH>(Add(std::move(o)));
}

// The first image of an icon file: 32-bit pixels with alpha (a BITMAPINFOHEADER of twice the
// height, bottom-up), stretched to cx x cy (0: the image's size) and blended over the DC; or an
// icon whose picture is a BMP (black transparent). Other image formats draw nothing.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  GdiObject* o = Get(icon);
  GdiObject* d = Dc(dc);
  if (!o || o->kind != Kind::Cursor || !d) return FALSE;
  const std::string& b = o->bytes;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return DrawBmpIcon(d, o, x, y, cx, cy);
  // 22 bytes are the 6-byte icon header and one 16-byte directory entry. The words must be 0, then
  // 1 for an icon, then a count of at least one image.
  if (b.size() < 22 || Le(b, 0, 2) != 0 || Le(b, 2, 2) != 1 || Le(b, 4, 2) == 0) return FALSE;
  const uint32_t at = Le(b, 18, 4);
  if (at + 40ull > b.size() || Le(b, at, 4) < 40) return FALSE;
  const int32_t w = static_cast<int32_t>(Le(b, at + 4, 4)), h2 = static_cast<int32_t>(Le(b, at + 8, 4));
  if (Le(b, at + 14, 2) != 32 || Le(b, at + 16, 4) != 0 || w <= 0 || w > 256 || h2 <= 0 || h2 > 512) return FALSE;
  // The stored height covers the colour rows and the mask rows together, so 64 means a picture 32
  // high. The mask is not read; the alpha byte does its work.
  const int h = h2 / 2;
  const size_t pixelsAt = at + Le(b, at, 4);
  if (h <= 0 || pixelsAt + 4ull * w * h > b.size()) return FALSE;
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  Target t;
  if (!TargetOf(d, &t)) return TRUE;
  const int x0 = std::max(x, t.clip.left), x1 = std::min(x + cx, t.clip.right);
  const int y0 = std::max(y, t.clip.top), y1 = std::min(y + cy, t.clip.bottom);
  for (int yy = y0; yy < y1; ++yy) {
    // The rows are stored bottom-up, so the top row of the drawing reads the last one: with h = cy
    // = 32, offset 0 gives row 31.
    const int sy = h - 1 - static_cast<int>(static_cast<int64_t>(yy - y) * h / cy);
    uint32_t* row = t.view.row(yy);
    for (int xx = x0; xx < x1; ++xx) {
      const int sx = static_cast<int>(static_cast<int64_t>(xx - x) * w / cx);
      const uint32_t s = Le(b, pixelsAt + 4ull * (static_cast<size_t>(sy) * w + sx), 4);
      const uint32_t a = s >> 24;
      const uint32_t dst = row[xx];
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF, dc8 = (dst >> shift) & 0xFF;
        // Adding 127 rounds the division to nearest. Source 200 over 100 with alpha 128 gives
        // (25600 + 12700 + 127) / 255 = 150. Alpha 0 leaves the old value exactly, 255 takes the
        // source exactly.
        out |= ((sc * a + dc8 * (255 - a) + 127) / 255) << shift;
      }
      row[xx] = out;
    }
  }
  Changed(d);
  return TRUE;
}

namespace platform::win {

bool GetFontInfo(HFONT font, FontInfo* out) {
  GdiObject* o = Get(font);
  if (!o || o->kind != Kind::Font || !out) return false;
  out->face = o->font.lfFaceName;
  out->height = o->font.lfHeight;
  out->weight = o->font.lfWeight;
  out->italic = o->font.lfItalic != 0;
  out->underline = o->font.lfUnderline != 0;
  out->charSet = o->font.lfCharSet;
  return true;
}

// Gives out a pointer to the live pixels, not a copy. It must not be used after the bitmap or
// surface behind it is gone, and whoever writes through it calls MarkDcChanged afterwards, since
// nothing else reports the change.
bool GetDcPixels(HDC dc, DcPixels* out) {
  Target t;
  if (!out || !TargetOf(Dc(dc), &t)) return false;
  *out = DcPixels{t.view.px, t.view.width, t.view.height, t.view.stride,
                  RECT{t.clip.left, t.clip.top, t.clip.right, t.clip.bottom}};
  return true;
}

void MarkDcChanged(HDC dc) { Changed(Dc(dc)); }

SIZE DialogBaseUnits(int pointSize, const std::string& face) {
  // Without a point size there is no font to measure, so fixed units are given.
  if (pointSize <= 0) return SIZE{6, 13};
  // As the platform measures a dialog font: the average width of the 52 letters, rounded,
  // and the font's line height.
  platform::gfx::FontRequest req;
  req.face = face;
  // Points become pixels at 96 to the inch: 9 points are 9 * 96 / 72 = 12. The minus sign asks for
  // the character height rather than the cell height.
  req.height = -MulDiv(pointSize, 96, 72);
  auto font = platform::gfx::OpenFont(req);
  SIZE letters = platform::gfx::MeasureText(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Dividing by 26 gives twice the average width, and the final step halves it with rounding. A
  // width of 312 gives 12, then (12 + 1) / 2 = 6.
  return SIZE{(letters.cx / 26 + 1) / 2, platform::gfx::GetFontMetrics(*font).height};
}

// Each output may be null when it is not wanted. `bytes` comes back empty for a bitmap that was
// made from pixels and not from a file.
bool GetBitmapData(HBITMAP bmp, std::string* bytes, int* width, int* height) {
  GdiObject* o = Get(bmp);
  if (!o || o->kind != Kind::Bitmap) return false;
  if (bytes) *bytes = o->bytes;
  if (width) *width = o->width;
  if (height) *height = o->height;
  return true;
}

static uint32_t Le32(const std::string& b, size_t at) {
  // The step through unsigned char matters where char is signed: a byte of 0x80 or more would
  // otherwise fill the higher bytes with ones. The caller makes sure that four bytes are there.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// High byte first, the order PNG uses: 00 00 01 40 is 320.
static uint32_t Be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Reads only the header, so a true answer does not mean that the picture can be decoded. The
// outputs are written only on success.
bool PictureSize(const std::string& b, int* width, int* height) {
  int64_t w = 0, h = 0;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = static_cast<int32_t>(Le32(b, 18));
    h = static_cast<int32_t>(Le32(b, 22));
    if (h < 0) h = -h;  // a top-down picture (in 64 bits: -2^31 has a magnitude too)
  } else if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
    // IHDR is the first chunk of a PNG, and its data starts with the width and the height. They
    // are kept in 64 bits, so values above 2^31 stay positive until the check below.
    w = Be32(b, 16);
    h = Be32(b, 20);
  } else {
    return false;
  }
  // Sides no picture can have (beyond the 2^26 pixels any picture is drawn with) are none.
  constexpr int64_t kMaxPixels = int64_t{1} << 26;
  // The sides are checked before the product: with each at most 2^26 the product is at most 2^52
  // and cannot overflow. A side of 0 passes.
  if (w < 0 || w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels) return false;
  if (width) *width = static_cast<int>(w);
  if (height) *height = static_cast<int>(h);
  return true;
}

namespace testing {

void SetDisplayBitsPerPixel(int bits) { g_bitsPerPixel = bits; }

int CursorResourceId(HCURSOR cursor) {
  GdiObject* o = Get(cursor);
  return o && o->kind == Kind::Cursor ? o->resId : 0;
}

HINSTANCE CursorModule(HCURSOR cursor) {
  GdiObject* o = Get(cursor);
  return o && o->kind == Kind::Cursor ? o->module : nullptr;
}

}  // namespace testing
}  // namespace platform::win

// Pens and pixel bitmaps for the drawing calls of gdi_shapes.cpp.
namespace platform::win::detail {

HBITMAP MakePixelBitmap(int width, int height, uint32_t fill, uint32_t** bits) {
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 26)) return nullptr;
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Bitmap;
  o->width = width;
  o->height = height;
  o->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  // There is no file behind these pixels, so EnsurePixels has nothing to do.
  o->decodeTried = true;
  // The pointer leads into the bitmap's own array. It stays good until the bitmap is deleted, as
  // the array is not resized afterwards.
  if (bits) *bits = o->pixels.data();
  return static_cast<HBITMAP>(Add(std::move(o)));
}

HPEN MakePen(COLORREF color, int width, bool none) {
  auto o = std::make_shared<GdiObject>();
  o->kind = Kind::Pen;
  o->color = color & 0xFFFFFF;
  // A width of 0 or less means the thinnest line, one pixel.
  o->width = width < 1 ? 1 : width;
  o->hollow = none;
  return static_cast<HPEN>(Add(std::move(o)));
}

// False means that no line is to be drawn, either because the context is not valid or because the
// pen is an empty one. The outputs are not written then.
bool SelectedPen(HDC dc, COLORREF* color, int* width) {
  GdiObject* d = Get(dc);
  if (!d || d->kind != Kind::Dc) return false;
  auto it = d->selected.find(OBJ_PEN);
  // A DC starts with the black pen, one pixel wide.
  GdiObject* p = it == d->selected.end() ? nullptr : Get(it->second);
  // The stock NULL_PEN is not marked hollow, so it has to be recognised by comparing the object
  // itself.
  if (p && (p->hollow || p == Get(GetStockObject(NULL_PEN)))) return false;
  *color = p ? p->color : 0;
  *width = p && p->width > 0 ? p->width : 1;
  return true;
}

}  // namespace platform::win::detail
