// Shared state of the window stand-in (not part of its API).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace platform::win::detail {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareNoCase(a, b) < 0; }
};

// One value for every handle of every kind, so handles never collide.
uintptr_t NextHandleValue();

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE inst = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  HICON iconSmall = nullptr;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE inst = nullptr;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // z-order, top first
  RECT rect{};  // relative to the parent's client area, or screen
  int id = 0;
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;
  std::string text;
  HFONT font = nullptr;
  std::map<std::string, HANDLE, NoCaseLess> props;
  bool destroying = false;
  bool hasUpdate = false;
  bool erase = false;
  RECT update{};
  uint64_t invalidations = 0;  // counts InvalidateRect calls
  std::unique_ptr<Surface> surface;
  // Dialog data
  bool isDialog = false;
  SIZE baseUnits{6, 13};
  HFONT ownedFont = nullptr;  // the template font a dialog created
  bool dialogEnded = false;   // EndDialog was called (cleared when the dialog is shown again)
  INT_PTR dialogResult = 0;
  int defId = 0;              // the default button's id (DM_SETDEFID), 0 for none
  // Placement (frame.cpp): the rectangle of the restored window while it is maximised or
  // minimised.
  RECT normalRect{};
  bool normalSaved = false;
};

struct WindowSystem {
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevels;  // z-order, top first
  std::map<std::string, std::vector<std::shared_ptr<WindowClass>>, NoCaseLess> classes;
  ATOM nextAtom = 0xC000;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  POINT cursorPos{};
};
WindowSystem& Ws();

std::shared_ptr<Window> Find(HWND hwnd);
// Calls a window procedure; an exception is caught and traced here and answers 0.
LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void KillTimersOf(HWND hwnd);
void ResetTimersAndQueue();
void ResetInput();
void ResetGdi();
void ResetModuleApps();
// When `p` lies inside the data of a loaded resource: true, and the bytes from `p` to the
// end of that resource in `left`. Memory that is no resource answers false.
bool ResourceBytesFrom(const void* p, size_t* left);
void ResetDialogs();
void DestroyAllWindows();
void EnsureStandardClasses();
void DeliverMouse(HWND target, UINT msg, int x, int y, bool viaCapture);
void UpdateButtonState(UINT msg);
WPARAM MouseKeyFlags();
HWND FirstWindowWithUpdate();

// The dialog manager's share of input and default handling (dialog.cpp): Enter and Esc of a
// dialog (true when the key was taken), the move of a window dragged by its caption (true while
// a drag takes the mouse), and the window procedures of the standard controls.
bool DialogKeyHook(HWND target, UINT vk, LPARAM lParam);
bool DragMouseHook(UINT msg, POINT screen);
void BeginCaptionDrag(HWND hwnd, POINT screen);
WNDPROC StandardControlProc(const std::string& className);
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);  // list_box.cpp
LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);  // combo_box.cpp
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);  // edit_control.cpp

// A bitmap handle over the bytes of a BMP or PNG file (null when the header is not one).
HBITMAP BitmapFromFileBytes(std::string bytes);

// The tooltip control's procedure (tooltip.cpp).
WNDPROC ToolTipProc();

// Frame services (frame.cpp): a window's maximised or restored rectangle after ShowWindow
// changed its state bits from `oldStyle`; WM_NCCALCSIZE before a size change takes effect.
void ApplyShowState(HWND hwnd, DWORD oldStyle);
void SendNcCalcSize(HWND hwnd, WINDOWPOS* pos);

// Cursors and icons (GDI handle table).
HICON MakeCursorObject(HINSTANCE module, int resId, const std::string& name, const std::string& bytes, bool shared);

// Pens, pixel bitmaps and regions (gdi.cpp and gdi_shapes.cpp). A pixel bitmap hands out its
// pixels, which live as long as the bitmap. SelectedPen is false for the null pen.
HBITMAP MakePixelBitmap(int width, int height, uint32_t fill, uint32_t** bits);
HPEN MakePen(COLORREF color, int width, bool none);
bool SelectedPen(HDC dc, COLORREF* color, int* width);
BOOL DeleteRegionObject(HGDIOBJ obj);  // FALSE for anything that is not a region
DWORD RegionObjectType(HGDIOBJ obj);   // OBJ_REGION for a region, else 0
// The system's libraries that are always loaded ("USER32.DLL") and what they export.
HMODULE SystemModuleHandle(const char* name);
FARPROC SystemProc(HMODULE module, const char* name);

}  // namespace platform::win::detail
