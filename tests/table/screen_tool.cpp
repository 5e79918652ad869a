// screen_tool: what the hand driver (tools/play_hand.sh) asks of the display's picture.
//   screen_tool png <screen.xwd> <out.png>                 the picture as a PNG file
//   screen_tool color <screen.xwd> <x> <y>                  prints the pixel as RRGGBB
//   screen_tool diff <a.xwd> <b.xwd> <x> <y> <w> <h>        prints how many pixels of the area
//                                                           differ by more than 48 in a channel
//   screen_tool rows <screen.xwd> <x> <y> <w> <h> <rrggbb>  prints how many bands of lines of the
//                                                           area are at least half of colour
//                                                           rrggbb (each channel within 4): the
//                                                           rows of a list on that background
//   screen_tool find <screen.xwd> <x> <y> <w> <h> <x2> <y2> <w2> <h2>
//                                                           prints "x y", the top-most place in
//                                                           the second area where the dark text
//                                                           of the first (its ink, cut to its
//                                                           bounds) stands, or "none": the same
//                                                           text drawn elsewhere
// Exit 0 with the answer on stdout; 2 when a picture cannot be read or the area lies outside.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen_picture.h"

namespace {

using screen_picture::Picture;

int Channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }

bool Near(uint32_t a, uint32_t b, int limit) {
  for (int s : {16, 8, 0})
    if (std::abs(Channel(a, s) - Channel(b, s)) > limit) return false;
  return true;
}

// Dark text on a light background (thin glyphs are smoothed into greys): a pixel clearly
// darker than the light backgrounds of the lists.
bool Ink(uint32_t c) { return Channel(c, 16) * 299 + Channel(c, 8) * 587 + Channel(c, 0) * 114 < 215000; }

bool Area(const Picture& p, char** argv, int& x, int& y, int& w, int& h) {
  x = std::atoi(argv[0]), y = std::atoi(argv[1]), w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= p.w && y + h <= p.h;
}

int Usage() {
  std::fprintf(stderr,
               "usage: screen_tool png <screen.xwd> <out.png>\n"
               "       screen_tool color <screen.xwd> <x> <y>\n"
               "       screen_tool diff <a.xwd> <b.xwd> <x> <y> <w> <h>\n"
               "       screen_tool rows <screen.xwd> <x> <y> <w> <h> <rrggbb>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string verb = argv[1];
  Picture a;
  if (!screen_picture::ReadXwd(argv[2], &a)) {
    std::fprintf(stderr, "screen_tool: cannot read %s\n", argv[2]);
    return 2;
  }
  if (verb == "png" && argc == 4) {
    if (!screen_picture::WritePng(argv[3], a)) {
      std::fprintf(stderr, "screen_tool: cannot write %s\n", argv[3]);
      return 2;
    }
    return 0;
  }
  if (verb == "color" && argc == 5) {
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    if (x < 0 || y < 0 || x >= a.w || y >= a.h) return Usage();
    std::printf("%06X\n", a.px[size_t(y) * size_t(a.w) + size_t(x)]);
    return 0;
  }
  int x = 0, y = 0, w = 0, h = 0;
  if (verb == "diff" && argc == 8) {
    Picture b;
    if (!screen_picture::ReadXwd(argv[3], &b) || b.w != a.w || b.h != a.h) {
      std::fprintf(stderr, "screen_tool: cannot read %s as a picture of the same size\n", argv[3]);
      return 2;
    }
    if (!Area(a, argv + 4, x, y, w, h)) return Usage();
    long n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        const size_t at = size_t(j) * size_t(a.w) + size_t(i);
        n += !Near(a.px[at], b.px[at], 48);
      }
    std::printf("%ld\n", n);
    return 0;
  }
  if (verb == "rows" && argc == 8) {
    if (!Area(a, argv + 3, x, y, w, h)) return Usage();
    const uint32_t back = static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 16));
    int bands = 0;
    bool inBand = false;
    for (int j = y; j < y + h; ++j) {
      int n = 0;
      for (int i = x; i < x + w; ++i) n += Near(a.px[size_t(j) * size_t(a.w) + size_t(i)], back, 4);
      const bool row = 2 * n >= w;
      if (row && !inBand) ++bands;
      inBand = row;
    }
    std::printf("%d\n", bands);
    return 0;
  }
  if (verb == "find" && argc == 11) {
    int x2 = 0, y2 = 0, w2 = 0, h2 = 0;
    if (!Area(a, argv + 3, x, y, w, h) || !Area(a, argv + 7, x2, y2, w2, h2)) return Usage();
    auto ink = [&](int i, int j) { return Ink(a.px[size_t(j) * size_t(a.w) + size_t(i)]); };
    // The text's bounds in the first area.
    int left = x + w, right = x - 1, top = y + h, bottom = y - 1, inked = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (ink(i, j)) {
          left = std::min(left, i), right = std::max(right, i), top = std::min(top, j), bottom = std::max(bottom, j);
          ++inked;
        }
    if (inked == 0) {
      std::printf("none\n");
      return 0;
    }
    const int pw = right - left + 1, ph = bottom - top + 1;
    // The top-most place in the second area (then the left-most); a few pixels at the text's
    // edges may differ where the glyphs are smoothed over another background.
    const int allowed = std::max(2, inked / 20);
    for (int v = y2; v + ph <= y2 + h2; ++v)
      for (int u = x2; u + pw <= x2 + w2; ++u) {
        int miss = 0;
        for (int j = 0; j < ph && miss <= allowed; ++j)
          for (int i = 0; i < pw && miss <= allowed; ++i) miss += ink(left + i, top + j) != ink(u + i, v + j);
        if (miss <= allowed) {
          std::printf("%d %d\n", u, v);
          return 0;
        }
      }
    std::printf("none\n");
    return 0;
  }
  return Usage();
}
