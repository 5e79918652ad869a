// compare_screen <display framebuffer .xwd> <snapshot .png>
// Compares the layout of a real display's picture with the headless snapshot of the table
// window: both are cut into 16 x 16 blocks over the snapshot's size at the display's origin,
// and a block matches when its mean colour differs by at most 40 per
// channel. Prints the share of matching blocks; exit 0 when at least 85 % match.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "screen_picture.h"

namespace {

using screen_picture::Picture;
using screen_picture::ReadPng;
using screen_picture::ReadXwd;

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
