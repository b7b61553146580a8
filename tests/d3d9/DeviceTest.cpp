// Drawing through the device headless: clears, pre-transformed quads and the
// Direct3D rasterisation rules, checked on pixels read back.
#include "tests/d3d9/DeviceFixture.h"

TEST_F(DeviceTest, ClearFillsTheViewportWithTheColour) {
  ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
  D3DVIEWPORT9 vp = {8, 4, 10, 6, 0.0f, 1.0f};
  ASSERT_EQ(m_pDevice->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0), D3D_OK);
  auto px = Read();
  // The back buffer has no alpha: it reads opaque.
  EXPECT_TRUE(ColorNear(px[0], 0xFF0000FF));
  EXPECT_TRUE(ColorNear(px[4 * kWidth + 8], 0xFFFF0000));
  EXPECT_TRUE(ColorNear(px[9 * kWidth + 17], 0xFFFF0000));
  EXPECT_TRUE(ColorNear(px[10 * kWidth + 17], 0xFF0000FF));
  EXPECT_TRUE(ColorNear(px[9 * kWidth + 18], 0xFF0000FF));
}

TEST_F(DeviceTest, QuadFromHalfPixelCornersCoversWholePixels) {
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->BeginScene();
  DrawRect(1.5f, 2.5f, 5.5f, 4.5f, 0xFF00FF00);
  m_pDevice->EndScene();
  auto px = Read();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 4;
      EXPECT_TRUE(ColorNear(px[y * kWidth + x], inside ? 0xFF00FF00 : 0xFF000000)) << x << "," << y;
    }
}

// Pixel centres on an edge belong to the quad on its top and left edges only.
TEST_F(DeviceTest, IntegerEdgesFollowTheTopLeftRule) {
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  DrawRect(2.0f, 3.0f, 5.0f, 6.0f, 0xFFFFFFFF);
  auto px = Read();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x <= 4 && y >= 3 && y <= 5;
      EXPECT_TRUE(ColorNear(px[y * kWidth + x], inside ? 0xFFFFFFFF : 0xFF000000)) << x << "," << y;
    }
}
