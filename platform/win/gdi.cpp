#include <cstring>
#include <map>
#include <memory>

#include "platform/win/internal.h"
#include "platform/win/module.h"
#include "platform/win/testing.h"

namespace platform::win::detail {
namespace {

enum class Kind { Font, Bitmap, Brush, Pen, Dc, Cursor };

struct GdiObject {
  Kind kind;
  bool stock = false;
  LOGFONTA font{};
  std::string bytes;  // bitmap or cursor file
  int width = 0, height = 0;
  HWND hwnd = nullptr;  // device context
  std::map<UINT, HGDIOBJ> selected;
  COLORREF color = 0;
  HINSTANCE module = nullptr;  // cursor
  int resId = 0;
  std::string resName;
};

std::map<uintptr_t, std::shared_ptr<GdiObject>>& Objects() {
  static auto* m = new std::map<uintptr_t, std::shared_ptr<GdiObject>>;
  return *m;
}

GdiObject* Get(const void* h) {
  auto it = Objects().find(reinterpret_cast<uintptr_t>(h));
  return it == Objects().end() ? nullptr : it->second.get();
}

void* Add(std::shared_ptr<GdiObject> o) {
  uintptr_t v = NextHandleValue();
  Objects()[v] = std::move(o);
  return reinterpret_cast<void*>(v);
}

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

std::map<int, void*>& Stock() {
  static auto* m = new std::map<int, void*>;
  return *m;
}

}  // namespace

void ResetGdi() {
  // Stock objects stay; everything else goes.
  auto& objs = Objects();
  for (auto it = objs.begin(); it != objs.end();)
    it = it->second->stock ? std::next(it) : objs.erase(it);
}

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
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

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
    BITMAP bm{0, o->width, o->height, o->width * 4, 1, 32, nullptr};
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* o = Get(obj);
  if (!o || o->kind == Kind::Dc || o->kind == Kind::Cursor) return FALSE;
  if (o->stock) return TRUE;
  Objects().erase(reinterpret_cast<uintptr_t>(obj));
  return TRUE;
}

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
    case NULL_BRUSH: o->kind = Kind::Brush; break;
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
  platform::win::PictureSize(o->bytes, &o->width, &o->height);
  return static_cast<HBITMAP>(Add(std::move(o)));
}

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

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  GdiObject* d = Get(dc);
  GdiObject* o = Get(obj);
  if (!d || d->kind != Kind::Dc || !o) return nullptr;
  UINT type = TypeOf(o->kind);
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
  return o ? TypeOf(o->kind) : 0;
}

int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

// ---- Cursors and icons ------------------------------------------------------------------------
static HICON LoadPicture(HINSTANCE inst, LPCSTR name, LPCSTR type) {
  if (!name) return nullptr;
  int id = IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : 0;
  if (!inst) {
    // Standard cursors and icons: one shared handle each.
    static std::map<std::pair<int, bool>, HICON>* shared = new std::map<std::pair<int, bool>, HICON>;
    if (!id) return nullptr;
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
  return MakeCursorObject(inst, id, id ? "" : name, std::string(data, SizeofResource(inst, r)), false);
}

HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) { return LoadPicture(inst, name, RT_CURSOR); }
HICON LoadIconA(HINSTANCE inst, LPCSTR name) { return LoadPicture(inst, name, RT_ICON); }

BOOL DestroyCursor(HCURSOR cursor) {
  GdiObject* o = Get(cursor);
  if (!o || o->kind != Kind::Cursor) return FALSE;
  if (!o->stock) Objects().erase(reinterpret_cast<uintptr_t>(cursor));
  return TRUE;
}
BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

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

bool GetBitmapData(HBITMAP bmp, std::string* bytes, int* width, int* height) {
  GdiObject* o = Get(bmp);
  if (!o || o->kind != Kind::Bitmap) return false;
  if (bytes) *bytes = o->bytes;
  if (width) *width = o->width;
  if (height) *height = o->height;
  return true;
}

static uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
static uint32_t Be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

bool PictureSize(const std::string& b, int* width, int* height) {
  int w = 0, h = 0;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = static_cast<int32_t>(Le32(b, 18));
    h = static_cast<int32_t>(Le32(b, 22));
    if (h < 0) h = -h;
  } else if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
    w = static_cast<int>(Be32(b, 16));
    h = static_cast<int>(Be32(b, 20));
  } else {
    return false;
  }
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

namespace testing {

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
