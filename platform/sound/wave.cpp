/*
 * Walks the chunks of a WAVE file held in memory, takes the format from "fmt " and converts the
 * first "data" chunk to 16-bit samples, filling the caller's result only on success.
 */
#include "platform/sound/wave.h"

namespace platform::sound {

namespace {

// Does no bounds check; callers make sure that four bytes exist at `at`.
uint32_t Le32(std::string_view b, size_t at) {
  auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
uint16_t Le16(std::string_view b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

}  // namespace

bool ParseWave(std::string_view b, WaveData* out) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return false;
  uint16_t format = 0, bits = 0;
  bool haveFormat = false, haveData = false;
  WaveData w;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string_view id = b.substr(at, 4);
    uint32_t len = Le32(b, at + 4);
    // The loop condition keeps this subtraction from going below zero.
    if (len > b.size() - at - 8) return false;
    std::string_view body = b.substr(at + 8, len);
    if (id == "fmt ") {
      if (len < 16) return false;
      format = Le16(body, 0), w.channels = Le16(body, 2), w.rate = Le32(body, 4), bits = Le16(body, 14);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return false;
      if (format != 1 || (bits != 8 && bits != 16) || (w.channels != 1 && w.channels != 2) ||
          w.rate < 1000 || w.rate > 192000)
        return false;
      // An odd last byte of 16-bit data is dropped: 5 bytes give 2 samples.
      size_t n = bits == 16 ? len / 2 : len;
      w.samples.resize(n);
      for (size_t i = 0; i < n; ++i)
        w.samples[i] = bits == 16 ? int16_t(Le16(body, i * 2)) : int16_t((int(uint8_t(body[i])) - 128) << 8);
      haveData = true;
      break;
    }
    // Chunks start on even offsets, so a length of 3 advances by 12.
    at += 8 + size_t(len) + (len & 1);
  }
  if (!haveData) return false;
  *out = std::move(w);
  return true;
}

}  // namespace platform::sound
