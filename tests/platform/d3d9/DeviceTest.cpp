// Drawing through the device headless: clears, pre-transformed quads and the
// Direct3D rasterisation rules, checked on pixels read back.
#include <cfenv>

#include "tests/platform/d3d9/DeviceFixture.h"

TEST_F(DeviceTest, ClearFillsTheViewportWithTheColour) {
  ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
  // The viewport {X 8, Y 4, W 10, H 6} covers pixels x 8..17, y 4..9. The checks take its top-left
  // corner (8,4), its bottom-right corner (17,9), and the pixels just below (17,10) and just right
  // (18,9) of it.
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

// Pixel centres sit on integer coordinates, so edges at 1.5..5.5 and 2.5..4.5 take the whole
// pixels x 2..5, y 3..4. An 8×7 area around them is checked to stay black.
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
  // Left edge 2 and top edge 3 take their centres, right edge 5 and bottom edge 6 do not, so x
  // 2..4, y 3..5 are filled.
  DrawRect(2.0f, 3.0f, 5.0f, 6.0f, 0xFFFFFFFF);
  auto px = Read();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x <= 4 && y >= 3 && y <= 5;
      EXPECT_TRUE(ColorNear(px[y * kWidth + x], inside ? 0xFFFFFFFF : 0xFF000000)) << x << "," << y;
    }
}

TEST_F(DeviceTest, CreationRoundsToNearestUnlessAskedToPreserve) {
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 8;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  struct {
    DWORD flags;
    int after;
  } cases[] = {{D3DCREATE_HARDWARE_VERTEXPROCESSING, FE_TONEAREST},
               {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, FE_TOWARDZERO}};
  for (const auto& c : cases) {
    // Each case starts from round-toward-zero. Plain creation must switch to round-to-nearest, and
    // D3DCREATE_FPU_PRESERVE must leave the mode alone.
    std::fesetround(FE_TOWARDZERO);
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.flags, &pp, &pDevice), D3D_OK);
    EXPECT_EQ(std::fegetround(), c.after);
    pDevice->Release();
  }
  // Puts the usual rounding mode back so that later tests are unaffected.
  std::fesetround(FE_TONEAREST);
}

TEST_F(DeviceTest, SixteenBitDesktopAndMissingVertexProcessingCanBeTried) {
  // Makes the adapter report a 16-bit desktop; D3DFMT_UNKNOWN undoes this right after the check.
  QVD3DSetAdapterFormat(D3DFMT_R5G6B5);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(m_pD3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  QVD3DSetAdapterFormat(D3DFMT_UNKNOWN);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 8;
  pp.BackBufferFormat = D3DFMT_R5G6B5;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  // Refuses mixed and hardware vertex processing. The mixed request must fail with
  // D3DERR_NOTAVAILABLE and leave the out pointer null, while the software request still succeeds.
  QVD3DSetRefusedBehaviors(D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING);
  IDirect3DDevice9* pDevice = nullptr;
  EXPECT_EQ(m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &pDevice),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(pDevice, nullptr);
  ASSERT_EQ(m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &pDevice),
            D3D_OK);
  // Clears the refusal so that later tests can create devices normally.
  QVD3DSetRefusedBehaviors(0);
  // A 16-bit back buffer with a depth buffer that has no stencil.
  IDirect3DSurface9* pDepth = nullptr;
  ASSERT_EQ(pDevice->GetDepthStencilSurface(&pDepth), D3D_OK);
  D3DSURFACE_DESC desc;
  pDepth->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_D16);
  // A stencil clear on a D16 depth buffer, which has no stencil, must be refused.
  EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* pBack = nullptr;
  pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack);
  // Sized for the 8×8 back buffer of this device.
  DWORD px[64];
  ASSERT_EQ(pDevice->QVReadPixels(pBack, px, FALSE), D3D_OK);
  EXPECT_TRUE(ColorNear(px[0], 0xFF00FF00));
  pBack->Release();
  pDepth->Release();
  pDevice->Release();
}

// Bump meshes draw their plain parts as XYZ|NORMAL|DIFFUSE|TEX2 over the
// 68-byte vertices of the bump layout: offsets follow the format, the step
// follows the stream.
TEST_F(DeviceTest, OneBufferReadsUnderAnotherFormatAndStride) {
  // 17 four-byte fields make 68 bytes. The declared FVF covers only the first 44 (position,
  // normal, diffuse and two texture pairs), so the reads must step by the stream stride.
  struct Bump {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
    float u0, v0, u1, v1;
    float rest[6];
  };
  static_assert(sizeof(Bump) == 68);
  IDirect3DVertexBuffer9* pBuffer = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexBuffer(4 * sizeof(Bump), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &pBuffer, nullptr),
            D3D_OK);
  Bump* v = nullptr;
  pBuffer->Lock(0, 0, (void**)&v, 0);
  const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  // Strip order top-left, top-right, bottom-left, bottom-right, at depth 0.5, with the diffuse
  // colour at byte 24 where the FVF expects it.
  for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], 0.5f, 0, 0, -1, 0xFF3060C0, 0, 0, 0, 0, {}};
  pBuffer->Unlock();
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(Bump));
  ASSERT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // Pixels near the bottom-left and top-right corners show that the quad fills the target.
  EXPECT_TRUE(ColorNear(Pixel(10, 40), 0xFF3060C0));
  EXPECT_TRUE(ColorNear(Pixel(60, 3), 0xFF3060C0));
  // Unbinds the buffer before releasing it, so the device holds no reference at TearDown.
  m_pDevice->SetStreamSource(0, nullptr, 0, 0);
  pBuffer->Release();
}

// A target larger than the depth surface, drawn with depth off, is covered
// whole: the depth surface stays bound but out of the way.
TEST_F(DeviceTest, TargetLargerThanTheDepthSurfaceDrawsWholeWithDepthOff) {
  IDirect3DTexture9* pTarget = nullptr;
  // A 128×128 target is larger than the 64×48 depth surface made in SetUp.
  ASSERT_EQ(
      m_pDevice->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &pTarget, nullptr),
      D3D_OK);
  IDirect3DSurface9* pSurface = nullptr;
  pTarget->GetSurfaceLevel(0, &pSurface);
  m_pDevice->SetRenderTarget(0, pSurface);
  m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Corners at -0.5 and 127.5 take the centres of every pixel from 0 to 127.
  DrawRect(-0.5f, -0.5f, 127.5f, 127.5f, 0xFFFFFFFF);
  // (120, 120) lies outside the depth surface's 64×48, yet it must be drawn.
  EXPECT_TRUE(ColorNear(Pixel(120, 120, pSurface), 0xFFFFFFFF));
  // Rebinds the back buffer before releasing the texture, so nothing keeps the device's count up
  // at TearDown.
  m_pDevice->SetRenderTarget(0, m_pBackBuffer);
  pSurface->Release();
  pTarget->Release();
}
