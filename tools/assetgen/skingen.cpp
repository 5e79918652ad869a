// Draws the table window's look (table_skin.h):
//   skingen --skin <folder>      the game library's skin pieces, beside its resource script
//   skingen --pictures <folder>  the picture library's pieces, beside its resource script
//   skingen --table <folder>     the table's image folder: setup strip, title and leave buttons
// Labels are drawn with the program's font rasteriser, in the faces the table uses.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "table_skin.h"

using namespace assetgen;

namespace {

void PaintLabel(Canvas& c, const std::string& cp936, int x, int y, int w, int h, Color colour, int pixelHeight,
                bool bold) {
  // White text on black; its red channel is the coverage the colour is blended with.
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
  platform::gfx::PixelView view{px.data(), w, h, w};
  auto font = platform::gfx::OpenFont({"宋体", -pixelHeight, bold ? 700 : 400});
  RECT r{0, 0, w, h};
  platform::gfx::DrawTextLayout(*font, &view, cp936, &r,
                                platform::gfx::dt::kCenter | platform::gfx::dt::kVCenter | platform::gfx::dt::kSingleLine,
                                0xFFFFFFFFu);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const float cover = ((px[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] >> 16) & 0xFF) / 255.0f;
      if (cover > 0) c.blend(x + i, y + j, colour, cover);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: skingen --skin|--pictures|--table <folder>\n");
    return 2;
  }
  const std::string mode = argv[1], folder = argv[2];
  bool ok;
  if (mode == "--skin") ok = writeSkinPieces(folder);
  else if (mode == "--pictures") ok = writePictureLibraryPieces(folder);
  else if (mode == "--table") ok = writeTablePictures(folder, PaintLabel);
  else {
    std::fprintf(stderr, "skingen: unknown mode %s\n", mode.c_str());
    return 2;
  }
  if (!ok) std::fprintf(stderr, "skingen: cannot write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
