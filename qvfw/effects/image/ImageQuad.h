// Geometry of a screen-space picture: up to ten stacked copies (overdraw),
// placed by an anchor, scaled, rotated about their centre and tinted.
#pragma once

#include <cstdint>

// One pre-transformed, coloured, textured vertex (28 bytes, XYZRHW | DIFFUSE | TEX1).
struct QVImageVertex {
  float x, y, z, rhw;
  uint32_t dwColor;
  float u, v;
};
static_assert(sizeof(QVImageVertex) == 28);

// Six vertices per copy, at most ten copies.
constexpr int QV_IMAGE_MAX_COPIES = 10;
constexpr int QV_IMAGE_VERTICES = 6 * QV_IMAGE_MAX_COPIES;

// The placement values of a picture, as its script data members hold them.
struct QVImagePlacement {
  float fX, fY;    // anchor on screen, fractions of the screen size
  float fPX, fPY;  // anchor inside the quad, fractions of the quad size
  float fW, fH;    // scale of the texture size
  float fRot;      // degrees about the quad's centre
  float fA, fR, fG, fB;
  float fOdsx, fOdsy;  // size factors of the largest copy
  int iOd;             // number of copies; clamped to 1..10 and written back
};

// Fills pVertices (QV_IMAGE_VERTICES long) for a texW x texH texture on a
// screenW x screenH screen, largest copy first; returns the number of copies.
// bAdditive: the copies add up (blend one/one), so each carries 1/n of the colour.
int QVBuildImageQuads(QVImageVertex* pVertices, QVImagePlacement& placement, uint32_t texW, uint32_t texH, int screenW,
                      int screenH, bool bAdditive);

// The packed ARGB colour of a copy.
uint32_t QVImageColor(float a, float r, float g, float b);
