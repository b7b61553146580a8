// The shared transforms, the lens values and the engine viewport.
#include "qvengine/core/qvengine.h"

#include <cmath>

#include "qvengine/core/qvcore.h"

namespace qvengine {

D3DXMATRIX g_mtrxWorld{};
D3DXMATRIX g_mtrxView{};
D3DXMATRIX g_mtrxProjection{};
D3DXMATRIX g_mtrxIdentity{};
float g_fFOV = 0.0f;
float g_fNearClipping = 0.0f;
float g_fFarClipping = 0.0f;

void QVSetTransformWorld(const D3DXMATRIX& matrix) {
  qvcore::QVSetTransform(D3DTS_WORLD, matrix);
  g_mtrxWorld = matrix;
}

void QVSetTransformView(const D3DXMATRIX& matrix) {
  qvcore::QVSetTransform(D3DTS_VIEW, matrix);
  g_mtrxView = matrix;
}

void QVSetTransformProj(const D3DXMATRIX& matrix) {
  qvcore::QVSetTransform(D3DTS_PROJECTION, matrix);
  g_mtrxProjection = matrix;
}

// Gets its result as a left-handed perspective where c is the cotangent of half of g_fFOV.
// Example: g_fFOV = π/2 gives c = 1, and aspect 4/3 gives _11 = 0.75. The lens values must already
// be set, with g_fFOV in (0, π) and far different from near, or the divisions blow up.
D3DXMATRIX QVProjection(float aspect) {
  float f = g_fFarClipping;
  float n = g_fNearClipping;
  float c = std::cos(g_fFOV / 2) / std::sin(g_fFOV / 2);
  // Depth scale. Example: n = 1, f = 101 gives q = 1.01 and _43 = -1.01, so depth runs from 0 at
  // the near plane to 1 at the far plane.
  float q = f / (f - n);
  D3DXMATRIX m{};
  m._11 = c / aspect;
  m._22 = c;
  m._33 = q;
  m._34 = 1.0f;
  m._43 = -n * q;
  return m;
}

void QVSetViewport(int x, int y, int width, int height) {
  // Height must be non-zero, since it divides the aspect ratio.
  QVSetTransformProj(QVProjection(static_cast<float>(width) / static_cast<float>(height)));
  qvcore::QVSetViewport(x, y, width, height);
}

}  // namespace qvengine
