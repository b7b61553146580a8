// A headless device for drawing tests, with helpers to draw pre-transformed
// quads and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/d3d9.h"

struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
};

struct TLTexVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 64;
  static constexpr UINT kHeight = 48;

  void SetUp() override;
  void TearDown() override;

  // The back buffer (or another colour surface) as 0xAARRGGBB, top row first.
  std::vector<DWORD> Read(IDirect3DSurface9* pSurface = nullptr, bool bGamma = false);
  DWORD Pixel(int x, int y, IDirect3DSurface9* pSurface = nullptr);
  // Two triangles covering [x0,x1) x [y0,y1) in pre-transformed pixels.
  void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.0f);
  void DrawTexturedRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float u0 = 0, float v0 = 0,
                        float u1 = 1, float v1 = 1);
  // A texture of the given A8R8G8B8 texels, managed pool.
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<DWORD>& texels, D3DFORMAT format = D3DFMT_A8R8G8B8);

  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  IDirect3DSurface9* m_pBackBuffer = nullptr;
};

// Colour channels within a tolerance.
::testing::AssertionResult ColorNear(DWORD actual, DWORD expected, int tolerance = 0);
