// The flash: a quad of one colour over the whole back buffer whose alpha
// rises from 0 to a peak and falls back along a cardinal curve, timed by the
// demo clock. It draws into whatever render target is current.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

// One corner of the flash quad (20 bytes, XYZRHW | DIFFUSE).
struct QVFlashVertex {
  float x, y, z, rhw;
  uint32_t dwColor;
};
static_assert(sizeof(QVFlashVertex) == 20);

// The flash's alpha at demo time t for a flash starting at s of length L
// (before the clamp to 0..255): the rising half up to s + L/2, the falling
// half after. A length of 0 or below gives 0 (no flash).
int QVFlashAlpha(int t, int s, int L, unsigned char byMaxAlpha, float fTension);

class CFlash {
 public:
  CFlash();
  ~CFlash();
  CFlash(const CFlash&) = delete;
  CFlash& operator=(const CFlash&) = delete;

  // One frame at the demo clock: returns the alpha drawn, 0 when nothing
  // was drawn, or a negative value from the curve.
  int Render();

  QVFlashVertex m_aVertices[4];
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  int m_iColor = 0xFFFFFF;           // "color": RGB; the top byte carries the alpha drawn
  unsigned char m_byMaxAlpha = 255;  // "maxalpha"
  int m_iStartTime = 5000;
  float m_fTension = 0.0f;  // "tension"
  int m_iLength = 1000;     // "length"
};
