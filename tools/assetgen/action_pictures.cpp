/*
 * Paints dialog panels, buttons, previews and short movies from distance functions, and writes
 * them as PNG and GIF files below a game folder. A shape is negative inside its outline, and each
 * fill lies over the earlier ones, so the order of fills decides what stays visible. Most pictures
 * are drawn enlarged and then downsampled to smooth their edges. The table of actions ties a file
 * stem to an icon function, which draws both the preview and the movie frames; the entry point
 * makes the folders first and then writes everything.
 */
#include "action_pictures.h"

#include "gif.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace assetgen {
namespace {

// Enlargement of the still pictures. Code that sets s = kScale can give its measures in final
// pixels and multiply them by s.
constexpr int kScale = 4;
constexpr float kPi = 3.14159265f;

// ---- Shapes ------------------------------------------------------------------------------------

Paint vertical(Color top, Color bottom, float y0, float height) {
  // Captures by value because the paint is used after this call returns. The clamp holds the end
  // colours outside the range: with y0 = 0 and height = 100, y = 25 mixes at 0.25 and y = 140
  // gives bottom. The height must not be zero.
  return [=](float, float y) { return mix(top, bottom, std::clamp((y - y0) / height, 0.0f, 1.0f)); };
}

// The dialogs' face: a warm paper panel in a brown rim with a header band and a close mark.
Canvas Panel(int w, int h, int band) {
  // w, h and band are final pixels, but the canvas is kScale times larger and is returned that
  // way; the caller downsamples it.
  const float s = kScale, W = w * s, H = h * s;
  Canvas c(w * kScale, h * kScale, rgb(0, 0, 0, 0));
  auto outer = [=](float x, float y) { return sdf::roundBox(x, y, W / 2, H / 2, W / 2, H / 2, 6 * s); };
  // Adding to a distance shrinks the shape, so 2 pixels of the brown fill stay visible as the rim.
  auto inner = [=](float x, float y) { return outer(x, y) + 2 * s; };
  c.fill(outer, solid(rgb(120, 78, 40)), s);
  c.fill(inner, vertical(rgb(255, 248, 232), rgb(250, 220, 172), 0, H), s);
  // The larger of two distances is their intersection: the band keeps the panel's rounded top
  // corners and ends at y = band.
  c.fill([=](float x, float y) { return std::max(inner(x, y), y - band * s); },
         vertical(rgb(255, 214, 150), rgb(240, 176, 96), 0, band * s), s);
  // The distance is negative within half a pixel of the band's lower edge, which gives a line one
  // pixel thick, cut to the inner panel.
  c.fill([=](float x, float y) { return std::max(inner(x, y), std::fabs(y - band * s) - 0.5f * s); },
         solid(rgb(150, 96, 48, 0.8f)), s);
  // The close mark in the press zone at the top right.
  const float cx = W - 20 * s, cy = 25 * s;
  // With a band of 30 the disc reaches from 16 to 34 pixels below the top, across the band's line,
  // so it has to be painted after it.
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx, cy, 9 * s); }, solid(rgb(196, 82, 52)), s);
  c.fill([=](float x, float y) {
    return sdf::unite(sdf::segment(x, y, cx - 4 * s, cy - 4 * s, cx + 4 * s, cy + 4 * s, 1.3f * s),
                      sdf::segment(x, y, cx - 4 * s, cy + 4 * s, cx + 4 * s, cy - 4 * s, 1.3f * s));
  }, solid(rgb(255, 255, 255)), s);
  return c;
}

// A five-pointed star polygon.
std::vector<std::pair<float, float>> Star(float cx, float cy, float r, float turn = 0) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i < 10; ++i) {
    // Corners are 36 degrees apart and alternate between r and 0.45 r. The start at -90 degrees
    // points up because y grows downwards; turn rotates the whole star.
    float a = -kPi / 2 + turn + i * kPi / 5, rr = i % 2 ? r * 0.45f : r;
    pts.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  return pts;
}

using Icon = std::function<void(Canvas&, float cx, float cy, float r)>;

// Like the other icons, it measures everything in r around (cx, cy), so it can be drawn at any
// size. The two circles and the triangle are united before filling, so one gradient runs over the
// whole heart without seams.
void Heart(Canvas& c, float cx, float cy, float r) {
  auto shape = [=](float x, float y) {
    float a = sdf::circle(x, y, cx - r * 0.42f, cy - r * 0.2f, r * 0.5f);
    float b = sdf::circle(x, y, cx + r * 0.42f, cy - r * 0.2f, r * 0.5f);
    float t = sdf::polygon(x, y, {{cx - r * 0.88f, cy - r * 0.02f}, {cx + r * 0.88f, cy - r * 0.02f}, {cx, cy + r * 0.9f}});
    return sdf::unite(sdf::unite(a, b), t);
  };
  c.fill(shape, vertical(rgb(255, 110, 140), rgb(214, 24, 64), cy - r, 2 * r));
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx - r * 0.45f, cy - r * 0.35f, r * 0.16f); },
         solid(rgb(255, 255, 255, 0.7f)));
}

// The stem comes first so that the petals and the yellow middle cover its upper part.
void Flower(Canvas& c, float cx, float cy, float r) {
  c.fill([=](float x, float y) { return sdf::segment(x, y, cx, cy, cx, cy + r, r * 0.08f); }, solid(rgb(60, 150, 60)));
  // Five petals stand 72 degrees apart, 0.45 r from the middle. Neighbouring centres are about
  // 0.53 r apart and each radius is 0.34 r, so the petals overlap and leave no gaps between them.
  for (int i = 0; i < 5; ++i) {
    float a = i * 2 * kPi / 5 - kPi / 2;
    float px = cx + r * 0.45f * std::cos(a), py = cy - r * 0.15f + r * 0.45f * std::sin(a);
    c.fill([=](float x, float y) { return sdf::circle(x, y, px, py, r * 0.34f); }, solid(rgb(250, 120, 190)));
  }
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx, cy - r * 0.15f, r * 0.24f); }, solid(rgb(255, 214, 60)));
}

void StarIcon(Canvas& c, float cx, float cy, float r) {
  auto pts = Star(cx, cy, r);
  c.fill([=](float x, float y) { return sdf::polygon(x, y, pts); }, vertical(rgb(255, 236, 120), rgb(240, 160, 20), cy - r, 2 * r));
}

void Rainbow(Canvas& c, float cx, float cy, float r) {
  const Color bands[] = {rgb(236, 64, 64), rgb(250, 160, 40), rgb(250, 220, 60), rgb(80, 190, 80), rgb(70, 130, 230),
                         rgb(150, 80, 200)};
  for (int i = 0; i < 6; ++i) {
    // Each band starts where the previous one ends: the first runs from r to 0.88 r, the sixth
    // from 0.4 r to 0.28 r.
    float outer = r * (1.0f - i * 0.12f), inner = outer - r * 0.12f;
    c.fill([=](float x, float y) {
      // Negating the inner circle's distance selects its outside, so the intersection is a ring;
      // the next line keeps only the half above cy + 0.4 r.
      float ring = std::max(sdf::circle(x, y, cx, cy + r * 0.4f, outer), -sdf::circle(x, y, cx, cy + r * 0.4f, inner));
      return std::max(ring, y - (cy + r * 0.4f));
    }, solid(bands[i]));
  }
}

void Gift(Canvas& c, float cx, float cy, float r) {
  c.fill([=](float x, float y) { return sdf::roundBox(x, y, cx, cy + r * 0.2f, r * 0.75f, r * 0.6f, r * 0.08f); },
         solid(rgb(220, 60, 70)));
  c.fill([=](float x, float y) { return sdf::roundBox(x, y, cx, cy - r * 0.45f, r * 0.85f, r * 0.15f, r * 0.05f); },
         solid(rgb(236, 80, 90)));
  // The ribbon ends at cy + 0.8 r, level with the bottom of the box, and is painted after box and
  // lid to run over both. The second loop of the bow is a separate fill in the same colour.
  c.fill([=](float x, float y) {
    return sdf::unite(sdf::roundBox(x, y, cx, cy, r * 0.12f, r * 0.8f, 0), sdf::circle(x, y, cx - r * 0.25f, cy - r * 0.7f, r * 0.18f));
  }, solid(rgb(255, 216, 80)));
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx + r * 0.25f, cy - r * 0.7f, r * 0.18f); }, solid(rgb(255, 216, 80)));
}

void Balloon(Canvas& c, float cx, float cy, float r) {
  // The string starts at cy + 0.45 r, just inside the balloon's lower end at about 0.47 r, and the
  // balloon painted next hides the join.
  c.fill([=](float x, float y) { return sdf::segment(x, y, cx, cy + r * 0.45f, cx + r * 0.1f, cy + r, r * 0.03f); },
         solid(rgb(120, 90, 70)));
  // Scaling y before the circle test stretches the circle upright: half its width is 0.55 r, half
  // its height 0.55 / 0.85, about 0.65 r.
  c.fill([=](float x, float y) { return sdf::circle(x, (y - cy) * 0.85f + cy, cx, cy - r * 0.15f, r * 0.55f); },
         vertical(rgb(120, 200, 255), rgb(30, 110, 220), cy - r, 1.4f * r));
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx - r * 0.2f, cy - r * 0.4f, r * 0.12f); },
         solid(rgb(255, 255, 255, 0.7f)));
}

void Egg(Canvas& c, float cx, float cy, float r) {
  // Stretched like the balloon: 0.62 r to each side, about 0.79 r up and down.
  c.fill([=](float x, float y) { return sdf::circle(x, (y - cy) * 0.78f + cy, cx, cy, r * 0.62f); },
         vertical(rgb(255, 252, 240), rgb(226, 208, 170), cy - r, 2 * r));
  // This stroke and the next share the point (cx - 0.1 r, cy - 0.12 r), so they read as one bent
  // crack.
  c.fill([=](float x, float y) {
    return sdf::segment(x, y, cx - r * 0.4f, cy, cx - r * 0.1f, cy - r * 0.12f, r * 0.03f);
  }, solid(rgb(150, 120, 80)));
  c.fill([=](float x, float y) {
    return sdf::segment(x, y, cx - r * 0.1f, cy - r * 0.12f, cx + r * 0.15f, cy + r * 0.08f, r * 0.03f);
  }, solid(rgb(150, 120, 80)));
}

void Tomato(Canvas& c, float cx, float cy, float r) {
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx, cy + r * 0.1f, r * 0.7f); },
         vertical(rgb(255, 90, 60), rgb(190, 20, 20), cy - r, 2 * r));
  // The body's top is at cy - 0.6 r, so leaves centred at cy - 0.55 r sit on it and must be
  // painted afterwards.
  auto leaves = Star(cx, cy - r * 0.55f, r * 0.35f);
  c.fill([=](float x, float y) { return sdf::polygon(x, y, leaves); }, solid(rgb(50, 160, 60)));
}

void Bomb(Canvas& c, float cx, float cy, float r) {
  // The fuse starts about 0.64 r from the body's centre, just beyond the body's radius of 0.62 r;
  // its own half thickness of 0.06 r closes the gap.
  c.fill([=](float x, float y) { return sdf::segment(x, y, cx + r * 0.3f, cy - r * 0.4f, cx + r * 0.6f, cy - r * 0.8f, r * 0.06f); },
         solid(rgb(140, 100, 60)));
  c.fill([=](float x, float y) { return sdf::circle(x, y, cx - r * 0.08f, cy + r * 0.12f, r * 0.62f); },
         vertical(rgb(90, 90, 110), rgb(20, 20, 30), cy - r, 2 * r));
  auto spark = Star(cx + r * 0.65f, cy - r * 0.85f, r * 0.28f);
  c.fill([=](float x, float y) { return sdf::polygon(x, y, spark); }, solid(rgb(255, 200, 40)));
}

void Lightning(Canvas& c, float cx, float cy, float r) {
  // The corners follow the outline in order, down the left side to the tip and back up the right;
  // another order would make the edges cross.
  std::vector<std::pair<float, float>> bolt = {{cx + r * 0.2f, cy - r},        {cx - r * 0.55f, cy + r * 0.1f},
                                               {cx - r * 0.05f, cy + r * 0.1f}, {cx - r * 0.25f, cy + r},
                                               {cx + r * 0.55f, cy - r * 0.2f}, {cx + r * 0.05f, cy - r * 0.2f}};
  c.fill([=](float x, float y) { return sdf::polygon(x, y, bolt); }, vertical(rgb(255, 244, 120), rgb(250, 170, 20), cy - r, 2 * r));
}

struct Action {
  const char* file;  // file stem in QVMagicAction
  Icon icon;
  Color tint;        // the sparkles of the movie
};

// A new row is enough to get a preview and a movie, as writeActionPictures loops over this table.
// The stems must differ, or a later row overwrites the files of an earlier one.
const Action kActions[] = {
    {"kiss", Heart, rgb(255, 140, 170)},     {"flower", Flower, rgb(255, 170, 220)},
    {"thumb", StarIcon, rgb(255, 230, 120)}, {"rainbow", Rainbow, rgb(160, 210, 255)},
    {"gift", Gift, rgb(255, 216, 80)},       {"balloon", Balloon, rgb(140, 210, 255)},
    {"egg", Egg, rgb(255, 250, 220)},        {"tomato", Tomato, rgb(255, 120, 90)},
    {"bomb", Bomb, rgb(255, 200, 60)},       {"lightning", Lightning, rgb(255, 240, 140)},
};

Canvas PreviewPicture(const Action& a) {
  const float s = kScale, n = 40 * s;
  Canvas c(40 * kScale, 40 * kScale);
  c.fill([=](float x, float y) { return sdf::roundBox(x, y, n / 2, n / 2, n / 2 - s, n / 2 - s, 6 * s); },
         vertical(rgb(255, 255, 255), rgb(255, 232, 196), 0, n), s);
  // A radius of 15 leaves a margin inside the tile, which reaches 19 pixels from the centre.
  a.icon(c, n / 2, n / 2, 15 * s);
  return c.downsample(kScale);
}

// The movie: the action grows in with a bounce, then sways while sparkles circle it.
std::vector<Canvas> Movie(const Action& a, int size, int frames) {
  // A smaller enlargement than kScale: a 160 pixel frame is painted at 320 x 320 instead of 640 x
  // 640, a quarter of the pixels for every frame.
  constexpr int k = 2;
  std::vector<Canvas> out;
  for (int f = 0; f < frames; ++f) {
    // t stays below 1 (15/16 in the last of 16 frames), so the sparkles' full turn continues into
    // frame 0 without a repeated position when the movie loops.
    const float t = float(f) / frames, s = k, n = size * s;
    Canvas c(size * k, size * k);
    // A quarter sine wave overshoots towards 1.12, then the size swings by 0.06 around 1. With 16
    // frames, frame 4 gives about 1.08 and frame 5 about 1.01, which is the bounce.
    const float grow = t < 0.3f ? std::sin(t / 0.3f * kPi / 2) * 1.12f : 1.0f + 0.06f * std::sin((t - 0.3f) * 6 * kPi);
    const float r = n * 0.3f * grow;
    const float cx = n / 2 + n * 0.03f * std::sin(t * 4 * kPi), cy = n / 2;
    for (int i = 0; i < 6; ++i) {
      // Six sparkles stand 60 degrees apart and ang also turns each star. Their radii alternate
      // between 0.04 n and 0.06 n, so the farthest point is 0.46 n from the centre and stays
      // inside the frame.
      const float ang = t * 2 * kPi + i * kPi / 3, dist = n * 0.4f;
      auto pts = Star(n / 2 + dist * std::cos(ang), n / 2 + dist * std::sin(ang), n * (0.04f + 0.02f * (i % 2)), ang);
      c.fill([=](float x, float y) { return sdf::polygon(x, y, pts); }, solid(a.tint), s);
    }
    // In frame 0 grow is 0. Drawing then would give the icons' gradients a height of 0 and divide
    // by it, so only the sparkles are painted.
    if (r > 0) a.icon(c, cx, cy, r);
    out.push_back(c.downsample(k));
  }
  return out;
}

// A button picture: a rounded face and a mark.
Canvas Button(Color top, Color bottom, const std::function<void(Canvas&, float, float, float)>& mark) {
  const float w = 72 * kScale, h = 26 * kScale, s = kScale;
  // Opaque, on the panel's own colour, so the corners match the dialog behind the button.
  Canvas c(72 * kScale, 26 * kScale, rgb(250, 221, 174));
  auto body = [=](float x, float y) { return sdf::roundBox(x, y, w / 2, h / 2, w / 2 - s, h / 2 - s, 7 * s); };
  // The dark fill shows as a one-pixel rim around the gradient painted next. The pale gloss after
  // that lies one pixel further in and covers only the top 45 % of the height.
  c.fill(body, solid(darken(bottom, 0.35f)), s);
  c.fill([=](float x, float y) { return body(x, y) + s; }, vertical(top, bottom, 0, h), s);
  c.fill([=](float x, float y) { return std::max(body(x, y) + 2 * s, y - h * 0.45f); }, solid(rgb(255, 255, 255, 0.22f)), s);
  // A mark has the same signature as an icon, but its last argument is the size of one final
  // pixel, not a radius.
  mark(c, w / 2, h / 2, s);
  return c.downsample(kScale);
}

void EyeMark(Canvas& c, float cx, float cy, float s) {
  // A play triangle: "see it first".
  c.fill([=](float x, float y) { return sdf::polygon(x, y, {{cx - 5 * s, cy - 7 * s}, {cx + 8 * s, cy}, {cx - 5 * s, cy + 7 * s}}); },
         solid(rgb(255, 255, 255)), s);
}
void SendMark(Canvas& c, float cx, float cy, float s) {
  // A paper plane.
  c.fill([=](float x, float y) {
    // The last corner lies inside the straight line from the third to the first, which makes the
    // notch in the plane's lower edge.
    return sdf::polygon(x, y, {{cx - 10 * s, cy - 1 * s}, {cx + 10 * s, cy - 7 * s}, {cx + 3 * s, cy + 8 * s}, {cx - 1 * s, cy + 2 * s}});
  }, solid(rgb(255, 255, 255)), s);
}
void CloseMark(Canvas& c, float cx, float cy, float s) {
  c.fill([=](float x, float y) {
    return sdf::unite(sdf::segment(x, y, cx - 6 * s, cy - 6 * s, cx + 6 * s, cy + 6 * s, 1.6f * s),
                      sdf::segment(x, y, cx - 6 * s, cy + 6 * s, cx + 6 * s, cy - 6 * s, 1.6f * s));
  }, solid(rgb(255, 255, 255)), s);
}

// One 72 x 18 picture holds both arrows, each in a cell 36 pixels wide; lit changes only the
// colours, so the two versions line up exactly.
Canvas PageButtons(bool lit) {
  const float s = kScale, cw = 36 * s, h = 18 * s;
  Canvas c(72 * kScale, 18 * kScale);
  const Color top = lit ? rgb(255, 190, 90) : rgb(214, 186, 150), bottom = lit ? rgb(230, 120, 30) : rgb(170, 138, 104);
  for (int i = 0; i < 2; ++i) {
    const float cx = cw * i + cw / 2, cy = h / 2;
    auto body = [=](float x, float y) { return sdf::roundBox(x, y, cx, cy, cw / 2 - 2 * s, h / 2 - s, 6 * s); };
    c.fill(body, solid(darken(bottom, 0.3f)), s);
    c.fill([=](float x, float y) { return body(x, y) + s; }, vertical(top, bottom, 0, h), s);
    // d mirrors the arrow. In final pixels the left one has its tip at x = 13 and its base at 21,
    // the right one its tip at 59 and its base at 51.
    const float d = i == 0 ? -1.0f : 1.0f;
    c.fill([=](float x, float y) {
      return sdf::polygon(x, y, {{cx + d * 5 * s, cy}, {cx - d * 3 * s, cy - 5 * s}, {cx - d * 3 * s, cy + 5 * s}});
    }, solid(rgb(255, 255, 255)), s);
  }
  return c.downsample(kScale);
}

Canvas GridBackground() {
  Canvas c(246, 174);
  // A constant negative distance counts as inside everywhere, so the gradient fills the canvas.
  // With no edges to smooth, it is drawn at final size.
  c.fill([](float, float) { return -1.0f; }, vertical(rgb(255, 253, 246), rgb(252, 238, 214), 0, 174));
  return c;
}

}  // namespace

// Returns true only when every file was written; one failure does not stop the remaining files.
bool writeActionPictures(const std::string& gameFolder) {
  namespace fs = std::filesystem;
  // Passing ec keeps create_directories from throwing. Folders that already exist are no error, so
  // the function can run again on the same game folder.
  std::error_code ec;
  const fs::path image = fs::path(gameFolder) / "image", movies = fs::path(gameFolder) / "QVMagicAction";
  fs::create_directories(image, ec);
  fs::create_directories(movies, ec);
  auto png = [](const fs::path& p, const Canvas& c) { return writePng(p.string(), c); };
  bool ok = png(image / "select_dlg.png", Panel(270, 234, 30).downsample(kScale));
  // The call stands before && ok on purpose: with ok first, an earlier failure would skip this
  // write and those after it.
  ok = png(image / "actionword_dlg.png", Panel(258, 205, 30).downsample(kScale)) && ok;
  ok = png(image / "select_bk.png", GridBackground()) && ok;
  ok = png(image / "page_button_gray.png", PageButtons(false)) && ok;
  ok = png(image / "page_button_color.png", PageButtons(true)) && ok;
  ok = png(image / "preview.png", Button(rgb(110, 170, 240), rgb(40, 100, 190), EyeMark)) && ok;
  ok = png(image / "preview_light.png", Button(rgb(150, 200, 255), rgb(70, 140, 230), EyeMark)) && ok;
  ok = png(image / "send_b.png", Button(rgb(118, 196, 92), rgb(52, 132, 44), SendMark)) && ok;
  ok = png(image / "send_light.png", Button(rgb(150, 224, 120), rgb(80, 170, 70), SendMark)) && ok;
  ok = png(image / "cancel_b.png", Button(rgb(236, 124, 96), rgb(176, 52, 40), CloseMark)) && ok;
  ok = png(image / "cancel_light.png", Button(rgb(250, 160, 130), rgb(210, 80, 60), CloseMark)) && ok;
  for (const Action& a : kActions) {
    ok = png(movies / (std::string(a.file) + ".png"), PreviewPicture(a)) && ok;
    const std::vector<Canvas> movie = Movie(a, 160, 16);
    // The list of 8s takes its length from the movie, so it keeps one entry per frame if the frame
    // count changes.
    ok = writeGif((movies / (std::string(a.file) + ".gif")).string(), movie, std::vector<int>(movie.size(), 8),
                  GifColours::kCube) &&
         ok;
  }
  return ok;
}

}  // namespace assetgen
