// The small value types the device and the D3DX helpers share: matrices,
// vectors and colours with the memory layout of Direct3D 9.
#pragma once

#include "platform/win32types/windef.h"

#ifndef QV_D3D9TYPES_DEFINED
#define QV_D3D9TYPES_DEFINED

// A packed colour, 0xAARRGGBB.
typedef DWORD D3DCOLOR;

#define D3DCOLOR_ARGB(a, r, g, b) \
  ((D3DCOLOR)((((a) & 0xff) << 24) | (((r) & 0xff) << 16) | (((g) & 0xff) << 8) | ((b) & 0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

typedef struct _D3DVECTOR {
  float x, y, z;
} D3DVECTOR;

typedef struct _D3DCOLORVALUE {
  float r, g, b, a;
} D3DCOLORVALUE;

// Row-major, row vectors: a point transforms as v * M, the translation sits in
// the fourth row (_41, _42, _43).
typedef struct _D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
} D3DMATRIX;

typedef struct _D3DRECT {
  LONG x1, y1, x2, y2;
} D3DRECT;

#endif
