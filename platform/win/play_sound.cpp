#include "platform/win/play_sound.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/win/internal.h"

namespace platform::win {
namespace {

struct State {
  std::mutex lock;
  std::vector<PlayedSound> played;
  const void* playing = nullptr;
};
State& S() {
  static State* s = new State;
  return *s;
}

uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

constexpr size_t kWaveHeader = 12;  // "RIFF", the length that follows, "WAVE"

// The length of a RIFF WAVE image (header length + 8), or 0 when p is not one. `limit` is
// the number of bytes readable at p (SIZE_MAX when unknown): an image that claims more than
// that is refused.
size_t WaveLength(const char* p, size_t limit) {
  if (limit < kWaveHeader) {
    platform::Trace("PlaySound: %zu bytes cannot hold a WAVE image", limit);
    return 0;
  }
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (std::memcmp(u, "RIFF", 4) != 0 || std::memcmp(u + 8, "WAVE", 4) != 0) return 0;
  uint32_t len = U32(u + 4);
  if (len < 4 || len > (64u << 20)) return 0;
  if (size_t(len) + 8 > limit) {
    platform::Trace("PlaySound: the WAVE image claims %zu bytes, its resource holds %zu", size_t(len) + 8, limit);
    return 0;
  }
  return size_t(len) + 8;
}

}  // namespace

std::vector<PlayedSound> PlayedSounds() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().played;
}

void ClearPlayedSounds() {
  std::lock_guard<std::mutex> g(S().lock);
  S().played.clear();
}

const void* PlayingSoundMemory() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().playing;
}

}  // namespace platform::win

using namespace platform::win;

BOOL PlaySoundA(const char* sound, HMODULE, DWORD flags) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.playing = nullptr;
  if (!sound) return TRUE;  // stop
  if (!(flags & SND_MEMORY)) return FALSE;  // only images in memory are played here
  // A sound from a resource plays only from the bytes the resource holds.
  size_t limit = SIZE_MAX;
  if (!detail::ResourceBytesFrom(sound, &limit)) limit = SIZE_MAX;
  size_t n = WaveLength(sound, limit);
  if (n == 0) return FALSE;
  s.played.push_back(PlayedSound{std::string(sound, n), flags});
  if (flags & SND_ASYNC) s.playing = sound;
  return TRUE;
}
