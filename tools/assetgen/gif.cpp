/*
 * Turns frames of float colours into palette indices and hands them to giflib row by row. Cube and
 * Frequent each produce an Indexed with one palette shared by the whole animation, and writeGif
 * picks one of them before it opens the file. The file must be put together in a fixed order:
 * version, screen with palette, loop block, then for each frame its control block, image
 * descriptor and rows. After a failed step the remaining ones are skipped, but the palette is
 * freed and the file closed all the same.
 */
#include "gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

namespace assetgen {
namespace {

constexpr int kCubeTransparent = 255;

struct Rgb {
  uint8_t r, g, b;
};

Rgb flatten(const Color& c) {
  // Blends with white by alpha: a clear pixel becomes 255, and half-clear black 0.5 * 255, rounded
  // to 128.
  auto ch = [&](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v * c.a + (1 - c.a), 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

// Frames as palette indices, row by row.
struct Indexed {
  std::vector<GifColorType> palette = std::vector<GifColorType>(256, GifColorType{0, 0, 0});
  std::vector<std::vector<GifPixelType>> frames;
  int transparent = NO_TRANSPARENT_COLOR;
};

Indexed Cube(const std::vector<Canvas>& frames, int w, int h) {
  Indexed out;
  // An index is red * 42 + green * 6 + blue, and the divisions here must undo that sum. Index 100
  // is red 2, green 2, blue 4, that is the colour (102, 85, 204); 252 to 254 stay unused.
  for (int i = 0; i < 252; ++i)
    out.palette[size_t(i)] = GifColorType{uint8_t((i / 42) * 255 / 5), uint8_t((i / 6 % 7) * 255 / 6),
                                          uint8_t((i % 6) * 255 / 5)};
  out.transparent = kCubeTransparent;
  auto level = [](float v, int n) { return std::clamp(int(std::lround(v * (n - 1))), 0, n - 1); };
  for (const Canvas& f : frames) {
    std::vector<GifPixelType> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Color& c = f.at(std::min(x, f.width() - 1), std::min(y, f.height() - 1));
        pixels[size_t(y) * size_t(w) + size_t(x)] =
            c.a < 0.5f ? GifPixelType(kCubeTransparent)
                       : GifPixelType(level(c.r, 6) * 42 + level(c.g, 7) * 6 + level(c.b, 6));
      }
    out.frames.push_back(std::move(pixels));
  }
  return out;
}

Indexed Frequent(const std::vector<Canvas>& frames, int w, int h) {
  Indexed out;
  std::map<uint32_t, size_t> counts;
  // Keeps the top five bits of each channel: (250, 214, 182) gives 31, 26 and 22 and the key
  // 32598.
  auto key = [](Rgb c) { return (uint32_t(c.r >> 3) << 10) | (uint32_t(c.g >> 3) << 5) | uint32_t(c.b >> 3); };
  for (const Canvas& f : frames)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ++counts[key(flatten(f.at(x, y)))];
  std::vector<std::pair<size_t, uint32_t>> order;
  for (auto& [k, n] : counts) order.push_back({n, k});
  // Most frequent first; equal counts are ordered by key, so the same frames give the same
  // palette.
  std::sort(order.rbegin(), order.rend());
  if (order.size() > 256) order.resize(256);
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t k = order[i].second;
    // Scaling by 255 / 31 brings the largest 5-bit value back to 255, so white stays white.
    out.palette[i] = GifColorType{static_cast<GifByteType>(((k >> 10) & 31) * 255 / 31),
                                  static_cast<GifByteType>(((k >> 5) & 31) * 255 / 31),
                                  static_cast<GifByteType>((k & 31) * 255 / 31)};
  }
  // Remembers the answer per key, which spares up to 256 comparisons per pixel. The first pixel
  // met with a key decides for the others that share it.
  std::map<uint32_t, GifPixelType> nearest;
  auto index = [&](Rgb c) {
    const uint32_t k = key(c);
    auto it = nearest.find(k);
    if (it != nearest.end()) return it->second;
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < order.size(); ++i) {
      const int dr = out.palette[i].Red - c.r, dg = out.palette[i].Green - c.g, db = out.palette[i].Blue - c.b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestD) bestD = d, best = static_cast<int>(i);
    }
    return nearest[k] = static_cast<GifPixelType>(best);
  };
  for (const Canvas& f : frames) {
    std::vector<GifPixelType> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = index(flatten(f.at(x, y)));
    out.frames.push_back(std::move(pixels));
  }
  return out;
}

}  // namespace

bool writeGif(const std::string& path, const std::vector<Canvas>& frames, const std::vector<int>& delays,
              GifColours colours) {
  if (frames.empty() || frames.size() != delays.size()) return false;
  const int w = frames[0].width(), h = frames[0].height();
  const Indexed indexed = colours == GifColours::kCube ? Cube(frames, w, h) : Frequent(frames, w, h);
  const bool animated = frames.size() > 1;

  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  if (!g) return false;
  ColorMapObject* map = GifMakeMapObject(256, indexed.palette.data());
  // Extension blocks belong to GIF89a, and the version has to be set before the screen descriptor
  // writes the header.
  EGifSetGifVersion(g, true);
  bool ok = EGifPutScreenDesc(g, w, h, 8, 0, map) == GIF_OK;
  if (animated) {
    // NETSCAPE2.0: loop for ever.
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // 1 is the block's id and the next two bytes are the repeat count, where 0 sets no limit.
    const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(g, sizeof app, app) == GIF_OK && EGifPutExtensionBlock(g, sizeof loop, loop) == GIF_OK &&
         EGifPutExtensionTrailer(g) == GIF_OK;
  }
  for (size_t i = 0; ok && i < frames.size(); ++i) {
    // The control block applies to the image that follows it; a single opaque picture needs none.
    if (animated || indexed.transparent != NO_TRANSPARENT_COLOR) {
      GraphicsControlBlock gcb{};
      gcb.DelayTime = delays[i];
      gcb.TransparentColor = indexed.transparent;
      // A transparent pixel shows what was there before this frame, so a frame with holes
      // goes back to the background before the next one.
      gcb.DisposalMode = indexed.transparent != NO_TRANSPARENT_COLOR ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED;
      GifByteType ext[4];
      ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(EGifGCBToExtension(&gcb, ext)), ext) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
      const GifPixelType* row = indexed.frames[i].data() + size_t(y) * size_t(w);
      // EGifPutLine wants a writable row, and indexed is const, so each row is copied.
      line.assign(row, row + w);
      ok = EGifPutLine(g, line.data(), w) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(g, &err) != GIF_OK) ok = false;
  // giflib creates its files readable by their owner alone; the game folder is read by all.
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               ec);
  return ok;
}

}  // namespace assetgen
