// The QVF bitmap-font file: atlas size, glyph height, glyph table and the
// A4R4G4B4 texels of a glyph atlas, little-endian.
#pragma once

#include "qvdemo/objects/font/GlyphAtlas.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t QVF_HEADER_SIZE = 8 + QV_GLYPH_COUNT * 16;  // 1,544
// Larger atlases than this are no font file but a damaged one.
constexpr uint32_t QVF_MAX_SIZE = 8192;

// Reads a QVF image. False, with the reason in pstrWhy, when the sizes it
// states disagree with its length (the texels would run past the end), the
// atlas size is 0 or absurd, the glyph height is 0, or a glyph's texture
// rectangle holds a value that is NaN, infinite or negative.
bool QVFRead(const void* pData, size_t uLength, SGlyphAtlas& atlas, std::string* pstrWhy = nullptr);

// The file image of an atlas.
std::vector<uint8_t> QVFWrite(const SGlyphAtlas& atlas);
