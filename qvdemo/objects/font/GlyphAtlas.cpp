// Rasterising the glyph atlas from a TrueType face with GDI.
#include "qvdemo/objects/font/GlyphAtlas.h"

#include "platform/gdi/wingdi.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxAtlasSize = 4096;

struct SCellLayout {
  int m_aiX[QV_GLYPH_COUNT] = {}, m_aiY[QV_GLYPH_COUNT] = {};
  SIZE m_aSize[QV_GLYPH_COUNT] = {};
};

// Places the characters left to right, a new row when the next one would
// reach the right edge. False when they run past the bottom.
bool LayOut(const SIZE* pSizes, uint32_t uSize, SCellLayout& layout) {
  int x = 0, y = 0;
  for (int c = QV_FIRST_GLYPH; c < 127; ++c) {
    const SIZE& size = pSizes[c - QV_FIRST_GLYPH];
    // The +1 keeps a one-pixel gap after each cell. Example: atlas 256, x = 250 and a 6-pixel
    // character give 250 + 6 + 1 = 257 > 256, so the character starts a new row, lowered by its
    // own height plus one.
    if (x + size.cx + 1 > static_cast<int>(uSize)) {
      y += size.cy + 1;
      x = 0;
    }
    // Checked after the wrap, so a character wider than the atlas or a row past the bottom both
    // fail and make the caller try a larger size.
    if (x + size.cx > static_cast<int>(uSize) || y + size.cy > static_cast<int>(uSize)) return false;
    layout.m_aiX[c - QV_FIRST_GLYPH] = x;
    layout.m_aiY[c - QV_FIRST_GLYPH] = y;
    layout.m_aSize[c - QV_FIRST_GLYPH] = size;
    x += size.cx + 1;
  }
  return true;
}

// The GDI objects of one rasterising run, released however it ends.
struct SGdiRun {
  HDC m_hDC = nullptr;
  HFONT m_hFont = nullptr;
  HBITMAP m_hBitmap = nullptr;
  ~SGdiRun() {
    if (m_hBitmap) DeleteObject(m_hBitmap);
    if (m_hDC) DeleteDC(m_hDC);
    if (m_hFont) DeleteObject(m_hFont);
  }
};

}  // namespace

uint32_t QVAtlasSizeForHeight(uint32_t uHeight) {
  if (uHeight > 40) return 1024;
  if (uHeight > 20) return 512;
  return 256;
}

HRESULT QVRasteriseGlyphAtlas(const char* pszFace, uint32_t uHeight, uint32_t uFlags, float fTextScale,
                              SGlyphAtlas& atlas) {
  // Its destructor releases whatever was created, on every return below.
  SGdiRun run;
  run.m_hDC = CreateCompatibleDC(nullptr);
  if (!run.m_hDC) return E_FAIL;
  SetMapMode(run.m_hDC, MM_TEXT);
  // A negative height asks GDI for the character height rather than the cell height. Points become
  // pixels: 20 points at 96 dpi and scale 1 give MulDiv(20, 96, 72) = 27, so -27. The scaled dpi
  // is truncated to int before the division.
  int iCharHeight =
      -MulDiv(static_cast<int>(uHeight), static_cast<int>(GetDeviceCaps(run.m_hDC, LOGPIXELSY) * fTextScale), 72);
  run.m_hFont = CreateFontA(iCharHeight, 0, 0, 0, (uFlags & 1) ? FW_BOLD : FW_NORMAL, (uFlags & 2) ? TRUE : FALSE,
                            FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            VARIABLE_PITCH, pszFace ? pszFace : "");
  if (!run.m_hFont) return E_FAIL;
  SelectObject(run.m_hDC, run.m_hFont);

  // The extents are measured with the font selected, and they alone drive the layout.
  SIZE aSizes[QV_GLYPH_COUNT] = {};
  for (int c = QV_FIRST_GLYPH; c < 127; ++c) {
    char ch = static_cast<char>(c);
    GetTextExtentPoint32A(run.m_hDC, &ch, 1, &aSizes[c - QV_FIRST_GLYPH]);
  }
  // Large heights do not fit the atlas their height names; rather than cut
  // characters off, the atlas grows.
  uint32_t uSize = QVAtlasSizeForHeight(uHeight);
  SCellLayout layout;
  while (!LayOut(aSizes, uSize, layout)) {
    // The size is checked before doubling, so the sizes tried are the start size and its doublings
    // up to 4096. A height of 30 tries 512, 1024, 2048 and then 4096.
    if (uSize >= kMaxAtlasSize) return E_FAIL;
    uSize *= 2;
  }

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(uSize);
  // A negative height makes a top-down DIB, so the first pixel row is the atlas's top row, as
  // m_texels expects.
  info.bmiHeader.biHeight = -static_cast<LONG>(uSize);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  run.m_hBitmap = CreateDIBSection(run.m_hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (!run.m_hBitmap || !pBits) return E_FAIL;
  SelectObject(run.m_hDC, run.m_hBitmap);
  // White text on black means every channel carries the coverage that QVGlyphTexel turns into
  // alpha.
  SetTextColor(run.m_hDC, RGB(255, 255, 255));
  SetBkColor(run.m_hDC, RGB(0, 0, 0));
  SetTextAlign(run.m_hDC, TA_LEFT);

  std::memset(atlas.m_afGlyphs, 0, sizeof(atlas.m_afGlyphs));
  float fSize = static_cast<float>(uSize);
  for (int c = QV_FIRST_GLYPH; c < 127; ++c) {
    int i = c - QV_FIRST_GLYPH;
    char ch = static_cast<char>(c);
    ExtTextOutA(run.m_hDC, layout.m_aiX[i], layout.m_aiY[i], ETO_OPAQUE, nullptr, &ch, 1, nullptr);
    // Pixel corners become fractions of the atlas: x = 100 in a 256 atlas gives u = 0.390625.
    atlas.m_afGlyphs[i][0] = layout.m_aiX[i] / fSize;
    atlas.m_afGlyphs[i][1] = layout.m_aiY[i] / fSize;
    atlas.m_afGlyphs[i][2] = (layout.m_aiX[i] + layout.m_aSize[i].cx) / fSize;
    atlas.m_afGlyphs[i][3] = (layout.m_aiY[i] + layout.m_aSize[i].cy) / fSize;
  }

  atlas.m_uSize = uSize;
  // Entry 0 is the space character, and the height of its extent is taken as the glyph cell
  // height.
  atlas.m_uHeight = static_cast<uint32_t>(aSizes[0].cy);
  const auto* pPixels = static_cast<const uint32_t*>(pBits);
  atlas.m_texels.resize(size_t(uSize) * uSize);
  // Each pixel, in the same top-down order, becomes one texel.
  for (size_t i = 0; i < atlas.m_texels.size(); ++i) atlas.m_texels[i] = QVGlyphTexel(pPixels[i]);
  return S_OK;
}
