// The plasma's grid on the CPU.
#include "qvfw/effects/plasma/PlasmaGrid.h"

#include "qvfw/effects/common/EffectVertex.h"

// The top byte is the alpha that QVAlphaByte makes of fAlpha, and the low 24 bits are all set, so
// the vertex colour stays white and only the fade changes from layer to layer.
uint32_t QVPlasmaLayerColor(float fAlpha) { return QVAlphaByte(fAlpha) << 24 | 0xFFFFFFu; }

// Worked example for layerCount 4: step is 0.225, so the alphas are 1, 0.775, 0.55 and 0.325, the
// amplitudes 4, 5.3, 6.6 and 7.9, and the frequencies 4, 5.7, 7.4 and 9.1. The last alpha is
// always 1 - 0.9 * (n - 1) / n, which stays above 0. For a count of 0 the loop does not run.
void QVPlasmaGetLayerDefaults(QVPlasmaLayerDefaults* pOut, int layerCount) {
  float alpha = 1.0f, amplitude = 4.0f, frequency = 4.0f;
  const float step = 0.9f / static_cast<float>(layerCount);
  for (int i = 0; i < layerCount; ++i) {
    pOut[i] = {alpha, amplitude, frequency};
    alpha -= step;
    amplitude += 1.3f;
    frequency += 1.7f;
  }
}

// The grid is row-major, with one row per 20-pixel y step and a row stride of cols + 1. For 800 x
// 600 that gives 41 x 31 = 1271 vertices, the same as QVPlasmaVertexCount. The u and v values
// reach exactly 1 only when width and height are multiples of QV_PLASMA_CELL.
void QVPlasmaFillLayer(QVPlasmaVertex* pVertices, int width, int height, uint32_t dwColor) {
  const int stride = QVPlasmaCols(width) + 1;
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  for (int x = 0; x <= width; x += QV_PLASMA_CELL) {
    for (int y = 0; y <= height; y += QV_PLASMA_CELL) {
      QVPlasmaVertex& v = pVertices[(y / QV_PLASMA_CELL) * stride + x / QV_PLASMA_CELL];
      v.x = static_cast<float>(x);
      v.y = static_cast<float>(y);
      v.z = 0.0f;
      v.rhw = 1.0f;
      v.dwColor = dwColor;
      v.u = static_cast<float>(x) / fw;
      v.v = static_cast<float>(y) / fh;
    }
  }
}

// Cell (c, r) has corners i0 (top left), i0 + 1, i2 (below i0) and i2 + 1. With cols 40, cell (0,
// 0) gives 0, 1, 42, 0, 42, 41. Every index must fit in 16 bits, so (cols + 1) * (rows + 1) can be
// at most 65536.
void QVPlasmaFillIndices(uint16_t* pIndices, int cols, int rows) {
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      const int i0 = r * (cols + 1) + c;
      const int i2 = (r + 1) * (cols + 1) + c;
      *pIndices++ = static_cast<uint16_t>(i0);
      *pIndices++ = static_cast<uint16_t>(i0 + 1);
      *pIndices++ = static_cast<uint16_t>(i2 + 1);
      *pIndices++ = static_cast<uint16_t>(i0);
      *pIndices++ = static_cast<uint16_t>(i2 + 1);
      *pIndices++ = static_cast<uint16_t>(i2);
    }
  }
}

// Each layer's function returns a pixel position, which is divided by the screen size to give u
// and v; an ox of 420 on an 800-wide screen becomes u = 0.525. The order of calls matters.
// Function 1 draws a random number on every call, and function 6 advances shared counters on every
// call, so the values depend on this loop order and on how many layers use them.
void QVPlasmaDisplace(const QVPlasmaLayerState* pLayers, int layerCount, int width, int height, float fTime) {
  const int stride = QVPlasmaCols(width) + 1;
  const float iW = 1.0f / static_cast<float>(width), iH = 1.0f / static_cast<float>(height);
  for (int x = 0; x <= width; x += QV_PLASMA_CELL) {
    for (int y = 0; y <= height; y += QV_PLASMA_CELL) {
      const int k = (y / QV_PLASMA_CELL) * stride + x / QV_PLASMA_CELL;
      for (int i = 0; i < layerCount; ++i) {
        const QVPlasmaLayerState& layer = pLayers[i];
        int ox = 0, oy = 0;
        layer.pfnFunction(&ox, &oy, x, y, layer.fAmplitude, layer.fFrequency, fTime);
        layer.pVertices[k].u = static_cast<float>(ox) * iW;
        layer.pVertices[k].v = static_cast<float>(oy) * iH;
      }
    }
  }
}
