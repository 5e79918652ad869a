// GDI: fonts, bitmaps, brushes and device contexts. A window's device context draws into the
// window's surface (surface.h), a memory device context into the bitmap selected into it.
// Pixels are 32-bit 0xAARRGGBB; everything GDI draws is opaque. Text is cp936, laid out and
// measured through FreeType (text.h) by the DrawText rules.
#pragma once

#include <string>

#include "platform/win/dt_flags.h"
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

// Bitmaps from module resources: the handle keeps the file bytes and the size from the BMP or
// PNG header; BMP pixels (1 to 32 bits, uncompressed) are decoded when the bitmap is first
// drawn from a memory DC. A damaged file draws nothing.
PLATFORM_API HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name);
// A 32-bit bitmap of the given size, black; drawable once selected into a memory DC.
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// Brushes and system colours.
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
              COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
              COLOR_CAPTIONTEXT = 9, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
              COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20,
              COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_3DFACE = COLOR_BTNFACE;
PLATFORM_API COLORREF GetSysColor(int index);
PLATFORM_API HBRUSH GetSysColorBrush(int index);  // shared, never deleted

// Device contexts.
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
// A memory device context; null or any DC as the model. Draws into the selected bitmap.
PLATFORM_API HDC CreateCompatibleDC(HDC model);
PLATFORM_API BOOL DeleteDC(HDC dc);

// Filling and copying. A brush value of COLOR_xxx + 1 stands for that system colour.
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
PLATFORM_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Extents of zero or less draw nothing; reads outside the source are clipped away.
PLATFORM_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
PLATFORM_API BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                             int srcWidth, int srcHeight, DWORD rop);
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
PLATFORM_API int SetStretchBltMode(HDC dc, int mode);
PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Text.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetTextColor(HDC dc);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetBkColor(HDC dc);
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API int GetBkMode(HDC dc);
// DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM (single line only), DT_SINGLELINE, DT_WORDBREAK,
// DT_CALCRECT, DT_NOCLIP, DT_NOPREFIX. count -1: up to the zero. Answers the text's height.
PLATFORM_API int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
PLATFORM_API BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
PLATFORM_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  CHAR tmFirstChar;
  CHAR tmLastChar;
  CHAR tmDefaultChar;
  CHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;
PLATFORM_API BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out);

// Pictures from files (gdi_files.cpp). LoadImageA takes IMAGE_BITMAP only: with
// LR_LOADFROMFILE `name` is a BMP or PNG file (cp936, Windows form), else a bitmap resource of
// `inst`; the size arguments and the other flags are not honoured. Null when nothing loads.
constexpr UINT LR_DEFAULTCOLOR = 0x0, LR_LOADFROMFILE = 0x10, LR_CREATEDIBSECTION = 0x2000;
PLATFORM_API HANDLE LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// The dotted focus rectangle: every other pixel of the rectangle's edge inverted, so a second
// call with the same rectangle takes it away again.
PLATFORM_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
// A brush that repeats a bitmap from the DC's origin (FillRect); it keeps its own copy of the
// pixels, so the bitmap may go first. Null for a bitmap without decodable pixels.
PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Draws an icon (an icon file whose first image is 32 bits a pixel with alpha, blended over what
// is there; or a BMP picture whose black is transparent) at (x, y), cx x cy (0: its own size);
// step, brush and flags are not honoured.
constexpr UINT DI_MASK = 0x1, DI_IMAGE = 0x2, DI_NORMAL = 0x3;
PLATFORM_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree,
                             UINT flags);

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

// Where a device context draws: 32-bit pixels (stride in pixels) with the clip rectangle of the
// DC (a paint's update rectangle, else the whole target). False for a DC that draws nowhere
// (a memory DC without a bitmap). Drawing code that writes into it calls MarkDcChanged after.
struct DcPixels {
  uint32_t* px = nullptr;
  int width = 0, height = 0, stride = 0;
  RECT clip{};
};
PLATFORM_API bool GetDcPixels(HDC dc, DcPixels* out);
PLATFORM_API void MarkDcChanged(HDC dc);

}  // namespace platform::win

// The class library's 3-D rectangle: top and left edges in one colour, bottom and right in the
// other, one pixel wide.
inline void Draw3dRect(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  if (cx <= 0 || cy <= 0) return;
  HBRUSH tl = CreateSolidBrush(topLeft), br = CreateSolidBrush(bottomRight);
  RECT top{x, y, x + cx - 1, y + 1}, left{x, y, x + 1, y + cy - 1};
  RECT right{x + cx - 1, y, x + cx, y + cy}, bottom{x, y + cy - 1, x + cx, y + cy};
  FillRect(dc, &top, tl);
  FillRect(dc, &left, tl);
  FillRect(dc, &right, br);
  FillRect(dc, &bottom, br);
  DeleteObject(tl);
  DeleteObject(br);
}

#define DrawText DrawTextA
#define TextOut TextOutA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetObject GetObjectA
#define LoadBitmap LoadBitmapA
#define LoadImage LoadImageA
