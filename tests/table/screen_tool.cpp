// screen_tool: what the hand driver (tools/play_hand.sh) asks of the display's picture.
//   screen_tool png <screen.xwd> <out.png>                 the picture as a PNG file
//   screen_tool color <screen.xwd> <x> <y>                  prints the pixel as RRGGBB
//   screen_tool diff <a.xwd> <b.xwd> <x> <y> <w> <h>        prints how many pixels of the area
//                                                           differ by more than 48 in a channel
//   screen_tool rows <screen.xwd> <x> <y> <w> <h> <rrggbb>  prints how many bands of lines of the
//                                                           area are at least half of colour
//                                                           rrggbb (each channel within 4): the
//                                                           rows of a list on that background
// Exit 0 with the answer on stdout; 2 when a picture cannot be read or the area lies outside.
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
  return Usage();
}
