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

bool g_d3dUnavailable = false;
bool g_deviceCreationFails = false;
std::vector<Device*> g_devices;             // live devices
std::map<HWND, Device*> g_deviceOfWindow;  // most recent device per window
constexpr UINT kMaxSize = 8192;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

}  // namespace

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
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp == 0 || (vp & (vp - 1)) != 0) return D3DERR_INVALIDCALL;  // exactly one kind
    if (g_deviceCreationFails) return D3DERR_NOTAVAILABLE;
    if (HRESULT hr = Device::CheckParams(focusWindow, params); FAILED(hr)) return hr;
    *device = new Device(this, focusWindow, *params);
    return D3D_OK;
  }
};

Device::Device(Direct3D* d3d, HWND focus, const D3DPRESENT_PARAMETERS& pp) : d3d_(d3d), focus_(focus), pp_(pp) {
  d3d_->AddRef();
  back_ = ImageBuffer(static_cast<int>(pp_.BackBufferWidth), static_cast<int>(pp_.BackBufferHeight), 0xFF000000);
  ResetStates();
  g_devices.push_back(this);
  if (focus_) g_deviceOfWindow[focus_] = this;
  if (pp_.hDeviceWindow) g_deviceOfWindow[pp_.hDeviceWindow] = this;
}

Device::~Device() {
  g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
  for (auto it = g_deviceOfWindow.begin(); it != g_deviceOfWindow.end();)
    it = it->second == this ? g_deviceOfWindow.erase(it) : std::next(it);
  d3d_->Release();
}

HRESULT Device::CheckParams(HWND focus, D3DPRESENT_PARAMETERS* pp) {
  HWND w = pp->hDeviceWindow ? pp->hDeviceWindow : focus;
  if (!w || !IsWindow(w)) return D3DERR_INVALIDCALL;
  if (!pp->Windowed) return D3DERR_NOTAVAILABLE;  // this device only runs in a window
  if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
    RECT rc{};
    GetClientRect(w, &rc);
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, rc.right - rc.left));
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, rc.bottom - rc.top));
  }
  if (pp->BackBufferWidth > kMaxSize || pp->BackBufferHeight > kMaxSize) return D3DERR_INVALIDCALL;
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  return D3D_OK;
}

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
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  testing::DrawRecord rec{testing::DrawKind::Reset};
  auto done = [&](HRESULT hr) {
    rec.result = hr;
    Record(rec);
    return hr;
  };
  if (!params) return done(D3DERR_INVALIDCALL);
  if (state_ == State::Lost && lostChecks_ > 0) return done(D3DERR_DEVICELOST);
  if (defaultPoolObjects_ > 0) {
    state_ = State::NotReset;
    return done(D3DERR_INVALIDCALL);
  }
  if (failResets_ > 0) {
    --failResets_;
    state_ = State::NotReset;
    return done(D3DERR_DEVICELOST);
  }
  D3DPRESENT_PARAMETERS pp = *params;
  if (HRESULT hr = CheckParams(focus_, &pp); FAILED(hr)) {
    state_ = State::NotReset;
    return done(hr);
  }
  *params = pp;
  pp_ = pp;
  back_ = ImageBuffer(static_cast<int>(pp_.BackBufferWidth), static_cast<int>(pp_.BackBufferHeight), 0xFF000000);
  ResetStates();
  state_ = State::Ok;
  return done(D3D_OK);
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void*) {
  testing::DrawRecord rec{testing::DrawKind::Present};
  auto done = [&](HRESULT hr) {
    rec.result = hr;
    Record(rec);
    return hr;
  };
  if (state_ != State::Ok) return done(D3DERR_DEVICELOST);
  HWND target = destWindowOverride ? destWindowOverride : window();
  win::Surface* s = win::GetWindowSurface(target);
  if (!s) return done(D3DERR_INVALIDCALL);
  if (s->width <= 0 || s->height <= 0) return done(D3D_OK);
  RECT src{0, 0, back_.width, back_.height}, dst{0, 0, s->width, s->height};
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
  PixelView out{s->Row(dst.top) + dst.left, dst.right - dst.left, dst.bottom - dst.top, s->stride};
  StretchCopy(out, back_.px.data() + static_cast<size_t>(src.top) * back_.width + src.left, src.right - src.left,
              src.bottom - src.top, back_.width);
  s->MarkChanged();
  return done(D3D_OK);
}

HRESULT Device::BeginScene() {
  testing::DrawRecord rec{testing::DrawKind::BeginScene};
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
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
    rec.result = D3DERR_INVALIDCALL;
    Record(rec);
    return rec.result;
  }
  if ((flags & D3DCLEAR_TARGET) && state_ == State::Ok) {
    const uint32_t c = color | 0xFF000000u;
    if (count == 0) {
      FillRect(back_.view(), {0, 0, back_.width, back_.height}, c);
    } else {
      for (DWORD i = 0; i < count; ++i)
        FillRect(back_.view(), {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, c);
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
  return f >= D3DTEXF_LINEAR ? Filter::Linear : Filter::Point;
}

Texture::Texture(Device* dev, ImageBuffer img, std::string path, D3DPOOL pool)
    : dev_(dev), img_(std::move(img)), path_(std::make_shared<const std::string>(std::move(path))), pool_(pool) {
  dev_->AddRef();
  if (pool_ == D3DPOOL_DEFAULT) dev_->AddDefaultPoolObject(1);
}

size_t Texture::ScaledKeyHash::operator()(const ScaledKey& k) const {
  size_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint32_t>(k.sl)), mix(static_cast<uint32_t>(k.st)), mix(static_cast<uint32_t>(k.sr));
  mix(static_cast<uint32_t>(k.sb)), mix(std::bit_cast<uint32_t>(k.m11)), mix(std::bit_cast<uint32_t>(k.m22));
  mix(std::bit_cast<uint64_t>(k.fx)), mix(std::bit_cast<uint64_t>(k.fy));
  return h;
}

const ResampledBlit* Texture::Resampled(const BlitOp& op) {
  const ScaledKey key{op.sl, op.st, op.sr, op.sb, op.m11, op.m22, op.dx - std::floor(static_cast<double>(op.dx)),
                      op.dy - std::floor(static_cast<double>(op.dy))};
  if (auto it = scaled_.find(key); it != scaled_.end()) return &it->second;
  ResampledBlit r;
  if (!Resample(op, &r)) return nullptr;
  const size_t bound = std::max<size_t>(size_t{1} << 20, 2 * img_.px.size());
  if (scaledPixels_ + r.px.size() > bound) scaled_.clear(), scaledPixels_ = 0;
  scaledPixels_ += r.px.size();
  return &scaled_.emplace(key, std::move(r)).first->second;
}

Texture::~Texture() {
  if (pool_ == D3DPOOL_DEFAULT) dev_->AddDefaultPoolObject(-1);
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
Device* Find(IDirect3DDevice9* d) {
  for (Device* dev : g_devices)
    if (static_cast<IDirect3DDevice9*>(dev) == d) return dev;
  return nullptr;
}
}  // namespace

std::vector<DrawRecord> Published(const std::vector<Device::Entry>& entries) {
  std::vector<DrawRecord> out;
  out.reserve(entries.size());
  for (const Device::Entry& e : entries) {
    out.push_back(e.rec);
    if (e.texture) out.back().texture = *e.texture;
  }
  return out;
}

std::vector<DrawRecord> DrawRecords(IDirect3DDevice9* device) {
  Device* d = Find(device);
  return d ? Published(d->records()) : std::vector<DrawRecord>{};
}
std::vector<DrawRecord> TakeDrawRecords(IDirect3DDevice9* device) {
  Device* d = Find(device);
  if (!d) return {};
  std::vector<DrawRecord> r = Published(d->records());
  d->records().clear();
  return r;
}
PixelView BackBuffer(IDirect3DDevice9* device) {
  Device* d = Find(device);
  return d ? d->backBuffer().view() : PixelView{};
}
IDirect3DDevice9* DeviceOfWindow(HWND hwnd) {
  auto it = g_deviceOfWindow.find(hwnd);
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
void ResetGraphicsHooks() {
  g_d3dUnavailable = false;
  g_deviceCreationFails = false;
}

}  // namespace testing
}  // namespace platform::gfx

IDirect3D9* Direct3DCreate9(UINT) {
  if (platform::gfx::g_d3dUnavailable) return nullptr;
  return new platform::gfx::Direct3D();
}
