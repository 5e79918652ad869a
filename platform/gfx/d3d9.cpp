/*
 * Implements a Direct3D 9 device that draws with the processor into plain 32-bit pixels. Direct3D
 * validates the parameters and creates a Device, which records its calls and keeps state for the
 * drawing code. A whole-target clear or background picture is not painted at once but noted in
 * base_ as owed, and Settle fills single rows when target, targetFor or Present needs them. The
 * frame lives in back_ or, after a suitable Present, in the window's own surface, so code must
 * reach pixels through those accessors. Textures cache resampled sprites and opacity answers, and
 * must settle any base that still points at them before they go.
 */
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/gfx/device.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace platform::gfx {
namespace {

// This switch and the next make creation fail on demand. They are process-wide and stay set until
// changed or until ResetGraphicsHooks clears them.
bool g_d3dUnavailable = false;
bool g_deviceCreationFails = false;
std::vector<Device*> g_devices;             // live devices
std::map<HWND, Device*> g_deviceOfWindow;  // most recent device per window
// Checked after a zero back buffer size has been replaced by the client size, so it bounds derived
// sizes too.
constexpr UINT kMaxSize = 8192;

// Stands in for any transform that was never set, see GetTransform.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

}  // namespace

// Offers one adapter, whose mode is taken from the system metrics and held to at least 1 x 1.
class Direct3D final : public ComObject<IDirect3D9> {
 public:
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    mode->Width = static_cast<UINT>(std::max(1, GetSystemMetrics(SM_CXSCREEN)));
    mode->Height = static_cast<UINT>(std::max(1, GetSystemMetrics(SM_CYSCREEN)));
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
    // The out pointer is cleared before the other checks, so after each later failure the caller
    // holds null and not a stale device.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    // Clearing the lowest set bit leaves zero only for a single flag: software 0x20 gives 0x20 &
    // 0x1F = 0, while software with hardware, 0x60 & 0x5F, leaves 0x40 and is refused.
    if (vp == 0 || (vp & (vp - 1)) != 0) return D3DERR_INVALIDCALL;  // exactly one kind
    if (g_deviceCreationFails) return D3DERR_NOTAVAILABLE;
    // CheckParams fills defaults into the caller's own structure, so the caller reads back the
    // size and format in use, and the device copies the completed values.
    if (HRESULT hr = Device::CheckParams(focusWindow, params); FAILED(hr)) return hr;
    *device = new Device(this, focusWindow, *params);
    return D3D_OK;
  }
};

// Expects parameters that CheckParams has completed, since the back buffer is allocated straight
// from them. The device is listed under both the focus and the device window, and replaces an
// earlier device listed there.
Device::Device(Direct3D* d3d, HWND focus, const D3DPRESENT_PARAMETERS& pp) : d3d_(d3d), focus_(focus), pp_(pp) {
  // The device holds a reference for its whole life; the destructor gives it back last.
  d3d_->AddRef();
  back_ = ImageBuffer(static_cast<int>(pp_.BackBufferWidth), static_cast<int>(pp_.BackBufferHeight), 0xFF000000);
  ResetStates();
  g_devices.push_back(this);
  if (focus_) g_deviceOfWindow[focus_] = this;
  if (pp_.hDeviceWindow) g_deviceOfWindow[pp_.hDeviceWindow] = this;
}

Device::~Device() {
  // The surface's callback captures this device, so it must be unhooked before the device goes.
  // Nothing is copied back, as back_ is about to be destroyed as well.
  ForgetWindow();
  g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
  // One device can be listed under two windows, so the whole map is walked. Entries that a newer
  // device has taken over are left alone.
  for (auto it = g_deviceOfWindow.begin(); it != g_deviceOfWindow.end();)
    it = it->second == this ? g_deviceOfWindow.erase(it) : std::next(it);
  d3d_->Release();
}

// Validates and completes the parameters in place. A failure may leave some fields already filled
// in, which is why Reset passes a copy.
HRESULT Device::CheckParams(HWND focus, D3DPRESENT_PARAMETERS* pp) {
  // The device window takes precedence over the focus window, both for validity and for the
  // default size.
  HWND w = pp->hDeviceWindow ? pp->hDeviceWindow : focus;
  if (!w || !IsWindow(w)) return D3DERR_INVALIDCALL;
  if (!pp->Windowed) return D3DERR_NOTAVAILABLE;  // this device only runs in a window
  if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
    RECT rc{};
    GetClientRect(w, &rc);
    // Each dimension is defaulted on its own, and an empty client area still gives a one-pixel
    // buffer.
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, rc.right - rc.left));
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, rc.bottom - rc.top));
  }
  if (pp->BackBufferWidth > kMaxSize || pp->BackBufferHeight > kMaxSize) return D3DERR_INVALIDCALL;
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  return D3D_OK;
}

// Puts render, sampler, transform and scene state back to the start values. It does not touch
// state_ or the owed base, which Reset handles itself.
void Device::ResetStates() {
  renderStates_ = {{D3DRS_ZENABLE, 0},       {D3DRS_FILLMODE, 3},         {D3DRS_ZWRITEENABLE, 1},
                   {D3DRS_SRCBLEND, 2},      {D3DRS_DESTBLEND, 1},        {D3DRS_CULLMODE, D3DCULL_CCW},
                   {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_ALPHATESTENABLE, 0}, {D3DRS_LIGHTING, 1}};
  for (auto& s : samplers_) {
    std::fill(std::begin(s), std::end(s), 0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = 1;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  }
  transforms_.clear();
  inScene_ = false;
}

// Polling drives the recovery: with lostChecks_ at 2, two calls answer DEVICELOST, the third moves
// to NotReset and answers DEVICENOTRESET. From there only a successful Reset leads back to Ok.
HRESULT Device::TestCooperativeLevel() {
  switch (state_) {
    case State::Ok:
      return D3D_OK;
    case State::Lost:
      if (lostChecks_ > 0) {
        --lostChecks_;
        return D3DERR_DEVICELOST;
      }
      state_ = State::NotReset;
      return D3DERR_DEVICENOTRESET;
    case State::NotReset:
      return D3DERR_DEVICENOTRESET;
  }
  return D3DERR_DRIVERINTERNALERROR;
}

HRESULT Device::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and has to release it.
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

// The order of the checks matters: a planned failure is used up only by a call that got past the
// lost and default-pool checks. Every exit goes through done, so failed resets are recorded as
// well.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  testing::DrawRecord rec{testing::DrawKind::Reset};
  auto done = [&](HRESULT hr) {
    rec.result = hr;
    Record(rec);
    return hr;
  };
  if (!params) return done(D3DERR_INVALIDCALL);
  // Once the countdown has reached zero a reset may go ahead, even if TestCooperativeLevel has not
  // yet reported NotReset.
  if (state_ == State::Lost && lostChecks_ > 0) return done(D3DERR_DEVICELOST);
  // Textures in the default pool count themselves in and out, and all of them must be released
  // before a reset can succeed.
  if (defaultPoolObjects_ > 0) {
    state_ = State::NotReset;
    return done(D3DERR_INVALIDCALL);
  }
  if (failResets_ > 0) {
    --failResets_;
    state_ = State::NotReset;
    return done(D3DERR_DEVICELOST);
  }
  // Working on a copy keeps both the caller's structure and pp_ unchanged when validation fails.
  D3DPRESENT_PARAMETERS pp = *params;
  if (HRESULT hr = CheckParams(focus_, &pp); FAILED(hr)) {
    state_ = State::NotReset;
    return done(hr);
  }
  *params = pp;
  pp_ = pp;
  back_ = ImageBuffer(static_cast<int>(pp_.BackBufferWidth), static_cast<int>(pp_.BackBufferHeight), 0xFF000000);
  // LeaveWindow would be wrong here: back_ already has its new size, and the copy would read the
  // surface by that size.
  ForgetWindow();  // the new back buffer starts black, whatever the window shows
  // Whatever the old base still owed belongs to the discarded buffer, and its row flags were sized
  // for the old height.
  base_.owed = false;
  base_.picture = nullptr;
  ResetStates();
  state_ = State::Ok;
  return done(D3D_OK);
}

// Returns the window's surface only if it can stand in for back_ pixel for pixel: same size and no
// padding between rows. Otherwise returns null.
win::Surface* Device::MatchingSurface() const {
  win::Surface* s = win::GetWindowSurface(window());
  if (!s || s->width != back_.width || s->height != back_.height || s->stride != s->width) return nullptr;
  return s;
}

// While the device draws in the window, the surface tells it (beforeChange) before anything else
// changes its pixels, its size or destroys it: until then its pixels are the back buffer's.
void Device::EnterWindow(win::Surface* s) {
  inWindow_ = s;
  // The callback holds a bare pointer to this device, so LeaveWindow or ForgetWindow must clear it
  // before the device or the surface goes.
  s->beforeChange = [this](win::Surface& changing) { LeaveWindow(&changing); };
}

// Gives the window up without saving its pixels, for when the frame is no longer wanted.
// LeaveWindow is the variant that keeps it.
void Device::ForgetWindow() {
  if (!inWindow_) return;
  inWindow_->beforeChange = nullptr;
  inWindow_ = nullptr;
}

void Device::LeaveWindow(win::Surface* s) {
  // Tolerates a call when the device is not in a window, or for a surface that is not the one it
  // draws in.
  if (!inWindow_ || s != inWindow_) return;
  inWindow_ = nullptr;
  s->beforeChange = nullptr;
  // Relies on the surface still having the size of back_, so it has to run before the change. Rows
  // not yet settled are copied as they stand; the row flags stay valid and those rows are filled
  // in back_ later.
  for (int y = 0; y < back_.height; ++y) std::memcpy(back_.view().row(y), s->Row(y), sizeof(uint32_t) * back_.width);
}

// Gives the raw storage of the current frame. Rows the base still owes hold old pixels here, so
// drawing and reading go through target or targetFor.
PixelView Device::CurrentPixels() {
  if (inWindow_) return PixelView{inWindow_->pixels.data(), inWindow_->width, inWindow_->height, inWindow_->stride};
  return back_.view();
}

// Use this when the whole frame must be complete. It settles every remaining row and then retires
// the base, which also drops the picture pointer.
PixelView Device::target() {
  PixelView v = CurrentPixels();
  if (base_.owed) {
    Settle(0, v.height, v);
    base_.owed = false;
    base_.picture = nullptr;
  }
  return v;
}

// Settles only the rows r spans and leaves the base owed for the others. The view still covers the
// whole frame, but rows outside r may hold old pixels.
PixelView Device::targetFor(ClipRect r) {
  PixelView v = CurrentPixels();
  if (base_.owed) Settle(r.top, r.bottom, v);
  return v;
}

// A new base covers the whole target, so rows still owed by the previous one are dropped
// unpainted. A clear followed at once by a full background therefore costs one pass, not two.
void Device::StartBase() {
  base_.owed = true;
  base_.settled.assign(static_cast<size_t>(back_.height), 0);
}

void Device::SetBaseColor(uint32_t argb) {
  StartBase();
  base_.color = argb;
  base_.picture = nullptr;
}

// Target pixel (0, 0) shows picture pixel (ox, oy), so the picture must reach at least ox + width
// and oy + height of the back buffer. The pointer holds no reference; TextureGone covers a texture
// that is destroyed first.
void Device::SetBasePicture(const Texture* picture, int ox, int oy) {
  StartBase();
  base_.picture = picture;
  base_.ox = ox, base_.oy = oy;
}

void Device::TextureGone(const Texture* texture) {
  // Paints the owed rows while the picture's pixels still exist, and thereby drops the pointer to
  // it.
  if (base_.owed && base_.picture == texture) target();
}

namespace {

// Copies n pixels and forces their alpha to 0xFF, so 0x00123456 arrives as 0xFF123456. With n = 10
// the vector loop takes pixels 0 to 7 and the tail loop 8 and 9; loads and stores are unaligned
// because a row may start anywhere.
void OpaqueCopy(uint32_t* d, const uint32_t* s, int n) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), alpha));
  for (; i < n; ++i) d[i] = s[i] | 0xFF000000u;
}

}  // namespace

// Whole rows at a time: the picture is read in its order, and the rows a sprite is laid over
// next are still at hand when it is.
void Device::Settle(int top, int bottom, PixelView v) {
  // Callers may pass rows outside the target; they are clipped, and an empty or reversed range
  // does nothing.
  top = std::max(top, 0), bottom = std::min({bottom, v.height, back_.height});
  const int w = std::min(v.width, back_.width);
  const ImageBuffer* pic = base_.picture ? &base_.picture->image() : nullptr;
  for (int y = top; y < bottom; ++y) {
    // A settled row may already have sprites on it, and painting the base again would erase them.
    if (base_.settled[static_cast<size_t>(y)]) continue;
    base_.settled[static_cast<size_t>(y)] = 1;
    uint32_t* d = v.row(y);
    if (pic) {
      // The offset is applied per row: with y = 3, oy = 2, ox = 1 and a picture 512 wide, reading
      // starts at pixel 5 * 512 + 1 = 2561.
      OpaqueCopy(d, pic->px.data() + static_cast<size_t>(y + base_.oy) * pic->width + base_.ox, w);
    } else {
      std::fill(d, d + w, base_.color);
    }
  }
}

// With a swap effect that leaves the back buffer undefined after a present (discard, flip), a
// whole present into the device's own window of its size leaves the frame in the window's
// pixels, and the frames after it are drawn there: the present that ends each of them has
// nothing to copy. Whatever else changes those pixels (GDI, another device, a new size) has the
// device take its frame back into its own buffer first. A copy swap effect, or another window,
// copies as before; a part presented (which the platform allows with the copy swap effect only)
// is laid over the frame the window already shows.
HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void*) {
  testing::DrawRecord rec{testing::DrawKind::Present};
  auto done = [&](HRESULT hr) {
    rec.result = hr;
    Record(rec);
    return hr;
  };
  if (state_ != State::Ok) return done(D3DERR_DEVICELOST);
  HWND target = destWindowOverride ? destWindowOverride : window();
  // Naming the device's own window as the override still counts as a whole present.
  const bool whole = !sourceRect && !destRect && target == window();
  if (inWindow_) {
    this->target();  // what the base still owes
    if (whole) {
      rec.source = {0, 0, back_.width, back_.height};
      rec.rect = rec.source;
      // The pixels are already in place, so announcing the change is all that remains.
      inWindow_->MarkChanged();
      return done(D3D_OK);
    }
    // A partial present, or one to another window, needs a separate source. The frame moves back
    // into back_ and the ordinary copy below takes it from there.
    LeaveWindow(inWindow_);
  }
  win::Surface* s = win::GetWindowSurface(target);
  if (!s) return done(D3DERR_INVALIDCALL);
  // A window without area has nothing to show, which counts as success.
  if (s->width <= 0 || s->height <= 0) return done(D3D_OK);
  const PixelView back = this->target();
  RECT src{0, 0, back_.width, back_.height}, dst{0, 0, s->width, s->height};
  // Source and destination are clipped independently. On a 480-wide back buffer a source from 400
  // to 500 becomes 400 to 480, and those 80 columns are what StretchCopy gets for the whole
  // destination.
  if (sourceRect) {
    src = {std::max<LONG>(0, sourceRect->left), std::max<LONG>(0, sourceRect->top),
           std::min<LONG>(back_.width, sourceRect->right), std::min<LONG>(back_.height, sourceRect->bottom)};
  }
  if (destRect) {
    dst = {std::max<LONG>(0, destRect->left), std::max<LONG>(0, destRect->top),
           std::min<LONG>(s->width, destRect->right), std::min<LONG>(s->height, destRect->bottom)};
  }
  rec.source = src;
  rec.rect = dst;
  if (src.right <= src.left || src.bottom <= src.top || dst.right <= dst.left || dst.bottom <= dst.top)
    return done(D3D_OK);
  // This has to come before the first pixel is written, or the other device would save this frame
  // as its own.
  s->BeforeChange();  // another device drawing its frame in that window takes it back first
  PixelView out{s->Row(dst.top) + dst.left, dst.right - dst.left, dst.bottom - dst.top, s->stride};
  StretchCopy(out, back.row(src.top) + src.left, src.right - src.left, src.bottom - src.top, back.stride);
  s->MarkChanged();
  // The window now shows the whole back buffer, pixel for pixel: the next frame can be drawn there.
  if (whole && pp_.SwapEffect != D3DSWAPEFFECT_COPY && s == MatchingSurface()) EnterWindow(s);
  return done(D3D_OK);
}

HRESULT Device::BeginScene() {
  testing::DrawRecord rec{testing::DrawKind::BeginScene};
  // A nested begin is reported as an error but leaves the scene open, so one EndScene still closes
  // it.
  rec.result = inScene_ ? D3DERR_INVALIDCALL : D3D_OK;
  inScene_ = true;
  Record(rec);
  return rec.result;
}

HRESULT Device::EndScene() {
  testing::DrawRecord rec{testing::DrawKind::EndScene};
  rec.result = inScene_ ? D3D_OK : D3DERR_INVALIDCALL;
  inScene_ = false;
  Record(rec);
  return rec.result;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
  testing::DrawRecord rec{testing::DrawKind::Clear};
  rec.color = color;
  rec.flags = flags;
  // Refuses a count without rectangles and any flag beyond the three known ones. Depth and stencil
  // flags are accepted but change no pixels.
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
    rec.result = D3DERR_INVALIDCALL;
    Record(rec);
    return rec.result;
  }
  // On a lost device the call is still recorded and answers D3D_OK, but the pixels stay untouched.
  if ((flags & D3DCLEAR_TARGET) && state_ == State::Ok) {
    // The target is kept opaque, so a colour of 0x005987B2 is stored as 0xFF5987B2.
    const uint32_t c = color | 0xFF000000u;
    if (count == 0) {
      SetBaseColor(c);
    } else {
      // Rectangles cover only part of the frame, so the owed base has to be painted under them
      // first.
      const PixelView v = target();
      for (DWORD i = 0; i < count; ++i) FillRect(v, {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, c);
    }
  }
  Record(rec);
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  transforms_[state] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  auto it = transforms_.find(state);
  *matrix = it == transforms_.end() ? Identity() : it->second;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value) return D3DERR_INVALIDCALL;
  auto it = renderStates_.find(state);
  *value = it == renderStates_.end() ? 0 : it->second;
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  // Both values index samplers_ directly, so this check is what keeps the access inside the table.
  if (sampler >= 16 || type >= 14) return D3DERR_INVALIDCALL;
  samplers_[sampler][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= 16 || type >= 14 || !value) return D3DERR_INVALIDCALL;
  *value = samplers_[sampler][type];
  return D3D_OK;
}

Filter Device::SpriteFilter(bool magnifying) const {
  DWORD f = samplers_[0][magnifying ? D3DSAMP_MAGFILTER : D3DSAMP_MINFILTER];
  // Only sampler 0 matters for sprites. Anything from LINEAR upwards, such as anisotropic, is
  // drawn as linear; NONE and POINT are drawn as point.
  return f >= D3DTEXF_LINEAR ? Filter::Linear : Filter::Point;
}

// A texture keeps its device alive, and one in the default pool also blocks Reset until it is
// destroyed.
Texture::Texture(Device* dev, ImageBuffer img, std::string path, D3DPOOL pool)
    : dev_(dev), img_(std::move(img)), path_(std::make_shared<const std::string>(std::move(path))), pool_(pool) {
  dev_->AddRef();
  if (pool_ == D3DPOOL_DEFAULT) dev_->AddDefaultPoolObject(1);
}

size_t Texture::ScaledKeyHash::operator()(const ScaledKey& k) const {
  // Floating-point fields are hashed by their bit patterns, so nearly equal scales count as
  // different keys.
  size_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint32_t>(k.sl)), mix(static_cast<uint32_t>(k.st)), mix(static_cast<uint32_t>(k.sr));
  mix(static_cast<uint32_t>(k.sb)), mix(std::bit_cast<uint32_t>(k.m11)), mix(std::bit_cast<uint32_t>(k.m22));
  mix(std::bit_cast<uint64_t>(k.fx)), mix(std::bit_cast<uint64_t>(k.fy));
  return h;
}

const ResampledBlit* Texture::Resampled(const BlitOp& op) {
  // Only the fraction of the position enters the key, so a sprite at x = 47.25 and one at 89.25
  // share a result. Rounding down keeps the fraction from 0 up for negative positions too: -0.25
  // gives 0.75. The source pointer is not in the key, so op must read from this texture.
  const ScaledKey key{op.sl, op.st, op.sr, op.sb, op.m11, op.m22, op.dx - std::floor(static_cast<double>(op.dx)),
                      op.dy - std::floor(static_cast<double>(op.dy))};
  if (auto it = scaled_.find(key); it != scaled_.end()) return &it->second;
  ResampledBlit r;
  // Null means the blit could not be prepared this way, and nothing is cached; the caller has to
  // handle it.
  if (!Resample(op, &r)) return nullptr;
  const size_t bound = std::max<size_t>(size_t{1} << 20, 2 * img_.px.size());
  // The limit is 1,048,576 pixels or twice the picture, whichever is larger; a 1024 x 1024 picture
  // gets 2,097,152. Going over it empties the whole cache, so a pointer returned earlier must not
  // be kept across calls.
  if (scaledPixels_ + r.px.size() > bound) scaled_.clear(), scaledPixels_ = 0;
  scaledPixels_ += r.px.size();
  return &scaled_.emplace(key, std::move(r)).first->second;
}

// Answers are remembered per rectangle, which holds only as long as the picture's pixels do not
// change.
bool Texture::Opaque(const ClipRect& r) {
  for (const OpaqueAnswer& a : opaque_)
    if (a.r.left == r.left && a.r.top == r.top && a.r.right == r.right && a.r.bottom == r.bottom) return a.opaque;
  // An empty rectangle, or one reaching outside the picture, is answered as not opaque and no
  // pixel is read.
  bool opaque = !r.empty() && r.left >= 0 && r.top >= 0 && r.right <= img_.width && r.bottom <= img_.height;
  for (int y = r.top; opaque && y < r.bottom; ++y) {
    const uint32_t* p = img_.px.data() + static_cast<size_t>(y) * img_.width;
    uint32_t all = 0xFF000000u;
    // The mask starts with alpha bits alone, so colours drop out. A single pixel with alpha 0x80
    // leaves 0x80000000, and the scan stops after that row.
    for (int x = r.left; x < r.right; ++x) all &= p[x];
    opaque = all == 0xFF000000u;
  }
  if (opaque_.size() >= 64) opaque_.clear();
  opaque_.push_back({r, opaque});
  return opaque;
}

Texture::~Texture() {
  for (Device* d : g_devices) d->TextureGone(this);  // drawn through any device, not only its own
  if (pool_ == D3DPOOL_DEFAULT) dev_->AddDefaultPoolObject(-1);
  // Comes last because it may destroy the device, which would change g_devices and end the use of
  // dev_.
  dev_->Release();
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level != 0 || !desc) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{D3DFMT_A8R8G8B8, D3DRTYPE_SURFACE, 0, pool_, D3DMULTISAMPLE_NONE, 0,
                          static_cast<UINT>(img_.width), static_cast<UINT>(img_.height)};
  return D3D_OK;
}

namespace testing {

namespace {
// Compares addresses without touching the object, so a pointer to a device already gone yields
// null.
Device* Find(IDirect3DDevice9* d) {
  for (Device* dev : g_devices)
    if (static_cast<IDirect3DDevice9*>(dev) == d) return dev;
  return nullptr;
}
}  // namespace

std::vector<DrawRecord> Published(const Device& d) {
  std::vector<DrawRecord> out;
  d.ForEachRecord([&out](const Device::Entry& e) {
    out.push_back(e.rec);
    // The texture's name is kept beside the record and is filled in only in this copy.
    if (e.texture) out.back().texture = *e.texture;
  });
  return out;
}

std::vector<DrawRecord> DrawRecords(IDirect3DDevice9* device) {
  Device* d = Find(device);
  return d ? Published(*d) : std::vector<DrawRecord>{};
}
std::vector<DrawRecord> TakeDrawRecords(IDirect3DDevice9* device) {
  Device* d = Find(device);
  if (!d) return {};
  // The records are copied before they are cleared, so each one is handed out once.
  std::vector<DrawRecord> r = Published(*d);
  d->ClearRecords();
  return r;
}
PixelView BackBuffer(IDirect3DDevice9* device) {
  Device* d = Find(device);
  // Settles the owed base first, so the reader sees a finished frame. The view may be the window's
  // own pixels.
  return d ? d->target() : PixelView{};
}
IDirect3DDevice9* DeviceOfWindow(HWND hwnd) {
  auto it = g_deviceOfWindow.find(hwnd);
  // No reference is added for the caller.
  return it == g_deviceOfWindow.end() ? nullptr : it->second;
}
int LiveDeviceCount() { return static_cast<int>(g_devices.size()); }
void SetDirect3DUnavailable(bool unavailable) { g_d3dUnavailable = unavailable; }
void SetDeviceCreationFails(bool fails) { g_deviceCreationFails = fails; }
void LoseDevice(IDirect3DDevice9* device, int lostChecks) {
  if (Device* d = Find(device)) d->Lose(std::max(0, lostChecks));
}
void FailNextResets(IDirect3DDevice9* device, int count) {
  if (Device* d = Find(device)) d->FailResets(std::max(0, count));
}
// Restores the two process-wide switches only; losses and reset failures planned on a single
// device remain.
void ResetGraphicsHooks() {
  g_d3dUnavailable = false;
  g_deviceCreationFails = false;
}

}  // namespace testing
}  // namespace platform::gfx

IDirect3D9* Direct3DCreate9(UINT) {
  // The requested version is ignored, and null is the one way creation reports failure.
  if (platform::gfx::g_d3dUnavailable) return nullptr;
  return new platform::gfx::Direct3D();
}
