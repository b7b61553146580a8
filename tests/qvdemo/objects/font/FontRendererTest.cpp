// The text renderer drawn headless: glyph placement of DrawText against the
// atlas texels, line breaks, spaces, batches past the vertex buffer's size,
// prints with font effects and their colour stagger, and damaged files.
#include "qvdemo/objects/font/FontEffectFile.h"
#include "qvdemo/objects/font/GlyphAtlas.h"
#include "qvdemo/objects/font/QVFFile.h"
#include "qvdemo/objects/font/Text.h"
#include "qvdemo/objects/font/d3dfont.h"
#include "qvengine/core/qvengine.h"
#include "qvfw/effects/common/DemoTime.h"
#include "tests/common/EffectsFixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

using namespace qvcore;
using namespace qvcommon;
using namespace qvtest;

namespace {

// A QVF font whose texels are all opaque white: every character draws as a
// solid 4 x 8 rectangle, so positions and colours read straight off the
// pixels.
constexpr int kBlockWidth = 4, kBlockHeight = 8;

void WriteBlockFont(const char* pszName) {
  SGlyphAtlas atlas;
  atlas.m_uSize = 64;
  atlas.m_uHeight = kBlockHeight;
  atlas.m_texels.assign(64 * 64, 0xFFFF);
  for (int i = 0; i < 95; ++i) {
    float x = (i % 16) * kBlockWidth, y = (i / 16) * kBlockHeight;
    float* g = atlas.m_afGlyphs[i];
    g[0] = x / 64;
    g[1] = y / 64;
    g[2] = (x + kBlockWidth) / 64;
    g[3] = (y + kBlockHeight) / 64;
  }
  std::vector<uint8_t> bytes = QVFWrite(atlas);
  std::ofstream(pszName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteEffect(const char* pszName, const SFontEffectFile& effect) {
  std::vector<uint8_t> bytes = FontEffectWrite(effect);
  std::ofstream(pszName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An effect without motion whose colour fades from black to white.
SFontEffectFile StaggerEffect(int iFlags) {
  SFontEffectFile e;
  e.m_fColorDuration = 500;
  e.m_iColorStagger = 50;
  e.m_iFlags = iFlags;
  const uint8_t black[4] = {0, 0, 0, 255};
  std::copy(black, black + 4, e.m_abStartColor);
  e.m_strFace = "blocks.qvf";  // the face the effect was made for, and its height
  e.m_wHeight = kBlockHeight;
  e.m_tracks[SFontEffectFile::SPACING] = {{0}, {0, 0}};
  e.m_tracks[SFontEffectFile::AXIS] = {{0}, {0, 0, 1}};
  e.m_tracks[SFontEffectFile::ANGLE] = {{0}, {0}};
  std::vector<float> identity(16, 0);
  for (int i = 0; i < 4; ++i) identity[5 * i] = 1;
  e.m_tracks[SFontEffectFile::TRANSFORM] = {{0}, identity};
  return e;
}

class FontRenderer : public EffectsTest {
 protected:
  void TearDown() override {
    m_pFont.reset();
    EffectsTest::TearDown();
  }
  CFontRenderer& BlockFont() {
    WriteBlockFont("blocks.qvf");
    m_pFont = std::make_unique<CFontRenderer>("blocks.qvf", 0, 0);
    EXPECT_EQ(m_pFont->LoadQVF(), S_OK);
    EXPECT_EQ(m_pFont->CreateVertexBuffer(), S_OK);
    return *m_pFont;
  }
  // Draws between a frame's begin and end, cleared to black, and reads the
  // back buffer.
  template <class F>
  std::vector<DWORD> Frame(F draw) {
    QVSetBackgroundColor(0, 0, 0, 0);
    QVBeginRender(true);
    draw();
    QVEndRender(false);
    return ReadTarget(BackBuffer());
  }
  static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[size_t(y) * 800 + x] & 0xFFFFFF; }

  std::unique_ptr<CFontRenderer> m_pFont;
};

TEST_F(FontRenderer, DrawTextPlacesEachGlyphsTexelsAndBreaksLinesBackToTheStart) {
  CFontRenderer font("Arial", 20, 0);
  ASSERT_EQ(font.BuildFromTrueType(), S_OK);
  ASSERT_EQ(font.CreateVertexBuffer(), S_OK);
  SGlyphAtlas atlas;
  ASSERT_EQ(QVRasteriseGlyphAtlas("Arial", 20, 0, 1.0f, atlas), S_OK);
  ASSERT_EQ(font.GetAtlasWidth(), atlas.m_uSize);
  std::vector<DWORD> pixels = Frame([&] { font.DrawText(10, 10, 0xFFFFFFFF, "AB\nD"); });

  int iLine = static_cast<int>(atlas.m_uHeight);
  int iWidthA =
      static_cast<int>(std::lround((atlas.m_afGlyphs['A' - 32][2] - atlas.m_afGlyphs['A' - 32][0]) * atlas.m_uSize));
  struct {
    char ch;
    int x, y;
  } glyphs[] = {{'A', 10, 10}, {'B', 10 + iWidthA, 10}, {'D', 10, 10 + iLine}};
  for (auto& g : glyphs) {
    const float* r = atlas.m_afGlyphs[g.ch - 32];
    int u0 = int(std::lround(r[0] * atlas.m_uSize)), v0 = int(std::lround(r[1] * atlas.m_uSize));
    int w = int(std::lround(r[2] * atlas.m_uSize)) - u0, h = int(std::lround(r[3] * atlas.m_uSize)) - v0;
    int iInk = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // White at the texel's alpha over black.
        uint16_t texel = atlas.m_texels[size_t(v0 + j) * atlas.m_uSize + u0 + i];
        DWORD level = (texel >> 12) * 17;
        iInk += level > 0;
        ASSERT_TRUE(NearRGB(At(pixels, g.x + i, g.y + j), level * 0x010101, 3)) << g.ch << " " << i << "," << j;
      }
    EXPECT_GT(iInk, 20) << g.ch;
  }
}

// A device at twice the scale: the atlas is rasterised at twice the size,
// so a glyph's stem is as sharp as in a rasterisation for that resolution
// (within a device pixel: characters keep the places and widths of the
// design size), while text keeps its design-size layout.
class ScaledFontRenderer : public FontRenderer {
 protected:
  void SetUp() override {
    QVD3DSetRenderScale(2.0f, 1);
    FontRenderer::SetUp();
    QVD3DSetRenderScale(1.0f, 1);
  }
};

TEST_F(ScaledFontRenderer, GlyphsAreRasterisedAtTheDeviceScaleAndLaidOutAtTheDesignSize) {
  CFontRenderer font("Arial", 20, 0);
  ASSERT_EQ(font.BuildFromTrueType(), S_OK);
  ASSERT_EQ(font.CreateVertexBuffer(), S_OK);
  SGlyphAtlas native, design;
  ASSERT_EQ(QVRasteriseGlyphAtlas("Arial", 20, 0, 2.0f, native), S_OK);
  ASSERT_EQ(QVRasteriseGlyphAtlas("Arial", 20, 0, 1.0f, design), S_OK);
  ASSERT_EQ(font.GetAtlasWidth(), native.m_uSize);
  SIZE extent, expected;
  ASSERT_EQ(font.GetTextExtent("AB\nI", &extent), S_OK);
  auto width = [&](char c) {
    const float* g = design.m_afGlyphs[c - 32];
    return (g[2] - g[0]) * design.m_uSize;
  };
  expected.cx = LONG(width('A') + width('B'));
  expected.cy = LONG(2 * (design.m_afGlyphs[0][3] - design.m_afGlyphs[0][1]) * design.m_uSize);
  EXPECT_EQ(extent.cx, expected.cx);
  EXPECT_EQ(extent.cy, expected.cy);

  // The stem of an I across its middle row: the device pixels between ink
  // and background, against the texels between in the native atlas.
  Frame([&] { font.DrawText(10, 10, 0xFFFFFFFF, "I"); });
  std::vector<DWORD> device(1600 * 1200);
  ASSERT_EQ(Device()->QVReadPixelsAt(BackBuffer()->pSurface, device.data(), 1600, 1200, FALSE), S_OK);
  const float* r = native.m_afGlyphs['I' - 32];
  int u0 = int(std::lround(r[0] * native.m_uSize)), v0 = int(std::lround(r[1] * native.m_uSize));
  int w = int(std::lround(r[2] * native.m_uSize)) - u0, h = int(std::lround(r[3] * native.m_uSize)) - v0;
  auto between = [](DWORD level) { return level > 8 && level < 247; };
  int iNative = 0, iInk = 0, iDrawn = 0;
  for (int i = 0; i < w; ++i) {
    DWORD level = (native.m_texels[size_t(v0 + h / 2) * native.m_uSize + u0 + i] >> 12) * 17;
    iNative += between(level);
    iInk += level >= 247;
  }
  for (int x = 0; x < 200; ++x) iDrawn += between(device[size_t(20 + h / 2) * 1600 + x] & 0xFF);
  EXPECT_GT(iInk, 2);
  EXPECT_LE(iDrawn, iNative + 2) << "native " << iNative;
}

TEST_F(FontRenderer, TextExtentCountsLinesAndTheWidestLine) {
  CFontRenderer& font = BlockFont();
  struct {
    const char* text;
    LONG cx, cy;
  } cases[] = {{"", 0, 8},
               {"AB\nD", 8, 16},
               {"A\nBCD\n", 12, 24},
               {"A\x01\xff"
                "B",
                8, 8},
               {"A B", 12, 8}};
  for (auto& c : cases) {
    SIZE size;
    ASSERT_EQ(font.GetTextExtent(c.text, &size), S_OK);
    EXPECT_EQ(size.cx, c.cx) << c.text;
    EXPECT_EQ(size.cy, c.cy) << c.text;
  }
  SIZE size;
  EXPECT_EQ(font.GetTextExtent(nullptr, &size), E_FAIL);
  EXPECT_EQ(font.GetTextExtent("A", nullptr), E_FAIL);
}

TEST_F(FontRenderer, SpacesAdvanceThePenWithoutDrawing) {
  // Opaque space texels would show any triangles a space drew.
  CFontRenderer& font = BlockFont();
  std::vector<DWORD> pixels = Frame([&] {
    font.DrawText(10, 10, 0xFFFF0000,
                  "A A\x01"
                  "A");
  });
  const int kExpected[] = {0xFF0000, 0x000000, 0xFF0000, 0xFF0000, 0x000000};  // A, space, A, A, after
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(NearRGB(At(pixels, 10 + 4 * k + 2, 14), kExpected[k], 0)) << k;
}

TEST_F(FontRenderer, LongTextsDrawInBatchesWithoutOverrunningTheBuffer) {
  CFontRenderer& font = BlockFont();
  // 90 characters: two batches in screen space, three in 3D, where
  // vertices take 32 bytes and 50 characters would not fit the buffer.
  std::string strText(90, 'M');
  std::vector<DWORD> flat = Frame([&] { font.DrawText(0, 0, 0xFFFFFFFF, strText.c_str()); });
  for (int k = 0; k < 90; ++k) ASSERT_TRUE(NearRGB(At(flat, 4 * k + 2, 4), 0xFFFFFF, 0)) << k;
  EXPECT_TRUE(NearRGB(At(flat, 362, 4), 0, 0));

  std::vector<DWORD> space = Frame([&] {
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    // One unit is ten pixels; the origin is the screen's centre.
    D3DXMatrixOrthoLH(&projection, 80, 60, -1, 1);
    qvengine::QVSetTransformWorld(identity);
    qvengine::QVSetTransformView(identity);
    qvengine::QVSetTransformProj(projection);
    QVSetRenderState(D3DRS_LIGHTING, FALSE);
    font.Draw3DText(strText.c_str(), CFontRenderer::DRAW3D_NOCULL | CFontRenderer::DRAW3D_FILTERED);
  });
  for (int k = 0; k < 90; ++k) ASSERT_TRUE(NearRGB(At(space, 400 + 4 * k + 2, 296), 0xFFFFFF, 0)) << k;
  EXPECT_TRUE(NearRGB(At(space, 400 + 360 + 2, 296), 0, 0));
  EXPECT_TRUE(NearRGB(At(space, 402, 290), 0, 0));  // above the first line
}

TEST_F(FontRenderer, DefaultEffectPrintsOpaqueWhiteRowsFontHeightApart) {
  CFontRenderer& font = BlockFont();
  CText rows;
  rows.SetRows(3);
  rows.FillColumn(0, "AB");
  rows.FillColumn(2, "C");
  ASSERT_EQ(font.SelectEffect(0), 0);
  g_iDemoTime = 700;
  // (0.1, 0.1) of 800 x 600 is (80, 60).
  std::vector<DWORD> pixels = Frame([&] { font.PrintWithEffect(0.1f, 0.1f, rows, 500); });
  struct {
    int x, y;
    DWORD color;
  } probes[] = {{81, 61, 0xFFFFFF}, {86, 67, 0xFFFFFF}, {89, 61, 0}, {81, 69, 0},
                {81, 77, 0xFFFFFF}, {84, 78, 0},        {79, 61, 0}, {81, 59, 0}};
  for (auto& p : probes) EXPECT_TRUE(NearRGB(At(pixels, p.x, p.y), p.color, 0)) << p.x << "," << p.y;
}

TEST_F(FontRenderer, ColourStaggerFadesCharactersOneAfterAnother) {
  CFontRenderer& font = BlockFont();
  CText rows;
  rows.SetRows(2);
  rows.FillColumn(0, "ABC");
  rows.FillColumn(1, "D");
  // At 100 ms with a 50 ms stagger and a 500 ms fade: with the clocks
  // running on across rows the characters stand at 100/500, 50/500, 0, and
  // the next row continues at 0; with every row starting afresh at 50/500, 0,
  // 0 and 50/500. The extreme staggers, with the clocks counted wide: the
  // first character is 100 ms into its fade; the largest stagger a file may
  // hold keeps every later one at the start, the smallest puts them past the
  // end.
  struct {
    int flags;
    int32_t stagger;
    DWORD levels[4];
  } cases[] = {{16, 50, {51, 26, 0, 0}},
               {0, 50, {26, 0, 0, 26}},
               {16, FONT_EFFECT_MAX_TIME, {51, 0, 0, 0}},
               {16, -FONT_EFFECT_MAX_TIME, {51, 255, 255, 255}}};
  int iEffect = 1;
  for (auto& c : cases) {
    SFontEffectFile effect = StaggerEffect(c.flags);
    effect.m_iColorStagger = effect.m_iRotationStagger = effect.m_iTransformStagger = c.stagger;
    WriteEffect("stagger.fx", effect);
    ASSERT_EQ(font.LoadEffect("stagger.fx"), 0);
    ASSERT_EQ(font.SelectEffect(iEffect++), 0);
    g_iDemoTime = 1100;
    std::vector<DWORD> pixels = Frame([&] { font.PrintWithEffect(0, 0, rows, 1000); });
    const int probes[4][2] = {{1, 1}, {5, 1}, {9, 1}, {1, 9}};
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(NearRGB(At(pixels, probes[k][0], probes[k][1]), c.levels[k] * 0x010101u, 1))
          << "flags " << c.flags << " stagger " << c.stagger << " character " << k;
  }
  // The effect file named its face: the next rebuild loads it.
  EXPECT_STREQ(font.GetName(), "blocks.qvf");
}

TEST_F(FontRenderer, EffectsRotateThenTransformEachCharacterAboutItsCentre) {
  CFontRenderer& font = BlockFont();
  CText rows;
  rows.FillColumn(0, "A");
  // The 4 x 8 block of "A" centred on (2, 4): a quarter turn makes it 8 x 4;
  // a scale of 2 then a move of 20 pixels make it 8 x 16 around (22, 4).
  std::vector<float> scaleAndMove(16, 0);
  scaleAndMove[0] = scaleAndMove[5] = 2;
  scaleAndMove[10] = scaleAndMove[15] = 1;
  scaleAndMove[12] = 20;
  struct {
    float angle;
    std::vector<float> transform;
    int white[2], black[2];
  } cases[] = {{1.5707964f, StaggerEffect(0).m_tracks[SFontEffectFile::TRANSFORM].m_values, {5, 3}, {1, 1}},
               {0, scaleAndMove, {19, 10}, {1, 4}}};
  int iEffect = 1;
  for (auto& c : cases) {
    SFontEffectFile effect = StaggerEffect(0);
    std::fill(effect.m_abStartColor, effect.m_abStartColor + 4, 255);
    effect.m_tracks[SFontEffectFile::ANGLE] = {{0}, {c.angle}};
    effect.m_tracks[SFontEffectFile::TRANSFORM] = {{0}, c.transform};
    WriteEffect("motion.fx", effect);
    ASSERT_EQ(font.LoadEffect("motion.fx"), 0);
    ASSERT_EQ(font.SelectEffect(iEffect++), 0);
    g_iDemoTime = 100;
    std::vector<DWORD> pixels = Frame([&] { font.PrintWithEffect(0, 0, rows, 0); });
    EXPECT_TRUE(NearRGB(At(pixels, c.white[0], c.white[1]), 0xFFFFFF, 0)) << c.angle;
    EXPECT_TRUE(NearRGB(At(pixels, c.black[0], c.black[1]), 0, 0)) << c.angle;
  }
}

TEST_F(FontRenderer, BadEffectIndexDrawsNothingAndSaysSo) {
  CFontRenderer& font = BlockFont();
  CText rows;
  rows.FillColumn(0, "A");
  ASSERT_EQ(font.SelectEffect(0), 0);
  for (int index : {1, -1, 7, INT32_MIN}) {
    EXPECT_EQ(font.SelectEffect(index), 1) << index;
    EXPECT_EQ(QVGetLastError(), QV_ERR_UNEXPECTED_VALUE);
    QVResetLastError();
    EXPECT_EQ(font.GetCurrentEffect(), nullptr);
  }
  std::vector<DWORD> pixels = Frame([&] { font.PrintWithEffect(0, 0, rows, 0); });
  EXPECT_TRUE(NearRGB(At(pixels, 1, 1), 0, 0));
}

TEST_F(FontRenderer, DamagedFilesAreRefusedWithTheLoadError) {
  WriteBlockFont("blocks.qvf");
  std::vector<uint8_t> bytes;
  {
    std::ifstream in("blocks.qvf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream("cut.qvf", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 2);
  CFontRenderer cut("cut.qvf", 0, 0);
  EXPECT_EQ(cut.LoadQVF(), E_FAIL);
  CFontRenderer missing("missing.qvf", 0, 0);
  EXPECT_EQ(missing.LoadQVF(), E_FAIL);
  // A glyph whose right edge is NaN (the right u of "!" at 8 + 16 + 8).
  std::vector<uint8_t> nan = bytes;
  const float fNaN = std::nanf("");
  std::memcpy(&nan[8 + 16 + 8], &fNaN, 4);
  std::ofstream("nan.qvf", std::ios::binary).write(reinterpret_cast<const char*>(nan.data()), nan.size());
  CFontRenderer nanFont("nan.qvf", 0, 0);
  EXPECT_EQ(nanFont.LoadQVF(), E_FAIL);

  SFontEffectFile effect = StaggerEffect(0);
  effect.m_tracks[SFontEffectFile::ANGLE] = {{0, 10}, {0}};  // fewer values than key times
  WriteEffect("short.fx", effect);
  EXPECT_EQ(cut.LoadEffect("short.fx"), 1);
  EXPECT_EQ(cut.GetEffectCount(), 1);
  EXPECT_STREQ(cut.GetName(), "cut.qvf");
  EXPECT_EQ(QVGetLastError(), QV_OK);
  std::string strLog = ReadText("DizizeDa.log");
  EXPECT_NE(strLog.find("corrupt data"), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("fewer values than key times"), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("Font file 'nan.qvf' is damaged: the right u of glyph 33 is NaN."), std::string::npos)
      << strLog;

  // A height of 0 would rebuild the atlas with glyphs of no height.
  SFontEffectFile flat = StaggerEffect(0);
  flat.m_wHeight = 0;
  WriteEffect("flat.fx", flat);
  EXPECT_EQ(cut.LoadEffect("flat.fx"), 1);
  EXPECT_EQ(cut.GetEffectCount(), 1);
  EXPECT_NE(ReadText("DizizeDa.log").find("Font effect 'flat.fx' is damaged: the height is 0."), std::string::npos);
}

TEST(FontEffects, FadeRunsFromTheFirstEffectsEndToTheSecondsEnd) {
  std::unique_ptr<SFontEffect> pFrom(SFontEffect::CreateDefault());
  SFontEffectFile file = StaggerEffect(8);
  file.m_tracks[SFontEffectFile::SPACING] = {{100, 300}, {1, 2, 5, 6}};
  file.m_abEndColor[0] = 0;
  std::unique_ptr<SFontEffect> pTo(SFontEffect::FromFile(file));
  EXPECT_EQ(CFontRenderer::BuildFade(*pFrom, *pTo, -1), nullptr);
  std::unique_ptr<SFontEffect> pFade(CFontRenderer::BuildFade(*pFrom, *pTo, 0));
  ASSERT_NE(pFade, nullptr);
  EXPECT_EQ(pFade->m_Spacing.FirstTime(), 100);
  EXPECT_EQ(pFade->m_Spacing.LastTime(), 300);
  D3DXVECTOR2 mid = pFade->m_Spacing.At(200);
  EXPECT_FLOAT_EQ(mid.x, 2.5f);  // from (0, 0) to (5, 6)
  EXPECT_FLOAT_EQ(mid.y, 3.0f);
  EXPECT_FLOAT_EQ(pFade->m_afStartColor[0], 1.0f);
  EXPECT_FLOAT_EQ(pFade->m_afEndColor[0], 0.0f);
  EXPECT_EQ(pFade->m_iFlags, 8);
  EXPECT_EQ(pFade->m_iColorStagger, 50);
}

}  // namespace
