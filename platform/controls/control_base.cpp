/*
 * Gives controls a child window of one shared class and counts what keeps the module loaded.
 * CreateControlChild registers the class when it is missing, creates the window and attaches the
 * caller's slot and handler as window properties. ControlWindowProc reads them back to route
 * messages to the handler, and clears the slot when the window is destroyed. Both pointers are
 * borrowed, so they must stay valid as long as the window. ModuleCanUnload agrees once the object
 * and lock counts are both zero.
 */
#include "platform/controls/control_base.h"

#include <atomic>

namespace ptb_controls {

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
constexpr const char* kWindowClass = "PtbControlWindow";
constexpr const char* kSlotProp = "PtbControlSlot";
constexpr const char* kHandlerProp = "PtbControlHandler";

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCDESTROY) {
    // Without this, a control whose parent was destroyed would keep a dead handle and later pass
    // it to DestroyWindow.
    if (auto* slot = static_cast<HWND*>(GetPropA(hwnd, kSlotProp))) *slot = nullptr;
    RemovePropA(hwnd, kSlotProp);
    RemovePropA(hwnd, kHandlerProp);
  } else if (msg == WM_ERASEBKGND) {
    if (auto* handler = static_cast<ControlWindowHandler*>(GetPropA(hwnd, kHandlerProp))) {
      RECT client{};
      GetClientRect(hwnd, &client);
      if (handler->OnControlPaint(reinterpret_cast<HDC>(wParam), client)) return 1;
    }
  } else if (msg == WM_PAINT) {
    if (GetPropA(hwnd, kHandlerProp)) {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; otherwise WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);  // erases through the handler when due
      EndPaint(hwnd, &ps);
      return 0;
    }
  } else if (msg >= WM_USER) {
    if (auto* handler = static_cast<ControlWindowHandler*>(GetPropA(hwnd, kHandlerProp))) {
      handler->OnControlMessage(msg, wParam, lParam);
      return 0;
    }
  } else if (auto* handler = static_cast<ControlWindowHandler*>(GetPropA(hwnd, kHandlerProp))) {
    LRESULT result = 0;
    if (handler->OnControlWindowMessage(hwnd, msg, wParam, lParam, &result)) return result;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void LockModule(bool lock) { lock ? ++g_locks : --g_locks; }
bool ModuleCanUnload() { return g_objects == 0 && g_locks == 0; }

HWND CreateControlChild(HWND parent, const RECT* rect, UINT id, const char* name, bool visible, HWND* slot,
                        ControlWindowHandler* handler) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExA(nullptr, kWindowClass, &existing)) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ControlWindowProc;
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
  }
  RECT r{};
  if (rect) r = *rect;
  const DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0);
  HWND hwnd = CreateWindowExA(0, kWindowClass, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  if (!hwnd) return nullptr;
  *slot = hwnd;
  // The properties are set after creation, so messages sent while the window is being created go
  // to DefWindowProcA.
  SetPropA(hwnd, kSlotProp, slot);
  if (handler) SetPropA(hwnd, kHandlerProp, handler);
  return hwnd;
}

void ForgetWindowClass() { UnregisterClassA(kWindowClass, nullptr); }

}  // namespace ptb_controls
