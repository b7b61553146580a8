// The glyph atlas: the 95 printable characters in white with alpha on one
// square A4R4G4B4 picture, and the texture rectangle of each. Rasterised from
// a TrueType face through GDI, or read from a QVF file.
#pragma once

#include "platform/win32types/windef.h"

#include <cstdint>
#include <vector>

// Entry c - 32 of the glyph table is character c (32...127): left u, top v,
// right u, bottom v.
constexpr int QV_GLYPH_COUNT = 96;
constexpr int QV_FIRST_GLYPH = 32;

struct SGlyphAtlas {
  uint32_t m_uSize = 0;    // the atlas is m_uSize x m_uSize texels
  uint32_t m_uHeight = 0;  // glyph cell height in pixels
  float m_afGlyphs[QV_GLYPH_COUNT][4] = {};
  std::vector<uint16_t> m_texels;  // A4R4G4B4, top row first
};

// The atlas size the renderer starts from for a glyph height: 1024 above 40,
// 512 above 20, else 256.
uint32_t QVAtlasSizeForHeight(uint32_t uHeight);

// Rasterises characters 32...126 of a face at a height in points (flags bit 0
// bold, bit 1 italic), row by row with one texel between cells, and converts
// GDI's white-on-black pixels into white texels whose alpha is the pixel's
// upper four bits. The atlas starts at QVAtlasSizeForHeight and doubles, up to
// 4096, while the characters do not fit. E_FAIL when GDI gives no font or the
// characters fit no atlas.
HRESULT QVRasteriseGlyphAtlas(const char* pszFace, uint32_t uHeight, uint32_t uFlags, float fTextScale,
                              SGlyphAtlas& atlas);

// The 16-bit texel for a 32-bit GDI pixel (blue in the lowest byte).
inline uint16_t QVGlyphTexel(uint32_t uPixel) {
  uint32_t a = (uPixel >> 4) & 0xF;
  return a == 0 ? 0 : static_cast<uint16_t>((a << 12) | 0x0FFF);
}
