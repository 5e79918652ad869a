// compare_screen <display framebuffer .xwd> <snapshot .png> [x y w h]
// Compares the layout of a real display's picture with the headless snapshot of the table
// window: both are cut into 16 x 16 blocks over the area (default: the snapshot's size at the
// display's origin) and a block matches when its mean colour differs by at most 40 per
// channel. Prints the share of matching blocks; exit 0 when at least 85 % match.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB
};

uint32_t Be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}

// An X window dump of a TrueColor screen of 24 or 32 bits a pixel (what Xvfb's -fbdir keeps).
bool ReadXwd(const std::string& path, Picture* out) {
  std::ifstream f(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return false;
  const uint32_t headerSize = Be32(b, 0), w = Be32(b, 16), h = Be32(b, 20), byteOrder = Be32(b, 28);
  const uint32_t bpp = Be32(b, 44), stride = Be32(b, 48), ncolors = Be32(b, 76);
  const uint32_t rmask = Be32(b, 56), gmask = Be32(b, 60), bmask = Be32(b, 64);
  if ((bpp != 32 && bpp != 24) || w == 0 || h == 0 || w > 8192 || h > 8192) return false;
  const size_t data = size_t(headerSize) + size_t(ncolors) * 12;
  if (data + size_t(stride) * h > b.size()) return false;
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
      for (uint32_t i = 0; i < bpp / 8; ++i) {
        const uint32_t byte = uint8_t(b[at + i]);
        v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bpp / 8 - 1 - i));
      }
      out->px[size_t(y) * w + x] = (((v & rmask) >> rs) << 16) | (((v & gmask) >> gs) << 8) | ((v & bmask) >> bs);
    }
  return true;
}

bool ReadPng(const std::string& path, Picture* out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return false;
  out->w = int(img.width), out->h = int(img.height);
  out->px.resize(size_t(out->w) * out->h);
  for (size_t i = 0; i < out->px.size(); ++i)
    out->px[i] = (uint32_t(buf[3 * i]) << 16) | (uint32_t(buf[3 * i + 1]) << 8) | buf[3 * i + 2];
  return true;
}

void Mean(const Picture& p, int x0, int y0, int n, int* rgb) {
  long s[3] = {0, 0, 0};
  for (int y = y0; y < y0 + n; ++y)
    for (int x = x0; x < x0 + n; ++x) {
      const uint32_t c = p.px[size_t(y) * p.w + x];
      s[0] += c >> 16 & 0xFF, s[1] += c >> 8 & 0xFF, s[2] += c & 0xFF;
    }
  for (int i = 0; i < 3; ++i) rgb[i] = int(s[i] / (n * n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: compare_screen <screen.xwd> <snapshot.png>\n");
    return 2;
  }
  Picture screen, snap;
  if (!ReadXwd(argv[1], &screen) || !ReadPng(argv[2], &snap)) {
    std::fprintf(stderr, "compare_screen: cannot read the pictures\n");
    return 2;
  }
  const int w = std::min(screen.w, snap.w), h = std::min(screen.h, snap.h), n = 16;
  int blocks = 0, same = 0;
  for (int y = 0; y + n <= h; y += n)
    for (int x = 0; x + n <= w; x += n) {
      int a[3], b[3];
      Mean(screen, x, y, n, a);
      Mean(snap, x, y, n, b);
      ++blocks;
      same += std::abs(a[0] - b[0]) <= 40 && std::abs(a[1] - b[1]) <= 40 && std::abs(a[2] - b[2]) <= 40;
    }
  const double share = blocks ? 100.0 * same / blocks : 0;
  std::printf("compare_screen: %d of %d blocks match (%.1f %%)\n", same, blocks, share);
  return share >= 85.0 ? 0 : 1;
}
