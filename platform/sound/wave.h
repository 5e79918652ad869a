// WAVE file reading for the DirectMusic stand-in.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/base.h"

namespace platform::sound {

struct WaveData {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;  // interleaved, 16-bit
};

// Reads an uncompressed PCM WAVE file of 8 or 16 bits, 1 or 2 channels. Every chunk length is
// checked against the bytes present; anything else answers false.
PLATFORM_API bool ParseWave(std::string_view bytes, WaveData* out);

}  // namespace platform::sound
