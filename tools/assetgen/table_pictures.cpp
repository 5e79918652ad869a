/*
 * Draws the table window's pictures and writes them as PNG and BMP files. The button strip, seat
 * tile and clock plate are built from distance shapes on a canvas enlarged by kScale and then
 * reduced, which smooths their edges. The backgrounds, list rows and grid lines are computed pixel
 * by pixel at final size. writeTablePictures runs all of these and saves the results in two
 * folders under the one it is given.
 */
#include "table_pictures.h"

#include <cmath>
#include <filesystem>

namespace assetgen {
namespace {

constexpr int kScale = 4;  // drawn large, then box-filtered down
constexpr float kPi = 3.14159265f;

Paint vertical(Color top, Color bottom, float height) {
  // y counts from the top of the canvas, not of the shape, so height is the full canvas height in
  // enlarged pixels.
  return [=](float, float y) { return mix(top, bottom, std::clamp(y / height, 0.0f, 1.0f)); };
}

Color grey(Color c) {
  const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  // After the brightness is taken, a 35 percent pull towards one cool grey narrows the contrast
  // between buttons. Alpha is kept.
  return mix({l, l, l, c.a}, rgb(150, 156, 162, c.a), 0.35f);
}

// The glyph of button i (0 magic, 1 friend help, 2 hint, 3 re-arrange, 4 style, 5 start),
// centred at (cx, cy), s pixels per unit.
Sdf glyph(int i, float cx, float cy, float s) {
  // The returned functions copy the centre and scale, since they run after this call has ended.
  switch (i) {
    case 0:  // a five-pointed star
      return [=](float x, float y) {
        std::vector<std::pair<float, float>> pts;
        for (int k = 0; k < 10; ++k) {
          const float r = (k % 2 ? 4.2f : 10.0f) * s, a = -kPi / 2 + k * kPi / 5;
          pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return sdf::polygon(x, y, pts);
      };
    case 1:  // two heads and shoulders
      return [=](float x, float y) {
        float d = sdf::circle(x, y, cx - 5 * s, cy - 4 * s, 3.6f * s);
        d = sdf::unite(d, sdf::circle(x, y, cx + 5 * s, cy - 4 * s, 3.6f * s));
        d = sdf::unite(d, sdf::roundBox(x, y, cx - 5 * s, cy + 6 * s, 5.5f * s, 3.5f * s, 3 * s));
        return sdf::unite(d, sdf::roundBox(x, y, cx + 5 * s, cy + 6 * s, 5.5f * s, 3.5f * s, 3 * s));
      };
    case 2:  // a light bulb
      return [=](float x, float y) {
        float d = sdf::circle(x, y, cx, cy - 3 * s, 7 * s);
        d = sdf::unite(d, sdf::roundBox(x, y, cx, cy + 6 * s, 3.5f * s, 3 * s, 1 * s));
        // Cuts a thin slit at 4.5 units below the centre, which separates the bulb from its base.
        return sdf::subtract(d, sdf::segment(x, y, cx - 6 * s, cy + 4.5f * s, cx + 6 * s, cy + 4.5f * s, 0.7f * s));
      };
    case 3:  // two arrows round a circle
      return [=](float x, float y) {
        const float r = std::hypot(x - cx, y - cy);
        const float a = std::atan2(y - cy, x - cx);
        float ring = std::fabs(r - 7.5f * s) - 1.6f * s;
        // True within about 20 degrees of the horizontal on both sides, which opens the ring at
        // the left and right for the arrowheads.
        const bool gap = std::fabs(std::sin(a)) < 0.35f;
        // A huge distance counts as far outside, so in the gaps the union leaves the arrowheads
        // alone.
        if (gap) ring = 1e9f;
        float d = ring;
        // The right head points down and the left one up, so the arrows turn clockwise.
        d = sdf::unite(d, sdf::polygon(x, y, {{cx + 4.5f * s, cy - 2.5f * s}, {cx + 10.5f * s, cy - 2.5f * s},
                                               {cx + 7.5f * s, cy + 1.5f * s}}));
        d = sdf::unite(d, sdf::polygon(x, y, {{cx - 4.5f * s, cy + 2.5f * s}, {cx - 10.5f * s, cy + 2.5f * s},
                                               {cx - 7.5f * s, cy - 1.5f * s}}));
        return d;
      };
    case 4:  // a palette with three holes
      return [=](float x, float y) {
        float d = sdf::circle(x, y, cx, cy, 9.5f * s);
        d = sdf::subtract(d, sdf::circle(x, y, cx + 4 * s, cy + 4 * s, 2.2f * s));
        d = sdf::subtract(d, sdf::circle(x, y, cx - 4 * s, cy - 3 * s, 1.8f * s));
        d = sdf::subtract(d, sdf::circle(x, y, cx + 3 * s, cy - 5 * s, 1.8f * s));
        return sdf::subtract(d, sdf::circle(x, y, cx - 5 * s, cy + 3 * s, 1.8f * s));
      };
    default:  // a play triangle
      return [=](float x, float y) {
        return sdf::polygon(x, y, {{cx - 6 * s, cy - 9 * s}, {cx + 9 * s, cy}, {cx - 6 * s, cy + 9 * s}});
      };
  }
}

// Both colour tables are indexed by the same button number as glyph, so a reordering must touch
// all three.
const Color kButtonTop[6] = {rgb(196, 132, 236), rgb(112, 196, 240), rgb(252, 214, 96),
                             rgb(120, 214, 150), rgb(246, 150, 120), rgb(140, 220, 96)};
const Color kButtonBottom[6] = {rgb(118, 58, 168), rgb(36, 112, 176), rgb(206, 144, 24),
                                rgb(36, 134, 74), rgb(190, 72, 48), rgb(52, 146, 40)};

}  // namespace

Canvas commandStrip(bool colour) {
  // Sizes are in enlarged pixels: the canvas is 1536 by 160 and comes out as 384 by 40.
  const float s = kScale, cw = 64 * s, h = 40 * s;
  Canvas c{static_cast<int>(6 * cw), static_cast<int>(h)};
  for (int i = 0; i < 6; ++i) {
    const float ox = i * cw, cx = ox + cw / 2, cy = h / 2;
    Color top = kButtonTop[i], bottom = kButtonBottom[i];
    if (!colour) top = grey(top), bottom = grey(bottom);
    // The inset of 3 units on each side leaves a gap of 6 between neighbouring buttons.
    auto body = [=](float x, float y) { return sdf::roundBox(x, y, cx, cy, cw / 2 - 3 * s, h / 2 - 3 * s, 8 * s); };
    c.fill(body, solid(darken(bottom, 0.45f)), s);
    c.fill([=](float x, float y) { return body(x, y) + 1.2f * s; }, vertical(top, bottom, h), s);
    // The intersection of the inset body with the top 42 percent of the strip gives a glossy upper
    // part that follows the rounded corners.
    c.fill([=](float x, float y) { return std::max(body(x, y) + 2.5f * s, y - h * 0.42f); },
           solid(rgb(255, 255, 255, 0.25f)), s);
    const Color mark = colour ? rgb(255, 255, 255) : rgb(236, 238, 240);
    // The shadow is the same glyph moved 0.8 units right and down, and it must be drawn before the
    // mark that covers it.
    c.fill(glyph(i, cx + 0.8f * s, cy + 0.8f * s, s), solid(rgb(0, 0, 0, 0.3f)), s);
    c.fill(glyph(i, cx, cy, s), solid(mark), s);
  }
  return c.downsample(kScale);
}

Canvas seatTile() {
  const float s = kScale, w = 200 * s;
  Canvas c{static_cast<int>(w), static_cast<int>(w)};
  auto body = [=](float x, float y) { return sdf::roundBox(x, y, w / 2, w / 2, w / 2 - 3 * s, w / 2 - 3 * s, 12 * s); };
  c.fill(body, solid(rgb(28, 58, 88)), s);
  // The 2-unit inset leaves the dark first fill visible as a border.
  c.fill([=](float x, float y) { return body(x, y) + 2 * s; }, vertical(rgb(86, 136, 178), rgb(44, 84, 122), w), s);
  // The recess where a board sits (the right part) and the avatar's place (the left part).
  c.fill([=](float x, float y) { return sdf::roundBox(x, y, 140 * s, 80 * s, 54 * s, 54 * s, 6 * s); },
         solid(rgb(20, 44, 70, 0.55f)), s);
  c.fill([=](float x, float y) { return sdf::roundBox(x, y, 44 * s, 100 * s, 36 * s, 80 * s, 8 * s); },
         solid(rgb(255, 255, 255, 0.10f)), s);
  c.fill([=](float x, float y) { return std::fabs(body(x, y) + 5 * s) - 0.6f * s; }, solid(rgb(255, 255, 255, 0.35f)),
         s);
  return c.downsample(kScale);
}

Canvas clockPlate() {
  const float s = kScale, w = 64 * s, h = 24 * s;
  Canvas c{static_cast<int>(w), static_cast<int>(h)};
  auto body = [=](float x, float y) { return sdf::roundBox(x, y, w / 2, h / 2, w / 2 - s, h / 2 - s, 6 * s); };
  c.fill(body, solid(rgb(20, 32, 48)), s);
  c.fill([=](float x, float y) { return body(x, y) + 1.2f * s; }, vertical(rgb(64, 78, 98), rgb(30, 40, 56), h), s);
  // A small dial at the left.
  c.fill([=](float x, float y) { return std::fabs(sdf::circle(x, y, 12 * s, h / 2, 7 * s)) - 1.1f * s; },
         solid(rgb(250, 220, 120)), s);
  // The two hands start at the dial's centre, one going 4.5 units up and the other 3 units right,
  // so the clock shows three.
  c.fill([=](float x, float y) { return sdf::segment(x, y, 12 * s, h / 2, 12 * s, h / 2 - 4.5f * s, 0.9f * s); },
         solid(rgb(250, 220, 120)), s);
  c.fill([=](float x, float y) { return sdf::segment(x, y, 12 * s, h / 2, 15 * s, h / 2, 0.9f * s); },
         solid(rgb(250, 220, 120)), s);
  return c.downsample(kScale);
}

Canvas avatarBackground() {
  const int w = 600, h = 400;
  Canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color col = mix(rgb(232, 242, 250), rgb(178, 206, 230), std::clamp(y / float(h), 0.0f, 1.0f));
      // Soft diagonal bands.
      const float band = 0.5f + 0.5f * std::sin((x + y) * 0.045f);
      c.at(x, y) = lighten(col, 0.06f * band);
    }
  return c;
}

Canvas listBackground() {
  Canvas c(32, 32);
  // Squares of 4 pixels repeat every 8, and 32 is a multiple of that, so the tile joins itself
  // without a seam.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) c.at(x, y) = ((x / 4 + y / 4) % 2) ? rgb(236, 244, 250) : rgb(228, 238, 247);
  return c;
}

Canvas listRows() {
  Canvas c(256, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool header = y < 32;
      // The gradient restarts at row 32, so the header and the plain row each run from their own
      // top colour.
      const float t = (y % 32) / 32.0f;
      c.at(x, y) = header ? mix(rgb(84, 134, 178), rgb(46, 90, 132), t) : mix(rgb(250, 252, 255), rgb(226, 236, 246), t);
    }
  return c;
}

Canvas gridLine(bool horizontal) {
  // The line is 18 long and 2 thick: its first pixel across is blue-grey, the second white.
  Canvas c(horizontal ? 18 : 2, horizontal ? 2 : 18);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) c.at(x, y) = ((horizontal ? y : x) == 0) ? rgb(150, 176, 202) : rgb(255, 255, 255);
  return c;
}

bool writeTablePictures(const std::string& gameFolder) {
  namespace fs = std::filesystem;
  const fs::path image = fs::path(gameFolder) / "image";
  const fs::path list = fs::path(gameFolder) / "link" / "image";
  std::error_code ec;
  // With ec these calls report errors without throwing. The code is not examined, so the result
  // rests on the writers' return values.
  fs::create_directories(image, ec);
  fs::create_directories(list, ec);
  bool ok = writePng((image / "button_gray.png").string(), commandStrip(false));
  // The write stands before && ok so that it still runs after an earlier failure; the other way
  // round, one failed file would skip all later ones.
  ok = writePng((image / "button_color.png").string(), commandStrip(true)) && ok;
  ok = writePng((image / "picboard.png").string(), seatTile()) && ok;
  ok = writePng((image / "clock.png").string(), clockPlate()) && ok;
  ok = writePng((image / "avatar.png").string(), avatarBackground()) && ok;
  ok = writeBmp((list / "bk0.bmp").string(), listBackground()) && ok;
  ok = writeBmp((list / "list.bmp").string(), listRows()) && ok;
  ok = writeBmp((list / "hor.bmp").string(), gridLine(true)) && ok;
  ok = writeBmp((list / "ver.bmp").string(), gridLine(false)) && ok;
  return ok;
}

}  // namespace assetgen
