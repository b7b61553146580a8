// The headless device fixture shared by the device tests.
#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds a 64×48 windowed X8R8G8B8 device with a D24S8 depth buffer. Members start null, so if an
// ASSERT stops SetUp early, TearDown releases only what was made.
void DeviceTest::SetUp() {
  m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(m_pD3D, nullptr);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = kWidth;
  pp.BackBufferHeight = kHeight;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &m_pDevice),
            D3D_OK);
  // The back buffer is kept for Read and Pixel, and released in TearDown.
  ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pBackBuffer), D3D_OK);
}

void DeviceTest::TearDown() {
  if (m_pBackBuffer) m_pBackBuffer->Release();
  if (m_pDevice) {
    // The back buffer is released first, so a nonzero count here means a test left a surface,
    // texture or buffer holding the device.
    EXPECT_EQ(m_pDevice->Release(), 0u) << "something still holds the device";
  }
  if (m_pD3D) m_pD3D->Release();
}

// A null surface means the back buffer. The pixel count comes from the surface description, and
// bGamma is passed straight to QVReadPixels.
std::vector<DWORD> DeviceTest::Read(IDirect3DSurface9* pSurface, bool bGamma) {
  if (!pSurface) pSurface = m_pBackBuffer;
  D3DSURFACE_DESC desc;
  pSurface->GetDesc(&desc);
  std::vector<DWORD> pixels((size_t)desc.Width * desc.Height);
  EXPECT_EQ(m_pDevice->QVReadPixels(pSurface, pixels.data(), bGamma ? TRUE : FALSE), D3D_OK);
  return pixels;
}

DWORD DeviceTest::Pixel(int x, int y, IDirect3DSurface9* pSurface) {
  if (!pSurface) pSurface = m_pBackBuffer;
  D3DSURFACE_DESC desc;
  pSurface->GetDesc(&desc);
  // Reads the whole surface for one pixel, at index y × Width + x; for example (10, 40) on the
  // 64-wide back buffer is 2570.
  return Read(pSurface)[(size_t)y * desc.Width + x];
}

// Two triangles, (x0,y0)(x1,y0)(x0,y1) and (x1,y0)(x1,y1)(x0,y1), with rhw 1. Setting the FVF here
// leaves it set for whatever the test draws next.
void DeviceTest::DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float z) {
  TLVertex v[6] = {{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x0, y1, z, 1, color},
                   {x1, y0, z, 1, color}, {x1, y1, z, 1, color}, {x0, y1, z, 1, color}};
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLVertex)), D3D_OK);
}

void DeviceTest::DrawTexturedRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float u0, float v0, float u1,
                                  float v1) {
  TLTexVertex v[6] = {{x0, y0, 0, 1, color, u0, v0}, {x1, y0, 0, 1, color, u1, v0}, {x0, y1, 0, 1, color, u0, v1},
                      {x1, y0, 0, 1, color, u1, v0}, {x1, y1, 0, 1, color, u1, v1}, {x0, y1, 0, 1, color, u0, v1}};
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLTexVertex)), D3D_OK);
}

// Gives null if creation fails. `texels` must hold at least w × h entries.
IDirect3DTexture9* DeviceTest::MakeTexture(UINT w, UINT h, const std::vector<DWORD>& texels, D3DFORMAT format) {
  IDirect3DTexture9* pTexture = nullptr;
  EXPECT_EQ(m_pDevice->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &pTexture, nullptr), D3D_OK);
  if (!pTexture) return nullptr;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Copies row by row, because the locked pitch can be wider than w × 4 bytes.
  for (UINT y = 0; y < h; ++y) std::memcpy((BYTE*)lr.pBits + (size_t)y * lr.Pitch, &texels[(size_t)y * w], w * 4);
  EXPECT_EQ(pTexture->UnlockRect(0), D3D_OK);
  return pTexture;
}

::testing::AssertionResult ColorNear(DWORD actual, DWORD expected, int tolerance) {
  // Checks all four bytes, alpha included. The first byte out of tolerance fails with both whole
  // colours in hex.
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (int)((actual >> shift) & 0xFF), e = (int)((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "0x%08X, expected 0x%08X (±%d)", actual, expected, tolerance);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}
