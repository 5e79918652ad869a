// Pens and lines, 32-bit DIB sections with their pixels, regions, shaped windows
// (SetWindowRgn) and layered windows (UpdateLayeredWindow), and movable global memory.
#pragma once

#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/handles.h"

// ---- Pens and lines ------------------------------------------------------------------------------
// Every style but PS_NULL draws solid; a pen wider than 1 draws a square of its width at each
// point of the line. The last point of a line is left out, as on the platform.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5;
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);

// ---- DIB sections -------------------------------------------------------------------------------
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
// 32-bit BI_RGB top-down sections only (null otherwise): *bits receives the pixels, 4 bytes
// each (blue, green, red, alpha), rows of width * 4 bytes, all 0 at first. They live until the
// bitmap is deleted. Drawing into a memory DC that holds the section writes the same pixels.
PLATFORM_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                      DWORD offset);

// ---- Regions ------------------------------------------------------------------------------------
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr DWORD RDH_RECTANGLES = 1;
constexpr UINT OBJ_REGION = 8;
struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];  // nCount RECTs
};
struct XFORM;
PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* rect);
// The union of the rectangles of `data` (nCount of them, which must fit in `count` bytes);
// transforms are not supported (null only).
PLATFORM_API HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
// dst = a op b (b unused for RGN_COPY); answers the kind of the result, ERROR on bad handles.
PLATFORM_API int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
PLATFORM_API int GetRgnBox(HRGN rgn, RECT* box);
PLATFORM_API BOOL PtInRegion(HRGN rgn, int x, int y);
// The region as RGNDATA: the bytes needed when `data` is null or `count` is short, else the
// bytes written.
PLATFORM_API DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data);

// The window's shape, in window coordinates. On success the window owns the region: it deletes
// it with the next region or with the window, and DeleteObject refuses it meanwhile. A null
// region gives the window its whole rectangle back. On failure (no such window or region) the
// caller keeps the region.
PLATFORM_API int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
// Copies the window's shape into `rgn`: its kind, or ERROR when the window has none.
PLATFORM_API int GetWindowRgn(HWND hwnd, HRGN rgn);

// ---- Layered windows ----------------------------------------------------------------------------
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;
constexpr DWORD ULW_COLORKEY = 1, ULW_ALPHA = 2, ULW_OPAQUE = 4;
// A WS_EX_LAYERED window's picture: moved to *dst and sized to *size when given, then the
// source DC's pixels from *src (0, 0 when null) become the window's content. With ULW_ALPHA and
// AC_SRC_ALPHA they are premultiplied colours with their alpha, composed over what lies below;
// otherwise opaque (times the constant alpha). FALSE for a window that is not layered or a
// source that draws nowhere. Programs find it in "USER32.DLL" through GetProcAddress.
PLATFORM_API BOOL UpdateLayeredWindow(HWND hwnd, HDC dstDc, POINT* dst, SIZE* size, HDC srcDc, POINT* src,
                                      COLORREF key, BLENDFUNCTION* blend, DWORD flags);
using PFN_UpdateLayeredWindow = BOOL (*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

// ---- Global memory ------------------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40, GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// A block of `bytes`; the handle is locked to reach it. ReAlloc keeps the content (new bytes
// are zero with GMEM_ZEROINIT) and may move it; a block is never moved while it is locked.
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags);
PLATFORM_API LPVOID GlobalLock(HGLOBAL mem);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL mem);
PLATFORM_API size_t GlobalSize(HGLOBAL mem);
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL mem);  // null on success, the handle when it was not one

namespace platform::win {

// For the display: a window's shape as rectangles in window coordinates (false: unshaped), and
// whether a layered window's surface holds premultiplied colours with alpha to compose.
PLATFORM_API bool GetWindowShape(HWND hwnd, std::vector<RECT>* rects);
PLATFORM_API bool IsLayeredWithAlpha(HWND hwnd);
// A region's rectangles, bands top-down and left to right (false for a bad handle).
PLATFORM_API bool GetRegionRects(HRGN rgn, std::vector<RECT>* rects);

}  // namespace platform::win
