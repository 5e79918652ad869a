// Inside of the Direct3D stand-in, shared by the device and the D3DX objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/gfx/d3dx9.h"
#include "platform/win/raster.h"
#include "platform/gfx/testing.h"
#include "platform/win/text.h"

namespace platform::gfx {

using platform::com::ComObject;

class Direct3D;

class Device final : public ComObject<IDirect3DDevice9> {
 public:
  Device(Direct3D* d3d, HWND focus, const D3DPRESENT_PARAMETERS& pp);
  ~Device() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;

  // Fills zero sizes from the window and checks what this device supports.
  static HRESULT CheckParams(HWND focus, D3DPRESENT_PARAMETERS* pp);

  // The records are kept for tests to read; a program that never reads them keeps only the
  // most recent ones (a few dozen frames), so a long game does not grow without bound.
  // A sprite draw names its texture's file through a shared string, so recording costs no copy.
  struct Entry {
    testing::DrawRecord rec;
    std::shared_ptr<const std::string> texture;
  };
  void Record(testing::DrawRecord r, std::shared_ptr<const std::string> texture = nullptr) {
    if (records_.size() >= kMaxRecords) records_.erase(records_.begin(), records_.begin() + kMaxRecords / 2);
    records_.push_back(Entry{std::move(r), std::move(texture)});
  }
  static constexpr size_t kMaxRecords = 16384;
  std::vector<Entry>& records() { return records_; }
  ImageBuffer& backBuffer() { return back_; }
  bool inScene() const { return inScene_; }
  bool lost() const { return state_ != State::Ok; }
  HWND window() const { return pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_; }
  HWND focus() const { return focus_; }
  Filter SpriteFilter(bool magnifying) const;

  // Objects holding default-pool resources must be released (or told the device is lost)
  // before a reset can succeed.
  void AddDefaultPoolObject(int delta) { defaultPoolObjects_ += delta; }

  void Lose(int lostChecks) {
    state_ = State::Lost;
    lostChecks_ = lostChecks;
  }
  void FailResets(int n) { failResets_ = n; }

 private:
  enum class State { Ok, Lost, NotReset };
  void ResetStates();

  Direct3D* d3d_;
  HWND focus_;
  D3DPRESENT_PARAMETERS pp_;
  ImageBuffer back_;
  bool inScene_ = false;
  State state_ = State::Ok;
  int lostChecks_ = 0;
  int failResets_ = 0;
  int defaultPoolObjects_ = 0;
  std::map<UINT, DWORD> renderStates_;
  DWORD samplers_[16][14] = {};
  std::map<UINT, D3DMATRIX> transforms_;
  std::vector<Entry> records_;
};

class Texture final : public ComObject<IDirect3DTexture9> {
 public:
  Texture(Device* dev, ImageBuffer img, std::string path, D3DPOOL pool);
  ~Texture() override;
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  const ImageBuffer& image() const { return img_; }
  const std::shared_ptr<const std::string>& path() const { return path_; }
  // A scaled sprite of this texture as ResampledBlit describes, resampled the first time it is
  // drawn and kept (by source rectangle, scale and fraction of a pixel of position) for the next
  // frames; null for draws of another kind. The kept pixels are bounded: past the bound they are
  // dropped and gathered again.
  const ResampledBlit* Resampled(const BlitOp& op);

 private:
  struct ScaledKey {
    int sl, st, sr, sb;
    float m11, m22;
    double fx, fy;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const;
  };

  Device* dev_;
  ImageBuffer img_;
  std::unordered_map<ScaledKey, ResampledBlit, ScaledKeyHash> scaled_;
  size_t scaledPixels_ = 0;
  std::shared_ptr<const std::string> path_;
  D3DPOOL pool_;
};

}  // namespace platform::gfx
