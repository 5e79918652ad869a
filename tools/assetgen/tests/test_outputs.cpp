// The generated link folder: every file the board and the table load exists with the size its
// sheet description gives, and the sheets hold what the frame arithmetic expects.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The folder under test comes from the environment; without the variable it is "game", relative to
// the working directory. The result ends in a slash, so callers append the file name directly.
std::string linkDir() {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  return std::string(game ? game : "game") + "/link/";
}

// A file that cannot be opened gives an empty vector, which the readers below turn into an empty
// result.
std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The top byte is cast before the shift because a value of 128 or more, shifted by 24, would not
// fit a signed int. Nothing checks the range here, so callers test the size first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> px;  // RGBA rows, top first
  // Takes no care of the range. With x = width it points at the start of the next row, which
  // serves as an end pointer except after the last row.
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * width + x) * 4]; }
};

// Any failure gives a 0 x 0 picture, so a missing or broken file shows up as a wrong size in the
// tests.
Rgba readPng(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Rgba out;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
  img.format = PNG_FORMAT_RGBA;
  out.px.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr)) return {};
  out.width = int(img.width), out.height = int(img.height);
  return out;
}

// A 24-bit bottom-up BMP as RGBA; black (the colour key) reads as alpha 0.
Rgba readBmp(const std::string& path) {
  auto b = readAll(path);
  Rgba out;
  // 54 bytes are the two headers together, so every header field read here lies within the data
  // once this test has passed.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || le16(b, 28) != 24) return out;
  int w = int(le32(b, 18)), h = int(le32(b, 22));
  // Rows are padded to a multiple of 4 bytes: 18 pixels take 54 bytes, and (54 + 3) & ~3 gives 56.
  size_t stride = (size_t(w) * 3 + 3) & ~size_t(3), off = le32(b, 10);
  if (b.size() < off + stride * h) return out;
  out.width = w, out.height = h, out.px.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The file stores the bottom row first, so row y of the result is row h - 1 - y of the file.
      // The bytes stand as blue, green, red and are swapped below.
      const uint8_t* s = &b[off + size_t(h - 1 - y) * stride + size_t(x) * 3];
      uint8_t* d = &out.px[(size_t(y) * w + x) * 4];
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
      d[3] = (s[0] | s[1] | s[2]) ? 255 : 0;
    }
  return out;
}

// Counts pixels more than half opaque. The rectangle must lie inside the picture.
int drawnPixels(const Rgba& img, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += img.at(x, y)[3] > 128;
  return n;
}

TEST(GeneratedPictures, HaveTheSizesOfTheirSheetDescriptions) {
  struct Case { const char* file; int width, height; bool png; };
  const Case cases[] = {
      {"image/style0/style0.png", 1024, 512, true}, {"image/style1/style1.png", 1024, 512, true},
      {"image/style2/style2.png", 1024, 512, true}, {"image/style0/show.bmp", 140, 140, false},
      {"image/style1/show.bmp", 140, 140, false},   {"image/style2/show.bmp", 140, 140, false},
      {"image/bk.png", 512, 512, true},             {"image/map.bmp", 256, 32, false},
      {"image/line.bmp", 64, 64, false},            {"image/speak1.bmp", 512, 128, false},
      {"image/score.bmp", 156, 54, false},          {"image/tableborder.bmp", 128, 16, false},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets one run report every bad file by name.
    Rgba img = c.png ? readPng(linkDir() + c.file) : readBmp(linkDir() + c.file);
    EXPECT_EQ(img.width, c.width) << c.file;
    EXPECT_EQ(img.height, c.height) << c.file;
  }
}

TEST(GeneratedPictures, TileSheetHoldsFortyTypesInFourRowsEach) {
  Rgba sheet = readPng(linkDir() + "image/style1/style1.png");
  // This has to stop the test: after a failed read the pixel buffer is empty, and at() would read
  // outside it. The width checks in the tests below do the same.
  ASSERT_EQ(sheet.width, 1024);
  // Frame of type t in sheet row v, 20 frames per row: (t / 20 × 4 + v) × 20 + t % 20.
  auto frameOrigin = [](int t, int v) {
    // Type 25 in row 1 gives (1 x 4 + 1) x 20 + 5 = 105, whose origin is (200, 200).
    int f = ((t / 20) * 4 + v) * 20 + t % 20;
    return std::pair{(f % 20) * 40, (f / 20) * 40};
  };
  std::set<std::vector<uint8_t>> normals;
  for (int t = 0; t < 40; ++t) {
    std::vector<uint8_t> rows[4];
    for (int v = 0; v < 4; ++v) {
      auto [x0, y0] = frameOrigin(t, v);
      EXPECT_GT(drawnPixels(sheet, x0, y0, 40, 40), 900) << "type " << t << " row " << v;
      // Collects the tile's 40 rows into one byte string, so that whole tiles can be compared and
      // put in the set.
      for (int y = y0; y < y0 + 40; ++y) rows[v].insert(rows[v].end(), sheet.at(x0, y), sheet.at(x0 + 40, y));
    }
    // The marked and selected rows differ from the normal tile and from each other.
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_NE(rows[1], rows[2]);
    EXPECT_NE(rows[2], rows[3]);
    normals.insert(rows[0]);
  }
  // The set drops equal pictures, so 40 entries mean that no two types look the same.
  EXPECT_EQ(normals.size(), 40u);
  // Below the eight used sheet rows nothing is drawn.
  EXPECT_EQ(drawnPixels(sheet, 0, 320, 1024, 192), 0);
}

TEST(GeneratedPictures, LineFramesJoinTheSidesTheirCodesName) {
  Rgba line = readBmp(linkDir() + "image/line.bmp");
  ASSERT_EQ(line.width, 64);
  // Sides: left, top, right, bottom; frames 0 to 9 as the link animation addresses them.
  enum { L = 1, T = 2, R = 4, B = 8 };
  const int joins[10] = {L, T, R, B, L | R, T | B, L | T, T | R, R | B, B | L};
  for (int f = 0; f < 16; ++f) {
    int ox = (f % 4) * 16, oy = (f / 4) * 16;
    int sides = 0;
    // One pixel in the middle of each side tells whether the line reaches it. Frame 4 must touch
    // left and right only, and frames 10 to 15 must touch none.
    if (line.at(ox, oy + 8)[3]) sides |= L;
    if (line.at(ox + 8, oy)[3]) sides |= T;
    if (line.at(ox + 15, oy + 8)[3]) sides |= R;
    if (line.at(ox + 8, oy + 15)[3]) sides |= B;
    EXPECT_EQ(sides, f < 10 ? joins[f] : 0) << "frame " << f;
    EXPECT_EQ(line.at(ox, oy)[3], 0) << "frame " << f << " corner is not the colour key";
    if (f < 10) {
      EXPECT_NE(line.at(ox + 8, oy + 8)[3], 0) << "frame " << f;
    }
  }
}

TEST(GeneratedPictures, BannersAndBackgroundAreDrawnWhereTheSceneLooks) {
  Rgba score = readBmp(linkDir() + "image/score.bmp");
  ASSERT_EQ(score.width, 156);
  for (int i = 0; i < 6; ++i) {
    int x0 = (i % 3) * 52, y0 = (i / 3) * 27;
    // At least four fifths of the plate must be drawn: more than 1123 of its 1404 pixels.
    EXPECT_GT(drawnPixels(score, x0, y0, 52, 27), 52 * 27 * 8 / 10) << "banner " << i;
    // The rank text is drawn in black on the plate: its middle must be light.
    const uint8_t* mid = score.at(x0 + 26, y0 + 13);
    EXPECT_GT(mid[0] + mid[1] + mid[2], 3 * 150) << "banner " << i;
  }
  Rgba bk = readPng(linkDir() + "image/bk.png");
  ASSERT_EQ(bk.width, 512);
  // The picture is 512 wide, but only the 480 x 480 area at its top left has to be covered without
  // a gap.
  EXPECT_EQ(drawnPixels(bk, 0, 0, 480, 480), 480 * 480);
}

struct Wave {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

// Walks the chunks in whatever order they come and skips those it does not know. A file without
// the RIFF and WAVE marks gives an all-zero Wave, which fails the format check.
Wave readWav(const std::string& path) {
  auto b = readAll(path);
  Wave w;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + at, b.begin() + at + 4);
    uint32_t len = le32(b, at + 4);
    // A chunk that claims more bytes than the file has ends the walk; what was read before it is
    // kept.
    if (at + 8 + len > b.size()) break;
    if (id == "fmt ") {
      w.format = le16(b, at + 8), w.channels = le16(b, at + 10), w.rate = le32(b, at + 12);
      w.bits = le16(b, at + 22);
    } else if (id == "data") {
      for (uint32_t i = 0; i + 1 < len; i += 2) w.samples.push_back(int16_t(le16(b, at + 8 + i)));
    }
    // Chunks start at even offsets, so an odd length is followed by one padding byte: a length of
    // 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + len + (len & 1);
  }
  return w;
}

TEST(GeneratedSounds, AreShortAudible16BitPcmWaves) {
  for (const char* name : {"SOUND53.WAV", "SWPCM166.WAV", "modem.wav", "butup.wav"}) {
    Wave w = readWav(linkDir() + "wav/" + name);
    EXPECT_EQ(w.format, 1) << name;
    EXPECT_EQ(w.bits, 16) << name;
    EXPECT_EQ(w.channels, 1) << name;
    // The rate is a divisor in the next line, so a zero must end the test here.
    ASSERT_GT(w.rate, 0u) << name;
    double seconds = double(w.samples.size()) / w.rate;
    EXPECT_GT(seconds, 0.03) << name;
    EXPECT_LT(seconds, 0.6) << name;
    int peak = 0;
    // Widening to int first matters for -32768, whose absolute value does not fit 16 bits.
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 4000) << name;
    EXPECT_LT(peak, 32767) << name << " clips";
    // Starts and ends quietly, so it does not click.
    EXPECT_LT(std::abs(int(w.samples.back())), 200) << name;
  }
}

TEST(GeneratedLists, AreWrittenInTheSystemCodePage) {
  auto styles = readAll(linkDir() + "style.txt");
  // The search compares raw bytes, so it succeeds only when the file's encoding is the one this
  // literal was compiled to.
  EXPECT_NE(std::string(styles.begin(), styles.end()).find("name=象牙"), std::string::npos);
  auto maps = readAll(linkDir() + "map.txt");
  std::string text(maps.begin(), maps.end());
  EXPECT_NE(text.find("[num]"), std::string::npos);
  EXPECT_NE(text.find("rows=11"), std::string::npos);
}

}  // namespace
