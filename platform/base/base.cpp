/*
 * Implements the rectangle arithmetic, GUID text conversion, trace output and per-thread error
 * value. Rectangles are half-open and count as empty when either side is zero or negative, a test
 * that intersection and union both rely on. Trace and debug text passes the same environment
 * switch, then becomes UTF-8 on standard error.
 */
#include "platform/base/base.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/base/text.h"

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Right and bottom are outside: with left 0 and right 10, x = 9 is in and x = 10 is not.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
// Moves each edge outwards, so the width grows by 2 * dx; negative values shrink the rectangle.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local so that `dst` may be the same rectangle as `a` or `b`.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty input adds nothing, whatever its coordinates; without this an empty rectangle at 0,0
  // would stretch the union to the origin.
  if (IsRectEmpty(a)) *dst = *b;
  else if (IsRectEmpty(b)) *dst = *a;
  else
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(dst);
}

namespace platform {
namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ParseGuid(std::string_view s, GUID* out) {
  if (!out) return false;
  // 38 characters means the braced form; the braces are cut off so that one loop reads both forms.
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return false;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return false;
  uint8_t bytes[16];
  int n = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
      ++i;
      continue;
    }
    // Reading i + 1 stays in range, since the groups between hyphens have even lengths and the
    // last pair starts at 34.
    int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  GUID g{};
  // The text shows the first three fields most significant digit first, so they are assembled by
  // shifts, whatever the machine's byte order: "00112233" gives 0x00112233.
  g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  *out = g;
  return true;
}

std::string FormatGuid(const GUID& g) {
  // The text takes 38 characters and a null.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool TraceEnabled() {
  const char* v = std::getenv("TORVANE_TRACE");
  // Unset, empty and "0" mean off; any other value, even "00", means on.
  return v && *v && std::string_view(v) != "0";
}

void Trace(const char* fmt, ...) {
  if (!TraceEnabled()) return;
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to 2047 bytes.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string line = Cp936ToUtf8(buf);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace platform

void OutputDebugStringA(const char* text) {
  if (!text || !platform::TraceEnabled()) return;
  std::fputs(platform::Cp936ToUtf8(text).c_str(), stderr);
}

void OutputDebugStringW(const char16_t* text) {
  if (!text || !platform::TraceEnabled()) return;
  std::fputs(platform::Utf16ToUtf8(text).c_str(), stderr);
}

namespace {
// One value per thread, so a failure in one thread does not overwrite another's.
thread_local DWORD g_lastError = 0;
}
DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD err) { g_lastError = err; }
