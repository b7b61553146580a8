// The demo's bump shader (examples/demo/bumpshader.vsh) drawn by the
// headless device the way a bump material draws: the 68-byte bump vertex,
// the material's constants, a normal map in a DOTPRODUCT3 stage and a
// diffuse map modulated after it. Each pixel must show the dot product of
// its normal-map texel with the light's direction in tangent space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3dx9shader/d3dx9shader.h"

namespace {

constexpr UINT kSize = 16;

struct BumpVertex {
  float x, y, z, nx, ny, nz, u, v, s[3], t[3], w[3];
};
constexpr DWORD kBumpFormat = 0x540412;
static_assert(sizeof(BumpVertex) == 68);

class BumpShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_pD3D, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                   &pp, &m_pDevice),
              D3D_OK);
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pBackBuffer), D3D_OK);
  }
  void TearDown() override {
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetTexture(1, nullptr);
    for (IUnknown* p : m_owned) p->Release();
    if (m_pBackBuffer) m_pBackBuffer->Release();
    if (m_pDevice) {
      EXPECT_EQ(m_pDevice->Release(), 0u);
    }
    if (m_pD3D) m_pD3D->Release();
  }

  IDirect3DTexture9* Texture(UINT w, const std::vector<DWORD>& texels) {
    IDirect3DTexture9* pTexture = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(w, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    pTexture->LockRect(0, &lr, nullptr, 0);
    for (UINT i = 0; i < w; ++i) static_cast<DWORD*>(lr.pBits)[i] = texels[i];
    pTexture->UnlockRect(0);
    m_owned.push_back(pTexture);
    return pTexture;
  }

  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  IDirect3DSurface9* m_pBackBuffer = nullptr;
  std::vector<IUnknown*> m_owned;
};

// The DOTPRODUCT3 stage: 4 ((t - 1/2) . (d - 1/2)), saturated.
float Dot3(DWORD texel, const float d[3]) {
  float t[3] = {((texel >> 16) & 0xFF) / 255.0f, ((texel >> 8) & 0xFF) / 255.0f, (texel & 0xFF) / 255.0f};
  float s = 0;
  for (int k = 0; k < 3; ++k) s += (t[k] - 0.5f) * (d[k] - 0.5f);
  return std::fmin(std::fmax(4 * s, 0.0f), 1.0f);
}

}  // namespace

TEST_F(BumpShaderTest, EveryPixelShowsItsNormalDottedWithTheLightInTangentSpace) {
  std::ifstream file(QV_SOURCE_DIR "/examples/demo/bumpshader.vsh");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  std::string source = text.str();
  LPD3DXBUFFER pTokens = nullptr, pErrors = nullptr;
  ASSERT_EQ(D3DXAssembleShader(source.data(), (UINT)source.size(), nullptr, nullptr, 0, &pTokens, &pErrors), S_OK)
      << (pErrors ? static_cast<const char*>(pErrors->GetBufferPointer()) : "");
  IDirect3DVertexShader9* pShader = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexShader(static_cast<const DWORD*>(pTokens->GetBufferPointer()), &pShader), D3D_OK);
  pTokens->Release();
  m_owned.push_back(pShader);

  // Normal map, one texel per quarter of the width: straight out of the
  // surface, then tilted 45 degrees towards +u, +v and -u. Diffuse map: one
  // yellowish texel.
  const DWORD normals[4] = {0xFF8080FF, 0xFFDA80DA, 0xFF80DADA, 0xFF2580DA};
  const DWORD diffuse = 0xFFFFFF80;
  m_pDevice->SetTexture(0, Texture(4, {normals[0], normals[1], normals[2], normals[3]}));
  m_pDevice->SetTexture(1, Texture(1, {diffuse}));
  for (DWORD s = 0; s < 2; ++s) {
    m_pDevice->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_pDevice->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_pDevice->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
  }
  // The stages a bump map with a diffuse map gets from the scene loader.
  m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);

  // A quad over the whole target in clip space (world, view and projection
  // the identity), facing the viewer: u grows to the right (S = +x), v
  // downwards (T = -y), W = S x T = -z.
  auto corner = [](float x, float y, float u, float v) {
    return BumpVertex{x, y, 0.5f, 0, 0, -1, u, v, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  };
  const BumpVertex quad[4] = {corner(-1, 1, 0, 0), corner(1, 1, 1, 0), corner(-1, -1, 0, 1), corner(1, -1, 1, 1)};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float half[4] = {0.5f, 0, 0, 0};
  m_pDevice->SetVertexShaderConstantF(0, identity, 4);
  m_pDevice->SetVertexShaderConstantF(8, identity, 4);
  m_pDevice->SetVertexShaderConstantF(6, half, 1);
  m_pDevice->SetFVF(kBumpFormat);
  m_pDevice->SetVertexShader(pShader);

  struct Case {
    const char* pName;
    float direction[3];  // where the light shines, world space
    float towards[3];    // the unit vector towards the light in tangent space, by hand
  };
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {"light from the viewer", {0, 0, 1}, {0, 0, 1}},
      {"light from the right, 45 degrees", {-1, 0, 1}, {r, 0, r}},
      {"light from above, unnormalised", {0, -2, 2}, {0, -r, r}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    const float light[4] = {c.direction[0], c.direction[1], c.direction[2], 0.5f};
    m_pDevice->SetVertexShaderConstantF(4, light, 1);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BumpVertex)), D3D_OK);
    std::vector<DWORD> pixels(kSize * kSize);
    ASSERT_EQ(m_pDevice->QVReadPixels(m_pBackBuffer, pixels.data(), FALSE), D3D_OK);
    const float packed[3] = {c.towards[0] * 0.5f + 0.5f, c.towards[1] * 0.5f + 0.5f, c.towards[2] * 0.5f + 0.5f};
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = 0; x < kSize; ++x) {
        float dot = Dot3(normals[x / (kSize / 4)], packed);
        int expected[3] = {(int)std::lround(dot * 255), (int)std::lround(dot * 255), (int)std::lround(dot * 128)};
        DWORD p = pixels[y * kSize + x];
        int got[3] = {(int)((p >> 16) & 0xFF), (int)((p >> 8) & 0xFF), (int)(p & 0xFF)};
        for (int k = 0; k < 3; ++k)
          ASSERT_NEAR(got[k], expected[k], 2) << "pixel " << x << ", " << y << " channel " << k;
      }
  }
}
