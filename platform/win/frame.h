// Frame-window services of the window stand-in: window placement (the normal rectangle kept
// while a window is maximised or minimised), the non-client messages' records and hit-test
// codes, the sizing cursors, and accelerator tables.
//
// The stand-in draws no frames: the client area stays the whole window rectangle whatever a
// window answers to WM_NCCALCSIZE (the message is sent on every size change, for the window's
// own bookkeeping). Maximising asks WM_GETMINMAXINFO for the maximised position and size
// (the screen by default) and sends WM_SIZE with SIZE_MAXIMIZED.
#pragma once

#include "platform/win/module.h"
#include "platform/win/window.h"

// ---- Non-client -------------------------------------------------------------------------------
constexpr int HTSYSMENU = 3, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
              HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17,
              HTBORDER = 18, HTCLOSE = 20;
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};
// WM_SIZING edges
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// ---- Sizing cursors (standard cursors, passed as the name with a null module) -----------------
inline const char* const IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline const char* const IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline const char* const IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline const char* const IDC_SIZENS = MAKEINTRESOURCEA(32645);

// ---- Placement ---------------------------------------------------------------------------------
constexpr UINT WPF_SETMINPOSITION = 0x1, WPF_RESTORETOMAXIMIZED = 0x2;
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
// showCmd: SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED or SW_SHOWNORMAL; rcNormalPosition the rectangle
// the window has when restored (its current one while it is neither maximised nor minimised).
PLATFORM_API BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Sets the restored rectangle (and moves the window there when it is restored), then applies
// showCmd when it differs from the window's state. length must be sizeof(WINDOWPLACEMENT).
PLATFORM_API BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// ---- Accelerators ------------------------------------------------------------------------------
constexpr BYTE FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
PLATFORM_API HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
// From the module's ACCELERATORS resource (8 bytes an entry: flags, key, command, 0).
PLATFORM_API HACCEL LoadAcceleratorsA(HINSTANCE inst, LPCSTR name);
PLATFORM_API int CopyAcceleratorTableA(HACCEL table, ACCEL* out, int count);  // count 0: the size
PLATFORM_API BOOL DestroyAcceleratorTable(HACCEL table);
// A WM_KEYDOWN or WM_SYSKEYDOWN that matches an entry (virtual key with the Ctrl, Shift and
// Alt state, or a character key with its code) is sent to hwnd as WM_COMMAND (1 in the high
// word, the command in the low word); answers whether it matched.
PLATFORM_API int TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg);

#define CreateAcceleratorTable CreateAcceleratorTableA
#define LoadAccelerators LoadAcceleratorsA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
