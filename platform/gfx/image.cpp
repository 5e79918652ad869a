#include "platform/gfx/image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>

#include <cstring>

namespace platform::gfx {
namespace {

// The largest picture decoded: every pixel is held as four bytes, several times over.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// The largest picture file read.
constexpr Sint64 kMaxFileBytes = Sint64{1} << 28;

bool ToBuffer(SDL_Surface* s, ImageBuffer* out) {
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!c) return false;
  *out = ImageBuffer(c->w, c->h);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y)
    std::memcpy(out->px.data() + static_cast<size_t>(y) * c->w, static_cast<const uint8_t*>(c->pixels) + y * c->pitch,
                sizeof(uint32_t) * c->w);
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return true;
}

struct GifReader {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

int ReadGifBytes(GifFileType* g, GifByteType* buf, int n) {
  auto* r = static_cast<GifReader*>(g->UserData);
  size_t k = std::min(static_cast<size_t>(n), r->bytes->size() - r->pos);
  std::memcpy(buf, r->bytes->data() + r->pos, k);
  r->pos += k;
  return static_cast<int>(k);
}

// Composes every frame onto the logical screen as a viewer shows it, with the frame's disposal.
bool DecodeGif(const std::vector<uint8_t>& bytes, DecodedImage* out) {
  GifReader reader{&bytes};
  int err = 0;
  GifFileType* g = DGifOpen(&reader, ReadGifBytes, &err);
  if (!g) return false;
  if (DGifSlurp(g) != GIF_OK || g->ImageCount <= 0) {
    DGifCloseFile(g, &err);
    return false;
  }
  int w = g->SWidth, h = g->SHeight;
  if (w <= 0 || h <= 0) w = g->SavedImages[0].ImageDesc.Width, h = g->SavedImages[0].ImageDesc.Height;
  // Every frame is kept whole: bound the total so a hostile file cannot exhaust memory.
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h * g->ImageCount > kMaxPixels) {
    DGifCloseFile(g, &err);
    return false;
  }
  out->width = w, out->height = h;
  ImageBuffer canvas(w, h, 0);
  for (int i = 0; i < g->ImageCount; ++i) {
    const SavedImage& im = g->SavedImages[i];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, i, &gcb);
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
    const int fl = im.ImageDesc.Left, ft = im.ImageDesc.Top, fw = im.ImageDesc.Width, fh = im.ImageDesc.Height;
    ImageBuffer before = gcb.DisposalMode == DISPOSE_PREVIOUS ? canvas : ImageBuffer();
    if (map && im.RasterBits) {
      for (int y = 0; y < fh; ++y) {
        if (ft + y < 0 || ft + y >= h) continue;
        for (int x = 0; x < fw; ++x) {
          if (fl + x < 0 || fl + x >= w) continue;
          int idx = im.RasterBits[static_cast<size_t>(y) * fw + x];
          if (idx == gcb.TransparentColor || idx >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[idx];
          canvas.px[static_cast<size_t>(ft + y) * w + fl + x] =
              0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
        }
      }
    }
    out->frames.push_back(canvas);
    out->delaysMs.push_back(std::max(0, gcb.DelayTime) * 10);
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      FillRect(canvas.view(), {fl, ft, fl + fw, ft + fh}, 0);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = std::move(before);
    }
  }
  DGifCloseFile(g, &err);
  return !out->frames.empty();
}

// The formats the table's pictures come in, told by their signatures; nothing else is decoded.
enum class Format { None, Png, Bmp, Jpeg, Gif };

uint32_t Be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }
uint32_t Le16(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

Format Sniff(const std::vector<uint8_t>& b) {
  auto starts = [&](const char* sig, size_t n) { return b.size() >= n && std::memcmp(b.data(), sig, n) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
  if (starts("BM", 2)) return Format::Bmp;
  if (starts("\xFF\xD8\xFF", 3)) return Format::Jpeg;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
  return Format::None;
}

// The sides the file's header gives (what the decoder will allocate), false when unreadable.
bool HeaderSides(Format f, const std::vector<uint8_t>& b, int64_t* w, int64_t* h) {
  const uint8_t* p = b.data();
  const size_t n = b.size();
  switch (f) {
    case Format::Png: {
      if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
      // Every chunk lies inside the file: the decoder would otherwise read (and check) a
      // claimed length of up to 2^31 bytes that are not there, byte block by byte block.
      for (size_t at = 8; at + 8 <= n;) {
        const size_t length = Be32(p + at);
        if (length > n - at - 8 || n - at - 8 - length < 4) return false;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) break;
        at += 12 + length;
      }
      *w = Be32(p + 16), *h = Be32(p + 20);
      return true;
    }
    case Format::Bmp: {
      if (n < 26) return false;
      const uint32_t header = Le32(p + 14);
      if (header == 12) {  // the old core header: 16-bit sides
        *w = Le16(p + 18), *h = Le16(p + 20);
        return true;
      }
      if (header < 16) return false;
      // Signed sides; a negative height is a top-down picture of that many rows.
      *w = static_cast<int32_t>(Le32(p + 18));
      *h = static_cast<int32_t>(Le32(p + 22));
      if (*h < 0) *h = -*h;
      return true;
    }
    case Format::Jpeg: {
      // Walk the segments to the first frame header.
      size_t at = 2;
      while (at + 4 <= n) {
        if (p[at] != 0xFF) return false;
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {  // fill byte
          ++at;
          continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
          at += 2;
          continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
        const size_t length = Be16(p + at + 2);
        if (length < 2) return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
          if (length < 7 || at + 9 > n) return false;
          *h = Be16(p + at + 5), *w = Be16(p + at + 7);
          return true;
        }
        at += 2 + length;
      }
      return false;
    }
    default:
      return false;
  }
}

bool Decode(SDL_RWops* rw, DecodedImage* out, std::string* error) {
  *out = DecodedImage{};
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    *out = DecodedImage{};
    return false;
  };
  Sint64 size = SDL_RWsize(rw);
  if (size <= 0 || size > kMaxFileBytes) return fail("unreadable picture");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (SDL_RWread(rw, bytes.data(), 1, bytes.size()) != bytes.size()) return fail("unreadable picture");
  const Format format = Sniff(bytes);
  if (format == Format::None) return fail("not a PNG, BMP, JPEG or GIF picture");
  if (format == Format::Gif) {
    // GIF through giflib: the stored delays are kept as they are (0 stays 0).
    if (!DecodeGif(bytes, out)) return fail("cannot decode GIF");
    return true;
  }
  int64_t w = 0, h = 0;
  if (!HeaderSides(format, bytes, &w, &h)) return fail("unreadable picture header");
  // Each side first: two sides of up to 2^32 - 1 would overflow their product.
  if (w <= 0 || h <= 0 || w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels)
    return fail("picture sides out of range");
  SDL_RWops* mem = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!mem) return fail(std::string("cannot read picture: ") + SDL_GetError());
  SDL_Surface* s = format == Format::Png   ? IMG_LoadPNG_RW(mem)
                   : format == Format::Bmp ? IMG_LoadBMP_RW(mem)
                                           : IMG_LoadJPG_RW(mem);
  SDL_RWclose(mem);
  if (!s) return fail(std::string("cannot decode picture: ") + SDL_GetError());
  ImageBuffer b;
  bool ok = (int64_t{s->w} * s->h <= kMaxPixels) && ToBuffer(s, &b);
  SDL_FreeSurface(s);
  if (!ok) return fail("cannot convert picture");
  out->width = b.width, out->height = b.height;
  out->frames.push_back(std::move(b));
  out->delaysMs.push_back(0);
  return true;
}

}  // namespace

bool DecodeImageFile(const std::string& linuxPath, DecodedImage* out, std::string* error) {
  SDL_RWops* rw = SDL_RWFromFile(linuxPath.c_str(), "rb");
  if (!rw) {
    if (error) *error = "cannot open " + linuxPath;
    *out = DecodedImage{};
    return false;
  }
  bool ok = Decode(rw, out, error);
  SDL_RWclose(rw);
  return ok;
}

bool DecodeImageMemory(const void* data, size_t size, DecodedImage* out, std::string* error) {
  if (!data || size == 0 || size > 0x7FFFFFFF) {
    if (error) *error = "empty picture";
    *out = DecodedImage{};
    return false;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  bool ok = Decode(rw, out, error);
  SDL_RWclose(rw);
  return ok;
}

bool WritePng(const std::string& linuxPath, PixelView pixels, bool opaque) {
  if (!pixels.px || pixels.width <= 0 || pixels.height <= 0) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(pixels.width);
  img.height = static_cast<png_uint_32>(pixels.height);
  // 0xAARRGGBB words are B, G, R, A bytes in memory on this little-endian target.
  img.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> copy;
  const void* buf = pixels.px;
  int stride = pixels.stride;
  if (opaque) {
    copy.resize(static_cast<size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x)
        copy[static_cast<size_t>(y) * pixels.width + x] = pixels.row(y)[x] | 0xFF000000u;
    buf = copy.data();
    stride = pixels.width;
  }
  int ok = png_image_write_to_file(&img, linuxPath.c_str(), 0, buf, stride * 4, nullptr);
  png_image_free(&img);
  return ok != 0;
}

}  // namespace platform::gfx
