// Pixel blits, picture decoding and text layout of the graphics stand-in.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/gfx/image.h"
#include "platform/win/raster.h"
#include "platform/win/text.h"

using namespace platform::gfx;
namespace fs = std::filesystem;

namespace {

// Checks blitting, resizing, picture decoding and text layout on pixel buffers in memory,
// comparing exact pixels where the result is fixed and ranges where filtering, JPEG loss or glyph
// shapes blur it. Decoder tests either write real files into a temporary folder, which they remove
// at the end, or build headers byte by byte to claim sizes the data does not hold. A refused
// picture must give no frames. Text tests compare the ink found in the buffer with sizes measured
// from the same font.
fs::path TempDir() {
  fs::path p = fs::temp_directory_path() / ("gfx_imaging_" + std::to_string(::getpid()));
  fs::create_directories(p);
  return p;
}

// Bounding box of the pixels that differ from `bg`.
ClipRect InkBox(const ImageBuffer& img, uint32_t bg) {
  // The box starts inverted so that the first differing pixel sets all four sides. Right and
  // bottom are exclusive: a lone pixel at (3, 2) gives {3, 2, 4, 3}. If nothing differs, the box
  // stays inverted.
  ClipRect r{img.width, img.height, 0, 0};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) != bg) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
  return r;
}

// Writes a GIF of 2 x 2 frames; frame i is filled with palette colour i + 1; delays in 1/100 s.
void WriteGif(const std::string& path, const std::vector<int>& delays) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  // A failed ASSERT here leaves only this helper; the calling test carries on.
  ASSERT_NE(g, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(g, true);
  ASSERT_EQ(EGifPutScreenDesc(g, 2, 2, 2, 0, map), GIF_OK);
  for (size_t i = 0; i < delays.size(); ++i) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = delays[i];
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    // A packed control block takes 4 bytes: flags, a two-byte delay and the transparent index.
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    ASSERT_EQ(EGifPutImageDesc(g, 0, 0, 2, 2, false, nullptr), GIF_OK);
    // The remainder keeps the index within 1 to 3, so a fourth frame would be red again.
    GifPixelType line[2] = {static_cast<GifPixelType>(i % 3 + 1), static_cast<GifPixelType>(i % 3 + 1)};
    EGifPutLine(g, line, 2);
    EGifPutLine(g, line, 2);
  }
  GifFreeMapObject(map);
  EGifCloseFile(g, &err);
}

// The surface borrows the buffer's pixels without copying them, so the buffer must outlive it, and
// SDL_FreeSurface leaves them alone. The pitch is in bytes, hence width * 4.
SDL_Surface* Surface(const ImageBuffer& b) {
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(b.px.data()), b.width, b.height, 32, b.width * 4,
                                            SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

TEST(Blit, UnscaledBlendClipAndModulate) {
  ImageBuffer dst(8, 8, 0xFF000000);
  ImageBuffer src(4, 4, 0xFFFF0000);
  src.px[0] = 0x80FFFFFF;  // half-transparent white over black
  src.px[1] = 0x00FFFFFF;  // fully transparent
  BlitOp op;
  // At (6, 6) only the top-left 2 x 2 of the source fits into the 8 x 8 target; the rest has to be
  // clipped.
  op.src = src.px.data(), op.srcStride = 4, op.sr = 4, op.sb = 4, op.dx = 6, op.dy = 6;
  Blit(dst.view(), op, {0, 0, 8, 8});
  // White at alpha 0x80 over black gives 255 * 128 / 255 = 0x80 in each colour, and the opaque
  // target keeps alpha 0xFF.
  EXPECT_EQ(dst.at(6, 6), 0xFF808080u);
  EXPECT_EQ(dst.at(7, 6), 0xFF000000u);
  EXPECT_EQ(dst.at(7, 7), 0xFFFF0000u);
  EXPECT_EQ(InkBox(dst, 0xFF000000).right, 8);  // nothing wrapped or written out of range
  op.dx = 0, op.dy = 0, op.modulate = 0xFF00FF00;  // green modulation of red is black
  Blit(dst.view(), op, {0, 0, 8, 8});
  EXPECT_EQ(dst.at(3, 3), 0xFF000000u);
}

TEST(Blit, ScaledSpansAndLinearFilter) {
  ImageBuffer src(2, 1);
  src.px = {0xFF000000, 0xFFFFFFFF};
  ImageBuffer dst(10, 4, 0xFF0000FF);
  BlitOp op;
  op.src = src.px.data(), op.srcStride = 2, op.sr = 2, op.sb = 1;
  op.m11 = 4, op.m22 = 2, op.dx = 1, op.dy = 1;  // 2 x 1 -> 8 x 2 at (1, 1)
  op.filter = Filter::Point;
  Blit(dst.view(), op, {0, 0, 10, 4});
  ClipRect box = InkBox(dst, 0xFF0000FF);
  EXPECT_EQ(box.left, 1); EXPECT_EQ(box.top, 1); EXPECT_EQ(box.right, 9); EXPECT_EQ(box.bottom, 3);
  // Each texel covers four pixels: x = 1 to 4 are black and 5 to 8 white.
  EXPECT_EQ(dst.at(4, 1), 0xFF000000u); EXPECT_EQ(dst.at(5, 1), 0xFFFFFFFFu);
  op.filter = Filter::Linear;
  Blit(dst.view(), op, {0, 0, 10, 4});
  EXPECT_EQ(dst.at(1, 1), 0xFF000000u);  // clamped at the rectangle's edge
  EXPECT_EQ(dst.at(8, 1), 0xFFFFFFFFu);
  // The centre of pixel 4 lies (4.5 - 1) / 4 = 0.875 into the source, 0.375 past the first texel's
  // centre at 0.5. That makes about 0.375 * 255 = 96, or 0x60.
  uint32_t mid = dst.at(4, 1) & 0xFF;
  EXPECT_GT(mid, 0x20u); EXPECT_LT(mid, 0x80u);  // between the two texels
}

TEST(Resize, SameSizeIsExactAndColourKeyLeavesTransparentBlack) {
  ImageBuffer img(4, 4, 0xFF000000);
  img.px[5] = 0xFF123456;
  ImageBuffer same = Resize(img, 4, 4);
  EXPECT_EQ(same.px, img.px);
  // A pixel that matches the key loses its colour as well as its alpha, so it ends as 0.
  ApplyColorKey(img, 0xFF000000);
  EXPECT_EQ(img.at(0, 0), 0u);
  EXPECT_EQ(img.at(1, 1), 0xFF123456u);
  // Going from 2 to 5 and from 2 to 3 needs fractional weights on both axes; weights that did not
  // add up to one would shift the colour.
  ImageBuffer big = Resize(ImageBuffer(2, 2, 0xFF204060), 5, 3);
  ASSERT_EQ(big.width, 5);
  for (uint32_t p : big.px) EXPECT_EQ(p, 0xFF204060u);  // a flat picture stays flat
}

TEST(Decode, StillPicturesOfEachFormat) {
  fs::path dir = TempDir();
  ImageBuffer src(16, 8, 0xFF336699);
  src.px[0] = 0xFFFF0000;
  src.px[5] = 0x40FFFFFF;
  ASSERT_TRUE(WritePng((dir / "a.png").string(), src.view()));
  // This wraps src itself, so src must stay alive and unchanged until both files are saved.
  SDL_Surface* s = Surface(src);
  ASSERT_EQ(SDL_SaveBMP(s, (dir / "a.bmp").string().c_str()), 0);
  ASSERT_EQ(IMG_SaveJPG(s, (dir / "a.jpg").string().c_str(), 95), 0);
  SDL_FreeSurface(s);

  struct Case {
    const char* name;
    bool exact;
  } cases[] = {{"a.png", true}, {"a.bmp", false}, {"a.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage img;
    ASSERT_TRUE(DecodeImageFile((dir / c.name).string(), &img));
    EXPECT_EQ(img.width, 16); EXPECT_EQ(img.height, 8);
    ASSERT_EQ(img.frames.size(), 1u);
    EXPECT_EQ(img.delaysMs[0], 0);
    // Only the PNG must return each pixel exactly, including the 0x40 alpha at px[5]. JPEG is
    // lossy, so the formats share the looser check below.
    if (c.exact) {
      EXPECT_EQ(img.frames[0].px, src.px);
    }
    // This pixel is far from the two odd ones in row 0, so JPEG loss has little effect here. Green
    // is 0x66 = 102, and 96 to 108 passes.
    uint32_t p = img.frames[0].at(12, 6);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x66, 6);
    EXPECT_EQ(p >> 24, 0xFFu);
  }
  DecodedImage none;
  std::string err;
  EXPECT_FALSE(DecodeImageFile((dir / "missing.png").string(), &none, &err));
  EXPECT_FALSE(err.empty());
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the decoder opens it.
  std::ofstream(dir / "junk.png") << "not a picture";
  EXPECT_FALSE(DecodeImageFile((dir / "junk.png").string(), &none));
  EXPECT_TRUE(none.frames.empty());
  fs::remove_all(dir);
}

TEST(Decode, GifFramesAndDelays) {
  fs::path dir = TempDir();
  WriteGif((dir / "a.gif").string(), {10, 0, 50});
  DecodedImage img;
  ASSERT_TRUE(DecodeImageFile((dir / "a.gif").string(), &img));
  ASSERT_EQ(img.frames.size(), 3u);
  // Delays come back in milliseconds: 10 hundredths become 100. A delay of 0 stays 0 and is not
  // replaced by a default.
  EXPECT_EQ(img.delaysMs, (std::vector<int>{100, 0, 500}));
  EXPECT_EQ(img.frames[0].at(1, 1), 0xFFFF0000u);
  EXPECT_EQ(img.frames[1].at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(img.frames[2].at(0, 1), 0xFF0000FFu);

  // A cut-off file is refused, whole.
  std::string bytes;
  {
    std::ifstream in(dir / "a.gif", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The cuts fall right after the signature, inside the palette (bytes 13 to 24) and inside the
  // last frame. In the last case two whole frames precede the cut, and still none may be returned.
  for (size_t cut : {size_t{6}, size_t{20}, bytes.size() - 6}) {
    SCOPED_TRACE(cut);
    DecodedImage part;
    EXPECT_FALSE(DecodeImageMemory(bytes.data(), cut, &part));
    EXPECT_TRUE(part.frames.empty());
  }
  fs::remove_all(dir);
}

namespace {

// Low byte first: 61440 = 0xF000 is stored as 00 F0 00 00. The string must already reach at + 4,
// since indexing does not extend it.
void Put32Le(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// High byte first, as PNG and XCF store their numbers: 16 becomes 00 00 00 10.
void Put32Be(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// A 70-byte BMP whose header asks for 61440 x 61440 pixels of 32 bits (about 15 GB).
std::string HugeBmp() {
  std::string b(70, '\0');
  b[0] = 'B', b[1] = 'M';
  Put32Le(b, 2, 70);
  // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header. That
  // leaves 16 bytes of pixels in the 70.
  Put32Le(b, 10, 54);
  Put32Le(b, 14, 40);
  Put32Le(b, 18, 61440);
  Put32Le(b, 22, 61440);
  b[26] = 1;   // planes
  b[28] = 32;  // bits per pixel
  return b;
}

// A 58-byte GIMP XCF file: width 0 and a huge height.
std::string ZeroWidthXcf() {
  std::string b(58, '\0');
  std::memcpy(b.data(), "gimp xcf file", 13);
  // The 13 letters and a zero byte fill the first 14 bytes, so the width sits at 14 and the height
  // at 18.
  Put32Be(b, 14, 0);
  Put32Be(b, 18, 0x7FFFFFFF);
  return b;
}

// The PNG signature and an IHDR chunk of the given sides (no image data).
std::string PngHeader(uint32_t w, uint32_t h) {
  // Lengths are passed explicitly because a plain C string would stop at the first zero byte. The
  // signature and the chunk's length and type take 8 bytes each, which puts the width at 16 and
  // the height at 20.
  std::string b("\x89PNG\r\n\x1a\n", 8);
  b += std::string("\0\0\0\x0dIHDR", 8);
  b += std::string(13, '\0');
  Put32Be(b, 16, w);
  Put32Be(b, 20, h);
  b[24] = 8, b[25] = 6;  // 8-bit RGBA
  b += std::string(4, '\0');
  return b;
}

// A 67-byte PNG of 4 x 3 pixels with a chunk "DDDD" that claims 0x44444444 bytes.
std::string LongChunkPng() {
  const unsigned char bytes[67] = {
      0x89, 'P',  'N',  'G',  0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 'I',  'H',  'D',  'R',  0x00,
      0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x00, 0xb4, 0xf4, 0xae, 0xc6, 0x44,
      0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x78, 0x9c, 0x63, 0x30, 0x4e, 0x9b, 0xf9, 0x1f, 0x19, 0x33,
      0x10, 0x14, 0x00, 0x00, 0x8f, 0x59, 0x1a, 0x4d, 0x27, 0xed, 0x91, 0xe9, 0x00, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

// The expected text tells the stages apart: an unaccepted format, sides out of range, or a header
// that yields no sides. 8193 x 8192 is one column over 8192 x 8192. 0xFFFFFFFF squared wraps to 1
// in 32 bits, so a narrow product would pass for a single pixel. The cut BMP ends at byte 20,
// halfway through its width field.
TEST(Decode, OnlyTheTableFormatsAndOnlyWithinTheSideLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;  // part of the error text
  } cases[] = {
      {"XCF", ZeroWidthXcf(), "not a PNG"},
      {"PPM", std::string("P6\n1 1\n255\n\xff\0\0", 14), "not a PNG"},
      {"huge BMP", HugeBmp(), "sides"},
      {"zero-width PNG", PngHeader(0, 16), "sides"},
      {"zero-height PNG", PngHeader(16, 0), "sides"},
      {"PNG over the pixel cap", PngHeader(8193, 8192), "sides"},
      {"PNG of sides whose product overflows", PngHeader(0xFFFFFFFF, 0xFFFFFFFF), "sides"},
      {"PNG of one long side", PngHeader(1u << 27, 1), "sides"},
      {"BMP cut in its header", HugeBmp().substr(0, 20), "header"},
      {"PNG whose chunk claims more than the file holds", LongChunkPng(), "header"},
      {"JPEG without a frame header", std::string("\xFF\xD8\xFF\xD9", 4), "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedImage img;
    std::string err;
    EXPECT_FALSE(DecodeImageMemory(c.bytes.data(), c.bytes.size(), &img, &err));
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_TRUE(img.frames.empty());
    // A refused picture must not leave the sides claimed by its header in the result either.
    EXPECT_EQ(img.width, 0);
  }
}

TEST(Text, FacesResolveToInstalledFonts) {
  struct Case {
    const char* face;
    const char* file;
  } cases[] = {{"宋体", "NotoSerifCJK"}, {"黑体", "NotoSansCJK"}, {"Arial", "LiberationSans"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // As in GDI, a negative height asks for the em size, checked by emPixels, while the positive
    // 20 further down asks for the whole cell height.
    auto f = OpenFont({c.face, -13});
    EXPECT_NE(FontFileOf(*f).find(c.file), std::string::npos) << FontFileOf(*f);
    EXPECT_EQ(GetFontMetrics(*f).emPixels, 13);
  }
  auto cell = OpenFont({"Arial", 20});
  EXPECT_EQ(GetFontMetrics(*cell).height, 20);
  // Arial lacks Chinese; the text still gets glyphs from the fallback font.
  EXPECT_GT(MeasureText(*cell, "第3名").cx, MeasureText(*cell, "3").cx + 20);
}

TEST(Text, SingleLineCentredBothWays) {
  auto f = OpenFont({"黑体", -13});
  ImageBuffer img(200, 100, 0xFFFFFFFF);
  PixelView v = img.view();
  RECT r{40, 20, 160, 80};
  const uint32_t flags = dt::kCenter | dt::kVCenter | dt::kSingleLine;
  int h = DrawTextLayout(*f, &v, "第3名", &r, flags, 0xFF000000);
  const FontMetrics m = GetFontMetrics(*f);
  const SIZE ext = MeasureText(*f, "第3名");
  // The result runs from the top of the rectangle to the bottom of the text, so it includes the
  // gap above. With a line height of 19, the line starts at (100 - 19) / 2 = 40 and the result is
  // 40 - 20 + 19 = 39.
  EXPECT_EQ(h, (20 + 80 - m.height) / 2 - 20 + m.height);
  ClipRect ink = InkBox(img, 0xFFFFFFFF);
  ASSERT_FALSE(ink.empty());
  // The measured line box is centred; the ink lies inside it.
  const int lineLeft = (40 + 160 - ext.cx) / 2, lineTop = (20 + 80 - m.height) / 2;
  EXPECT_GE(ink.left, lineLeft - 1); EXPECT_LE(ink.right, lineLeft + ext.cx + 1);
  EXPECT_GE(ink.top, lineTop); EXPECT_LE(ink.bottom, lineTop + m.height);
  // The rectangle's centre is (100, 50). Glyphs do not fill their line box evenly, so the ink may
  // be up to 3 pixels off.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 3);

  // Without DT_SINGLELINE, DT_VCENTER does nothing: the text starts at the top.
  ImageBuffer img2(200, 100, 0xFFFFFFFF);
  PixelView v2 = img2.view();
  DrawTextLayout(*f, &v2, "第3名", &r, dt::kCenter | dt::kVCenter, 0xFF000000);
  EXPECT_LT(InkBox(img2, 0xFFFFFFFF).top, 20 + m.height);
  EXPECT_LT(InkBox(img2, 0xFFFFFFFF).top, ink.top);
}

TEST(Text, CalcRectWordBreakClipAndPrefix) {
  auto f = OpenFont({"Arial", -12});
  RECT r{0, 0, 1000, 0};
  // With kCalcRect the text is only measured and the result written to the rectangle, so no view
  // is passed.
  DrawTextLayout(*f, nullptr, "ab cd", &r, dt::kCalcRect | dt::kSingleLine, 0);
  EXPECT_EQ(r.right, MeasureText(*f, "ab cd").cx);
  EXPECT_EQ(r.bottom, GetFontMetrics(*f).height);
  // Wide enough for one "abcd" but not two, so the second wraps. The line feed then starts a third
  // line.
  RECT narrow{0, 0, MeasureText(*f, "abcd").cx + 2, 0};
  int h = DrawTextLayout(*f, nullptr, "abcd abcd\nx", &narrow, dt::kCalcRect | dt::kWordBreak, 0);
  EXPECT_EQ(h, 3 * GetFontMetrics(*f).height);
  RECT p{0, 0, 1000, 0};
  // A single & is a prefix mark and takes no width, while && stands for one literal &.
  DrawTextLayout(*f, nullptr, "&a&&b", &p, dt::kCalcRect | dt::kSingleLine, 0);
  EXPECT_EQ(p.right, MeasureText(*f, "a&b").cx);

  ImageBuffer img(100, 40, 0xFFFFFFFF);
  PixelView v = img.view();
  // The box is 10 pixels wide, too narrow for the six letters, so the ink must be cut at x = 20.
  RECT box{10, 10, 20, 30};
  DrawTextLayout(*f, &v, "WWWWWW", &box, dt::kSingleLine, 0xFF000000);
  ClipRect ink = InkBox(img, 0xFFFFFFFF);
  EXPECT_GE(ink.left, 10); EXPECT_LE(ink.right, 20);
}
