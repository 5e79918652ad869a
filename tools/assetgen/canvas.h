// Small raster toolkit of the asset generator: a float RGBA canvas, anti-aliased shapes given
// as signed distance functions, and writers for PNG, 24-bit BMP and 16-bit PCM WAVE files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1, straight alpha
};

inline Color rgb(int r, int g, int b, float a = 1.0f) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}
inline Color mix(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}
inline Color lighten(Color c, float t) { return mix(c, {1, 1, 1, c.a}, t); }
inline Color darken(Color c, float t) { return mix(c, {0, 0, 0, c.a}, t); }

// Signed distance in pixels: negative inside.
using Sdf = std::function<float(float x, float y)>;
// Colour of a shape at a point (for gradients).
using Paint = std::function<Color(float x, float y)>;

inline Paint solid(Color c) {
  return [c](float, float) { return c; };
}

class Canvas {
 public:
  Canvas(int w, int h, Color fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(size_t(w) * h, fill) {}
  int width() const { return w_; }
  int height() const { return h_; }
  Color& at(int x, int y) { return px_[size_t(y) * w_ + x]; }
  const Color& at(int x, int y) const { return px_[size_t(y) * w_ + x]; }

  // Source-over blend of one colour with extra coverage.
  void blend(int x, int y, Color c, float cover) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float a = std::clamp(c.a * cover, 0.0f, 1.0f);
    if (a <= 0) return;
    Color& d = at(x, y);
    float out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
  }

  // Fills a shape inside the box [x0, x1) × [y0, y1); the edge is smoothed over `soft` pixels.
  void fill(const Sdf& sdf, const Paint& paint, int x0, int y0, int x1, int y1,
            float soft = 1.0f) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        float cx = x + 0.5f, cy = y + 0.5f;
        float d = sdf(cx, cy);
        float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        if (cover > 0) blend(x, y, paint(cx, cy), cover);
      }
  }
  void fill(const Sdf& sdf, const Paint& paint, float soft = 1.0f) {
    fill(sdf, paint, 0, 0, w_, h_, soft);
  }

  // Pastes another canvas at (dx, dy), replacing the pixels.
  void paste(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.h_; ++y)
      for (int x = 0; x < src.w_; ++x) {
        int tx = dx + x, ty = dy + y;
        if (tx >= 0 && ty >= 0 && tx < w_ && ty < h_) at(tx, ty) = src.at(x, y);
      }
  }

  // Box-filtered copy at 1/factor of the size.
  Canvas downsample(int factor) const;

 private:
  int w_, h_;
  std::vector<Color> px_;
};

// Distance functions (pixel coordinates).
namespace sdf {
float circle(float x, float y, float cx, float cy, float r);
float roundBox(float x, float y, float cx, float cy, float hw, float hh, float r);
float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
float polygon(float x, float y, const std::vector<std::pair<float, float>>& pts);
inline float unite(float a, float b) { return std::min(a, b); }
inline float subtract(float a, float b) { return std::max(a, -b); }
}  // namespace sdf

// File writers; each answers false when the file cannot be written.
bool writePng(const std::string& path, const Canvas& c);
// 24-bit bottom-up BMP; the canvas is flattened over black (the colour key of the sheets).
bool writeBmp(const std::string& path, const Canvas& c);
bool writeWav(const std::string& path, const std::vector<float>& samples, int rate);

}  // namespace assetgen
