// The DirectInput 8 stand-in: the system keyboard only. Its 256-byte state by scan code comes
// from the window stand-in's key state; in foreground mode it is seen only while the window of
// the cooperative level is in the foreground. A key pressed since the device's last read reads
// as down in the next one even when it was released again in between.
#pragma once

#include <cstdint>

#include "platform/base/base.h"
#include "platform/com/com.h"
#include "platform/win/handles.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

inline constexpr GUID GUID_SysKeyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_SysMouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;
constexpr DWORD DISCL_NOWINKEY = 0x10;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = E_ACCESSDENIED;
constexpr HRESULT DIERR_DEVICENOTREG = REGDB_E_CLASSNOTREG;
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);

// A device data format; the keyboard knows only the standard one, c_dfDIKeyboard.
struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  DWORD dwDataSize;
  DWORD dwNumObjs;
  const void* rgodf;
};
PLATFORM_API extern const DIDATAFORMAT c_dfDIKeyboard;

struct IDirectInputDevice8 : IUnknown {
  static constexpr IID kIid{0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // Copies the 256-byte keyboard state (bit 7 of a scan code's byte set while it is down).
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

 protected:
  ~IDirectInputDevice8() = default;
};

struct IDirectInput8 : IUnknown {
  static constexpr IID kIid{0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
  virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8** out, IUnknown* outer) = 0;

 protected:
  ~IDirectInput8() = default;
};

inline constexpr IID IID_IDirectInput8 = IDirectInput8::kIid;
inline constexpr IID IID_IDirectInputDevice8 = IDirectInputDevice8::kIid;
#define IID_IDirectInput8A IID_IDirectInput8
#define IID_IDirectInput8W IID_IDirectInput8

PLATFORM_API HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out,
                                        IUnknown* outer);

// Scan codes of the keyboard state.
enum : uint8_t {
  DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06,
  DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B, DIK_MINUS = 0x0C,
  DIK_EQUALS = 0x0D, DIK_BACK = 0x0E, DIK_TAB = 0x0F, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12,
  DIK_R = 0x13, DIK_T = 0x14, DIK_Y = 0x15, DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19,
  DIK_LBRACKET = 0x1A, DIK_RBRACKET = 0x1B, DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D, DIK_A = 0x1E,
  DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22, DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25,
  DIK_L = 0x26, DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28, DIK_GRAVE = 0x29, DIK_LSHIFT = 0x2A,
  DIK_BACKSLASH = 0x2B, DIK_Z = 0x2C, DIK_X = 0x2D, DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30,
  DIK_N = 0x31, DIK_M = 0x32, DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35,
  DIK_RSHIFT = 0x36, DIK_MULTIPLY = 0x37, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
  DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F, DIK_F6 = 0x40,
  DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44, DIK_NUMLOCK = 0x45, DIK_SCROLL = 0x46,
  DIK_F11 = 0x57, DIK_F12 = 0x58,
  // Extended keys: their scan code with bit 7 set.
  DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_RMENU = 0xB8, DIK_HOME = 0xC7, DIK_UP = 0xC8,
  DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_END = 0xCF, DIK_DOWN = 0xD0,
  DIK_NEXT = 0xD1, DIK_INSERT = 0xD2, DIK_DELETE = 0xD3,
};

namespace platform::input {

// Test hooks. LoseKeyboard: every acquired keyboard loses its acquisition (its next state read
// answers DIERR_INPUTLOST), and the next `acquireFailures` calls of Acquire answer
// DIERR_INPUTLOST before one succeeds again.
PLATFORM_API void LoseKeyboard(int acquireFailures = 0);
// Makes DirectInput8Create (object) or CreateDevice (device) fail until reset.
PLATFORM_API void SetCreateFailure(bool objectFails, bool deviceFails);
// Number of Acquire calls so far (any answer), for tests that bound a re-acquire loop.
PLATFORM_API int AcquireCalls();
// Clears the hooks and the count.
PLATFORM_API void ResetInputHooks();

}  // namespace platform::input
