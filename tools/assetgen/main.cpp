// Writes the tile board's pictures and sounds into a link folder:
//   assetgen <link folder> [number of styles]
// or the pictures of the table's dialogs into the table's image folder:
//   assetgen --dialogs <image folder>
// or the play table's pictures into the game folder (image/ and link/image/):
//   assetgen --table <game folder>
// or the avatars and the avatar configuration into the game folder (qvshow/, config/):
//   assetgen --avatars <game folder>
// or the magic actions' dialog pictures, previews and movies into the game folder:
//   assetgen --actions <game folder>
// Layout: image/style<n>/style<n>.png and show.bmp for every style, image/bk.png, image/map.bmp,
// image/line.bmp, image/speak1.bmp, image/score.bmp, image/tableborder.bmp and the four sounds
// in wav/.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "action_pictures.h"
#include "avatar_pictures.h"
#include "dialog_pictures.h"
#include "table_pictures.h"
#include "pictures.h"
#include "sounds.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

bool ok = true;

template <typename Writer, typename Item>
void write(Writer writer, const fs::path& path, const Item& item) {
  if (!writer(path.string(), item)) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    ok = false;
  }
}

bool wav(const std::string& path, const std::vector<float>& s) { return writeWav(path, s, kSampleRate); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assetgen <link folder> [styles]\n");
    return 2;
  }
  if (std::string(argv[1]) == "--dialogs") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: assetgen --dialogs <image folder>\n");
      return 2;
    }
    if (writeDialogPictures(argv[2])) return 0;
    std::fprintf(stderr, "assetgen: cannot write the dialog pictures into %s\n", argv[2]);
    return 1;
  }
  if (std::string(argv[1]) == "--avatars") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: assetgen --avatars <game folder>\n");
      return 2;
    }
    if (writeAvatarPictures(argv[2])) return 0;
    std::fprintf(stderr, "assetgen: cannot write the avatars into %s\n", argv[2]);
    return 1;
  }
  if (std::string(argv[1]) == "--table") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: assetgen --table <game folder>\n");
      return 2;
    }
    if (writeTablePictures(argv[2])) return 0;
    std::fprintf(stderr, "assetgen: cannot write the table's pictures into %s\n", argv[2]);
    return 1;
  }
  if (std::string(argv[1]) == "--actions") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: assetgen --actions <game folder>\n");
      return 2;
    }
    if (writeActionPictures(argv[2])) return 0;
    std::fprintf(stderr, "assetgen: cannot write the magic actions' pictures into %s\n", argv[2]);
    return 1;
  }
  fs::path link = argv[1];
  int styles = argc > 2 ? std::atoi(argv[2]) : 3;
  if (styles < 1 || styles > 99) {
    std::fprintf(stderr, "assetgen: style count must be 1 to 99\n");
    return 2;
  }
  fs::path image = link / "image", sound = link / "wav";
  std::error_code ec;
  fs::create_directories(image, ec);
  fs::create_directories(sound, ec);
  for (int n = 0; n < styles; ++n) {
    fs::path dir = image / ("style" + std::to_string(n));
    fs::create_directories(dir, ec);
    write(writePng, dir / ("style" + std::to_string(n) + ".png"), tileSheet(n));
    write(writeBmp, dir / "show.bmp", stylePreview(n));
  }
  write(writePng, image / "bk.png", background());
  write(writeBmp, image / "map.bmp", smallTiles());
  write(writeBmp, image / "line.bmp", lineSheet());
  write(writeBmp, image / "speak1.bmp", vanishSheet());
  write(writeBmp, image / "score.bmp", rankBanners());
  write(writeBmp, image / "tableborder.bmp", borderPieces());
  write(wav, sound / "SOUND53.WAV", vanishSound());
  write(wav, sound / "SWPCM166.WAV", linkSound());
  write(wav, sound / "modem.wav", refusalSound());
  write(wav, sound / "butup.wav", selectSound());
  return ok ? 0 : 1;
}
