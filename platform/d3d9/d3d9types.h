// The small value types of the device: colours and rectangles with the
// memory layout of Direct3D 9; vectors and matrices come from the D3DX math
// stand-in's d3dtypes.h, which the D3DX types extend.
#pragma once

#include "platform/d3dxmath/d3dtypes.h"
#include "platform/win32types/windef.h"

#ifndef QV_D3D9TYPES_DEFINED
#define QV_D3D9TYPES_DEFINED

// A packed colour, 0xAARRGGBB.
typedef DWORD D3DCOLOR;

#define D3DCOLOR_ARGB(a, r, g, b) ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

typedef struct _D3DCOLORVALUE {
  float r, g, b, a;
} D3DCOLORVALUE;

typedef struct _D3DRECT {
  LONG x1, y1, x2, y2;
} D3DRECT;

#endif
