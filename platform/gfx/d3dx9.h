// The D3DX 9 helpers over the software device: matrices, textures from picture files, sprites
// and a text font. Both calling forms the platform had for sprite drawing and font creation
// exist: the older one (scale, rotation centre, rotation and translation given to Draw; a font
// made from a font handle; DrawText without a sprite) and the later one (a sprite transform,
// a font description, DrawText with a sprite argument).
#pragma once

#include <cmath>

#include "platform/gfx/d3d9.h"
#include "platform/win/dt_flags.h"
#include "platform/win/gdi.h"


struct D3DXVECTOR2 {
  float x = 0, y = 0;
  D3DXVECTOR2() = default;
  D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
};
struct D3DXVECTOR3 {
  float x = 0, y = 0, z = 0;
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
  D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44)
      : D3DMATRIX{} {
    _11 = m11, _12 = m12, _13 = m13, _14 = m14, _21 = m21, _22 = m22, _23 = m23, _24 = m24;
    _31 = m31, _32 = m32, _33 = m33, _34 = m34, _41 = m41, _42 = m42, _43 = m43, _44 = m44;
  }
  float& operator()(UINT row, UINT col) { return m[row][col]; }
  float operator()(UINT row, UINT col) const { return m[row][col]; }
  D3DXMATRIX operator*(const D3DXMATRIX& b) const {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
        r.m[i][j] = s;
      }
    return r;
  }
  D3DXMATRIX& operator*=(const D3DXMATRIX& b) { return *this = *this * b; }
};

PLATFORM_API D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
PLATFORM_API D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
PLATFORM_API D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
PLATFORM_API D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
PLATFORM_API D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// Left-handed perspective projection; fovy in radians.
PLATFORM_API D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
// Scaling about a centre (with a rotation of the scaling axes), rotation about a centre, then
// translation; null arguments leave their step out.
PLATFORM_API D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter,
                                                    float scalingRotation, const D3DXVECTOR2* scaling,
                                                    const D3DXVECTOR2* rotationCenter, float rotation,
                                                    const D3DXVECTOR2* translation);

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu, D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu, D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3, D3DX_FILTER_TRIANGLE = 4,
                D3DX_FILTER_BOX = 5, D3DX_FILTER_MIRROR_U = 0x10000, D3DX_FILTER_MIRROR_V = 0x20000,
                D3DX_FILTER_MIRROR_W = 0x40000, D3DX_FILTER_MIRROR = 0x70000;
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

enum D3DXIMAGE_FILEFORMAT : UINT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
};
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// Loads a picture file (a Windows-form cp936 path) into a texture of the given size: the picture
// is resampled to it, and pixels equal to the colour key (when not 0) become transparent black.
PLATFORM_API HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width,
                                                  UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                  D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                  D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                  IDirect3DTexture9** texture);
PLATFORM_API HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                                IDirect3DTexture9** texture);
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA

constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x1, D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 0x2,
                D3DXSPRITE_OBJECTSPACE = 0x4, D3DXSPRITE_BILLBOARD = 0x8, D3DXSPRITE_ALPHABLEND = 0x10,
                D3DXSPRITE_SORT_TEXTURE = 0x20;

struct ID3DXSprite : IUnknown {
  static constexpr IID kIid{0xBA0B762D, 0x7D28, 0x43EC, {0xB9, 0xDC, 0x2F, 0x84, 0x44, 0x3B, 0x06, 0x14}};
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
  virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
  // Sprites are alpha blended unless Begin is given flags without D3DXSPRITE_ALPHABLEND.
  virtual HRESULT Begin(DWORD flags = D3DXSPRITE_ALPHABLEND) = 0;
  // Later form: the rectangle (clipped to the texture; null = the whole texture) placed with
  // its centre point at the position, then through the sprite transform.
  virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                       const D3DXVECTOR3* position, D3DCOLOR color) = 0;
  // Older form: scaling, then rotation about the centre, then translation; the sprite
  // transform is not used.
  virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR2* scaling,
                       const D3DXVECTOR2* rotationCenter, float rotation, const D3DXVECTOR2* translation,
                       D3DCOLOR color) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;

 protected:
  ~ID3DXSprite() = default;
};
PLATFORM_API HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

struct D3DXFONT_DESCA {
  INT Height;
  UINT Width;
  UINT Weight;
  UINT MipLevels;
  BOOL Italic;
  BYTE CharSet;
  BYTE OutputPrecision;
  BYTE Quality;
  BYTE PitchAndFamily;
  CHAR FaceName[32];  // cp936
};
using D3DXFONT_DESC = D3DXFONT_DESCA;

struct ID3DXFont : IUnknown {
  static constexpr IID kIid{0xD79DBB70, 0x5F21, 0x4D36, {0xBB, 0xC2, 0xFF, 0x52, 0x5C, 0x21, 0x3C, 0xDC}};
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
  // cp936 text (count -1: up to the terminating zero) laid out in the rectangle by the DT_*
  // rules. Answers the height of the text, 0 on failure.
  virtual INT DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
  virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                        D3DCOLOR color) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;

 protected:
  ~ID3DXFont() = default;
};
#ifndef DrawText
#define DrawText DrawTextA
#endif

// A text font from a window font handle (its face, height, weight and style).
PLATFORM_API HRESULT D3DXCreateFontA(IDirect3DDevice9* device, HFONT font, ID3DXFont** out);
PLATFORM_API HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                                     UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                                     DWORD quality, DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** out);
PLATFORM_API HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** out);
PLATFORM_API HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const LOGFONTA* desc, ID3DXFont** out);
#define D3DXCreateFont D3DXCreateFontA
#define D3DXCreateFontIndirect D3DXCreateFontIndirectA

using LPD3DXSPRITE = ID3DXSprite*;
using LPD3DXFONT = ID3DXFont*;
