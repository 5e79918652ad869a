// Big-endian readers and writers at explicit byte offsets.
//
// Every 16-bit and 32-bit integer that travels to or from the game server is big-endian.
// Records are serialised field by field through these helpers, never by copying a
// structure's memory, so the wire layout does not depend on the host's byte order or on
// the compiler's padding. Callers check that `offset + width` lies inside their buffer;
// `Fits` is the one place that test is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wire {

// True when `width` bytes starting at `offset` lie inside a buffer of `size` bytes.
constexpr bool Fits(size_t size, size_t offset, size_t width) {
  return offset <= size && width <= size - offset;
}

inline uint16_t GetU16(const uint8_t* p, size_t offset) {
  return static_cast<uint16_t>((p[offset] << 8) | p[offset + 1]);
}

inline uint32_t GetU32(const uint8_t* p, size_t offset) {
  return (static_cast<uint32_t>(p[offset]) << 24) | (static_cast<uint32_t>(p[offset + 1]) << 16) |
         (static_cast<uint32_t>(p[offset + 2]) << 8) | static_cast<uint32_t>(p[offset + 3]);
}

inline int16_t GetI16(const uint8_t* p, size_t offset) { return static_cast<int16_t>(GetU16(p, offset)); }
inline int32_t GetI32(const uint8_t* p, size_t offset) { return static_cast<int32_t>(GetU32(p, offset)); }

inline void PutU16(uint8_t* p, size_t offset, uint16_t v) {
  p[offset] = static_cast<uint8_t>(v >> 8);
  p[offset + 1] = static_cast<uint8_t>(v);
}

inline void PutU32(uint8_t* p, size_t offset, uint32_t v) {
  p[offset] = static_cast<uint8_t>(v >> 24);
  p[offset + 1] = static_cast<uint8_t>(v >> 16);
  p[offset + 2] = static_cast<uint8_t>(v >> 8);
  p[offset + 3] = static_cast<uint8_t>(v);
}

inline void PutI16(uint8_t* p, size_t offset, int16_t v) { PutU16(p, offset, static_cast<uint16_t>(v)); }
inline void PutI32(uint8_t* p, size_t offset, int32_t v) { PutU32(p, offset, static_cast<uint32_t>(v)); }

// Raw bytes (texts, fields that travel unconverted).
inline void GetBytes(const uint8_t* p, size_t offset, void* out, size_t n) { std::memcpy(out, p + offset, n); }
inline void PutBytes(uint8_t* p, size_t offset, const void* in, size_t n) { std::memcpy(p + offset, in, n); }

// A text field of `fieldSize` bytes read from the wire: copied whole, then its last byte
// forced to zero so that the field is always a terminated string whatever the peer sent.
inline void GetText(const uint8_t* p, size_t offset, char* out, size_t fieldSize) {
  std::memcpy(out, p + offset, fieldSize);
  if (fieldSize > 0) out[fieldSize - 1] = '\0';
}

// Copies a zero-terminated text into a fixed field of `fieldSize` bytes: at most
// fieldSize - 1 bytes, always followed by a zero; the rest of the field is cleared.
// `maxSource` bounds how far the source is read (a source field need not be terminated).
inline void CopyText(char* field, size_t fieldSize, const char* source, size_t maxSource = SIZE_MAX) {
  if (fieldSize == 0) return;
  size_t n = 0;
  if (source != nullptr) {
    const size_t limit = maxSource < fieldSize - 1 ? maxSource : fieldSize - 1;
    while (n < limit && source[n] != '\0') ++n;
    std::memcpy(field, source, n);
  }
  std::memset(field + n, 0, fieldSize - n);
}

}  // namespace wire
