// Windows-shaped scalar types, results, GUIDs, geometry and trace output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Gives the other code Windows type names with fixed widths, so LONG and DWORD stay 32 bits even
// where the compiler's long has 64, while WPARAM, LPARAM and LRESULT are as wide as a pointer.
// Results are signed, which lets one sign test tell failure from success. The word helpers pack
// two 16-bit halves into message parameters and take them apart again. The functions declared with
// PLATFORM_API stay visible outside a library built with hidden visibility.
#define PLATFORM_API __attribute__((visibility("default")))

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HRESULT = int32_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

#ifndef TRUE
// BOOL is a plain 32-bit integer, so test it for nonzero rather than comparing it with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Result codes, with the values the platform gives them.
constexpr HRESULT S_OK = 0;
// A success code although it means "no": SUCCEEDED(S_FALSE) is true, so code that needs the yes
// answer must compare with S_OK.
constexpr HRESULT S_FALSE = 1;
// The literals are unsigned because they do not fit a signed 32-bit integer; the cast keeps the
// bits and makes the value negative.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// Codes starting 0x8007 carry a system error number in the low word: 5 here is
// ERROR_ACCESS_DENIED, and 0x57 in E_INVALIDARG is 87, ERROR_INVALID_PARAMETER.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801Du);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

// The top bit marks failure, so the sign alone decides and every positive code counts as success.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Word helpers.
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31 and drops any above: 0x12345678 gives 0x1234.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The low half comes first: MAKELONG(0x5678, 0x1234) is 0x12345678. Both halves are masked, so
// excess bits of `lo` cannot spill into `hi`.
constexpr LONG MAKELONG(uint32_t lo, uint32_t hi) {
  return static_cast<LONG>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}
constexpr WORD MAKEWORD(uint32_t lo, uint32_t hi) { return static_cast<WORD>((lo & 0xFF) | ((hi & 0xFF) << 8)); }
constexpr WPARAM MAKEWPARAM(uint32_t lo, uint32_t hi) {
  // Going through DWORD stops sign extension: a high word of 0x8000 gives 0x80000000, not a value
  // with the upper 32 bits set.
  return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
// Mouse coordinates are signed 16-bit values, as in the low and high words of the platform.
constexpr LPARAM MAKELPARAM(int32_t lo, int32_t hi) {
  // Negative coordinates keep their low 16 bits: MAKELPARAM(-5, 10) is 0x000AFFFB, and
  // GET_X_LPARAM turns 0xFFFB back into -5.
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi))));
}
constexpr LRESULT MAKELRESULT(int32_t lo, int32_t hi) { return MAKELPARAM(lo, hi); }
// The cast to SHORT restores the sign; plain LOWORD would give 65535 for a coordinate of -1.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp))); }
// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211. Components are masked rather than
// clamped, so 256 becomes 0.
constexpr COLORREF RGB(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Geometry.
struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
// Left and top are inside, right and bottom are just outside, so the width is right - left with no
// 1 added. A default rectangle is empty.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
// Stops the build if a field type changes the size or padding is added.
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

PLATFORM_API BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
PLATFORM_API BOOL SetRectEmpty(RECT* r);
PLATFORM_API BOOL IsRectEmpty(const RECT* r);
PLATFORM_API BOOL PtInRect(const RECT* r, POINT p);
PLATFORM_API BOOL OffsetRect(RECT* r, int dx, int dy);
PLATFORM_API BOOL InflateRect(RECT* r, int dx, int dy);
PLATFORM_API BOOL CopyRect(RECT* dst, const RECT* src);
PLATFORM_API BOOL EqualRect(const RECT* a, const RECT* b);
PLATFORM_API BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
PLATFORM_API BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

// GUIDs: 16 bytes, laid out as on the platform.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
// 4 + 2 + 2 + 8 bytes leave no room for padding.
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
// Being inline, it can be defined in a header that many source files include without a clash at
// link time.
inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
using IID_NULL_t = GUID;
inline constexpr GUID IID_NULL = GUID_NULL;
inline constexpr GUID CLSID_NULL = GUID_NULL;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
// Compares the fields as numbers in the order they are printed, so the result matches the sort
// order of FormatGuid's text. This is a strict order, which lets a GUID be the key of a std::map
// or std::set.
inline bool operator<(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
  if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
  if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
  // Equal GUIDs must answer false, or ordered containers would break.
  return false;
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace platform {

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex digits of either case).
PLATFORM_API bool ParseGuid(std::string_view text, GUID* out);
// Formats as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
PLATFORM_API std::string FormatGuid(const GUID& g);

// True when the trace switch (environment variable TORVANE_TRACE) is set.
PLATFORM_API bool TraceEnabled();
// printf-style trace line to stderr when tracing is on.
PLATFORM_API void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform

// Goes to stderr only when the trace switch is set. The text is cp936; it is written as UTF-8.
PLATFORM_API void OutputDebugStringA(const char* text);
// Takes UTF-16 text and obeys the same switch. Unlike Trace, neither form adds a line end.
PLATFORM_API void OutputDebugStringW(const char16_t* text);
inline void OutputDebugString(const char* text) { OutputDebugStringA(text); }

// Last-error value of the calling thread.
PLATFORM_API DWORD GetLastError();
// Nothing in the getter clears the value, so it stays until the same thread sets another.
PLATFORM_API void SetLastError(DWORD err);
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
