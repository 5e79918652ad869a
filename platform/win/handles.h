// Handle types of the window stand-in. Every handle is an opaque value looked up in a table,
// so a stale handle is recognised as such and never reaches freed memory.
#pragma once

#include "platform/base/base.h"

#define DECLARE_TORVANE_HANDLE(name) \
  struct name##__;                   \
  using name = name##__*

DECLARE_TORVANE_HANDLE(HWND);
DECLARE_TORVANE_HANDLE(HINSTANCE);
DECLARE_TORVANE_HANDLE(HKEY);
DECLARE_TORVANE_HANDLE(HRSRC);
DECLARE_TORVANE_HANDLE(HFONT);
DECLARE_TORVANE_HANDLE(HBITMAP);
DECLARE_TORVANE_HANDLE(HBRUSH);
DECLARE_TORVANE_HANDLE(HPEN);
DECLARE_TORVANE_HANDLE(HRGN);
DECLARE_TORVANE_HANDLE(HDC);
DECLARE_TORVANE_HANDLE(HICON);
DECLARE_TORVANE_HANDLE(HMENU);
DECLARE_TORVANE_HANDLE(HACCEL);
#undef DECLARE_TORVANE_HANDLE

using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HANDLE = void*;
using HGLOBAL = void*;
using HGDIOBJ = void*;
using PHKEY = HKEY*;
using LSTATUS = LONG;

#define WINAPI
#define CALLBACK
#define APIENTRY

// MAKEINTRESOURCE: a numbered resource or class is passed as a pointer whose value is below 0x10000.
inline const char* MAKEINTRESOURCEA(uintptr_t id) { return reinterpret_cast<const char*>(id & 0xFFFF); }
inline const char* MAKEINTRESOURCE(uintptr_t id) { return MAKEINTRESOURCEA(id); }
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }
