// The pixel surface of a window: 32-bit pixels 0xAARRGGBB, the size of the client area.
// Drawing code (the Direct3D and GDI stand-ins) writes into it; the display and the snapshot
// code compose windows from it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win/handles.h"

namespace platform::win {

struct Surface {
  int width = 0;
  int height = 0;
  int stride = 0;                 // pixels per row (not bytes)
  std::vector<uint32_t> pixels;   // stride * height pixels, row 0 at the top
  uint64_t generation = 0;        // bumped by writers after a change (MarkChanged)
  // A device drawing its frame straight into the window's pixels sets this; anything else that
  // is about to change the pixels or the size, or destroy the surface with its window, calls it
  // first (once: it is cleared before the call), and the device takes its frame back into a
  // buffer of its own.
  std::function<void(Surface&)> beforeChange;
  void BeforeChange() {
    if (beforeChange) std::exchange(beforeChange, nullptr)(*this);
  }
  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() { BeforeChange(); }

  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
  void MarkChanged() { ++generation; }
};

// The window's surface, created on demand at the client size and resized (content kept where
// it overlaps, new area 0) whenever the client size changes. Null for an invalid window. The
// pointer stays valid until the window is destroyed.
PLATFORM_API Surface* GetWindowSurface(HWND hwnd);

}  // namespace platform::win
