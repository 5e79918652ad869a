// The board's pictures: tile sheets and previews of every style, the small tiles, the
// background, the link line, the vanish burst, the rank banners and the border pieces.
#include "pictures.h"

#include <array>
#include <numbers>

namespace assetgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- tile symbols ---------------------------------------------------------------------------

// Distance to symbol `shape` centred at the origin, radius r (tile units).
float symbolSdf(int shape, float u, float v, float r) {
  // Distances are negative inside the symbol and positive outside, with v growing downwards.
  // Callers rely on that sign when they add or subtract a constant to shrink or grow the outline.
  switch (shape) {
    case 0:  // disc
      return std::hypot(u, v) - r * 0.82f;
    case 1:  // square
      return sdf::roundBox(u, v, 0, 0, r * 0.72f, r * 0.72f, r * 0.18f);
    case 2:  // diamond
      return sdf::polygon(u, v, {{0, -r}, {r * 0.78f, 0}, {0, r}, {-r * 0.78f, 0}});
    case 3: {  // five-pointed star
      std::vector<std::pair<float, float>> pts;
      for (int i = 0; i < 10; ++i) {
        // Points alternate between the outer and inner radius, the first straight up. The star
        // reaches 1.02r up but only about 0.83r down, so the 0.08r shift centres it.
        float a = -kPi / 2 + i * kPi / 5, rr = (i % 2) ? r * 0.44f : r * 1.02f;
        pts.push_back({std::cos(a) * rr, std::sin(a) * rr + r * 0.08f});
      }
      return sdf::polygon(u, v, pts);
    }
    case 4:  // triangle, corners softened
      // Subtracting r * 0.12 moves the edge outwards, by 1.44 units for r = 12, and that growth
      // rounds the corners.
      return sdf::polygon(u, v, {{0, -r * 0.78f}, {r * 0.8f, r * 0.62f}, {-r * 0.8f, r * 0.62f}}) -
             r * 0.12f;
    case 5: {  // heart
      float a = sdf::circle(u, v, -r * 0.42f, -r * 0.28f, r * 0.46f);
      float b = sdf::circle(u, v, r * 0.42f, -r * 0.28f, r * 0.46f);
      float c = sdf::polygon(u, v, {{-r * 0.84f, -r * 0.08f}, {r * 0.84f, -r * 0.08f}, {0, r * 0.88f}});
      return sdf::unite(sdf::unite(a, b), c);
    }
    case 6:  // plus cross
      return sdf::unite(sdf::roundBox(u, v, 0, 0, r * 0.28f, r * 0.86f, r * 0.1f),
                        sdf::roundBox(u, v, 0, 0, r * 0.86f, r * 0.28f, r * 0.1f));
    case 7:  // ring
      // The band runs from 0.36r to 0.84r, which is 4.3 to 10.1 units for r = 12.
      return std::fabs(std::hypot(u, v) - r * 0.6f) - r * 0.24f;
    case 8: {  // hexagon
      std::vector<std::pair<float, float>> pts;
      for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners at 90 and 270, so the hexagon stands on a point.
        float a = kPi / 6 + i * kPi / 3;
        pts.push_back({std::cos(a) * r * 0.9f, std::sin(a) * r * 0.9f});
      }
      return sdf::polygon(u, v, pts);
    }
    default:  // crescent
      return sdf::subtract(sdf::circle(u, v, 0, 0, r * 0.86f),
                           sdf::circle(u, v, r * 0.42f, -r * 0.22f, r * 0.7f));
  }
}

struct StyleLook {
  Color face, side;
  std::array<Color, 8> palette;
  bool grain;  // wood grain on the face
};

StyleLook styleLook(int style) {
  // Palette order keeps the four colours a shape is drawn in (every second entry) far apart.
  switch (style) {
    case 1:  // celadon porcelain, jewel colours
      return {rgb(218, 238, 230), rgb(104, 152, 138),
              {rgb(200, 30, 50), rgb(0, 150, 160), rgb(30, 70, 190), rgb(225, 70, 150),
               rgb(20, 140, 70), rgb(120, 50, 185), rgb(235, 125, 0), rgb(130, 84, 34)},
              false};
    case 2:  // sandalwood
      return {rgb(236, 206, 158), rgb(132, 84, 46),
              {rgb(190, 35, 35), rgb(0, 130, 140), rgb(35, 80, 175), rgb(205, 60, 135),
               rgb(40, 125, 45), rgb(110, 55, 165), rgb(230, 125, 10), rgb(96, 62, 36)},
              true};
    default:  // ivory
      return {rgb(251, 245, 228), rgb(206, 186, 148),
              {rgb(215, 40, 40), rgb(0, 158, 168), rgb(40, 90, 210), rgb(230, 80, 160),
               rgb(30, 150, 60), rgb(130, 60, 195), rgb(240, 140, 20), rgb(135, 85, 40)},
              false};
  }
}

struct StateLook {
  Color tint;
  // Share of the tint mixed into the face. Zero also tells drawTile that the row is unmarked, and
  // tint and edge are then ignored.
  float amount;
  Color edge;
};

StateLook stateLook(int row) {
  switch (row) {
    case 1: return {rgb(150, 226, 140), 0.62f, rgb(52, 150, 52)};    // friend-marked: green
    case 2: return {rgb(255, 204, 86), 0.68f, rgb(214, 132, 14)};    // hint-marked: amber
    case 3: return {rgb(136, 188, 255), 0.62f, rgb(34, 96, 214)};    // selected: blue
    default: return {{}, 0.0f, {}};
  }
}

}  // namespace

// Paints from back to front: shadow, side, face, rim, highlight, then the symbol's outline, body
// and gloss. Later layers cover parts of earlier ones, so the order matters. Shapes are given in
// tile units whatever the scale.
void drawTile(Canvas& c, int ox, int oy, float s, int type, int row, int style) {
  const StyleLook look = styleLook(style);
  const StateLook state = stateLook(row);
  // Tile units (40 per tile) to pixels.
  auto X = [=](float x) { return (x - ox) / s; };
  auto Y = [=](float y) { return (y - oy) / s; };
  // Every layer is limited to this box, 16 pixels wide at s = 0.4, so the soft shadow cannot spill
  // into the next frame of a sheet.
  int x0 = ox, y0 = oy, x1 = ox + int(std::lround(40 * s)), y1 = oy + int(std::lround(40 * s));
  auto fill = [&](auto&& d, const Paint& p, float soft = 1.0f) {
    // Shapes answer in tile units, so multiplying by s turns the distance back into pixels.
    // Without it a tile at scale 0.4 would get distances 2.5 times too large. Paints still receive
    // pixel positions and must convert them with X and Y.
    c.fill([&](float x, float y) { return d(X(x), Y(y)) * s; }, p, x0, y0, x1, y1, soft);
  };

  // Soft shadow, then the tile's side, then its face.
  fill([](float u, float v) { return sdf::roundBox(u, v, 21.6f, 22.0f, 16.8f, 16.8f, 6); },
       solid({0.05f, 0.08f, 0.12f, 0.38f}), std::max(1.0f, 2.6f * s));
  Color side = state.amount > 0 ? mix(look.side, darken(state.edge, 0.1f), 0.45f) : look.side;
  fill([](float u, float v) { return sdf::roundBox(u, v, 20.4f, 20.6f, 17, 17, 5.5f); },
       [&](float, float y) { return mix(lighten(side, 0.15f), darken(side, 0.2f), (Y(y) - 3) / 35); });
  Color face = state.amount > 0 ? mix(look.face, state.tint, state.amount) : look.face;
  auto faceSdf = [](float u, float v) { return sdf::roundBox(u, v, 19, 19, 17, 17, 5.5f); };
  fill(faceSdf, [&](float x, float y) {
    float u = X(x), v = Y(y);
    // The light comes from the top left: the factor is 0 at u + v = 8, 0.5 at (17, 17) and 1 from
    // u + v = 60 on.
    Color col = mix(lighten(face, 0.45f), darken(face, 0.06f), std::clamp((u + v - 8) / 52, 0.0f, 1.0f));
    if (look.grain) {
      // The inner sine bends the level bands of the outer one into waves. g stays within 0 to 1,
      // so the grain darkens the face by 5 percent at most.
      float g = std::sin(v * 0.9f + std::sin(u * 0.21f) * 2.4f) * 0.5f + 0.5f;
      col = darken(col, 0.05f * g);
    }
    return col;
  });
  // Rim: a thin darker edge, and for the marked rows a coloured frame.
  Color rim = state.amount > 0 ? state.edge : darken(look.side, 0.1f);
  float rimWidth = state.amount > 0 ? 1.7f : 0.7f;
  // This band covers distances from -rimWidth to 0, so the rim lies inside the face and does not
  // widen the tile.
  fill([&](float u, float v) { return std::fabs(faceSdf(u, v) + rimWidth / 2) - rimWidth / 2; },
       solid({rim.r, rim.g, rim.b, state.amount > 0 ? 1.0f : 0.55f}));
  // Highlight along the top-left inner edge.
  fill([&](float u, float v) {
    // The line is 1 unit wide and 2.4 units inside the edge. The box cut from it starts at 6, so
    // the left side near 4.4 survives while the right side near 33.6 goes.
    return sdf::subtract(std::fabs(faceSdf(u, v) + 2.4f) - 0.5f,
                         sdf::roundBox(u, v, 22, 22, 16, 16, 5));
  }, solid({1, 1, 1, 0.7f}));

  // The symbol: outline, gradient body, gloss.
  int shape = type % 10;
  // Types sharing a shape are 10 apart and step two palette entries, so the 40 types get distinct
  // pairs of shape and colour. Type 13 is shape 3 in entry 5; type 40 would look like type 0
  // again.
  Color col = look.palette[(2 * (type / 10) + shape) % 8];
  const float r = 12.0f;
  auto sym = [&](float u, float v) { return symbolSdf(shape, u - 19, v - 19.5f, r); };
  // Grown by one unit and drawn first, so the body painted next leaves just a dark outline
  // showing.
  fill([&](float u, float v) { return sym(u, v) - 1.0f; }, solid(darken(col, 0.5f)));
  fill(sym, [&](float, float y) {
    return mix(lighten(col, 0.32f), darken(col, 0.12f), std::clamp((Y(y) - 8) / 22, 0.0f, 1.0f));
  });
  fill([&](float u, float v) {
    // The maximum of two distances is their intersection: the gloss stays 1.4 units inside the
    // symbol and within a circle towards the upper left.
    return std::max(sym(u, v) + 1.4f,
                    sdf::circle(u, v, 15.0f, 12.5f, 7.5f));
  }, solid({1, 1, 1, 0.38f}));
}

Canvas tileSheet(int style) {
  Canvas c(1024, 512);
  for (int type = 0; type < 40; ++type)
    for (int row = 0; row < 4; ++row) {
      // Types 0 to 19 fill the first four lines, one per row, and types 20 to 39 the next four.
      // Type 26 in row 3 gives (4 + 3) * 20 + 6 = 146, drawn at (240, 280).
      int frame = ((type / 20) * 4 + row) * 20 + type % 20;
      drawTile(c, (frame % 20) * 40, (frame / 20) * 40, 1.0f, type, row, style);
    }
  return c;
}

Canvas smallTiles() {
  Canvas c(256, 32);
  for (int type = 0; type < 32; ++type) drawTile(c, (type % 16) * 16, (type / 16) * 16, 0.4f, type, 0, 0);
  return c;
}

namespace {

Color feltAt(float x, float y, float size) {
  float cx = size * 0.5f, cy = size * 0.42f;
  float d = std::hypot(x - cx, y - cy) / (size * 0.75f);
  Color centre = rgb(98, 146, 184), edge = rgb(48, 88, 124);
  // Squaring d keeps the middle bright: halfway out, the colour has moved only a quarter of the
  // way to the edge colour.
  Color col = mix(centre, edge, std::clamp(d * d, 0.0f, 1.0f));
  // A faint lattice of diamonds.
  float cell = size / 12;
  // a and b are the positions between neighbouring lines of the two diagonal families, from 0 to
  // 1. Adding size keeps x - y from going negative inside the picture, where fabs would mirror the
  // pattern.
  float a = std::fmod(std::fabs(x + y), cell) / cell, b = std::fmod(std::fabs(x - y + size), cell) / cell;
  float line = std::min({a, 1 - a, b, 1 - b}) * cell;
  col = lighten(col, 0.05f * std::clamp(1.2f - line, 0.0f, 1.0f));
  // Tiny dots at the lattice crossings.
  float gx = std::fmod(x + cell / 2, cell) - cell / 2, gy = std::fmod(y, cell) - cell / 2;
  if (std::hypot(gx, gy) < 1.4f) col = lighten(col, 0.06f);
  return col;
}

}  // namespace

Canvas background() {
  Canvas c(512, 512);
  // Felt is sampled at pixel centres. The filler colour repeats feltAt's edge colour, so change
  // both together.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      // Outside the 480 × 480 picture: the plain edge colour.
      c.at(x, y) = (x < 480 && y < 480) ? feltAt(x + 0.5f, y + 0.5f, 480) : rgb(48, 88, 124);
    }
  return c;
}

Canvas stylePreview(int style) {
  Canvas c(140, 140);
  // Steps of 3.4 spread 140 pixels over 476 of the 480, so the preview shows nearly the whole
  // background, shrunk.
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 140; ++x) c.at(x, y) = feltAt(x * 3.4f + 0.5f, y * 3.4f + 0.5f, 480);
  // A thin light frame, then nine tiles: one of them selected and one hinted, as in play.
  c.fill([](float x, float y) { return std::fabs(sdf::roundBox(x, y, 70, 70, 69, 69, 6)) - 0.8f; },
         solid({1, 1, 1, 0.45f}));
  const int types[9] = {0, 13, 26, 3, 15, 39, 8, 21, 34};
  for (int i = 0; i < 9; ++i) {
    int row = i == 4 ? 3 : (i == 6 ? 2 : 0);
    drawTile(c, 10 + (i % 3) * 40, 10 + (i / 3) * 40, 1.0f, types[i], row, style);
  }
  return c;
}

Canvas lineSheet() {
  Canvas c(64, 64);
  // The sides a frame joins: left, top, right, bottom.
  enum { L = 1, T = 2, R = 4, B = 8 };
  // The position in this list is the frame number: four single ends, two straight pieces, then
  // four corners.
  const int joins[10] = {L, T, R, B, L | R, T | B, L | T, T | R, R | B, B | L};
  for (int f = 0; f < 10; ++f) {
    float ox = (f % 4) * 16.0f, oy = (f / 4) * 16.0f, cx = ox + 8, cy = oy + 8;
    auto lineSdf = [&, f](float w) {
      // w must be copied, because it is a parameter of lineSdf and is gone by the time the
      // returned function runs.
      return [&, f, w](float x, float y) {
        float d = 1e9f;
        // Segments run 2 pixels past the frame and are clipped there, so the line reaches the
        // border at full width and meets its neighbour without a notch.
        if (joins[f] & L) d = std::min(d, sdf::segment(x, y, cx, cy, ox - 2, cy, w));
        if (joins[f] & T) d = std::min(d, sdf::segment(x, y, cx, cy, cx, oy - 2, w));
        if (joins[f] & R) d = std::min(d, sdf::segment(x, y, cx, cy, ox + 18, cy, w));
        if (joins[f] & B) d = std::min(d, sdf::segment(x, y, cx, cy, cx, oy + 18, w));
        return d;
      };
    };
    int bx = int(ox), by = int(oy);
    // Three passes from wide to narrow build a soft orange glow, a yellow body and a pale core.
    // The reverse order would bury the core.
    c.fill(lineSdf(3.4f), solid(rgb(255, 150, 40, 0.85f)), bx, by, bx + 16, by + 16, 1.4f);
    c.fill(lineSdf(2.0f), solid(rgb(255, 206, 64)), bx, by, bx + 16, by + 16);
    c.fill(lineSdf(0.8f), solid(rgb(255, 250, 214)), bx, by, bx + 16, by + 16);
  }
  return c;
}

namespace {

// Four-pointed sparkle.
float sparkle(float x, float y, float cx, float cy, float r) {
  // Folding into one quadrant is harmless because the sparkle is symmetric about both axes.
  float u = std::fabs(x - cx), v = std::fabs(y - cy);
  return sdf::polygon(u, v, {{0, -r}, {r * 0.22f, -r * 0.22f}, {r, 0}, {r * 0.22f, r * 0.22f},
                             {0, r}, {-r * 0.22f, r * 0.22f}, {-r, 0}, {-r * 0.22f, -r * 0.22f}});
}

}  // namespace

Canvas vanishSheet() {
  Canvas c(512, 128);
  for (int k = 0; k < 16; ++k) {
    // t runs from 0 in the first frame to exactly 1 in the last, where fade is 0 and the burst has
    // vanished.
    float t = k / 15.0f, fade = 1 - t;
    int bx = (k % 8) * 64, by = (k / 8) * 64;
    float cx = bx + 32.0f, cy = by + 32.0f;
    // Flash in the middle, shrinking fast.
    float flash = 14 * (1 - t) * (1 - t);
    if (flash > 0.5f)
      c.fill([&](float x, float y) { return sdf::circle(x, y, cx, cy, flash); },
             solid(rgb(255, 248, 210, 0.85f * fade)), bx, by, bx + 64, by + 64, 4.0f);
    // Expanding ring.
    float ring = 5 + 23 * t;
    c.fill([&](float x, float y) { return std::fabs(sdf::circle(x, y, cx, cy, ring)) - 1.6f * fade - 0.4f; },
           solid(rgb(255, 214, 90, fade)), bx, by, bx + 64, by + 64, 1.5f);
    // Eight sparkles flying out and turning.
    for (int i = 0; i < 8; ++i) {
      // The square root sends the sparkles out fast and then slows them: at t = 0.25 they have
      // covered half the way. They end 28 pixels out with a size under 2, inside the 32 pixels
      // from centre to frame edge.
      float a = i * kPi / 4 + t * 0.8f, dist = 6 + 22 * std::sqrt(t);
      float sx = cx + std::cos(a) * dist, sy = cy + std::sin(a) * dist;
      float size = (i % 2 ? 4.5f : 6.5f) * (1 - 0.7f * t);
      Color col = i % 2 ? rgb(180, 230, 255, fade) : rgb(255, 236, 140, fade);
      c.fill([&](float x, float y) { return sparkle(x, y, sx, sy, size); }, solid(col),
             bx, by, bx + 64, by + 64);
    }
  }
  return c;
}

Canvas rankBanners() {
  Canvas c(156, 54);
  struct Plate { Color top, bottom, edge; };
  const Plate plates[6] = {
      {rgb(255, 240, 160), rgb(214, 158, 36), rgb(150, 100, 10)},    // gold
      {rgb(250, 250, 253), rgb(162, 168, 184), rgb(100, 106, 122)},  // silver
      {rgb(246, 204, 160), rgb(180, 106, 52), rgb(120, 66, 28)},     // bronze
      {rgb(226, 238, 250), rgb(164, 190, 218), rgb(98, 128, 164)},
      {rgb(228, 240, 224), rgb(170, 198, 162), rgb(104, 136, 98)},
      {rgb(240, 240, 240), rgb(190, 190, 190), rgb(128, 128, 128)},
  };
  for (int i = 0; i < 6; ++i) {
    float bx = (i % 3) * 52.0f, by = (i / 3) * 27.0f;
    const Plate& p = plates[i];
    auto plate = [&](float x, float y) { return sdf::roundBox(x, y, bx + 26, by + 13.5f, 25, 12.5f, 6); };
    int x0 = int(bx), y0 = int(by), x1 = x0 + 52, y1 = y0 + 27;
    // The whole plate is filled with the edge colour first; the body, inset by 1.2 pixels, leaves
    // it visible as a border.
    c.fill(plate, solid(p.edge), x0, y0, x1, y1);
    // Metal body: light band across the middle, where the rank text sits.
    c.fill([&](float x, float y) { return plate(x, y) + 1.2f; },
           [&](float, float y) {
             // v is about 0 at the plate's top and 1 at its bottom. The band peaks at 0.42 with
             // the full top colour and falls to about 0.33 at v = 0 and 0.07 at v = 1.
             float v = (y - by - 2) / 23;
             float band = 1 - std::fabs(v - 0.42f) * 1.6f;
             return mix(p.bottom, p.top, std::clamp(band, 0.0f, 1.0f));
           }, x0, y0, x1, y1);
    // Inner engraved line.
    c.fill([&](float x, float y) { return std::fabs(plate(x, y) + 3.2f) - 0.45f; },
           solid({p.edge.r, p.edge.g, p.edge.b, 0.6f}), x0, y0, x1, y1);
    if (i < 3)  // small studs on the medal plates
      for (float sx : {bx + 6.5f, bx + 45.5f})
        c.fill([&](float x, float y) { return sdf::circle(x, y, sx, by + 13.5f, 1.6f); },
               solid(lighten(p.top, 0.3f)), x0, y0, x1, y1);
  }
  return c;
}

Canvas borderPieces() {
  // The eight pieces of a 48 × 48 frame: top-left, top, top-right, right, bottom-right,
  // bottom, bottom-left, left.
  auto outer = [](float x, float y) { return sdf::roundBox(x, y, 24, 24, 24, 24, 9); };
  Canvas band(48, 48);
  // Keeps what is inside the outer outline and at most 13.5 pixels deep. That is less than a
  // 16-pixel piece, so the middle cell, which is not copied, holds none of the band.
  band.fill([&](float x, float y) { return std::max(outer(x, y), -outer(x, y) - 13.5f); },
            [&](float x, float y) {
              float d = -outer(x, y);
              Color col = mix(rgb(70, 110, 146), rgb(34, 62, 92), std::clamp(d / 12, 0.0f, 1.0f));
              // d is the depth from the outer edge. The gold line and the light rim override the
              // gradient, so they must come after it.
              if (d > 9.5f && d < 11.3f) col = rgb(216, 180, 96);
              if (d < 1.2f) col = lighten(col, 0.3f);
              return col;
            });
  const int pos[8][2] = {{0, 0}, {16, 0}, {32, 0}, {32, 16}, {32, 32}, {16, 32}, {0, 32}, {0, 16}};
  Canvas c(128, 16);
  // Lays the pieces side by side in the order of pos. Piece 3, the right side, goes from (32, 16)
  // in the frame to x = 48 in the strip.
  for (int i = 0; i < 8; ++i)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) c.at(i * 16 + x, y) = band.at(pos[i][0] + x, pos[i][1] + y);
  return c;
}

}  // namespace assetgen
