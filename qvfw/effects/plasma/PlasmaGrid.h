// The plasma's grid on the CPU: vertex positions, layer fades, the shared
// triangle indices, and the per-frame displacement of texture coordinates.
#pragma once

#include <cstdint>

#include "qvfw/effects/plasma/qvplasmafunctions.h"

// One pre-transformed, coloured, textured vertex (28 bytes, the layout of
// XYZRHW | DIFFUSE | TEX1).
struct QVPlasmaVertex {
  float x, y, z, rhw;
  uint32_t dwColor;
  float u, v;
};
static_assert(sizeof(QVPlasmaVertex) == 28);

// Grid points lie this many pixels apart.
constexpr int QV_PLASMA_CELL = 20;

// What the per-frame update needs of one layer.
struct QVPlasmaLayerState {
  QVPlasmaVertex* pVertices;  // the layer's mapped vertex buffer
  QVPlasmaFunction pfnFunction;
  float fAmplitude;
  float fFrequency;
};

inline int QVPlasmaCols(int width) { return width / QV_PLASMA_CELL; }
inline int QVPlasmaRows(int height) { return height / QV_PLASMA_CELL; }
inline int QVPlasmaVertexCount(int width, int height) { return (QVPlasmaCols(width) + 1) * (QVPlasmaRows(height) + 1); }

// Starting fade, amplitude and frequency of each of layerCount layers: the
// first opaque with amplitude and frequency 4, each further one fainter and
// stronger (accumulated in single precision, as the layers are built).
struct QVPlasmaLayerDefaults {
  float fAlpha;
  float fAmplitude;
  float fFrequency;
};
void QVPlasmaGetLayerDefaults(QVPlasmaLayerDefaults* pOut, int layerCount);

// The vertex colour of a layer's fade: alpha byte from fAlpha, white below.
uint32_t QVPlasmaLayerColor(float fAlpha);

// Fills a layer's grid over a width x height screen: positions, colour,
// texture coordinates spanning 0..1.
void QVPlasmaFillLayer(QVPlasmaVertex* pVertices, int width, int height, uint32_t dwColor);

// Fills cols * rows * 6 indices: two triangles per cell, columns outer.
void QVPlasmaFillIndices(uint16_t* pIndices, int cols, int rows);

// Moves every layer's texture coordinates by its function at time fTime
// (seconds); grid order is columns outer, rows inner, layers innermost.
void QVPlasmaDisplace(const QVPlasmaLayerState* pLayers, int layerCount, int width, int height, float fTime);
