// Text through FreeType and fontconfig, shared by the Direct3D font, the GDI text functions and
// GDI+: the system's face names mapped to installed fonts, metrics measured from the font, and
// the DrawText layout rules (alignment, single line, vertical centring, word breaks, prefixes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/raster.h"

namespace platform::gfx {

// Layout flags, with the values DrawText gives them (DT_* in dt_flags.h).
namespace dt {
constexpr uint32_t kTop = 0x0, kLeft = 0x0, kCenter = 0x1, kRight = 0x2, kVCenter = 0x4, kBottom = 0x8,
                   kWordBreak = 0x10, kSingleLine = 0x20, kExpandTabs = 0x40, kNoClip = 0x100,
                   kCalcRect = 0x400, kNoPrefix = 0x800;
}

struct FontRequest {
  std::string face;  // cp936, as the system names it ("宋体", "黑体", "Arial", ...)
  // As a logical font's height: below 0 the character (em) height in pixels, above 0 the cell
  // height (ascent + descent), 0 a default size.
  int height = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;  // ascent + descent: the height of one line
  int emPixels = 0;
  int averageWidth = 0;
  int maxWidth = 0;
};

class TextFont;

// Never fails: a face that is not installed falls back to a CJK sans font.
PLATFORM_API std::shared_ptr<TextFont> OpenFont(const FontRequest& request);
PLATFORM_API FontMetrics GetFontMetrics(const TextFont& font);
// Width of one line of cp936 text and the line height.
PLATFORM_API SIZE MeasureText(const TextFont& font, std::string_view cp936);
// The font file a face resolves to (for diagnostics and tests).
PLATFORM_API std::string FontFileOf(const TextFont& font);

// Lays out and draws cp936 text into `rect` by the DrawText rules. `dst` may be null to only
// measure; DT_CALCRECT also only measures and updates `rect`. `clip` (optional) limits drawing
// further. Answers the height of the text (with DT_VCENTER or DT_BOTTOM on a single line: the
// offset from the rectangle's top to the bottom of the text), 0 when nothing is laid out.
PLATFORM_API int DrawTextLayout(const TextFont& font, PixelView* dst, std::string_view cp936, RECT* rect,
                                uint32_t format, uint32_t argb, const ClipRect* clip = nullptr,
                                bool keepDestAlpha = false);

}  // namespace platform::gfx
