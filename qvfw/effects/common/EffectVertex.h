// The screen-space vertex the full-screen effects draw with, and the alpha
// byte they derive from a fade factor.
#pragma once

#include <cstdint>

// Pre-transformed, coloured, textured (28 bytes, XYZRHW | DIFFUSE | TEX1).
struct QVScreenVertex {
  float x, y, z, rhw;
  uint32_t dwColor;
  float u, v;
};
static_assert(sizeof(QVScreenVertex) == 28);

// 255 at 1 and above, 0 at 0 and below, else the factor rounded to a byte.
inline uint32_t QVAlphaByte(float fFactor) {
  if (fFactor >= 1.0f) return 255;
  if (!(fFactor > 0.0f)) return 0;
  return static_cast<uint32_t>(fFactor * 255.0f + 0.5f);
}
