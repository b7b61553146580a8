// A device with a render scale: surfaces hold more pixels, callers keep
// their sizes, and a read-back gives the picture of the sizes asked for.
#include <cmath>
#include <cstdlib>

#include "tests/platform/d3d9/DeviceFixture.h"

namespace {

struct Scale {
  float fScale;
  UINT uSamples;
};

// The device of the fixture, made with a render scale.
class ScaledDevice : public DeviceTest {
 protected:
  void Create(Scale scale) {
    QVD3DSetRenderScale(scale.fScale, scale.uSamples);
    DeviceTest::SetUp();
    QVD3DSetRenderScale(1.0f, 1);
  }
  void SetUp() override {}
  void TearDown() override {
    QVD3DSetRenderScale(1.0f, 1);
    DeviceTest::TearDown();
  }

  // A surface's pixels in device pixels.
  std::vector<DWORD> ReadDevice(UINT uWidth, UINT uHeight) {
    std::vector<DWORD> pixels((size_t)uWidth * uHeight);
    EXPECT_EQ(m_pDevice->QVReadPixelsAt(m_pBackBuffer, pixels.data(), uWidth, uHeight, FALSE), D3D_OK);
    return pixels;
  }

  // A scene with a piece of each thing the scale touches: clears of a
  // rectangle and of a viewport, pre-transformed quads on pixel edges, a
  // point-sampled file texture, a render target drawn back with an offset
  // of one of its texels, and a transformed triangle with slanted edges.
  void DrawScene() {
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    D3DRECT rect = {4, 4, 20, 12};
    m_pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    D3DVIEWPORT9 part = {32, 0, 32, 8, 0.0f, 1.0f}, whole = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    m_pDevice->SetViewport(&part);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    m_pDevice->SetViewport(&whole);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawRect(21.5f, 13.5f, 29.5f, 19.5f, 0xFF808000);

    // Texels of 4 × 4 pixels: a file texture keeps its texels.
    IDirect3DTexture9* pTexture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    m_pDevice->SetTexture(0, pTexture);
    DrawTexturedRect(39.5f, 11.5f, 47.5f, 19.5f, 0xFFFFFFFF);

    // A 16 × 16 target, its left half white, drawn 1:1 shifted by one of
    // its texels: columns 0 to 6 white, 7 to 14 black (at a scale of 1.5
    // the shift is 1.5 device texels: the probes keep off the edges).
    IDirect3DTexture9* pTarget = nullptr;
    ASSERT_EQ(
        m_pDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &pTarget, nullptr),
        D3D_OK);
    IDirect3DSurface9* pLevel = nullptr;
    pTarget->GetSurfaceLevel(0, &pLevel);
    m_pDevice->SetRenderTarget(0, pLevel);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetTexture(0, nullptr);
    DrawRect(-0.5f, -0.5f, 7.5f, 15.5f, 0xFFFFFFFF);
    m_targetPixels = Read(pLevel);
    m_pDevice->SetRenderTarget(0, m_pBackBuffer);
    m_pDevice->SetTexture(0, pTarget);
    DrawTexturedRect(-0.5f, 23.5f, 15.5f, 39.5f, 0xFFFFFFFF, 1.0f / 16, 0.0f, 1.0f + 1.0f / 16, 1.0f);
    m_pDevice->SetTexture(0, nullptr);
    pLevel->Release();
    pTarget->Release();
    pTexture->Release();

    // A transformed triangle (identity matrices: clip space as given).
    struct {
      float x, y, z;
      D3DCOLOR c;
    } tri[3] = {{0.0f, -0.2f, 0.5f, 0xFFFFFF00}, {0.9f, -0.9f, 0.5f, 0xFFFFFF00}, {0.3f, -0.95f, 0.5f, 0xFFFFFF00}};
    m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]), D3D_OK);
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
  }

  std::vector<DWORD> m_targetPixels;
};

// Mean absolute difference per channel, in levels.
double MeanAbsDiff(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s < 24; s += 8) sum += std::abs((int)((a[i] >> s) & 0xFF) - (int)((b[i] >> s) & 0xFF));
  return sum / (3.0 * (double)a.size());
}

class RenderScaleTest : public ScaledDevice, public ::testing::WithParamInterface<Scale> {};

// What a scaled device gives back is the unscaled picture: exact wherever a
// design pixel is covered whole, and close on slanted edges.
TEST_P(RenderScaleTest, ReadBackGivesThePictureOfTheAskedSize) {
  Create({1.0f, 1});
  DrawScene();
  std::vector<DWORD> plain = Read(), plainTarget = m_targetPixels;
  TearDown();
  m_pBackBuffer = nullptr, m_pDevice = nullptr, m_pD3D = nullptr;

  Create(GetParam());
  D3DSURFACE_DESC desc;
  m_pBackBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, kWidth);
  EXPECT_EQ(desc.Height, kHeight);
  DrawScene();
  std::vector<DWORD> scaled = Read();
  EXPECT_EQ(m_targetPixels, plainTarget);
  EXPECT_LE(MeanAbsDiff(scaled, plain), 3.0);
  struct Probe {
    int x, y;
    DWORD color;
  } probes[] = {
      {4, 4, 0xFFFF0000},   {19, 11, 0xFFFF0000}, {20, 11, 0xFF102030}, {32, 0, 0xFF00FF00},  {63, 7, 0xFF00FF00},
      {63, 8, 0xFF102030},  {22, 14, 0xFF808000}, {29, 19, 0xFF808000}, {30, 19, 0xFF102030}, {40, 12, 0xFFFF0000},
      {43, 15, 0xFFFF0000}, {44, 12, 0xFF00FF00}, {40, 16, 0xFF0000FF}, {47, 19, 0xFFFFFFFF}, {0, 24, 0xFFFFFFFF},
      {5, 39, 0xFFFFFFFF},  {7, 24, 0xFF000000},  {13, 39, 0xFF000000},
  };
  for (const Probe& p : probes) EXPECT_EQ(scaled[(size_t)p.y * kWidth + p.x], p.color) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderScaleTest,
                         ::testing::Values(Scale{2.0f, 1}, Scale{3.0f, 1}, Scale{1.5f, 1}, Scale{1.0f, 2},
                                           Scale{1.5f, 2}),
                         [](const ::testing::TestParamInfo<Scale>& info) {
                           return "k" + std::to_string((int)(info.param.fScale * 10)) + "x10_N" +
                                  std::to_string(info.param.uSamples);
                         });

// The pixel-centre convention holds in device pixels: a quad over pixels
// 0 to 9 covers device pixels 0 to 19 at scale 2; a one-pixel line is two
// device pixels wide; points grow alike.
TEST_F(ScaledDevice, EdgesLinesAndPointsScaleWithTheirPixels) {
  Create({2.0f, 1});
  ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  DrawRect(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFFFFFF);
  TLVertex line[2] = {{20.0f, 30.0f, 0, 1, 0xFF00FF00}, {40.0f, 30.0f, 0, 1, 0xFF00FF00}};
  TLVertex point[1] = {{50.0f, 10.0f, 0, 1, 0xFFFF0000}};
  EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TLVertex)), D3D_OK);
  EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof(TLVertex)), D3D_OK);
  ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
  std::vector<DWORD> device = ReadDevice(2 * kWidth, 2 * kHeight);
  auto at = [&](int x, int y) { return device[(size_t)y * 2 * kWidth + x]; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(19, 19), 0xFFFFFFFFu);
  EXPECT_EQ(at(20, 19), 0xFF000000u);
  EXPECT_EQ(at(19, 20), 0xFF000000u);
  // The line at row 30 covers device rows 60 and 61, the point device
  // pixels 100 and 101 of rows 20 and 21.
  EXPECT_EQ(at(60, 59), 0xFF000000u);
  EXPECT_EQ(at(60, 60), 0xFF00FF00u);
  EXPECT_EQ(at(60, 61), 0xFF00FF00u);
  EXPECT_EQ(at(60, 62), 0xFF000000u);
  for (int y : {20, 21})
    for (int x : {100, 101}) EXPECT_EQ(at(x, y), 0xFFFF0000u) << x << ", " << y;
  EXPECT_EQ(at(102, 20), 0xFF000000u);
}

// Samples per pixel smooth a slanted edge: values between the two colours
// at 2 × 2 samples, none at one sample.
TEST_F(ScaledDevice, SamplesSmoothASlantedEdge) {
  for (UINT uSamples : {1u, 2u}) {
    Create({1.0f, uSamples});
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    TLVertex tri[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {60, 10, 0, 1, 0xFFFFFFFF}, {5, 45, 0, 1, 0xFFFFFFFF}};
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex)), D3D_OK);
    ASSERT_EQ(m_pDevice->EndScene(), D3D_OK);
    int between = 0;
    for (DWORD c : Read())
      if ((c & 0xFF) != 0 && (c & 0xFF) != 0xFF) ++between;
    if (uSamples == 1)
      EXPECT_EQ(between, 0);
    else
      EXPECT_GT(between, 40);
    TearDown();
    m_pBackBuffer = nullptr, m_pDevice = nullptr, m_pD3D = nullptr;
  }
}

// A picture copied from memory onto the back buffer covers its rectangle's
// device pixels; a read at the device's size is the device's own pixels;
// larger than that is refused.
TEST_F(ScaledDevice, CopiesAndReadsWorkInDevicePixels) {
  Create({2.0f, 1});
  IDirect3DSurface9* pMemory = nullptr;
  ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pMemory, nullptr),
            D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(pMemory->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ((DWORD*)((BYTE*)lr.pBits + y * lr.Pitch))[x] = x < 2 ? 0xFFFF0000 : 0xFF0000FF;
  pMemory->UnlockRect();
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  POINT at = {10, 6};
  ASSERT_EQ(m_pDevice->UpdateSurface(pMemory, nullptr, m_pBackBuffer, &at), D3D_OK);
  pMemory->Release();
  std::vector<DWORD> device = ReadDevice(2 * kWidth, 2 * kHeight);
  auto px = [&](int x, int y) { return device[(size_t)y * 2 * kWidth + x]; };
  EXPECT_EQ(px(19, 12), 0xFF000000u);
  EXPECT_EQ(px(20, 12), 0xFFFF0000u);
  EXPECT_EQ(px(23, 19), 0xFFFF0000u);
  EXPECT_EQ(px(24, 19), 0xFF0000FFu);
  EXPECT_EQ(px(27, 19), 0xFF0000FFu);
  EXPECT_EQ(px(28, 19), 0xFF000000u);
  EXPECT_EQ(px(27, 20), 0xFF000000u);
  std::vector<DWORD> tooLarge((size_t)(2 * kWidth + 1) * 2 * kHeight);
  EXPECT_EQ(m_pDevice->QVReadPixelsAt(m_pBackBuffer, tooLarge.data(), 2 * kWidth + 1, 2 * kHeight, FALSE),
            D3DERR_INVALIDCALL);
  float fScale = 0;
  UINT uSamples = 0;
  m_pDevice->QVGetRenderScale(&fScale, &uSamples);
  EXPECT_EQ(fScale, 2.0f);
  EXPECT_EQ(uSamples, 1u);
}

}  // namespace
