// Test hooks of the Direct3D stand-in: what each device drew, its back buffer, and ways to make
// device creation fail or a device lost.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/d3dx9.h"
#include "platform/win/raster.h"

namespace platform::gfx::testing {

enum class DrawKind { Clear, BeginScene, EndScene, SpriteBegin, SpriteDraw, SpriteEnd, Text, Present, Reset };

struct DrawRecord {
  explicit DrawRecord(DrawKind k = DrawKind::Clear) : kind(k) {}
  DrawKind kind;
  HRESULT result = S_OK;
  // SpriteDraw: the texture's file (as given to the loader), the source rectangle after
  // clipping to the texture, where its top-left corner lands and the scale it is drawn with.
  std::string texture;
  RECT source{};
  float x = 0, y = 0, scaleX = 1, scaleY = 1;
  // SpriteDraw, Text, Clear: the colour. SpriteBegin: the flags. Text: the format.
  D3DCOLOR color = 0;
  DWORD flags = 0;
  std::string text;  // Text: cp936
  RECT rect{};       // Text: the layout rectangle
};

// The records of one device, oldest first; Take also clears them. Only the most recent ones are
// kept (at least 8192: many frames).
PLATFORM_API std::vector<DrawRecord> DrawRecords(IDirect3DDevice9* device);
PLATFORM_API std::vector<DrawRecord> TakeDrawRecords(IDirect3DDevice9* device);
// The back buffer of a device (X8R8G8B8: alpha is always 0xFF).
PLATFORM_API PixelView BackBuffer(IDirect3DDevice9* device);
// The device most recently created on a window (as focus or device window), or null. No
// reference is added.
PLATFORM_API IDirect3DDevice9* DeviceOfWindow(HWND hwnd);
PLATFORM_API int LiveDeviceCount();

// Direct3DCreate9 answers null while set.
PLATFORM_API void SetDirect3DUnavailable(bool unavailable);
// CreateDevice fails with D3DERR_NOTAVAILABLE while set.
PLATFORM_API void SetDeviceCreationFails(bool fails);
// The device becomes lost: Present answers D3DERR_DEVICELOST and drawing is skipped;
// TestCooperativeLevel answers D3DERR_DEVICELOST `lostChecks` times, then
// D3DERR_DEVICENOTRESET, after which Reset can bring the device back.
PLATFORM_API void LoseDevice(IDirect3DDevice9* device, int lostChecks = 0);
// The next `count` resets of the device fail (and leave it lost) even when they may succeed.
PLATFORM_API void FailNextResets(IDirect3DDevice9* device, int count);
// Clears every hook.
PLATFORM_API void ResetGraphicsHooks();

}  // namespace platform::gfx::testing
