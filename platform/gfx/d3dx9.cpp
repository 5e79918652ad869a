/*
 * Builds transform matrices, loads pictures into textures, and draws sprites and text straight
 * into a software device's target. Both sprite calling forms are reduced to one matrix and an
 * offset, then share a path that clips the source, records the draw and picks the cheapest way to
 * lay down the pixels. Sprites and fonts share a base that holds a device reference and keeps the
 * device's count of default-pool objects. A sprite draw needs an open device scene and a
 * successful Begin before it. The creation functions clear the caller's result pointer before they
 * can fail.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/base/path.h"
#include "platform/gfx/device.h"
#include "platform/gfx/image.h"

using platform::gfx::Device;
using platform::gfx::ImageBuffer;
using platform::gfx::Texture;

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  // Null comes straight back, which the builders below use as their own null check.
  if (!out) return out;
  *out = D3DXMATRIX();
  out->_11 = out->_22 = out->_33 = out->_44 = 1;
  return out;
}

// If any pointer is null, nothing is written and out is returned as it was. out may be the same
// matrix as a or b, since the product is built in a temporary. With row vectors, a takes effect
// before b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  if (out && a && b) *out = *a * *b;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  // One call both rejects a null out and resets the matrix, so only the entries that differ from
  // identity remain to be set.
  if (!D3DXMatrixIdentity(out)) return out;
  out->_11 = sx, out->_22 = sy, out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  if (!D3DXMatrixIdentity(out)) return out;
  out->_41 = x, out->_42 = y, out->_43 = z;
  return out;
}

// For row vectors, (1, 0) goes to (cos, sin). At a quarter turn it lands on (0, 1), which is
// clockwise on a screen whose y axis points down.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  if (!D3DXMatrixIdentity(out)) return out;
  const float c = std::cos(angle), s = std::sin(angle);
  out->_11 = c, out->_12 = s, out->_21 = -s, out->_22 = c;
  return out;
}

// After division by w, which is the input z, depth runs from 0 at zn to 1 at zf. With zn = 1 and
// zf = 2, _33 is 2 and _43 is -2: z = 1 gives 0, and z = 2 gives 2 / 2 = 1. zn and zf must differ,
// and aspect and fovy must not be zero.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  if (!out) return out;
  *out = D3DXMATRIX();
  const float yScale = 1.0f / std::tan(fovy / 2);
  out->_11 = yScale / aspect;
  out->_22 = yScale;
  out->_33 = zf / (zf - zn);
  out->_34 = 1;
  out->_43 = -zn * zf / (zf - zn);
  return out;
}

D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter, float scalingRotation,
                                       const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter, float rotation,
                                       const D3DXVECTOR2* translation) {
  if (!D3DXMatrixIdentity(out)) return out;
  // A scaling rotation matters only when there is a scaling to turn, so without one it does not
  // force the long route.
  if (rotation == 0 && (scalingRotation == 0 || !scaling)) {
    // Scale about a centre, then move: no products needed.
    const float sx = scaling ? scaling->x : 1, sy = scaling ? scaling->y : 1;
    const float cx = scaling && scalingCenter ? scalingCenter->x : 0, cy = scaling && scalingCenter ? scalingCenter->y : 0;
    out->_11 = sx, out->_22 = sy;
    // The term cx - cx * sx keeps the centre in place: with centre 10 and scale 2 it is -10, and
    // 10 maps to 20 - 10 = 10. The translation is added unscaled.
    out->_41 = cx - cx * sx + (translation ? translation->x : 0);
    out->_42 = cy - cy * sy + (translation ? translation->y : 0);
    return out;
  }
  // Each step is multiplied on the right, so for row vectors the steps take effect in the order
  // written. Reordering them changes the result.
  D3DXMATRIX t;
  if (scaling) {
    const D3DXVECTOR2 c = scalingCenter ? *scalingCenter : D3DXVECTOR2(0, 0);
    D3DXMatrixTranslation(&t, -c.x, -c.y, 0), *out *= t;
    // Turning back by the angle lines the scaling axes up with x and y; the opposite turn after
    // the scaling restores the orientation. The comma operator ensures t is filled before it is
    // multiplied in.
    D3DXMatrixRotationZ(&t, -scalingRotation), *out *= t;
    D3DXMatrixScaling(&t, scaling->x, scaling->y, 1), *out *= t;
    D3DXMatrixRotationZ(&t, scalingRotation), *out *= t;
    D3DXMatrixTranslation(&t, c.x, c.y, 0), *out *= t;
  }
  if (rotation != 0) {
    const D3DXVECTOR2 c = rotationCenter ? *rotationCenter : D3DXVECTOR2(0, 0);
    D3DXMatrixTranslation(&t, -c.x, -c.y, 0), *out *= t;
    D3DXMatrixRotationZ(&t, rotation), *out *= t;
    D3DXMatrixTranslation(&t, c.x, c.y, 0), *out *= t;
  }
  // Coming last, the translation is neither scaled nor rotated.
  if (translation) D3DXMatrixTranslation(&t, translation->x, translation->y, 0), *out *= t;
  return out;
}

namespace {

// The smallest power of two not below v: 100 gives 128, 128 stays, 0 gives 1. The 1 << 30 bound
// stops the shift from running p to 0 and looping forever; larger inputs yield 1 << 30.
UINT NextPow2(UINT v) {
  UINT p = 1;
  while (p < v && p < (1u << 30)) p <<= 1;
  return p;
}

// Zero and D3DX_DEFAULT round the file's size up, so a 640x480 picture becomes 1024x512. The other
// two special values keep the file's size, and anything else is taken literally.
UINT PickSize(UINT asked, int fileSize) {
  if (asked == 0 || asked == D3DX_DEFAULT) return NextPow2(static_cast<UINT>(fileSize));
  if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return static_cast<UINT>(fileSize);
  return asked;
}

// Looks at the extension alone, and serves only to fill srcInfo. The cast to unsigned char is
// needed because std::tolower is undefined for negative values, which cp936 bytes can be where
// char is signed.
D3DXIMAGE_FILEFORMAT FileFormatOf(const std::string& path) {
  std::string lower;
  for (char c : path) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  auto ends = [&](const char* e) {
    size_t n = std::strlen(e);
    return lower.size() >= n && lower.compare(lower.size() - n, n, e) == 0;
  };
  if (ends(".bmp")) return D3DXIFF_BMP;
  if (ends(".jpg") || ends(".jpeg")) return D3DXIFF_JPG;
  return D3DXIFF_PNG;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture9** texture) {
  // Cleared before the checks, so a failed call does not leave a stale pointer with the caller.
  if (texture) *texture = nullptr;
  if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;
  platform::gfx::DecodedImage img;
  if (!platform::gfx::DecodeImageFile(platform::ToLinuxPath(srcFile), &img) || img.frames.empty())
    return D3DXERR_INVALIDDATA;
  const UINT w = PickSize(width, img.width), h = PickSize(height, img.height);
  // The limit applies after rounding: by default a 5000-pixel side becomes 8192 and passes, while
  // 8193 becomes 16384 and is refused.
  if (w == 0 || h == 0 || w > 8192 || h > 8192) return D3DERR_INVALIDCALL;
  // Only the first frame is used. Its pixels are moved out, but img.width and img.height stay
  // valid for srcInfo below.
  ImageBuffer pixels = std::move(img.frames[0]);
  // Keying comes before resizing because resampling can mix neighbouring pixels, and a mixed
  // colour would no longer equal the key.
  if (colorKey != 0) platform::gfx::ApplyColorKey(pixels, colorKey);
  pixels = platform::gfx::Resize(pixels, static_cast<int>(w), static_cast<int>(h));
  // Reports the size of the picture in the file, which may differ from the size of the texture.
  if (srcInfo) {
    *srcInfo = D3DXIMAGE_INFO{static_cast<UINT>(img.width), static_cast<UINT>(img.height), 1, 1, D3DFMT_A8R8G8B8,
                              D3DRTYPE_TEXTURE, FileFormatOf(srcFile)};
  }
  *texture = new Texture(static_cast<Device*>(device), std::move(pixels), srcFile, pool);
  return D3D_OK;
}

// Default sizes round up to powers of two, so a 100x60 picture yields a 128x64 texture, in the
// managed pool and without a colour key.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile, IDirect3DTexture9** texture) {
  return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

namespace platform::gfx {
namespace {

using testing::DrawKind;
using testing::DrawRecord;

// A D3DX object of the device's default pool: it holds its device and is counted among the
// device's default-pool objects while it is not lost (from OnLostDevice to OnResetDevice).
template <class Interface>
class DefaultPoolObject : public ComObject<Interface> {
 public:
  // The reference added here belongs to the caller, who must Release it.
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    dev_->AddRef();
    *device = dev_;
    return D3D_OK;
  }
  // The lost_ test makes repeated calls harmless: the object leaves the device's count once,
  // however often it is told.
  HRESULT OnLostDevice() override {
    if (!lost_) dev_->AddDefaultPoolObject(-1);
    lost_ = true;
    return D3D_OK;
  }
  // Counts the object again only if it had been taken out, so a call without a preceding loss
  // changes nothing.
  HRESULT OnResetDevice() override {
    if (lost_) dev_->AddDefaultPoolObject(1);
    lost_ = false;
    return D3D_OK;
  }

 protected:
  explicit DefaultPoolObject(Device* dev) : dev_(dev) {
    dev_->AddRef();
    dev_->AddDefaultPoolObject(1);
  }
  // An object destroyed while lost has already left the count. Release comes last because it may
  // drop the final reference to the device.
  ~DefaultPoolObject() override {
    if (!lost_) dev_->AddDefaultPoolObject(-1);
    dev_->Release();
  }

  Device* dev_;
  bool lost_ = false;
};

// Draws reach the target at once instead of being queued, so the order of calls is the order of
// layering. Begin fixes the blending flags for the draws that follow it, until End.
class Sprite final : public DefaultPoolObject<ID3DXSprite> {
 public:
  explicit Sprite(Device* dev) : DefaultPoolObject(dev) { D3DXMatrixIdentity(&transform_); }
  HRESULT GetTransform(D3DXMATRIX* t) override {
    if (!t) return D3DERR_INVALIDCALL;
    *t = transform_;
    return D3D_OK;
  }
  HRESULT SetTransform(const D3DXMATRIX* t) override {
    if (!t) return D3DERR_INVALIDCALL;
    transform_ = *t;
    return D3D_OK;
  }
  // Failed attempts are recorded too. The flags are stored only on success, so a nested Begin
  // fails without disturbing the blending of the batch already open.
  HRESULT Begin(DWORD flags) override {
    DrawRecord rec{DrawKind::SpriteBegin};
    rec.flags = flags;
    rec.result = begun_ || lost_ ? D3DERR_INVALIDCALL : D3D_OK;
    if (SUCCEEDED(rec.result)) begun_ = true, flags_ = flags;
    dev_->Record(rec);
    return rec.result;
  }
  // The centre is subtracted before the transform and is therefore scaled with it. With position
  // 100, centre 16 and a transform that only scales by 2, the left edge lands at (100 - 16) * 2 =
  // 168.
  HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
               const D3DXVECTOR3* position, D3DCOLOR color) override {
    D3DXMATRIX m = transform_;
    const float cx = center ? center->x : 0, cy = center ? center->y : 0;
    const float px = position ? position->x : 0, py = position ? position->y : 0;
    return DrawWith(texture, srcRect, m, px - cx, py - cy, color);
  }
  // The whole placement is in the matrix, so the offset is zero. The rotation centre is measured
  // after scaling, and the translation is in target pixels.
  HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR2* scaling,
               const D3DXVECTOR2* rotationCenter, float rotation, const D3DXVECTOR2* translation,
               D3DCOLOR color) override {
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, nullptr, 0, scaling, rotationCenter, rotation, translation);
    return DrawWith(texture, srcRect, m, 0, 0, color);
  }
  // Nothing is pending, because draws are not queued; this only reports whether a batch is open.
  HRESULT Flush() override { return begun_ ? D3D_OK : D3DERR_INVALIDCALL; }
  // The result is taken before begun_ is cleared, so a second End in a row reports
  // D3DERR_INVALIDCALL.
  HRESULT End() override {
    DrawRecord rec{DrawKind::SpriteEnd};
    rec.result = begun_ ? D3D_OK : D3DERR_INVALIDCALL;
    begun_ = false;
    dev_->Record(rec);
    return rec.result;
  }
  // Losing the device also closes an open batch. Begin then fails until OnResetDevice has been
  // called.
  HRESULT OnLostDevice() override {
    begun_ = false;
    return DefaultPoolObject::OnLostDevice();
  }

 private:
  // The rectangle's corner (u, v) lands at ((u + ox, v + oy) * m).
  HRESULT DrawWith(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXMATRIX& m, float ox, float oy,
                   D3DCOLOR color) {
    DrawRecord rec{DrawKind::SpriteDraw};
    rec.color = color;
    if (!begun_ || !texture || !dev_->inScene()) {
      rec.result = D3DERR_INVALIDCALL;
      dev_->Record(rec);
      return rec.result;
    }
    // The cast is unchecked, so the texture must be one of this library's own Texture objects.
    auto* tex = static_cast<Texture*>(texture);
    const ImageBuffer& img = tex->image();
    const RECT whole{0, 0, img.width, img.height};
    const RECT r = srcRect ? *srcRect : whole;
    // With r.left = -10, c.left is 0 and u0 below becomes ox + 10, so the visible part stays put
    // instead of sliding left. A rectangle wholly outside the texture gives an empty or inverted
    // c, caught further down.
    const RECT c{std::max(r.left, whole.left), std::max(r.top, whole.top), std::min(r.right, whole.right),
                 std::min(r.bottom, whole.bottom)};
    // Clipping the left or top edge moves what remains to where it lies in the full rectangle.
    const float u0 = ox + static_cast<float>(c.left - r.left), v0 = oy + static_cast<float>(c.top - r.top);
    rec.source = c;
    rec.x = u0 * m._11 + v0 * m._21 + m._41;
    rec.y = u0 * m._12 + v0 * m._22 + m._42;
    rec.scaleX = m._11;
    rec.scaleY = m._22;
    // Recorded before the empty and lost tests, so a valid draw that touches no pixels still shows
    // up and still succeeds.
    dev_->Record(rec, tex->path());
    if (c.right <= c.left || c.bottom <= c.top || dev_->lost()) return D3D_OK;
    BlitOp op;
    op.src = img.px.data();
    op.srcStride = img.width;
    op.sl = c.left, op.st = c.top, op.sr = c.right, op.sb = c.bottom;
    // dx and dy are where the clipped source corner lands, so the blit measures its source offsets
    // from (sl, st).
    op.m11 = m._11, op.m12 = m._12, op.m21 = m._21, op.m22 = m._22, op.dx = rec.x, op.dy = rec.y;
    op.modulate = color;
    op.blend = (flags_ & D3DXSPRITE_ALPHABLEND) != 0;
    op.keepDestAlpha = true;
    // The determinant is the change in area. A 1:1 draw counts as magnifying; a sprite stretched 2
    // times across and shrunk to a quarter down gives 0.5 and does not.
    const bool magnifying = std::fabs(m._11 * m._22 - m._12 * m._21) >= 1.0f;
    op.filter = dev_->SpriteFilter(magnifying);
    // A draw that leaves nothing of what was there (the board's background) becomes the frame's
    // base: its pixels are laid down where the tiles do not cover them, with the tiles.
    if (CoversWithOpaque(op, tex)) {
      // The two numbers name the source pixel that falls on the target's top left corner: with sl
      // = 0 and dx = -20, that is column 20.
      dev_->SetBasePicture(tex, op.sl - static_cast<int>(op.dx), op.st - static_cast<int>(op.dy));
      return D3D_OK;
    }
    // A scaled sprite drawn before (the board's tiles, every frame) is only laid over.
    if (const ResampledBlit* scaled = tex->Resampled(op)) {
      // The stored picture's offset is relative to the whole pixel at or below the position, hence
      // floor. A plain cast would round negative positions the wrong way. A null from Resampled
      // falls through to the general blit.
      const int left = static_cast<int>(std::floor(op.dx)) + scaled->left;
      const int top = static_cast<int>(std::floor(op.dy)) + scaled->top;
      const PixelView back = dev_->targetFor({left, top, left + scaled->width, top + scaled->height});
      BlitResampled(back, *scaled, op.dx, op.dy, {0, 0, back.width, back.height});
      return D3D_OK;
    }
    const PixelView back = dev_->targetFor(Bounds(op));
    Blit(back, op, {0, 0, back.width, back.height});
    return D3D_OK;
  }

  // Whether op leaves no pixel of the target as it was: drawn 1:1 at whole pixels over all of
  // it, from pixels that are all opaque where they land (or copied without blending).
  bool CoversWithOpaque(const BlitOp& op, Texture* tex) const {
    // A tint other than opaque white would change the pixels, so such a draw cannot stand in for
    // the picture itself.
    if (op.m11 != 1 || op.m22 != 1 || op.m12 != 0 || op.m21 != 0 || op.modulate != 0xFFFFFFFFu) return false;
    // The size bound keeps the casts to int below within range. A NaN position is refused too, as
    // it never equals its own floor.
    if (op.dx != std::floor(op.dx) || op.dy != std::floor(op.dy) || std::fabs(op.dx) > 1e7f || std::fabs(op.dy) > 1e7f)
      return false;
    const int w = dev_->backWidth(), h = dev_->backHeight();
    const int x = static_cast<int>(op.dx), y = static_cast<int>(op.dy);
    // The picture must start at or before the origin and reach the far edges: 1000 pixels wide at
    // x = -100 covers a 900-pixel target but not one of 901.
    if (x > 0 || y > 0 || x + (op.sr - op.sl) < w || y + (op.sb - op.st) < h) return false;
    // Only the part of the texture that lands on the target has to be opaque, so the target's
    // rectangle is shifted into texture coordinates. Without blending, alpha plays no part in
    // coverage.
    return !op.blend || tex->Opaque({op.sl - x, op.st - y, op.sl - x + w, op.st - y + h});
  }

  // The target pixels op can touch, with a pixel to spare.
  ClipRect Bounds(const BlitOp& op) const {
    const ClipRect all{0, 0, dev_->backWidth(), dev_->backHeight()};
    const float w = static_cast<float>(op.sr - op.sl), h = static_cast<float>(op.sb - op.st);
    float minX = op.dx, maxX = op.dx, minY = op.dy, maxY = op.dy;
    // The corner at (0, 0) is already in the starting values; these are the other three. Checking
    // all four covers rotation and mirroring, where any corner may be the outermost.
    for (const auto& [u, v] : {std::pair{w, 0.0f}, std::pair{0.0f, h}, std::pair{w, h}}) {
      const float x = u * op.m11 + v * op.m21 + op.dx, y = u * op.m12 + v * op.m22 + op.dy;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Written as a negated "all within range" so that a NaN, which fails every comparison, also
    // selects the whole target and is not cast to int.
    if (!(std::fabs(minX) < 1e7f && std::fabs(maxX) < 1e7f && std::fabs(minY) < 1e7f && std::fabs(maxY) < 1e7f))
      return all;
    // A span from 10.3 to 20.2 becomes 9 to 22. The result is not clipped to the target and may be
    // negative.
    return {static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1,
            static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1};
  }

  D3DXMATRIX transform_;
  bool begun_ = false;
  DWORD flags_ = 0;
};

class Font final : public DefaultPoolObject<ID3DXFont> {
 public:
  // The description is kept as given for GetDescA, while drawing uses the font opened from the
  // request.
  Font(Device* dev, const D3DXFONT_DESCA& desc, const FontRequest& request)
      : DefaultPoolObject(dev), desc_(desc), font_(OpenFont(request)) {}
  HRESULT GetDescA(D3DXFONT_DESCA* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
  }
  INT DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override {
    return DrawTextA(nullptr, text, count, rect, format, color);
  }
  // The sprite is not consulted: text goes straight to the target, and it still lands above
  // earlier sprites because those are drawn at once.
  INT DrawTextA(ID3DXSprite*, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override {
    if (!text) return 0;
    // A negative count reads to the terminating zero. Otherwise exactly count bytes are taken, so
    // the caller must supply that many.
    std::string_view s = count < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(count));
    RECT none{0, 0, 0, 0};
    RECT* r = rect ? rect : &none;
    // Without a rectangle the text starts at the origin, and clipping has to be off because the
    // substitute rectangle is empty.
    if (!rect) format |= DT_NOCLIP;
    // Measuring comes before the scene and loss checks, so it works at any time, and it is not
    // recorded as a draw.
    if (format & DT_CALCRECT) return DrawTextLayout(*font_, nullptr, s, r, format, color);
    DrawRecord rec{DrawKind::Text};
    rec.text = std::string(s);
    rec.rect = *r;
    rec.flags = format;
    rec.color = color;
    if (lost_ || !dev_->inScene()) {
      rec.result = D3DERR_INVALIDCALL;
      dev_->Record(rec);
      return 0;
    }
    dev_->Record(rec);
    // On a lost device the text is laid out without a target, so the caller still gets a height
    // and not the 0 that means failure.
    if (dev_->lost()) return DrawTextLayout(*font_, nullptr, s, r, format, color, nullptr, true);
    PixelView v = dev_->target();
    return DrawTextLayout(*font_, &v, s, r, format, color, nullptr, true);
  }

 private:
  D3DXFONT_DESCA desc_;
  std::shared_ptr<TextFont> font_;
};

// The shared end of the font creation functions. Underline is a separate argument because the
// description has no field for it.
HRESULT MakeFont(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, bool underline, ID3DXFont** out) {
  if (out) *out = nullptr;
  if (!device || !out) return D3DERR_INVALIDCALL;
  FontRequest request;
  // The length is bounded by the array, so a name that fills all 32 bytes without a terminator is
  // not read past its end.
  request.face.assign(desc.FaceName, strnlen(desc.FaceName, sizeof desc.FaceName));
  request.height = desc.Height;
  // Zero leaves the weight open and becomes 400, the normal weight.
  request.weight = desc.Weight == 0 ? 400 : static_cast<int>(desc.Weight);
  request.italic = desc.Italic != 0;
  request.underline = underline;
  *out = new Font(static_cast<Device*>(device), desc, request);
  return D3D_OK;
}

D3DXFONT_DESCA DescOf(INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic, DWORD charSet,
                      DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  D3DXFONT_DESCA d{};
  d.Height = height, d.Width = width, d.Weight = weight, d.MipLevels = mipLevels, d.Italic = italic;
  d.CharSet = static_cast<BYTE>(charSet), d.OutputPrecision = static_cast<BYTE>(outputPrecision);
  d.Quality = static_cast<BYTE>(quality), d.PitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // At most 31 bytes are copied into the zeroed array, so the name stays terminated; a 40-byte
  // name is cut.
  if (face) std::memcpy(d.FaceName, face, std::min(std::strlen(face), sizeof d.FaceName - 1));
  return d;
}

}  // namespace
}  // namespace platform::gfx

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
  if (sprite) *sprite = nullptr;
  if (!device || !sprite) return D3DERR_INVALIDCALL;
  *sprite = new platform::gfx::Sprite(static_cast<Device*>(device));
  return D3D_OK;
}

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, HFONT font, ID3DXFont** out) {
  if (out) *out = nullptr;
  platform::win::FontInfo info;
  // Checks only the handle; a null device or out is caught in MakeFont.
  if (!font || !platform::win::GetFontInfo(font, &info)) return D3DERR_INVALIDCALL;
  return platform::gfx::MakeFont(
      device,
      platform::gfx::DescOf(info.height, 0, static_cast<UINT>(info.weight), 1, info.italic, info.charSet, 0, 0, 0,
                            info.face.c_str()),
      info.underline, out);
}

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName,
                        ID3DXFont** out) {
  return platform::gfx::MakeFont(device,
                                 platform::gfx::DescOf(height, width, weight, mipLevels, italic, charSet,
                                                       outputPrecision, quality, pitchAndFamily, faceName),
                                 false, out);
}

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** out) {
  // desc is dereferenced in the call below, so null is handled here, with out cleared as MakeFont
  // would do.
  if (!desc) {
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return platform::gfx::MakeFont(device, *desc, false, out);
}

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const LOGFONTA* lf, ID3DXFont** out) {
  if (!lf) {
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // The extra zero byte terminates a name that fills all LF_FACESIZE bytes, which DescOf needs
  // because it measures the name with strlen.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf->lfFaceName, LF_FACESIZE);
  return platform::gfx::MakeFont(
      device,
      platform::gfx::DescOf(lf->lfHeight, static_cast<UINT>(lf->lfWidth), static_cast<UINT>(lf->lfWeight), 1,
                            lf->lfItalic, lf->lfCharSet, lf->lfOutPrecision, lf->lfQuality, lf->lfPitchAndFamily,
                            face),
      lf->lfUnderline != 0, out);
}
