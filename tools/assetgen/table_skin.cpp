/*
 * Draws the table window's pictures from code and writes them out as BMP and PNG files. The
 * helpers in the unnamed namespace build one Canvas each, painting from back to front: a gradient
 * body first, then rims and symbols over it, so the order of the fills decides what stays visible.
 * The three public writers create their folder, call the helpers and save each result under a
 * fixed file name. They gather the results in one flag, so a failed write makes the answer false
 * but does not keep the later pictures from being written.
 */
#include "table_skin.h"

#include <filesystem>
#include <vector>

namespace assetgen {
namespace {

namespace fs = std::filesystem;

const Color kTealDark = rgb(16, 44, 58), kTeal = rgb(28, 70, 88), kTealLight = rgb(70, 128, 142);
const Color kGold = rgb(196, 158, 86), kGoldDark = rgb(120, 88, 40), kGoldLight = rgb(240, 212, 140);
const Color kPane = rgb(232, 240, 238), kPaneRim = rgb(120, 160, 166);

Paint vertical(Color top, Color bottom, float height) {
  // The lambda holds copies of the colours and the height because it outlives this call. The
  // gradient is measured from the canvas top, and the clamp keeps rows outside 0 to height at the
  // end colours.
  return [=](float, float y) { return mix(top, bottom, std::clamp(y / height, 0.0f, 1.0f)); };
}

// A frame piece of n x n: the ring of the frame runs `rim` pixels from the outside; which sides
// of the piece face outwards says where the ring is. Outside band dark, then light, then body.
Canvas framePiece(int n, bool left, bool top, bool right, bool bottom, Color outer, Color light, Color body,
                  Color inside) {
  Canvas c(n, n, inside);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Taking the smallest distance makes the bands turn the corner by themselves. In a 10 x 10
      // top-left piece, pixel (0, 9) has d = 0 and gets the outer colour, (5, 1) has d = 1 and
      // gets the light one, and (9, 9) has d = 9 and falls in the darkened inner edge, which is
      // the last two pixels (d 8 and 9).
      int d = n;  // distance to the nearest outward side
      if (left) d = std::min(d, x);
      if (top) d = std::min(d, y);
      if (right) d = std::min(d, n - 1 - x);
      if (bottom) d = std::min(d, n - 1 - y);
      if (d >= n) continue;
      Color col = d == 0 ? outer : d == 1 ? light : d < n - 2 ? body : darken(body, 0.25f);
      c.at(x, y) = col;
    }
  return c;
}

// Writes the eight pieces of one frame as border<id>.bmp. The caller passes its result so far in
// ok and gets it back combined with these writes, so an earlier failure is not lost.
bool writeFrame(const fs::path& dir, int first, int n, Color outer, Color light, Color body, Color inside,
                bool ok) {
  // Roles by number offset: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left,
  // 7 bottom, 8 bottom-right (the outer frame numbers its pieces 1, 3, 7, 9 / 5, 4, 6, 8).
  struct Role {
    int id;
    bool l, t, r, b;
  };
  // The set at 50 has its own numbering, which skips 52 and puts left at 55 and top at 54. The
  // other sets run without a gap: 60 gives 61 for the top-left corner, 62 for the top side and so
  // on up to 68.
  const bool outerSet = first == 50;
  std::vector<Role> list;
  if (outerSet)
    list = {{51, 1, 1, 0, 0}, {53, 0, 1, 1, 0}, {57, 1, 0, 0, 1}, {59, 0, 0, 1, 1},
            {55, 1, 0, 0, 0}, {54, 0, 1, 0, 0}, {56, 0, 0, 1, 0}, {58, 0, 0, 0, 1}};
  else
    list = {{first + 1, 1, 1, 0, 0}, {first + 3, 0, 1, 1, 0}, {first + 6, 1, 0, 0, 1}, {first + 8, 0, 0, 1, 1},
            {first + 4, 1, 0, 0, 0}, {first + 2, 0, 1, 0, 0}, {first + 5, 0, 0, 1, 0}, {first + 7, 0, 0, 0, 1}};
  // The write stands left of && so that it runs even when ok is already false; the other way
  // round, the first failure would skip all later files.
  for (const Role& r : list)
    ok = writeBmp((dir / ("border" + std::to_string(r.id) + ".bmp")).string(),
                  framePiece(n, r.l, r.t, r.r, r.b, outer, light, body, inside)) && ok;
  return ok;
}

// One piece of the title bar, w pixels wide. Apart from the diamond all columns are alike, so
// plain pieces join side by side without a seam.
Canvas titlePiece(int w, bool highlight) {
  Canvas c(w, kTitleHeight);
  // A distance of -1 everywhere counts as inside the shape, so this fill covers the whole canvas
  // with the gradient.
  c.fill([](float, float) { return -1.0f; }, vertical(rgb(40, 92, 112), kTealDark, kTitleHeight));
  // These rows go over the gradient and must follow it: a light line at row 0, a dark one at row
  // 26 and the gold one at row 27, the last of the 28.
  for (int x = 0; x < w; ++x) {
    c.at(x, 0) = rgb(110, 170, 184);
    c.at(x, kTitleHeight - 2) = darken(kTealDark, 0.4f);
    c.at(x, kTitleHeight - 1) = kGold;
  }
  if (highlight)  // the left end: a gold diamond before the caption text
    c.fill([](float x, float y) { return std::fabs(x - 10) + std::fabs(y - 13) - 6; }, solid(kGoldLight));
  return c;
}

// The side is negative for the left end, 0 for the middle and positive for the right end. Only the
// ends get a dark vertical edge, on their outer column.
Canvas paneBarPiece(int w, int side) {
  Canvas c(w, kPaneBarHeight);
  c.fill([](float, float) { return -1.0f; }, vertical(rgb(96, 150, 160), rgb(52, 104, 118), kPaneBarHeight));
  for (int x = 0; x < w; ++x) {
    c.at(x, 0) = rgb(150, 196, 204);
    c.at(x, kPaneBarHeight - 1) = darken(kTeal, 0.3f);
  }
  for (int y = 0; y < kPaneBarHeight; ++y) {
    if (side < 0) c.at(0, y) = darken(kTeal, 0.3f);
    if (side > 0) c.at(w - 1, y) = darken(kTeal, 0.3f);
  }
  return c;
}

// The kinds are 0 cross, 1 square, 2 bar and anything else two overlapping squares. This order
// differs from that of titleSymbol, so the numbers cannot be exchanged between the two.
Canvas icon16(int kind) {
  Canvas c(16, 16, rgb(1, 1, 1));  // black is the icon's transparent colour
  const Color w = rgb(240, 240, 240);
  if (kind == 0)
    c.fill([](float x, float y) {
      return sdf::unite(sdf::segment(x, y, 4, 4, 12, 12, 1.2f), sdf::segment(x, y, 4, 12, 12, 4, 1.2f));
    }, solid(w));
  else if (kind == 1)
    c.fill([](float x, float y) { return std::fabs(sdf::roundBox(x, y, 8, 8, 5, 5, 0)) - 0.8f; }, solid(w));
  else if (kind == 2)
    c.fill([](float x, float y) { return sdf::segment(x, y, 4, 11, 12, 11, 1.2f); }, solid(w));
  else
    c.fill([](float x, float y) {
      return sdf::unite(std::fabs(sdf::roundBox(x, y, 7, 9, 4, 4, 0)) - 0.8f,
                        std::fabs(sdf::roundBox(x, y, 9, 7, 4, 4, 0)) - 0.8f);
    }, solid(w));
  return c;
}

// The symbols of the title buttons: 0 minimise, 1 maximise, 2 restore, 3 close.
void titleSymbol(Canvas& c, int cell, int kind, Color col) {
  // The centre of the cell within the strip: cell 1 gives cx = 26 + 13 = 39, and cy is 10 for
  // every cell.
  const float cx = cell * kTitleButtonWidth + kTitleButtonWidth / 2.0f, cy = kTitleButtonsHeight / 2.0f;
  Sdf s;
  if (kind == 0) s = [=](float x, float y) { return sdf::segment(x, y, cx - 5, cy + 4, cx + 5, cy + 4, 1.1f); };
  else if (kind == 1) s = [=](float x, float y) { return std::fabs(sdf::roundBox(x, y, cx, cy, 5, 4.5f, 0.5f)) - 0.9f; };
  else if (kind == 2)
    s = [=](float x, float y) {
      // The front square lies lower left. The back square's outline is cut by the front box grown
      // by 0.8, half the line width (4 to 4.8 and 3.5 to 4.3), so the back lines end at the front
      // outline and do not show through it.
      return sdf::unite(std::fabs(sdf::roundBox(x, y, cx - 1.5f, cy + 1.5f, 4, 3.5f, 0.5f)) - 0.8f,
                        sdf::subtract(std::fabs(sdf::roundBox(x, y, cx + 1.5f, cy - 1.5f, 4, 3.5f, 0.5f)) - 0.8f,
                                      sdf::roundBox(x, y, cx - 1.5f, cy + 1.5f, 4.8f, 4.3f, 0.5f)));
    };
  else
    s = [=](float x, float y) {
      return sdf::unite(sdf::segment(x, y, cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.2f),
                        sdf::segment(x, y, cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f, 1.2f));
    };
  c.fill(s, solid(col));
}

// Draws the three cells in the order minimise, maximise or restore, close. The flag maximised
// changes only the middle symbol, and hover changes only the colours, with red kept for the close
// cell.
Canvas titleButtons(bool maximised, bool hover) {
  const int w = 3 * kTitleButtonWidth, h = kTitleButtonsHeight;
  Canvas c(w, h);
  for (int i = 0; i < 3; ++i) {
    const float x0 = i * kTitleButtonWidth;
    Color top = hover ? (i == 2 ? rgb(232, 96, 72) : rgb(96, 160, 176)) : rgb(54, 104, 122);
    Color bottom = hover ? (i == 2 ? rgb(176, 44, 30) : rgb(48, 110, 126)) : rgb(26, 62, 78);
    // The half sizes 12 and 9 around (13, 10) leave one pixel free on every side of the 26 x 20
    // cell, which gives the rim drawn next its room.
    c.fill([=](float x, float y) { return sdf::roundBox(x, y, x0 + 13, 10, 12, 9, 3); }, vertical(top, bottom, h));
    c.fill([=](float x, float y) { return std::fabs(sdf::roundBox(x, y, x0 + 13, 10, 12, 9, 3)) - 0.5f; },
           solid(hover ? kGoldLight : kGold));
    titleSymbol(c, i, i == 0 ? 0 : i == 1 ? (maximised ? 2 : 1) : 3, rgb(255, 255, 255));
  }
  return c;
}

// The setup strip: 帮助 设置 / 商城 退出, each a symbol and its name.
Canvas setupStrip(bool hover, const LabelPainter& label) {
  Canvas c(kSetupWidth, kSetupHeight);
  // These bytes go to the painter unconverted and it expects cp936, so the literals must compile
  // to that encoding.
  const char* names[] = {"帮助", "设置", "商城", "退出"};
  const int cw = kSetupWidth / 2, ch = kSetupHeight / 2;
  for (int i = 0; i < 4; ++i) {
    // Both divisions are on integers, which gives the row and column: i = 3 lands at (66, 22), the
    // lower right cell.
    const float x0 = (i % 2) * cw, y0 = (i / 2) * ch;
    Color top = hover ? rgb(250, 226, 150) : rgb(76, 132, 146), bottom = hover ? rgb(214, 168, 80) : rgb(36, 84, 100);
    auto body = [=](float x, float y) { return sdf::roundBox(x, y, x0 + cw / 2.0f, y0 + ch / 2.0f, cw / 2.0f - 1.5f, ch / 2.0f - 1.5f, 4); };
    // The gradient starts at the cell's own top. With vertical(), which counts from the canvas
    // top, the lower row would begin at y = 22 with the ratio already at 1 and come out in the
    // bottom colour alone.
    c.fill(body, [=](float, float y) { return mix(top, bottom, std::clamp((y - y0) / ch, 0.0f, 1.0f)); });
    c.fill([=](float x, float y) { return std::fabs(body(x, y)) - 0.5f; }, solid(hover ? kGoldDark : kGold));
    // The symbol at the left of the cell.
    const float sx = x0 + 12, sy = y0 + ch / 2.0f;
    const Color ink = hover ? rgb(80, 40, 10) : rgb(255, 240, 200);
    Sdf s;
    if (i == 0) s = [=](float x, float y) { return std::fabs(sdf::circle(x, y, sx, sy, 6)) - 1.0f; };
    else if (i == 1)
      s = [=](float x, float y) {
        // A gear: cos(6a) is positive in six sectors of the circle, where the radius is 6.5, and 5
        // between them. The circle of radius 2 is then cut out as the hole.
        float a = std::atan2(y - sy, x - sx), r = std::hypot(x - sx, y - sy);
        return sdf::subtract(r - (5.0f + 1.5f * (std::cos(a * 6) > 0 ? 1.0f : 0.0f)), sdf::circle(x, y, sx, sy, 2));
      };
    else if (i == 2)
      s = [=](float x, float y) {
        // A bag: a rounded box with a ring of radius 3 above it as the handle.
        return sdf::unite(sdf::roundBox(x, y, sx, sy + 2, 5, 4, 1),
                          std::fabs(sdf::circle(x, y, sx, sy - 2, 3)) - 0.9f);
      };
    else
      s = [=](float x, float y) {
        return sdf::unite(sdf::segment(x, y, sx - 4, sy, sx + 5, sy, 1.1f),
                          sdf::unite(sdf::segment(x, y, sx + 5, sy, sx + 1, sy - 4, 1.1f),
                                     sdf::segment(x, y, sx + 5, sy, sx + 1, sy + 4, 1.1f)));
      };
    c.fill(s, solid(ink));
    // The text box starts 20 pixels into the cell, clear of the symbol, and is 44 wide, so it ends
    // 2 pixels before the cell's right edge.
    label(c, names[i], static_cast<int>(x0) + 20, static_cast<int>(y0), cw - 22, ch, ink, 12, false);
  }
  return c;
}

Canvas leaveButton(int w, int h, Color top, Color bottom, const char* text, bool enabled, const LabelPainter& label) {
  Canvas c(w, h);
  // Both colours move 80 percent of the way to grey before anything is drawn, so the rim, which is
  // darkened from bottom, turns grey as well.
  if (!enabled) top = mix(top, rgb(170, 170, 170), 0.8f), bottom = mix(bottom, rgb(120, 120, 120), 0.8f);
  auto body = [=](float x, float y) { return sdf::roundBox(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.0f - 1, 5); };
  c.fill(body, solid(darken(bottom, 0.35f)));
  // Adding 1.2 to the distance shrinks the shape by that much, which leaves the darker fill below
  // visible as a rim.
  c.fill([=](float x, float y) { return body(x, y) + 1.2f; }, vertical(top, bottom, float(h)));
  // The maximum of two distances is the overlap of the shapes: the body shrunk by 2 pixels and
  // everything above 45 percent of the height, 12.6 for a button of 28. This gives a faint white
  // gloss on the upper part.
  c.fill([=](float x, float y) { return std::max(body(x, y) + 2.0f, y - h * 0.45f); }, solid(rgb(255, 255, 255, 0.22f)));
  label(c, text, 0, 0, w, h, enabled ? rgb(255, 255, 255) : rgb(236, 236, 236), 13, true);
  return c;
}

}  // namespace

bool writeSkinPieces(const std::string& folder) {
  std::error_code ec;
  // With an error code this call reports a failure without throwing, and a folder that already
  // exists is no error. A folder that could not be made shows up as failed writes below.
  fs::create_directories(folder, ec);
  const fs::path dir = folder;
  bool ok = true;
  // Outer frame round the whole window, play-area frame, right-column frame.
  ok = writeFrame(dir, 50, 10, darken(kTealDark, 0.5f), kTealLight, kTeal, kTeal, ok);
  ok = writeFrame(dir, 60, 10, kGoldDark, kGoldLight, kGold, kTealDark, ok);
  ok = writeFrame(dir, 80, 8, darken(kTealDark, 0.3f), kPaneRim, kTealLight, kPane, ok);
  ok = writeBmp((dir / "border41.bmp").string(), paneBarPiece(8, -1)) && ok;
  ok = writeBmp((dir / "border42.bmp").string(), paneBarPiece(8, 0)) && ok;
  ok = writeBmp((dir / "border43.bmp").string(), paneBarPiece(8, 1)) && ok;
  ok = writeBmp((dir / "title1.bmp").string(), titlePiece(24, true)) && ok;
  ok = writeBmp((dir / "title2.bmp").string(), titlePiece(24, false)) && ok;
  ok = writeBmp((dir / "title3.bmp").string(), titlePiece(24, false)) && ok;
  Canvas sep(8, 8, kTealLight);
  // Two diagonals half a tile apart: row 5 is dark at x = 5 and x = 1. The pattern repeats every 4
  // pixels, so tiles of 8 continue it without a break.
  for (int i = 0; i < 8; ++i) sep.at(i, i) = sep.at((i + 4) % 8, i) = kTealDark;
  ok = writeBmp((dir / "seperator.bmp").string(), sep) && ok;
  Canvas dlg(60, 22);
  dlg.fill([](float x, float y) { return sdf::roundBox(x, y, 30, 11, 29, 10, 4); }, vertical(kGoldLight, kGold, 22));
  ok = writeBmp((dir / "dlg_button_bk.bmp").string(), dlg) && ok;
  for (const char* n : {"listleft", "listmid", "listright"}) {
    Canvas l(8, 20);
    l.fill([](float, float) { return -1.0f; }, vertical(kPane, kPaneRim, 20));
    ok = writeBmp((dir / (std::string(n) + ".bmp")).string(), l) && ok;
  }
  // The table's background: a dark felt of fine diagonal weave.
  Canvas bk(64, 64);
  // Pixels whose x + y is 0 or 1 within each run of 8 are lighter, which makes diagonals two steps
  // wide. As 64 is a multiple of 8, the pattern also joins across tile edges.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) bk.at(x, y) = ((x + y) / 2 % 4 == 0) ? rgb(22, 58, 66) : rgb(18, 50, 58);
  ok = writeBmp((dir / "table_bk2.bmp").string(), bk) && ok;
  ok = writeBmp((dir / "table_center1.bmp").string(), bk) && ok;
  // The position in this list is the kind passed to icon16, so the names must stay in its order:
  // cross, square, bar, two squares.
  const char* icons[] = {"caption_close", "caption_max", "caption_min", "caption_normal"};
  for (int i = 0; i < 4; ++i) ok = writeBmp((dir / (std::string(icons[i]) + ".bmp")).string(), icon16(i)) && ok;
  return ok;
}

bool writePictureLibraryPieces(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path dir = folder;
  bool ok = true;
  Canvas menu(120, 24);
  menu.fill([](float, float) { return -1.0f; }, vertical(kPane, rgb(200, 220, 222), 24));
  ok = writeBmp((dir / "menu_back.bmp").string(), menu) && ok;
  Canvas back(300, 85);
  back.fill([](float, float) { return -1.0f; }, vertical(rgb(250, 244, 226), rgb(236, 214, 164), 85));
  ok = writeBmp((dir / "dialog_back.bmp").string(), back) && ok;
  Canvas list(32, 20);
  list.fill([](float, float) { return -1.0f; }, vertical(rgb(244, 248, 246), kPane, 20));
  ok = writeBmp((dir / "list_back.bmp").string(), list) && ok;
  // Person icons: player, watcher, friend, and the caption's five icons.
  const Color tints[] = {rgb(64, 132, 200), rgb(120, 120, 120), rgb(220, 120, 40), rgb(60, 160, 90), rgb(200, 60, 60)};
  for (int i = 0; i < 5; ++i) {
    Canvas p(16, 16, rgb(1, 1, 1));
    p.fill([](float x, float y) { return sdf::circle(x, y, 8, 5, 3.2f); }, solid(tints[i]));
    // The shoulders reach from y 9.5 to 16.5, so the canvas edge cuts them off flat at the bottom.
    p.fill([](float x, float y) { return sdf::roundBox(x, y, 8, 13, 5.5f, 3.5f, 3); }, solid(tints[i]));
    ok = writeBmp((dir / ("person" + std::to_string(i) + ".bmp")).string(), p) && ok;
  }
  // The person list's status icons (black is transparent): waiting (an amber clock), ready (a
  // green check), playing (a blue tile), watching (a teal eye), away (a grey moon).
  auto disc = [](float x, float y) { return sdf::circle(x, y, 8, 8, 6.5f); };
  // Lays down the badge under a status symbol: a dark disc, then a gradient disc one pixel
  // smaller. It must come before the symbol, which it would otherwise cover.
  auto ring = [&](Canvas& c, Color body) {
    c.fill(disc, solid(darken(body, 0.3f)));
    c.fill([&](float x, float y) { return disc(x, y) + 1.0f; }, vertical(lighten(body, 0.25f), body, 16));
  };
  const Color white = rgb(255, 255, 255);
  Canvas waiting(16, 16);
  ring(waiting, rgb(222, 160, 40));
  waiting.fill([](float x, float y) { return sdf::segment(x, y, 8, 8, 8, 4, 0.8f); }, solid(white));
  waiting.fill([](float x, float y) { return sdf::segment(x, y, 8, 8, 11, 9.5f, 0.8f); }, solid(white));
  Canvas ready(16, 16);
  ring(ready, rgb(60, 164, 80));
  ready.fill([](float x, float y) {
    return sdf::unite(sdf::segment(x, y, 4.8f, 8.2f, 7.2f, 10.6f, 0.9f), sdf::segment(x, y, 7.2f, 10.6f, 11.4f, 5.4f, 0.9f));
  }, solid(white));
  Canvas playing(16, 16);
  ring(playing, rgb(52, 120, 196));
  playing.fill([](float x, float y) { return sdf::roundBox(x, y, 8, 8, 2.8f, 3.4f, 1); }, solid(white));
  // The dot repeats the blue given to ring() above so that it looks like a hole in the tile;
  // change both together.
  playing.fill([](float x, float y) { return sdf::circle(x, y, 8, 8, 1.2f); }, solid(rgb(52, 120, 196)));
  Canvas watching(16, 16);
  ring(watching, rgb(40, 140, 150));
  watching.fill([](float x, float y) { return sdf::roundBox(x, y, 8, 8, 4.6f, 2.4f, 2.4f); }, solid(white));
  watching.fill([](float x, float y) { return sdf::circle(x, y, 8, 8, 1.6f); }, solid(rgb(20, 70, 80)));
  Canvas away(16, 16);
  ring(away, rgb(140, 146, 156));
  // A circle of radius 3.4, shifted up and to the right, is cut out of one of radius 4 and leaves
  // a crescent.
  away.fill([](float x, float y) { return sdf::subtract(sdf::circle(x, y, 7.5f, 8, 4), sdf::circle(x, y, 9.5f, 6.5f, 3.4f)); },
            solid(rgb(250, 236, 170)));
  // The order here sets the file numbers, from status0 for waiting to status4 for away.
  const Canvas* statuses[] = {&waiting, &ready, &playing, &watching, &away};
  for (int i = 0; i < 5; ++i) ok = writeBmp((dir / ("status" + std::to_string(i) + ".bmp")).string(), *statuses[i]) && ok;
  return ok;
}

bool writeTablePictures(const std::string& imageFolder, const LabelPainter& label) {
  std::error_code ec;
  fs::create_directories(imageFolder, ec);
  const fs::path dir = imageFolder;
  bool ok = true;
  ok = writePng((dir / "setup_gray.png").string(), setupStrip(false, label)) && ok;
  ok = writePng((dir / "setup_color.png").string(), setupStrip(true, label)) && ok;
  // Here icon_1 is the look of a maximised window and icon_2 that of a normal one. The _gray files
  // hold the hover colours, whereas in the setup strip above it is setup_color that holds them.
  ok = writePng((dir / "icon_1.png").string(), titleButtons(true, false)) && ok;
  ok = writePng((dir / "icon_1_gray.png").string(), titleButtons(true, true)) && ok;
  ok = writePng((dir / "icon_2.png").string(), titleButtons(false, false)) && ok;
  ok = writePng((dir / "icon_2_gray.png").string(), titleButtons(false, true)) && ok;
  const Color red = rgb(226, 98, 74), redDark = rgb(160, 40, 28), blue = rgb(90, 160, 210), blueDark = rgb(30, 92, 150);
  // The grey twin gets the same colours; leaveButton works out the disabled look from its flag.
  ok = writePng((dir / "force_color.png").string(), leaveButton(69, 28, red, redDark, "强制退出", true, label)) && ok;
  ok = writePng((dir / "force_gray.png").string(), leaveButton(69, 28, red, redDark, "强制退出", false, label)) && ok;
  ok = writePng((dir / "request_color.png").string(), leaveButton(69, 28, blue, blueDark, "请求退出", true, label)) && ok;
  ok = writePng((dir / "request_gray.png").string(), leaveButton(69, 28, blue, blueDark, "请求退出", false, label)) && ok;
  ok = writePng((dir / "cancel.png").string(),
                leaveButton(44, 28, rgb(140, 196, 110), rgb(60, 132, 52), "取消", true, label)) && ok;
  return ok;
}

}  // namespace assetgen
