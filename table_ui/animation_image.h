// CAnimationImage: one picture file (still or animated) drawn through GDI+. An animated picture
// steps through its frames on a timer of its owner window, each frame with its own delay; the
// owner calls NextFrame on each of that timer's events and repaints. A still picture never
// arms the timer. Built into the table client and into the avatar board control.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/gdiplus.h"
#include "platform/win/window.h"

class CAnimationImage {
 public:
  // The delay of every frame whose delay the picture does not give.
  static constexpr int32_t kDefaultDelayMs = 200;

  CAnimationImage() = default;
  virtual ~CAnimationImage();
  CAnimationImage(const CAnimationImage&) = delete;
  CAnimationImage& operator=(const CAnimationImage&) = delete;

  // A picture file (cp936, Windows form): 1 when it could be read. The loop is on afterwards.
  BOOL Load(const char* path);
  BOOL IsAnimated() const { return m_nFrameCount > 1; }
  // Shows the frame due and arms the owner's timer with its delay; after the last frame the
  // picture starts over with frame 0.
  void NextFrame();
  // The active frame stretched into (l, t, r, b); all four 0: the picture's own size at
  // (0, 0). 0 when nothing is loaded or there is no device context.
  BOOL Draw(HDC dc, int l, int t, int r, int b);
  // The source rectangle of the active frame into the destination rectangle, in pixels.
  void DrawPart(HDC dc, const RECT& dest, const RECT& source);
  SIZE GetSize() const { return SIZE{m_nWidth, m_nHeight}; }
  void SetTimerId(UINT id) { m_nTimerId = id; }
  void SetOwnerWnd(HWND owner) { m_hOwner = owner; }
  void Clear();

  bool IsLoaded() const { return m_bLoaded; }
  int32_t FrameCount() const { return m_nFrameCount; }
  // The frame that the next step shows.
  int32_t FrameIndex() const { return m_nFrameIndex; }
  int32_t Delay(int32_t frame) const;

 private:
  void ReadDelays();

  int32_t m_bColorManagement = 0;
  std::unique_ptr<Gdiplus::Image> m_pImage;
  bool m_bLoop = false;
  bool m_bLoaded = false;
  int32_t m_nFrameIndex = 0;
  int32_t m_nFrameCount = 1;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  GUID m_FrameDimension{};
  std::vector<int32_t> m_Delays;
  UINT m_nTimerId = 0;
  HWND m_hOwner = nullptr;
};
