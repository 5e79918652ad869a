/*
 * Reduces oversized canvases, measures distances to shapes and stores pictures and sounds as
 * files. The distance functions give Canvas::fill values below zero inside a shape and above zero
 * outside, from which it works out the smoothed edge. PNG goes through libpng, while BMP and WAVE
 * files are assembled byte by byte in memory and then written in one go.
 */
#include "canvas.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace assetgen {

Canvas Canvas::downsample(int factor) const {
  Canvas out(w_ / factor, h_ / factor);
  float n = float(factor * factor);
  for (int y = 0; y < out.h_; ++y)
    for (int x = 0; x < out.w_; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const Color& c = at(x * factor + i, y * factor + j);
          // Colours are weighted by alpha so that clear samples do not darken an edge. One opaque
          // red sample among 15 clear ones gives alpha 1/16 but still full red.
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      Color& d = out.at(x, y);
      d.a = a / n;
      if (a > 0) d.r = r / a, d.g = g / a, d.b = b / a;
    }
  return out;
}

namespace sdf {

float circle(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}

float roundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  // The box is shrunk by r, measured and grown again, which rounds the corners. With hw = 6, hh =
  // 5, r = 2 and a point 8 to the right of the centre, qx = 4 and qy = -3, so the result is 4 - 2
  // = 2.
  float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  // Clamping t gives the line round ends; when both ends coincide, t is 0 and the shape is a
  // circle.
  float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

// Takes the smallest squared distance to an edge and flips the sign at each edge that a horizontal
// ray from the point crosses, so the corners may run in either direction. It needs at least one
// corner, and neighbouring corners must differ because the squared edge length is a divisor.
float polygon(float x, float y, const std::vector<std::pair<float, float>>& v) {
  size_t n = v.size();
  float d = (x - v[0].first) * (x - v[0].first) + (y - v[0].second) * (y - v[0].second);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
    float wx = x - v[i].first, wy = y - v[i].second;
    float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    // The >= and < make each edge's height range half open, so where the outline passes through
    // the ray at a corner, only one of the two edges counts.
    bool c1 = y >= v[i].second, c2 = y < v[j].second, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

}  // namespace sdf

namespace {

uint8_t channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF), put16(b, v >> 16);
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

}  // namespace

bool writePng(const std::string& path, const Canvas& c) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> rows(size_t(c.width()) * c.height() * 4);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Color& p = c.at(x, y);
      uint8_t* o = &rows[(size_t(y) * c.width() + x) * 4];
      o[0] = channel(p.r), o[1] = channel(p.g), o[2] = channel(p.b), o[3] = channel(p.a);
      // Opaque black is the sheets' colour key: keep drawn pixels off it.
      if (o[3] == 255 && o[0] == 0 && o[1] == 0 && o[2] == 0) o[0] = o[1] = o[2] = 1;
    }
  // libpng reports errors by jumping back here, so this must stand before the calls that write.
  // rows is built earlier, so the jump does not skip its construction, and it is released on
  // return, as is the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, c.width(), c.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < c.height(); ++y) png_write_row(png, &rows[size_t(y) * c.width() * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writeBmp(const std::string& path, const Canvas& c) {
  // Rows are padded to a multiple of 4 bytes: a width of 50 needs 150, and (150 + 3) & ~3 gives
  // 152.
  uint32_t stride = (uint32_t(c.width()) * 3 + 3) & ~3u;
  uint32_t dataSize = stride * uint32_t(c.height());
  std::vector<uint8_t> b;
  b.reserve(54 + dataSize);
  b.push_back('B'), b.push_back('M');
  put32(b, 54 + dataSize), put32(b, 0), put32(b, 54);
  put32(b, 40), put32(b, uint32_t(c.width())), put32(b, uint32_t(c.height()));
  put16(b, 1), put16(b, 24), put32(b, 0), put32(b, dataSize);
  put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
  for (int y = c.height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.width(); ++x) {
      const Color& p = c.at(x, y);
      uint8_t r = channel(p.r * p.a), g = channel(p.g * p.a), bl = channel(p.b * p.a);
      // A pixel that is mostly drawn must not fall onto the black colour key.
      if (r == 0 && g == 0 && bl == 0 && p.a > 0.5f) r = g = bl = 1;
      b.push_back(bl), b.push_back(g), b.push_back(r);
    }
    for (uint32_t pad = uint32_t(c.width()) * 3; pad < stride; ++pad) b.push_back(0);
  }
  return writeBytes(path, b);
}

bool writeWav(const std::string& path, const std::vector<float>& samples, int rate) {
  uint32_t dataSize = uint32_t(samples.size()) * 2;
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the first 8 bytes of the 44-byte header: 1000 samples give 2000 data
  // bytes and 2036 here.
  put32(b, 36 + dataSize);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16), put16(b, 1), put16(b, 1), put32(b, uint32_t(rate)), put32(b, uint32_t(rate) * 2);
  put16(b, 2), put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, dataSize);
  for (float s : samples) {
    int v = int(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    put16(b, uint16_t(int16_t(v)));
  }
  return writeBytes(path, b);
}

}  // namespace assetgen
