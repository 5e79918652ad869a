// PlaySound of a WAVE image in memory. Without an audio device nothing is heard, but every
// sound started is recorded (size and a copy of its bytes) so that tests can check what
// played; a sound plays until the next one starts or PlaySound(nullptr, ...) stops it.
// Asynchronous playing reads the caller's memory while it plays: stop a sound before the
// memory (a resource library) goes away.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"
#include "platform/win/handles.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;

// With SND_MEMORY, `sound` points to a whole RIFF WAVE image. A null `sound` stops the sound
// that plays. FALSE for an image that is not a WAVE (nothing plays then).
PLATFORM_API BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags);
inline BOOL PlaySound(const char* sound, HMODULE module, DWORD flags) { return PlaySoundA(sound, module, flags); }

namespace platform::win {

struct PlayedSound {
  std::string bytes;  // the WAVE image as it was when it started
  DWORD flags = 0;
};
// Every sound started since the last clear, oldest first.
PLATFORM_API std::vector<PlayedSound> PlayedSounds();
PLATFORM_API void ClearPlayedSounds();
// The memory of the sound that plays now, or null.
PLATFORM_API const void* PlayingSoundMemory();

}  // namespace platform::win
