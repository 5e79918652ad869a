// Picture files: PNG, BMP, JPEG and GIF (every frame with its delay) decoded into 0xAARRGGBB
// buffers, and PNG written out.
#pragma once

#include <string>
#include <vector>

#include "platform/win/raster.h"

namespace platform::gfx {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<ImageBuffer> frames;  // each frame fully composed, width x height
  std::vector<int> delaysMs;        // one per frame; 0 for still pictures
};

// Decodes a file given by its Linux path. False (and `error`) when missing or unreadable.
PLATFORM_API bool DecodeImageFile(const std::string& linuxPath, DecodedImage* out, std::string* error = nullptr);
PLATFORM_API bool DecodeImageMemory(const void* data, size_t size, DecodedImage* out,
                                    std::string* error = nullptr);
// Writes the pixels as a PNG (with alpha unless `opaque`).
PLATFORM_API bool WritePng(const std::string& linuxPath, PixelView pixels, bool opaque = false);

}  // namespace platform::gfx
