// A message body written by hand in tests: big-endian values at the offsets of the wire layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace protocol_test {

struct Body {
  std::vector<uint8_t> b;
  explicit Body(size_t n) : b(n, 0) {}
  Body& u16(size_t off, uint16_t v) {
    b.at(off) = uint8_t(v >> 8);
    b.at(off + 1) = uint8_t(v);
    return *this;
  }
  Body& u32(size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(off + i) = uint8_t(v >> (24 - 8 * i));
    return *this;
  }
  Body& text(size_t off, const std::string& s) {
    std::memcpy(&b.at(off), s.data(), s.size());
    return *this;
  }
  Body& fill(size_t off, size_t n, char c) {
    std::memset(&b.at(off), c, n);
    return *this;
  }
};

}  // namespace protocol_test
