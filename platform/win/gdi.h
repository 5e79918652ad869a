// GDI objects. For now fonts are descriptions only, bitmaps hold their file bytes and size,
// and device contexts are placeholders bound to a window; drawing comes with the graphics
// stand-in, which extends these objects.
#pragma once

#include <string>

#include "platform/win/handles.h"

constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];  // cp936
};
static_assert(sizeof(LOGFONTA) == 60);
using LOGFONT = LOGFONTA;

constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
               FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0, DEFAULT_QUALITY = 0, ANTIALIASED_QUALITY = 4,
               DEFAULT_PITCH = 0, FF_DONTCARE = 0, FF_SWISS = 0x20;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                               DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                               DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* lf);
// LOGFONTA for a font, BITMAP for a bitmap; answers the bytes written (0 on failure).
PLATFORM_API int GetObjectA(HGDIOBJ obj, int size, LPVOID out);
PLATFORM_API BOOL DeleteObject(HGDIOBJ obj);  // stock objects are never deleted
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
              DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17;
PLATFORM_API HGDIOBJ GetStockObject(int index);
PLATFORM_API int MulDiv(int number, int numerator, int denominator);

// Bitmaps from module resources: the handle keeps the file bytes and the decoded size (BMP and
// PNG headers are read; pixels are decoded by the graphics stand-in).
PLATFORM_API HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name);

// Device contexts: placeholders bound to a window (and its surface) until GDI drawing exists.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
PLATFORM_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);  // sends WM_ERASEBKGND when erasing is due
PLATFORM_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
PLATFORM_API HDC GetDC(HWND hwnd);
PLATFORM_API int ReleaseDC(HWND hwnd, HDC dc);
PLATFORM_API HWND WindowFromDC(HDC dc);
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);  // records the selection, answers the previous
PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
constexpr UINT OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_FONT = 6, OBJ_BITMAP = 7;
PLATFORM_API DWORD GetObjectType(HGDIOBJ obj);
constexpr int LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12;
PLATFORM_API int GetDeviceCaps(HDC dc, int index);

namespace platform::win {

// What a font handle describes (face cp936, height as given: negative = character height in
// pixels, positive = cell height).
struct FontInfo {
  std::string face;
  int height = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  BYTE charSet = DEFAULT_CHARSET;
};
PLATFORM_API bool GetFontInfo(HFONT font, FontInfo* out);

// The bytes and size a bitmap handle holds (bytes empty for bitmaps made otherwise).
PLATFORM_API bool GetBitmapData(HBITMAP bmp, std::string* bytes, int* width, int* height);
// Width and height from a BMP or PNG file's header; false for other data.
PLATFORM_API bool PictureSize(const std::string& bytes, int* width, int* height);

}  // namespace platform::win

#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetObject GetObjectA
#define LoadBitmap LoadBitmapA
