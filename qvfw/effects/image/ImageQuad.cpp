// Geometry of a screen-space picture.
#include "qvfw/effects/image/ImageQuad.h"

#include <cmath>

namespace {

// Values are clamped to 0..1 and truncated after scaling, so 0.5 gives 127.
uint32_t Channel(float value) {
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value > 1.0f) value = 1.0f;
  return static_cast<uint32_t>(value * 255.0f);
}

void BuildCopy(QVImageVertex* v, const QVImagePlacement& p, float fx, float fy, uint32_t texW, uint32_t texH,
               int screenW, int screenH, uint32_t color) {
  // A copy's size is the texture size times the picture's scale times this copy's factor.
  const float qw = static_cast<float>(texW) * p.fW * fx;
  const float qh = static_cast<float>(texH) * p.fH * fy;
  const float ew = qw / 2.0f, eh = qh / 2.0f;
  const float theta = p.fRot * 0.017453292f;
  const float c = std::cos(theta), s = std::sin(theta);
  // The anchor is worked out on the unrotated quad: the point at fractions fPX, fPY of the quad
  // lands on screen fractions fX, fY, and the corners then turn about the quad's centre.
  const float ox = qw * p.fPX - static_cast<float>(screenW) * p.fX;
  const float oy = qh * p.fPY - static_cast<float>(screenH) * p.fY;
  auto corner = [&](QVImageVertex& out, float a, float b, float u, float tv) {
    out.x = ew + (a * c - b * s) - ox;
    out.y = eh + (a * s + b * c) - oy;
    out.z = 0.5f;
    out.rhw = 1.0f;
    out.dwColor = color;
    out.u = u;
    out.v = tv;
  };
  const float left = -ew, right = qw - ew, top = -eh, bottom = qh - eh;
  // Two triangles: top-left, top-right, bottom-left, then top-right, bottom-right, bottom-left.
  corner(v[0], left, top, 0.0f, 0.0f);
  corner(v[1], right, top, 1.0f, 0.0f);
  corner(v[2], left, bottom, 0.0f, 1.0f);
  corner(v[3], right, top, 1.0f, 0.0f);
  corner(v[4], right, bottom, 1.0f, 1.0f);
  corner(v[5], left, bottom, 0.0f, 1.0f);
}

}  // namespace

uint32_t QVImageColor(float a, float r, float g, float b) {
  return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

int QVBuildImageQuads(QVImageVertex* pVertices, QVImagePlacement& p, uint32_t texW, uint32_t texH, int screenW,
                      int screenH, bool bAdditive) {
  int n = p.iOd;
  if (n < 1) n = 1;
  if (n > QV_IMAGE_MAX_COPIES) n = QV_IMAGE_MAX_COPIES;
  p.iOd = n;
  // Copy i is scaled by 1 + i * dx, and the loop runs from the largest copy down to copy 0 at
  // factor 1: four copies with fOdsx 2 give 1.75, 1.5, 1.25 and 1.
  const float dx = (p.fOdsx - 1.0f) / static_cast<float>(n);
  const float dy = (p.fOdsy - 1.0f) / static_cast<float>(n);
  float r = p.fR, g = p.fG, b = p.fB;
  if (bAdditive) {
    // In additive mode each channel is multiplied by alpha and divided among the copies: r 1, a 1
    // and four copies give 0.25, byte 63; alpha itself stays fA.
    r = r * p.fA / static_cast<float>(n);
    g = g * p.fA / static_cast<float>(n);
    b = b * p.fA / static_cast<float>(n);
  }
  const uint32_t color = QVImageColor(p.fA, r, g, b);
  QVImageVertex* v = pVertices;
  for (int i = n - 1; i >= 0; --i, v += 6) {
    const float fi = static_cast<float>(i);
    BuildCopy(v, p, fi * dx + 1.0f, fi * dy + 1.0f, texW, texH, screenW, screenH, color);
  }
  return n;
}
