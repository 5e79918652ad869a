/*
 * Finds an installed font for a requested face, rasterises its glyphs and lays out cp936 text with
 * them. A TextFont picks its faces through fontconfig and fixes its size and metrics when
 * constructed, then renders each glyph on first use and keeps it. Measuring and drawing both
 * decode the text to UTF-32 and add up the same cached advances, so measured and drawn widths
 * agree. One mutex covers FreeType, the font match cache and the glyph caches; Match and
 * GlyphLocked expect their caller to hold it.
 */
#include "platform/win/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"

namespace platform::gfx {
namespace {

// Not recursive: code that already holds it must call GlyphLocked, since GetGlyph would lock
// again.
std::mutex g_mutex;  // FreeType's library object is not thread-safe

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// An empty path means that no font was found; index selects a face inside a collection file.
struct FontFile {
  std::string path;
  int index = 0;
  bool bold = false;    // the file itself is a bold face
  bool italic = false;  // the file itself is slanted
};

// Family names the system uses, mapped to installed families (literals are cp936 at run time).
std::string MapFamily(std::string_view face) {
  struct Alias {
    const char* name;
    const char* family;
  };
  static const Alias aliases[] = {
      {"宋体", "Noto Serif CJK SC"},   {"新宋体", "Noto Serif CJK SC"},   {"SimSun", "Noto Serif CJK SC"},
      {"NSimSun", "Noto Serif CJK SC"}, {"黑体", "Noto Sans CJK SC"},    {"SimHei", "Noto Sans CJK SC"},
      {"微软雅黑", "Noto Sans CJK SC"}, {"Microsoft YaHei", "Noto Sans CJK SC"},
      {"Arial", "Liberation Sans"},     {"Tahoma", "Liberation Sans"},    {"Verdana", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  };
  // The comparison is made on the raw cp936 bytes, before any conversion. A name without an alias
  // is converted, because fontconfig expects UTF-8.
  for (const Alias& a : aliases)
    if (EqualsNoCase(face, a.name)) return a.family;
  if (face.empty()) return "Noto Sans CJK SC";
  return Cp936ToUtf8(face);
}

// Weights fall into two groups at 600, so 400 and 500 share a cache entry, as do 700 and 900. The
// static map has no lock of its own.
FontFile Match(const std::string& familyUtf8, int weight, bool italic) {
  static std::map<std::tuple<std::string, bool, bool>, FontFile> cache;
  const bool wantBold = weight >= 600;
  auto key = std::make_tuple(familyUtf8, wantBold, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  FontFile r;
  static const bool initialised = [] {
    FcInit();
    std::atexit(FcFini);  // gives back fontconfig's caches at exit
    return true;
  }();
  (void)initialised;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  // Families are tried in the order added, so this one serves when the requested family is not
  // installed.
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
  FcPatternAddInteger(pat, FC_WEIGHT, wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions must run before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(nullptr, pat, &res);
  if (m) {
    FcChar8* file = nullptr;
    // These defaults hold if the match does not state a weight or slant; the file then counts as
    // regular and upright, and the style is synthesised.
    int idx = 0, w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    // The returned string belongs to the pattern m, so it is copied before m is destroyed.
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) r.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(m, FC_INDEX, 0, &idx) == FcResultMatch) r.index = idx;
    FcPatternGetInteger(m, FC_WEIGHT, 0, &w);
    FcPatternGetInteger(m, FC_SLANT, 0, &slant);
    r.bold = w >= FC_WEIGHT_DEMIBOLD;
    r.italic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  // A failed match is stored as well, with its empty path, so it is not searched for again.
  cache[key] = r;
  return r;
}

// left and top lead from the pen position on the baseline to the bitmap's upper left corner, with
// top counted upwards. bits holds width * rows coverage bytes without row padding and is empty for
// blanks such as a space.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> bits;
};

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length. For E6 B1 89, n is 3 and the mask 0x7F >> 3 leaves
    // 6; adding six bits twice gives 0x1B1 and then 0x6C49.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A stray continuation byte or a sequence cut off by the end becomes one question mark, and
    // decoding resumes at the next byte. Continuation bytes themselves are not checked.
    if (n == 0 || i + n > s.size()) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

}  // namespace

// Owns up to two FreeType faces, which is why it cannot be copied. After construction only the
// glyph cache changes.
class TextFont {
 public:
  explicit TextFont(const FontRequest& request) : request_(request) {
    std::lock_guard<std::mutex> lock(g_mutex);
    file_ = Match(MapFamily(request.face), request.weight, request.italic);
    primary_ = OpenFace(file_);
    FontFile fb = Match("Noto Sans CJK SC", request.weight, request.italic);
    // When the request already resolves to the fallback file, no second face is opened.
    if (fb.path != file_.path || fb.index != file_.index) fallback_ = OpenFace(fb);
    FT_Face metricFace = primary_ ? primary_ : fallback_;
    // The lower bound of 1 prevents a division by zero for fonts that report no em size.
    int upem = metricFace ? std::max<int>(metricFace->units_per_EM, 1) : 1000;
    double asc = 0.88, desc = 0.12;  // in em, when the font gives nothing better
    if (metricFace) {
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(metricFace, FT_SFNT_OS2));
      // The Windows ascent and descent are preferred because cell heights are measured with them.
      // The general values come second; FreeType gives the descender as a negative number, hence
      // the minus sign below.
      if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = static_cast<double>(os2->usWinAscent) / upem;
        desc = static_cast<double>(os2->usWinDescent) / upem;
      } else if (metricFace->ascender - metricFace->descender > 0) {
        asc = static_cast<double>(metricFace->ascender) / upem;
        desc = static_cast<double>(-metricFace->descender) / upem;
      }
    }
    int h = request.height;
    // A positive height covers ascent plus descent, so it is divided by their sum to get the em.
    // With 0.9 and 0.25, a height of 20 gives 17.39, rounded to 17.
    double em = h < 0 ? -h : h > 0 ? h / (asc + desc) : 12.0;
    em_ = std::max(1, static_cast<int>(std::lround(em)));
    for (FT_Face f : {primary_, fallback_})
      if (f) FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(em_));
    metrics_.emPixels = em_;
    metrics_.ascent = static_cast<int>(std::lround(asc * em_));
    metrics_.descent = static_cast<int>(std::lround(desc * em_));
    // Rounding can miss the requested cell height. In that example ascent 15 and descent 4 make
    // 19, so descent becomes 5 and the line is 20 high as asked.
    if (h > 0) metrics_.descent = std::max(0, h - metrics_.ascent);
    metrics_.height = metrics_.ascent + metrics_.descent;
    // Must follow the size setup above, because glyphs are cached at the size in force when they
    // are first loaded. The lock is already held here.
    metrics_.averageWidth = GlyphLocked(U'x').advance;
    metrics_.maxWidth = std::max(metrics_.averageWidth, GlyphLocked(U'\x6c49').advance);
  }
  ~TextFont() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (primary_) FT_Done_Face(primary_);
    if (fallback_) FT_Done_Face(fallback_);
  }
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  const FontRequest& request() const { return request_; }
  const std::string& file() const { return file_.path; }

  // The reference outlives the lock: entries are never erased and unordered_map keeps its elements
  // in place when it grows, so it stays valid as long as the font.
  const Glyph& GetGlyph(char32_t cp) const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return GlyphLocked(cp);
  }

 private:
  static FT_Face OpenFace(const FontFile& f) {
    if (f.path.empty() || !Library()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), f.path.c_str(), f.index, &face) != 0) return nullptr;
    return face;
  }

  const Glyph& GlyphLocked(char32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Face face = primary_;
    // Index 0 means the face lacks the character. The fallback is then asked; if it has none
    // either, the primary's missing-glyph shape is used.
    FT_UInt gi = face ? FT_Get_Char_Index(face, cp) : 0;
    if (gi == 0 && fallback_) {
      FT_UInt fi = FT_Get_Char_Index(fallback_, cp);
      if (fi != 0 || !face) face = fallback_, gi = fi;
    }
    // Embedded bitmaps are refused because the synthetic styles below work on outlines.
    if (face && FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = face->glyph;
      const bool synthBold = request_.weight >= 600 && !file_.bold;
      const bool synthItalic = request_.italic && !file_.italic;
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The strength is in 1/64 pixel, so em_ * 2 widens strokes by em_ / 32 pixels: one pixel
        // at 32. The advance below grows to match, by at least one.
        if (synthBold) FT_Outline_EmboldenXY(&slot->outline, em_ * 2, 0);
        if (synthItalic) {
          // In 16.16 fixed point 0x366A is about 0.213, so points move right by that share of
          // their height, a slant of about 12 degrees.
          FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
          FT_Outline_Transform(&slot->outline, &shear);
        }
      }
      // Rounds 1/64 pixels to whole ones: 500 becomes 532 >> 6 = 8. It is set before rendering, so
      // a glyph that fails to render still moves the pen.
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (synthBold ? std::max(1, em_ / 32) : 0);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left, g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width), g.rows = static_cast<int>(bm.rows);
        // The slot is overwritten by the next load, so the pixels are copied, dropping the row
        // padding that pitch may include.
        g.bits.resize(static_cast<size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y)
          for (int x = 0; x < g.width; ++x)
            g.bits[static_cast<size_t>(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
      }
    }
    // Failures are cached too, as an empty glyph.
    return glyphs_.emplace(cp, std::move(g)).first->second;
  }

  FontRequest request_;
  FontFile file_;
  FT_Face primary_ = nullptr;
  FT_Face fallback_ = nullptr;
  int em_ = 12;
  FontMetrics metrics_;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
};

std::shared_ptr<TextFont> OpenFont(const FontRequest& request) { return std::make_shared<TextFont>(request); }
FontMetrics GetFontMetrics(const TextFont& font) { return font.metrics(); }
std::string FontFileOf(const TextFont& font) { return font.file(); }

namespace {

int Advance(const TextFont& font, char32_t c) {
  // Tabs count as one space, and the drawing loop makes the same replacement; the two must stay
  // alike or alignment would be off.
  if (c == U'\t') c = U' ';
  return font.GetGlyph(c).advance;
}

int LineWidth(const TextFont& font, std::u32string_view s) {
  int w = 0;
  for (char32_t c : s) w += Advance(font, c);
  return w;
}

bool IsWide(char32_t c) { return c >= 0x2E80; }

// Splits a paragraph into lines no wider than `width` where it can: after spaces and around
// wide (CJK) characters. A word longer than the width stays whole, as DrawText keeps it.
void Wrap(const TextFont& font, std::u32string_view para, int width, std::vector<std::u32string>* lines) {
  size_t start = 0;
  while (start < para.size()) {
    int w = 0;
    size_t lastBreak = std::u32string_view::npos;  // index where the next line may start
    size_t i = start;
    for (; i < para.size(); ++i) {
      char32_t c = para[i];
      // Set before the width test, so a line can end right before the wide character that
      // overflows it. A break never falls before a space, which keeps spaces at the end of the
      // line.
      if (i > start && (IsWide(c) || IsWide(para[i - 1])) && c != U' ') lastBreak = i;
      int a = Advance(font, c);
      // With width 50 and 10 pixels per character, "ab cd ef" overflows at "e", and the last break
      // is the index of "e". The line becomes "ab cd" once its trailing space is cut. Without a
      // break position the word runs on past the width.
      if (c != U' ' && w + a > width && i > start && lastBreak != std::u32string_view::npos) break;
      w += a;
      if (c == U' ') lastBreak = i + 1;
    }
    size_t end = i;
    size_t next = i;
    if (i < para.size()) end = next = lastBreak;
    std::u32string line(para.substr(start, end - start));
    while (!line.empty() && line.back() == U' ') line.pop_back();
    lines->push_back(std::move(line));
    while (next < para.size() && para[next] == U' ') ++next;
    // Guarantees progress, so the outer loop ends for any width, even zero or negative.
    if (next <= start) next = start + 1;
    start = next;
  }
  // An empty paragraph still produces a line, so blank lines keep their height.
  if (para.empty()) lines->push_back({});
}

}  // namespace

// Treats the text as a single line: ampersands are measured as characters and line breaks do not
// start a new line. Empty text still has the height of one line.
SIZE MeasureText(const TextFont& font, std::string_view cp936) {
  std::u32string s = DecodeUtf8(Cp936ToUtf8(cp936));
  return SIZE{LineWidth(font, s), font.metrics().height};
}

int DrawTextLayout(const TextFont& font, PixelView* dst, std::string_view cp936, RECT* rect, uint32_t format,
                   uint32_t argb, const ClipRect* clip, bool keepDestAlpha) {
  if (!rect) return 0;
  std::u32string text = DecodeUtf8(Cp936ToUtf8(cp936));
  if (!(format & dt::kNoPrefix)) {
    std::u32string t;
    for (size_t i = 0; i < text.size(); ++i) {
      // "A&B" becomes "AB" and "A&&B" becomes "A&B"; a single ampersand at the end is dropped.
      if (text[i] == U'&') {
        if (i + 1 < text.size() && text[i + 1] == U'&') t.push_back(U'&'), ++i;
        continue;
      }
      t.push_back(text[i]);
    }
    text.swap(t);
  }
  const FontMetrics& m = font.metrics();
  const bool single = format & dt::kSingleLine;
  std::vector<std::u32string> lines;
  if (single) {
    std::u32string t;
    for (char32_t c : text)
      if (c != U'\r' && c != U'\n') t.push_back(c);
    lines.push_back(std::move(t));
  } else {
    size_t s = 0;
    // Runs one step past the end so that the last paragraph is flushed. "a\r\nb" gives two lines
    // because the pair is skipped together, and a trailing line break adds an empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == U'\n' || text[i] == U'\r') {
        std::u32string_view para(text.data() + s, i - s);
        if (format & dt::kWordBreak)
          Wrap(font, para, rect->right - rect->left, &lines);
        else
          lines.emplace_back(para);
        if (i < text.size() && text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        s = i + 1;
      }
    }
  }
  std::vector<int> widths;
  int maxW = 0;
  for (const auto& l : lines) widths.push_back(LineWidth(font, l)), maxW = std::max(maxW, widths.back());
  const int total = m.height * static_cast<int>(lines.size());
  // Left and top stay fixed, while right and bottom move to fit the text, whether that shrinks or
  // enlarges the rectangle.
  if (format & dt::kCalcRect) {
    rect->right = rect->left + maxW;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (single && (format & dt::kVCenter)) y = (rect->top + rect->bottom - m.height) / 2;
  if (single && (format & dt::kBottom)) y = rect->bottom - m.height;
  // For a rectangle from 0 to 30 and a line height of 16, centring gives y = 7 and the answer 23.
  // If both flags are set, bottom alignment wins because it is applied last.
  const int answer = single && (format & (dt::kVCenter | dt::kBottom)) ? y - rect->top + m.height : total;
  if (!dst || !dst->px) return answer;
  // Starts from the bounds of the target, which apply even with kNoClip; the caller's clip and the
  // rectangle can only narrow them.
  ClipRect c{0, 0, dst->width, dst->height};
  if (clip) c = {std::max(c.left, clip->left), std::max(c.top, clip->top), std::min(c.right, clip->right),
                 std::min(c.bottom, clip->bottom)};
  if (!(format & dt::kNoClip))
    c = {std::max<int>(c.left, rect->left), std::max<int>(c.top, rect->top), std::min<int>(c.right, rect->right),
         std::min<int>(c.bottom, rect->bottom)};
  for (size_t li = 0; li < lines.size(); ++li, y += m.height) {
    int x = rect->left;
    if (format & dt::kCenter) x = (rect->left + rect->right - widths[li]) / 2;
    else if (format & dt::kRight) x = rect->right - widths[li];
    const int baseline = y + m.ascent;
    const int x0 = x;
    for (char32_t ch : lines[li]) {
      const Glyph& g = font.GetGlyph(ch == U'\t' ? U' ' : ch);
      if (!g.bits.empty())
        BlendMask(*dst, g.bits.data(), g.width, g.rows, g.width, x + g.left, baseline - g.top, argb, c, keepDestAlpha);
      x += g.advance;
    }
    // The bar spans the summed advances, so it also runs under spaces. Its thickness is a
    // fourteenth of the em, at least one pixel: 2 at an em of 28.
    if (font.request().underline && x > x0) {
      int th = std::max(1, m.emPixels / 14);
      std::vector<uint8_t> bar(static_cast<size_t>(x - x0) * th, 255);
      BlendMask(*dst, bar.data(), x - x0, th, x - x0, x0, baseline + std::max(1, m.descent / 3), argb, c,
                keepDestAlpha);
    }
  }
  return answer;
}

}  // namespace platform::gfx
