// The plain vector and matrix records of the 3D device interface, which the
// D3DX types extend and the device's transform and light calls take.
#pragma once

#include "platform/win32types/windef.h"

typedef struct _D3DVECTOR {
  float x, y, z;
} D3DVECTOR;

// Row-major 4 x 4 floats; _41, _42, _43 hold the translation (row vectors).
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
