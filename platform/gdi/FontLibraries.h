// FreeType and fontconfig loaded when the first face is looked for, so that a
// process that links the glyph stand-in and draws no text (q3c, most tests)
// does not pay for loading them and the libraries they bring.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace qvgdi {

// The calls the glyph stand-in makes, named as the libraries name them.
// clang-format off
#define QV_FREETYPE_FUNCTIONS(X) \
  X(FT_Init_FreeType) \
  X(FT_New_Face) \
  X(FT_Done_Face) \
  X(FT_Get_Sfnt_Table) \
  X(FT_Set_Pixel_Sizes) \
  X(FT_Set_Transform) \
  X(FT_Load_Char) \
  X(FT_GlyphSlot_Embolden) \
  X(FT_Render_Glyph)
#define QV_FONTCONFIG_FUNCTIONS(X) \
  X(FcInit) \
  X(FcPatternCreate) \
  X(FcPatternDestroy) \
  X(FcPatternAddString) \
  X(FcPatternAddInteger) \
  X(FcPatternAddBool) \
  X(FcPatternGetString) \
  X(FcPatternGetInteger) \
  X(FcObjectSetBuild) \
  X(FcObjectSetDestroy) \
  X(FcFontList) \
  X(FcFontSetDestroy) \
  X(FcFontMatch) \
  X(FcConfigSubstitute) \
  X(FcDefaultSubstitute) \
  X(FcWeightFromOpenType)
// clang-format on

#define QV_FONT_MEMBER(name) decltype(&::name) name;
struct SFreeType {
  QV_FREETYPE_FUNCTIONS(QV_FONT_MEMBER)
};
struct SFontconfig {
  QV_FONTCONFIG_FUNCTIONS(QV_FONT_MEMBER)
};
#undef QV_FONT_MEMBER

// Each library, loaded at the first call, or null (the reason on standard
// error, said once) when it or one of its functions is missing: no face is
// then found, as on a machine without fonts. Safe from any thread.
const SFreeType* FreeType();
const SFontconfig* Fontconfig();

}  // namespace qvgdi
