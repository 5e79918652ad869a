// The asset generator's one GIF writer: animated pictures of equal-sized frames, each with its
// own delay, looping for ever.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

enum class GifColours {
  // Pixels with less than half alpha are transparent (each frame replaces the last); the
  // others are mapped to a fixed 6 x 7 x 6 colour cube.
  kCube,
  // No transparency: pixels are flattened over white, and the palette holds the frames' most
  // frequent colours at 5 bits per channel (at most 256), each pixel taking the nearest.
  kFrequent,
};

// Delays are in hundredths of a second, one per frame. False when there are no frames, the
// counts differ, or the file cannot be written.
bool writeGif(const std::string& path, const std::vector<Canvas>& frames, const std::vector<int>& delays,
              GifColours colours);

}  // namespace assetgen
