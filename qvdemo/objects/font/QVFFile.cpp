// Reading and writing QVF bitmap-font files.
#include "qvdemo/objects/font/QVFFile.h"

#include <cmath>
#include <cstring>

namespace {

// Little-endian. The top byte is widened to uint32_t first, so that a byte of 128 or more shifted
// by 24 does not overflow int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

void WriteU32(uint8_t* p, uint32_t u) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Returns false so that a check can end with return Fail(...). The reason is stored only when the
// caller asked for one.
bool Fail(std::string* pstrWhy, const std::string& strWhy) {
  if (pstrWhy) *pstrWhy = strWhy;
  return false;
}

// Texture coordinates are fractions of the atlas: a NaN, infinite or negative
// one draws no glyph.
bool CheckGlyphs(const SGlyphAtlas& atlas, std::string* pstrWhy) {
  static const char* const kFields[4] = {"left u", "top v", "right u", "bottom v"};
  for (int c = 0; c < QV_GLYPH_COUNT; ++c)
    for (int i = 0; i < 4; ++i) {
      const float f = atlas.m_afGlyphs[c][i];
      // NaN is tested first because it fails every comparison, f < 0 included.
      const char* pszWhat = std::isnan(f) ? "NaN" : std::isinf(f) ? "infinite" : f < 0 ? "negative" : nullptr;
      if (pszWhat)
        return Fail(pstrWhy,
                    "the " + std::string(kFields[i]) + " of glyph " + std::to_string(32 + c) + " is " + pszWhat);
    }
  return true;
}

}  // namespace

bool QVFRead(const void* pData, size_t uLength, SGlyphAtlas& atlas, std::string* pstrWhy) {
  const auto* p = static_cast<const uint8_t*>(pData);
  if (!p || uLength < QVF_HEADER_SIZE) return Fail(pstrWhy, "the file is shorter than its header");
  uint32_t uSize = ReadU32(p);
  // The cap bounds the texel data: 8192 x 8192 texels at two bytes each are 128 MiB.
  if (uSize == 0 || uSize > QVF_MAX_SIZE) return Fail(pstrWhy, "the atlas size is " + std::to_string(uSize));
  size_t uTexels = size_t(uSize) * uSize;
  // The subtraction cannot underflow, because uLength is at least the header here. Bytes after the
  // texels are allowed.
  if (uLength - QVF_HEADER_SIZE < 2 * uTexels) return Fail(pstrWhy, "the texels run past the end of the file");
  // The atlas is filled as the checks pass, so a false return can leave the size, height and glyph
  // table already written.
  atlas.m_uSize = uSize;
  atlas.m_uHeight = ReadU32(p + 4);
  if (atlas.m_uHeight == 0) return Fail(pstrWhy, "the glyph height is 0");
  static_assert(sizeof(atlas.m_afGlyphs) == QV_GLYPH_COUNT * 16);
  std::memcpy(atlas.m_afGlyphs, p + 8, sizeof(atlas.m_afGlyphs));
  if (!CheckGlyphs(atlas, pstrWhy)) return false;
  atlas.m_texels.resize(uTexels);
  const uint8_t* pTexels = p + QVF_HEADER_SIZE;
  // Two bytes per texel, low byte first.
  for (size_t i = 0; i < uTexels; ++i)
    atlas.m_texels[i] = static_cast<uint16_t>(pTexels[2 * i] | (pTexels[2 * i + 1] << 8));
  return true;
}

std::vector<uint8_t> QVFWrite(const SGlyphAtlas& atlas) {
  size_t uTexels = size_t(atlas.m_uSize) * atlas.m_uSize;
  std::vector<uint8_t> bytes(QVF_HEADER_SIZE + 2 * uTexels, 0);
  WriteU32(bytes.data(), atlas.m_uSize);
  WriteU32(bytes.data() + 4, atlas.m_uHeight);
  std::memcpy(bytes.data() + 8, atlas.m_afGlyphs, sizeof(atlas.m_afGlyphs));
  // Bytes that m_texels does not cover stay zero, so a short texel vector still gives a file of
  // full length.
  for (size_t i = 0; i < uTexels && i < atlas.m_texels.size(); ++i) {
    bytes[QVF_HEADER_SIZE + 2 * i] = static_cast<uint8_t>(atlas.m_texels[i]);
    bytes[QVF_HEADER_SIZE + 2 * i + 1] = static_cast<uint8_t>(atlas.m_texels[i] >> 8);
  }
  return bytes;
}
