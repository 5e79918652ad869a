// FreeType and fontconfig are loaded the first time text is measured or drawn, not when a
// program linking the window stand-in starts (a server started only to answer a lobby never
// draws text). The functions the text rasteriser calls are defined here and forward to the
// libraries through platform::LazyLibrary. (FreeType's headers mark its functions exported, so
// these forwarders are exported too; they only ever forward to the libraries' own.)
#define FcPublic
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/base/lazy_library.h"

namespace {

constinit platform::LazyLibrary kFreeType{"libfreetype.so.6"};
constinit platform::LazyLibrary kFontconfig{"libfontconfig.so.1"};

}  // namespace

extern "C" {

TORVANE_FORWARD(kFreeType, FT_Error, FT_Init_FreeType, (FT_Library * library), (library))
TORVANE_FORWARD(kFreeType, FT_Error, FT_New_Face,
                (FT_Library library, const char* path, FT_Long index, FT_Face* face), (library, path, index, face))
TORVANE_FORWARD(kFreeType, FT_Error, FT_Done_Face, (FT_Face face), (face))
TORVANE_FORWARD(kFreeType, FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height),
                (face, width, height))
TORVANE_FORWARD(kFreeType, FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code))
TORVANE_FORWARD(kFreeType, FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph, FT_Int32 flags),
                (face, glyph, flags))
TORVANE_FORWARD(kFreeType, FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode mode), (slot, mode))
TORVANE_FORWARD(kFreeType, void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag))
TORVANE_FORWARD(kFreeType, FT_Error, FT_Outline_EmboldenXY, (FT_Outline * outline, FT_Pos x, FT_Pos y),
                (outline, x, y))
TORVANE_FORWARD(kFreeType, void, FT_Outline_Transform, (const FT_Outline* outline, const FT_Matrix* matrix),
                (outline, matrix))

TORVANE_FORWARD(kFontconfig, FcBool, FcInit, (void), ())
TORVANE_FORWARD(kFontconfig, void, FcFini, (void), ())
TORVANE_FORWARD(kFontconfig, FcPattern*, FcPatternCreate, (void), ())
TORVANE_FORWARD(kFontconfig, void, FcPatternDestroy, (FcPattern * p), (p))
TORVANE_FORWARD(kFontconfig, FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i))
TORVANE_FORWARD(kFontconfig, FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s),
                (p, object, s))
TORVANE_FORWARD(kFontconfig, FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i),
                (p, object, n, i))
TORVANE_FORWARD(kFontconfig, FcResult, FcPatternGetString,
                (const FcPattern* p, const char* object, int n, FcChar8** s), (p, object, n, s))
TORVANE_FORWARD(kFontconfig, FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind),
                (config, p, kind))
TORVANE_FORWARD(kFontconfig, void, FcDefaultSubstitute, (FcPattern * p), (p))
TORVANE_FORWARD(kFontconfig, FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result),
                (config, p, result))

}  // extern "C"
