// The glyph atlas rasterised from TrueType faces: its size, a glyph table that
// matches the face and the texels that follow from GDI's white-on-black pixels.
#include "qvdemo/objects/font/GlyphAtlas.h"

#include "platform/gdi/wingdi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct SRect {
  int l, t, r, b;
};

SRect TexelRect(const SGlyphAtlas& atlas, int i) {
  float s = static_cast<float>(atlas.m_uSize);
  const float* g = atlas.m_afGlyphs[i];
  return {static_cast<int>(std::lround(g[0] * s)), static_cast<int>(std::lround(g[1] * s)),
          static_cast<int>(std::lround(g[2] * s)), static_cast<int>(std::lround(g[3] * s))};
}

TEST(GlyphAtlas, SizeFollowsTheHeight) {
  struct {
    uint32_t height, size;
  } cases[] = {{10, 256}, {20, 256}, {21, 512}, {40, 512}, {41, 1024}};
  for (auto& c : cases) {
    EXPECT_EQ(QVAtlasSizeForHeight(c.height), c.size);
    SGlyphAtlas atlas;
    ASSERT_EQ(QVRasteriseGlyphAtlas("Arial", c.height, 0, 1.0f, atlas), S_OK);
    EXPECT_EQ(atlas.m_uSize, c.size) << c.height;
    EXPECT_EQ(atlas.m_texels.size(), size_t(c.size) * c.size);
  }
}

TEST(GlyphAtlas, TexelsAreWhiteWithTheUpperBitsOfTheBlueByteAsAlpha) {
  struct {
    uint32_t pixel;
    uint16_t texel;
  } cases[] = {{0x000000, 0}, {0x00000F, 0}, {0x000010, 0x1FFF}, {0xFFFFFF, 0xFFFF}, {0x0000A7, 0xAFFF}, {0xFFFF0F, 0}};
  for (auto& c : cases) EXPECT_EQ(QVGlyphTexel(c.pixel), c.texel) << std::hex << c.pixel;
}

// For faces and heights, bold and italic: every rectangle lies inside the
// atlas, none overlaps another, each is as wide as GDI's advance of its
// character and as high as the cell, and only characters carry ink.
TEST(GlyphAtlas, GlyphTableMatchesTheFaceAndTheTexels) {
  struct {
    const char* face;
    uint32_t height, flags;
  } cases[] = {{"Arial", 41, 0}, {"Courier New", 20, 1}, {"Times New Roman", 30, 2}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.face);
    SGlyphAtlas atlas;
    ASSERT_EQ(QVRasteriseGlyphAtlas(c.face, c.height, c.flags, 1.0f, atlas), S_OK);

    HDC hDC = CreateCompatibleDC(nullptr);
    HFONT hFont = CreateFontA(-MulDiv(c.height, 96, 72), 0, 0, 0, (c.flags & 1) ? FW_BOLD : FW_NORMAL, c.flags & 2, 0,
                              0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, VARIABLE_PITCH, c.face);
    SelectObject(hDC, hFont);
    std::vector<int> owner(atlas.m_texels.size(), -1);
    for (int i = 0; i < 95; ++i) {
      SRect r = TexelRect(atlas, i);
      char ch = static_cast<char>(32 + i);
      SIZE size;
      ASSERT_TRUE(GetTextExtentPoint32A(hDC, &ch, 1, &size));
      EXPECT_EQ(r.r - r.l, size.cx) << ch;
      EXPECT_EQ(r.b - r.t, static_cast<int>(atlas.m_uHeight)) << ch;
      ASSERT_TRUE(r.l >= 0 && r.t >= 0 && r.r <= int(atlas.m_uSize) && r.b <= int(atlas.m_uSize)) << ch;
      int iInk = 0;
      for (int y = r.t; y < r.b; ++y)
        for (int x = r.l; x < r.r; ++x) {
          int& o = owner[size_t(y) * atlas.m_uSize + x];
          ASSERT_EQ(o, -1) << ch << " overlaps " << char(32 + o);
          o = i;
          iInk += atlas.m_texels[size_t(y) * atlas.m_uSize + x] != 0;
        }
      if (ch == ' ')
        EXPECT_EQ(iInk, 0);
      else
        EXPECT_GT(iInk, 0) << ch;
    }
    // Character 127 has an entry but no picture.
    for (float f : atlas.m_afGlyphs[95]) EXPECT_EQ(f, 0.0f);
    for (uint16_t t : atlas.m_texels) ASSERT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF);
    DeleteDC(hDC);
    DeleteObject(hFont);
  }
}

TEST(GlyphAtlas, HeightsBeyondTheirAtlasGrowItInsteadOfCuttingGlyphs) {
  SGlyphAtlas atlas;
  ASSERT_EQ(QVRasteriseGlyphAtlas("Arial", 150, 0, 1.0f, atlas), S_OK);
  EXPECT_GT(atlas.m_uSize, 1024u);
  for (int i = 0; i < 95; ++i) EXPECT_LE(atlas.m_afGlyphs[i][3], 1.0f) << char(32 + i);
}

}  // namespace
