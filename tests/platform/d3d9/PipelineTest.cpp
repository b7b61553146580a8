// The fixed-function pipeline against Direct3D 9's rules: texture stages,
// blending, depth, stencil, culling, shading and the gamma ramp.
#include <cmath>

#include "tests/platform/d3d9/DeviceFixture.h"

namespace {

// Draws into a small A8R8G8B8 target so that alpha can be read back.
class PipelineTest : public DeviceTest {
 protected:
  // The 4×4 target replaces the back buffer for every test of this class. Lighting is off so the
  // vertex diffuse reaches stage 0 unchanged.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(
        m_pDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_pTarget, nullptr),
        D3D_OK);
    // The surface reference taken here is released in TearDown, before the texture.
    m_pTarget->GetSurfaceLevel(0, &m_pTargetSurface);
    m_pDevice->SetRenderTarget(0, m_pTargetSurface);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  // All eight stages are unbound and the back buffer is rebound before the target is released, so
  // no binding outlives the objects released below.
  void TearDown() override {
    for (DWORD s = 0; s < 8; ++s) m_pDevice->SetTexture(s, nullptr);
    m_pDevice->SetRenderTarget(0, m_pBackBuffer);
    if (m_pTargetSurface) m_pTargetSurface->Release();
    if (m_pTarget) m_pTarget->Release();
    DeviceTest::TearDown();
  }
  // Sets a stage's colour and alpha operations together with both arguments of each.
  void Stage(DWORD stage, DWORD colorOp, DWORD c1, DWORD c2, DWORD alphaOp, DWORD a1, DWORD a2) {
    m_pDevice->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    m_pDevice->SetTextureStageState(stage, D3DTSS_COLORARG1, c1);
    m_pDevice->SetTextureStageState(stage, D3DTSS_COLORARG2, c2);
    m_pDevice->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    m_pDevice->SetTextureStageState(stage, D3DTSS_ALPHAARG1, a1);
    m_pDevice->SetTextureStageState(stage, D3DTSS_ALPHAARG2, a2);
  }
  // The rect spans -0.5 to 3.5, the edges of the 4×4 grid whose pixel centres sit on integers, so
  // it covers the whole target. Only pixel (1,1) is read.
  DWORD DrawAndRead(D3DCOLOR diffuse, D3DCOLOR clear = 0) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
    DrawTexturedRect(-0.5f, -0.5f, 3.5f, 3.5f, diffuse);
    return Pixel(1, 1, m_pTargetSurface);
  }

  IDirect3DTexture9* m_pTarget = nullptr;
  IDirect3DSurface9* m_pTargetSurface = nullptr;
};

// texel is the colour of a 1×1 texture. expected is compared with a tolerance of 1 per channel.
struct StageCase {
  const char* pName;
  DWORD texel, diffuse;
  DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  DWORD stage1ColorOp, stage1Arg1, stage1Arg2;  // 0: stage 1 stays disabled
  DWORD expected;
};

// Modulate multiplies per channel over 255: alpha 0x80 × 0x40 / 255 = 0x20, red 0xFF × 0x80 / 255
// = 0x80, green 0x40 × 0x80 / 255 = 0x20, blue 0x20 × 0x80 / 255 = 0x10. Add saturates red at 0xFF
// and gives 0x40 + 0x80 = 0xC0 and 0x20 + 0x80 = 0xA0. Complement takes 0xFF minus each texel
// channel: 0x7F, 0x00, 0xBF, 0xDF. In the inverter, green is 0xBF × 0x40 / 255 = 0x30 and blue is
// 0xDF × 0x20 / 255 = 0x1C.
const StageCase kStageCases[] = {
    {"modulate", 0x80FF4020, 0x40808080, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, 0, 0, 0, 0x20802010},
    {"selectarg2", 0x80FF4020, 0x40808080, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG2,
     D3DTA_DIFFUSE, D3DTA_TEXTURE, 0, 0, 0, 0x80808080},
    {"add saturates", 0x80FF4020, 0x40808080, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
     D3DTA_TEXTURE, D3DTA_CURRENT, 0, 0, 0, 0x80FFC0A0},
    {"complement", 0x80FF4020, 0x40808080, D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
     D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, 0, 0, 0, 0x7F00BFDF},
    {"current in stage 0 is diffuse", 0x80FF4020, 0x40808080, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE,
     D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, 0, 0, 0, 0x40808080},
    // 4 * sum((t - .5)(d - .5)) for two equal +x normals is 1, into alpha too.
    {"dot product", 0x00FF8080, 0x00FF8080, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
     D3DTA_DIFFUSE, D3DTA_CURRENT, 0, 0, 0, 0xFFFFFFFF},
    {"dot product of crossed normals", 0x00FF8080, 0x0080FF80, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, 0, 0, 0, 0x01010101},
    // The inverter's stage 1, MODULATE(CURRENT | COMPLEMENT, CURRENT) = (1 - c) c;
    // its alpha operation is off, so the alpha passes through.
    {"inverter", 0x80FF4020, 0x40808080, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
     D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT | D3DTA_COMPLEMENT, D3DTA_CURRENT, 0x8000301C},
    {"inverter with diffuse", 0x80FF4020, 0x40808080, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
     0x8000606F},
};

}  // namespace

TEST_F(PipelineTest, TextureStageOperationsGiveDirect3DResults) {
  for (const StageCase& c : kStageCases) {
    IDirect3DTexture9* pTexture = MakeTexture(1, 1, {c.texel});
    m_pDevice->SetTexture(0, pTexture);
    Stage(0, c.colorOp, c.colorArg1, c.colorArg2, c.alphaOp, c.alphaArg1, c.alphaArg2);
    // Stage 1 is set to DISABLE whenever a case leaves it 0, so an inverter's stage 1 does not
    // carry into later cases.
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, c.stage1ColorOp ? c.stage1ColorOp : D3DTOP_DISABLE);
    if (c.stage1ColorOp) {
      m_pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, c.stage1Arg1);
      m_pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, c.stage1Arg2);
    }
    EXPECT_TRUE(ColorNear(DrawAndRead(c.diffuse), c.expected, 1)) << c.pName;
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
  }
}

// With default stage states, the colour is texture × diffuse (0x802010, as in the modulate case)
// and the alpha is the texel's 0x80.
TEST_F(PipelineTest, DefaultStagesModulateColourAndTakeAlphaFromTheTexture) {
  IDirect3DTexture9* pTexture = MakeTexture(1, 1, {0x80FF4020});
  m_pDevice->SetTexture(0, pTexture);
  EXPECT_TRUE(ColorNear(DrawAndRead(0x40808080), 0x80802010, 1));
  // Without a texture the stage reads opaque white: the vertex colour with
  // full alpha.
  m_pDevice->SetTexture(0, nullptr);
  EXPECT_TRUE(ColorNear(DrawAndRead(0x40808080), 0xFF808080, 1));
  pTexture->Release();
}

TEST_F(PipelineTest, StageOneReadsItsOwnCoordinateSetByDefault) {
  // Two coordinate sets: stage 0 samples set 0 (u = 0, red texel), stage 1
  // keeps TEXCOORDINDEX 1 (u = 1 - tiny, the green texel) and POINT filter.
  IDirect3DTexture9* pTexture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u0, v0, u1, v1;
  };
  // The texture is 2 texels wide. The set-0 u of 0.25 falls in the red texel and the set-1 u of
  // 0.75 in the green one. Stage 1 adds green to stage 0's red, giving yellow, and its alpha
  // selects stage 0's opaque alpha.
  V v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
            {3.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
            {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
            {3.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f}};
  m_pDevice->SetTexture(0, pTexture);
  m_pDevice->SetTexture(1, pTexture);
  Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  Stage(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // TEX2 matches V: position with rhw, colour, then two (u, v) pairs.
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(1, 1, m_pTargetSurface), 0xFFFFFF00));
  pTexture->Release();
}

namespace {

struct BlendCase {
  const char* pName;
  DWORD src, dst, op;
  DWORD expected;
};

// Source 0x80FF8040 over destination 0x40204060 (A8R8G8B8 target).
const BlendCase kBlendCases[] = {
    {"src alpha, inverse src alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x60906050},
    {"one, one", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xC0FFC0A0},
    {"zero, one keeps the target", D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, 0x40204060},
    {"src colour, inverse src colour", D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, 0x60FF6058},
    {"subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x40DF4000},
    {"reverse subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x00000020},
    {"min", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0x40204040},
    {"max", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, 0x80FF8060},
    {"dest alpha, inverse dest alpha", D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD, 0x50585058},
    {"both src alpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x60906050},
    {"blend factor", D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD, 0x60906050},
};

}  // namespace

TEST_F(PipelineTest, BlendingFollowsFactorsAndOperations) {
  Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
  // Blending stays on for all cases. The blend factor is read only by the BLENDFACTOR case.
  m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_pDevice->SetRenderState(D3DRS_BLENDFACTOR, 0x80808080);
  // For the first case, with source alpha 0x80 ≈ 0.502: red 0xFF × 0.502 + 0x20 × 0.498 = 0x90,
  // green 0x60, blue 0x50, and alpha 0x80 × 0.502 + 0x40 × 0.498 = 0x60. BOTHSRCALPHA uses the
  // same two factors whatever DESTBLEND says, and a blend factor of 0x80 equals that alpha, so
  // both cases repeat 0x60906050. MIN and MAX ignore the factors, giving 0x40204040 and
  // 0x80FF8060. Subtract clamps blue 0x40 − 0x60 to 0.
  for (const BlendCase& c : kBlendCases) {
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, c.src);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, c.dst);
    m_pDevice->SetRenderState(D3DRS_BLENDOP, c.op);
    // The draw's diffuse is the source and the clear colour is the destination.
    EXPECT_TRUE(ColorNear(DrawAndRead(0x80FF8040, 0x40204060), c.expected, 1)) << c.pName;
  }
}

// Uses the plain fixture, so it draws to the back buffer. The expectation needs destination alpha
// read as 1 despite the 0x00 cleared. Then INVDESTALPHA gives a source factor of 0 and DESTALPHA a
// destination factor of 1, so the white rect leaves the clear colour. Had 0x00 been kept, the
// factors would swap and white would win.
TEST_F(DeviceTest, BackBufferWithoutAlphaBlendsWithDestinationAlphaOne) {
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00204060, 1.0f, 0);
  m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTALPHA);
  m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  DrawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFF204060, 1));
}
