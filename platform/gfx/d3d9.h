// The Direct3D 9 stand-in: a software device that draws into its back buffer and presents it
// into the device window's surface. Only what the board scene uses exists; values keep the
// numbers the platform gives them.
#pragma once

#include "platform/base/base.h"
#include "platform/com/com.h"
#include "platform/win/handles.h"

using D3DCOLOR = DWORD;
// Each channel is cut to its low byte before it is shifted, so 256 wraps to 0 instead of clamping
// to 255 and cannot spill into its neighbour. D3DCOLOR_ARGB(0xFF, 0x10, 0x20, 0x30) gives
// 0xFF102030.
constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Alpha is fixed at 0xFF, so the colour is opaque: D3DCOLOR_XRGB(255, 0, 0) is 0xFFFF0000.
constexpr D3DCOLOR D3DCOLOR_XRGB(uint32_t r, uint32_t g, uint32_t b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }

// The names list channels from the highest bits down, so an A8R8G8B8 pixel has the same layout as
// a D3DCOLOR.
enum D3DFORMAT : UINT {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_D24S8 = 75,
  D3DFMT_D16 = 80,
};
enum D3DDEVTYPE : UINT { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DSWAPEFFECT : UINT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DMULTISAMPLE_TYPE : UINT { D3DMULTISAMPLE_NONE = 0 };
enum D3DPOOL : UINT { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DRESOURCETYPE : UINT { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };
// The values are sparse: a table indexed directly by state would need 257 entries to reach
// D3DTS_WORLD.
enum D3DTRANSFORMSTATETYPE : UINT { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_TEXTURE0 = 16, D3DTS_WORLD = 256 };
enum D3DRENDERSTATETYPE : UINT {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
};
// Numbering starts at 1, so a zeroed state value is none of these modes; switching culling off
// takes D3DCULL_NONE explicitly.
enum D3DCULL : UINT { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DSAMPLERSTATETYPE : UINT {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
};
enum D3DTEXTUREFILTERTYPE : UINT {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;
// Single bits, to be combined with |. Direct3D expects one of the software, hardware and mixed
// vertex processing bits in a device's flags.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2, D3DCREATE_MULTITHREADED = 0x4,
                D3DCREATE_PUREDEVICE = 0x10, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
                D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40, D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
// Zero is the default interval, so zeroed present parameters ask for it. The immediate value uses
// the top bit and needs an unsigned 32-bit field.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1,
               D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr DWORD D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2, D3DCLEAR_STENCIL = 0x4;

// The code fills the low 16 bits and must stay below 0x10000, or it would alter the facility bits.
// The set top bit makes the result negative, which is what FAILED tests: 2152 is 0x868, giving
// 0x88760868.
constexpr HRESULT MAKE_D3DHRESULT(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MAKE_D3DHRESULT(2072);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MAKE_D3DHRESULT(2087);
constexpr HRESULT D3DERR_NOTFOUND = MAKE_D3DHRESULT(2150);
constexpr HRESULT D3DERR_MOREDATA = MAKE_D3DHRESULT(2151);
constexpr HRESULT D3DERR_DEVICELOST = MAKE_D3DHRESULT(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MAKE_D3DHRESULT(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MAKE_D3DHRESULT(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MAKE_D3DHRESULT(380);
constexpr HRESULT D3DERR_INVALIDCALL = MAKE_D3DHRESULT(2156);

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// No member has a default value, so a local variable must be zeroed before the wanted fields are
// set. CreateDevice and Reset take it by non-const pointer, so an implementation may write to it.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct D3DRECT {
  LONG x1, y1, x2, y2;
};

// Both views share the same 16 floats, row by row: _43 is m[3][2]. The D3DX helpers treat points
// as row vectors, so a translation sits in _41, _42 and _43.
struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
};

// Declared ahead because the two interfaces name each other: CreateDevice hands out a device, and
// GetDirect3D leads back from it.
struct IDirect3DDevice9;

struct IDirect3D9 : IUnknown {
  static constexpr IID kIid{0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) = 0;

 protected:
  // Protected and non-virtual, so deleting through an interface pointer does not compile; callers
  // give an object up with Release. The other interfaces here do the same.
  ~IDirect3D9() = default;
};

struct IDirect3DBaseTexture9 : IUnknown {
  virtual DWORD GetLevelCount() = 0;

 protected:
  ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  static constexpr IID kIid{0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

// Drawing goes between BeginScene and EndScene, and Present follows once the frame is complete.
// Code written against this interface must also expect the device to become lost and need a Reset.
struct IDirect3DDevice9 : IUnknown {
  static constexpr IID kIid{0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
  // D3D_OK; D3DERR_DEVICELOST while lost; D3DERR_DEVICENOTRESET once a reset may succeed.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT GetDirect3D(IDirect3D9** d3d) = 0;
  // Sprites and fonts count themselves with the device as default-pool objects. Call their
  // OnLostDevice before this, which takes them out of the count, and their OnResetDevice after it
  // succeeds, which puts them back.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const void* dirtyRegion) = 0;
  // Sprite draws and text output are refused with D3DERR_INVALIDCALL outside a scene; measuring
  // text is not.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Clears the target; depth and stencil values are accepted and ignored (there is no depth buffer).
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  // The sprite code takes its placement from its own matrix, not from the transforms set here.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

// Shares the value of S_OK, so results can be tested with SUCCEEDED and FAILED as well as compared
// with D3D_OK.
constexpr HRESULT D3D_OK = S_OK;

// Null when the Direct3D runtime cannot be had.
PLATFORM_API IDirect3D9* Direct3DCreate9(UINT sdkVersion);

using LPDIRECT3D9 = IDirect3D9*;
using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;
using LPDIRECT3DTEXTURE9 = IDirect3DTexture9*;
