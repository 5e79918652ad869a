/*
 * Loads a picture through GDI+ and steps an animated one with timers on its owner window. Load
 * finds the frame count and delays, NextFrame selects a frame and arms the timer for the next
 * step, and the drawing methods paint whichever frame is selected. The owner window and timer id
 * must be set before the first NextFrame, which selects frame 0.
 */
#include "table_ui/animation_image.h"

#include <algorithm>
#include <cstring>

#include "platform/base/text.h"

CAnimationImage::~CAnimationImage() { Clear(); }

// A frame count of 0 and an empty delay list make NextFrame do nothing until another picture is
// loaded.
void CAnimationImage::Clear() {
  m_pImage.reset();
  m_Delays.clear();
  m_bLoaded = false;
  m_nFrameIndex = 0;
  m_nFrameCount = 0;
  m_bLoop = true;
}

BOOL CAnimationImage::Load(const char* path) {
  Clear();
  if (!path) return FALSE;
  const std::u16string wide = platform::Cp936ToUtf16(path);
  m_pImage = std::make_unique<Gdiplus::Image>(wide.c_str(), m_bColorManagement ? TRUE : FALSE);
  // GDI+ reports a file it cannot read through the status. The image object remains after a
  // failure, so the drawing methods test m_bLoaded as well as the pointer.
  m_bLoaded = m_pImage->GetLastStatus() == Gdiplus::Ok;
  if (!m_bLoaded) {
    m_nFrameCount = m_nWidth = m_nHeight = 0;
    return FALSE;
  }
  const UINT dimensions = m_pImage->GetFrameDimensionsCount();
  // At least one entry, so that ids is never empty.
  std::vector<GUID> ids(dimensions ? dimensions : 1);
  m_nFrameCount = 1;
  if (dimensions > 0 && m_pImage->GetFrameDimensionsList(ids.data(), dimensions) == Gdiplus::Ok)
    m_nFrameCount = static_cast<int32_t>(std::max<UINT>(1, m_pImage->GetFrameCount(&ids[0])));
  m_nWidth = static_cast<int32_t>(m_pImage->GetWidth());
  m_nHeight = static_cast<int32_t>(m_pImage->GetHeight());
  ReadDelays();
  return TRUE;
}

void CAnimationImage::ReadDelays() {
  if (m_nFrameCount <= 1) return;
  m_FrameDimension = Gdiplus::FrameDimensionTime;
  m_nFrameIndex = 0;
  // Every frame gets the default first; each early return below therefore leaves a usable delay
  // for all of them.
  m_Delays.assign(static_cast<size_t>(m_nFrameCount), kDefaultDelayMs);
  const UINT size = m_pImage->GetPropertyItemSize(Gdiplus::PropertyTagFrameDelay);
  if (size < sizeof(Gdiplus::PropertyItem)) return;
  // GDI+ writes the item's header and its values into this one block, so it must outlive the
  // reading of the values.
  std::vector<uint8_t> buffer(size);
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  if (m_pImage->GetPropertyItem(Gdiplus::PropertyTagFrameDelay, size, item) != Gdiplus::Ok || !item->value) return;
  // Only the values the property holds, and only those inside the buffer it was read into.
  const auto* values = static_cast<const uint8_t*>(item->value);
  const size_t inBuffer = values >= buffer.data() && values <= buffer.data() + size
                              ? static_cast<size_t>(buffer.data() + size - values) / 4
                              : 0;
  // The smallest of three limits wins: 12 bytes of values for 5 frames fill frames 0 to 2, while 3
  // and 4 keep 200 ms.
  const size_t count = std::min({static_cast<size_t>(item->length / 4), inBuffer, m_Delays.size()});
  for (size_t i = 0; i < count; ++i) {
    uint32_t hundredths = 0;
    std::memcpy(&hundredths, values + 4 * i, 4);
    // A zero delay would make the timer fire as fast as it can; the timer's minimum instead.
    const int64_t ms = static_cast<int64_t>(hundredths) * 10;
    // The property counts in hundredths of a second, so 5 becomes 50 ms. The product is formed in
    // 64 bits because a large value times 10 would overflow 32.
    m_Delays[i] = static_cast<int32_t>(std::clamp<int64_t>(ms, USER_TIMER_MINIMUM, 0x7FFFFFFF));
  }
}

// Gives 0 for a frame out of range and for still pictures, which have no delay list.
int32_t CAnimationImage::Delay(int32_t frame) const {
  if (frame < 0 || static_cast<size_t>(frame) >= m_Delays.size()) return 0;
  return m_Delays[static_cast<size_t>(frame)];
}

// m_nFrameIndex is the frame due next. With 3 frames, calls select 0, 1 and 2 and leave it at 3;
// the fourth call takes the else branch, selects 0 and leaves 1.
void CAnimationImage::NextFrame() {
  if (m_nFrameCount <= 1 || m_Delays.empty() || !m_pImage) return;
  // Each frame has its own delay, so the running timer is stopped and armed anew.
  KillTimer(m_hOwner, m_nTimerId);
  if (m_nFrameIndex < m_nFrameCount) {
    m_pImage->SelectActiveFrame(&m_FrameDimension, static_cast<UINT>(m_nFrameIndex));
    SetTimer(m_hOwner, m_nTimerId, static_cast<UINT>(m_Delays[static_cast<size_t>(m_nFrameIndex)]), nullptr);
  } else {
    m_nFrameIndex = 0;
    m_pImage->SelectActiveFrame(&m_FrameDimension, 0);
    // With the loop off, frame 0 is selected again but no timer is armed, so the stepping ends.
    if (m_bLoop) SetTimer(m_hOwner, m_nTimerId, static_cast<UINT>(m_Delays[0]), nullptr);
  }
  ++m_nFrameIndex;
}

BOOL CAnimationImage::Draw(HDC dc, int l, int t, int r, int b) {
  if (!m_pImage || !m_bLoaded) return FALSE;
  if (!dc) {
    OutputDebugStringA("CGifPictrue::Render hDC==NULL\n");
    return FALSE;
  }
  if (l == 0 && t == 0 && r == 0 && b == 0) {
    r = m_nWidth;
    b = m_nHeight;
  }
  Gdiplus::Graphics g(dc);
  // GDI+ takes width and height, hence the subtraction of the left and top edges.
  if (g.DrawImage(m_pImage.get(), l, t, r - l, b - t) != Gdiplus::Ok) {
    OutputDebugStringA("CGifPictrue::Render catch\n");
    return FALSE;
  }
  return TRUE;
}

void CAnimationImage::DrawPart(HDC dc, const RECT& dest, const RECT& source) {
  if (!m_pImage || !m_bLoaded || !dc) return;
  Gdiplus::Graphics g(dc);
  g.DrawImage(m_pImage.get(), Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top),
              source.left, source.top, source.right - source.left, source.bottom - source.top, Gdiplus::UnitPixel);
}
