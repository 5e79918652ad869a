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
#include "platform/win/surface.h"
#include "platform/win/text.h"

namespace platform::gfx {

using platform::com::ComObject;

class Direct3D;
class Texture;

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
  // Once kMaxRecords are kept, each new record takes the place of the oldest.
  void Record(testing::DrawRecord r, std::shared_ptr<const std::string> texture = nullptr) {
    if (records_.size() < kMaxRecords) {
      records_.push_back(Entry{std::move(r), std::move(texture)});
      return;
    }
    Entry& oldest = records_[oldest_];
    oldest.rec = std::move(r);
    oldest.texture = std::move(texture);
    oldest_ = (oldest_ + 1) % kMaxRecords;
  }
  static constexpr size_t kMaxRecords = 16384;
  // The kept records, oldest first.
  template <class F>
  void ForEachRecord(F&& f) const {
    for (size_t i = 0; i < records_.size(); ++i) f(records_[(oldest_ + i) % records_.size()]);
  }
  void ClearRecords() { records_.clear(), oldest_ = 0; }
  // The pixels the frame is drawn into: the back buffer's own, or the window's surface while
  // the device draws straight into its window (see Present). Whatever the frame's base still
  // owes (below) is laid down first; targetFor does that only inside r, for a draw that
  // touches nothing outside it.
  PixelView target();
  PixelView targetFor(ClipRect r);
  // The frame's base: a clear of the whole target, or a draw that covers all of it with opaque
  // pixels, is not carried out at once but owed, row by row, until a draw, a read or the
  // present needs those rows. Each pixel then gets exactly what the clear or the draw would
  // have left there, and the sprites of a row of the board are laid over rows just written.
  void SetBaseColor(uint32_t argb);
  // The target's pixel (x, y) becomes picture pixel (x + ox, y + oy), alpha forced opaque.
  void SetBasePicture(const Texture* picture, int ox, int oy);
  // A texture going away: what the base owes from it is laid down now.
  void TextureGone(const Texture* texture);
  int backWidth() const { return back_.width; }
  int backHeight() const { return back_.height; }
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
  // The window's surface when it can hold this device's frame (the back buffer's size, rows
  // packed), else null.
  win::Surface* MatchingSurface() const;
  // Back to the device's own pixels (s: the surface drawn in): the frame is taken along.
  void LeaveWindow(win::Surface* s);
  void EnterWindow(win::Surface* s);
  void ForgetWindow();  // leaves without taking the pixels along
  PixelView CurrentPixels();
  // Lays the base down on the rows [top, bottom) not yet drawn on.
  void Settle(int top, int bottom, PixelView v);
  void StartBase();

  Direct3D* d3d_;
  HWND focus_;
  D3DPRESENT_PARAMETERS pp_;
  ImageBuffer back_;
  win::Surface* inWindow_ = nullptr;  // the window's surface while the frame is drawn there
  struct Base {
    bool owed = false;
    uint32_t color = 0;                // without a picture
    const Texture* picture = nullptr;
    int ox = 0, oy = 0;
    std::vector<uint8_t> settled;      // by row: laid down (and maybe drawn on since)
  } base_;
  bool inScene_ = false;
  State state_ = State::Ok;
  int lostChecks_ = 0;
  int failResets_ = 0;
  int defaultPoolObjects_ = 0;
  std::map<UINT, DWORD> renderStates_;
  DWORD samplers_[16][14] = {};
  std::map<UINT, D3DMATRIX> transforms_;
  std::vector<Entry> records_;
  size_t oldest_ = 0;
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
  // Whether every pixel of the rectangle (inside the texture) is opaque; answered from the
  // pixels the first time a rectangle is asked about, then kept.
  bool Opaque(const ClipRect& r);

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
  struct OpaqueAnswer {
    ClipRect r;
    bool opaque;
  };
  std::vector<OpaqueAnswer> opaque_;
  std::shared_ptr<const std::string> path_;
  D3DPOOL pool_;
};

}  // namespace platform::gfx
