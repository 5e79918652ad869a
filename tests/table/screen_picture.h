// The pictures the display tests read: an X window dump of the display's framebuffer (what
// Xvfb's -fbdir keeps) and PNG files, both as 0x00RRGGBB pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace screen_picture {

// Both readers assign w, h and px only once their input has passed the checks, so a failed read
// leaves the caller's picture as it was. Rows are packed without padding: pixel (x, y) is px[y * w
// + x].
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB
};

// The uint8_t casts stop a signed char of 0x80 or more from sign-extending into the higher bytes.
// The caller must ensure that at + 3 lies inside b.
inline uint32_t Be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}

// An X window dump of a TrueColor screen of 24 or 32 bits a pixel (what Xvfb's -fbdir keeps).
inline bool ReadXwd(const std::string& path, Picture* out) {
  std::ifstream f(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The last header field read below ends at byte 80, so this keeps the Be32 calls in range. A
  // file that cannot be opened gives an empty string and fails here too.
  if (b.size() < 100) return false;
  const uint32_t headerSize = Be32(b, 0), w = Be32(b, 16), h = Be32(b, 20), byteOrder = Be32(b, 28);
  const uint32_t bpp = Be32(b, 44), stride = Be32(b, 48), ncolors = Be32(b, 76);
  const uint32_t rmask = Be32(b, 56), gmask = Be32(b, 60), bmask = Be32(b, 64);
  if ((bpp != 32 && bpp != 24) || w == 0 || h == 0 || w > 8192 || h > 8192) return false;
  // The pixels follow the header and a colour map of 12 bytes an entry.
  const size_t data = size_t(headerSize) + size_t(ncolors) * 12;
  if (data + size_t(stride) * h > b.size()) return false;
  // Counts the zero bits below a mask: 0xFF00 gives 8. Without the test of m, a zero mask would
  // loop for ever.
  auto shiftOf = [](uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) m >>= 1, ++s;
    return s;
  };
  const int rs = shiftOf(rmask), gs = shiftOf(gmask), bs = shiftOf(bmask);
  out->w = int(w), out->h = int(h);
  out->px.resize(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const size_t at = data + size_t(y) * stride + size_t(x) * (bpp / 8);
      uint32_t v = 0;
      // Bytes 11 22 33 of a 24-bit pixel become 0x332211 when byteOrder is 0, otherwise 0x112233.
      for (uint32_t i = 0; i < bpp / 8; ++i) {
        const uint32_t byte = uint8_t(b[at + i]);
        v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bpp / 8 - 1 - i));
      }
      out->px[size_t(y) * w + x] = (((v & rmask) >> rs) << 16) | (((v & gmask) >> gs) << 8) | ((v & bmask) >> bs);
    }
  return true;
}

inline bool ReadPng(const std::string& path, Picture* out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE, which depends on it; libpng then converts to
  // three bytes a pixel.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return false;
  out->w = int(img.width), out->h = int(img.height);
  out->px.resize(size_t(out->w) * out->h);
  for (size_t i = 0; i < out->px.size(); ++i)
    out->px[i] = (uint32_t(buf[3 * i]) << 16) | (uint32_t(buf[3 * i + 1]) << 8) | buf[3 * i + 2];
  return true;
}

inline bool WritePng(const std::string& path, const Picture& p) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(p.w);
  img.height = static_cast<png_uint_32>(p.h);
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(size_t(p.w) * size_t(p.h) * 3);
  // px must not hold more than w * h pixels, since buf is sized from w and h.
  for (size_t i = 0; i < p.px.size(); ++i) {
    buf[3 * i] = uint8_t(p.px[i] >> 16), buf[3 * i + 1] = uint8_t(p.px[i] >> 8), buf[3 * i + 2] = uint8_t(p.px[i]);
  }
  return png_image_write_to_file(&img, path.c_str(), 0, buf.data(), 0, nullptr) != 0;
}

}  // namespace screen_picture
