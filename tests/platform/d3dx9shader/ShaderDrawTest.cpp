// Assembled vs_1_1 shaders drawn by the headless device: one point per
// case, its colour read back and compared with the instruction's result
// worked out by hand; then the outputs that feed the texture stages, the
// position output, and token streams the device must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx9shader/d3dx9shader.h"

namespace {

// With an 8 by 8 target, clip (0, 0) lands on the single pixel (4, 4), and the top-left corner
// lands on pixel 0.
constexpr UINT kSize = 8;

// The render vertex of meshes: position, normal, diffuse, two coordinate
// pairs.
struct Vertex {
  // The fields must follow the FVF order of kVertexFormat: position, normal, diffuse, then the
  // coordinate sets.
  float x, y, z, nx, ny, nz;
  DWORD diffuse;
  float u0, v0, u1, v1;
};
// With TEX2 each coordinate set carries only two floats. The 'coordinate inputs' case below relies
// on the device filling z with 0 and w with 1, and the 'specular input' case on a colour the
// format lacks reading (0, 0, 0, 1).
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// One point in the middle of the target (clip space (0, 0)).
const Vertex kPoint = {0.0f, 0.0f, 0.5f, 0.5f, -1.0f, 1.5f, 0x80FF4000, 0.25f, 0.75f, -1.0f, 1.5f};

// The device is headless and has no window. Stage 0 passes the diffuse colour and alpha straight
// through, so a pixel shows the shader's oD0 after saturation, unless a test rebinds the stage.
class ShaderDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_pD3D, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    // A null window is passed, so nothing is presented; results are read back from the render
    // target instead.
    ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                   &pp, &m_pDevice),
              D3D_OK);
    // An A8R8G8B8 target, so that alpha can be read back.
    ASSERT_EQ(m_pDevice->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                       &m_pTarget, nullptr),
              D3D_OK);
    // GetSurfaceLevel adds a reference to the surface, and TearDown releases the surface before
    // its texture.
    m_pTarget->GetSurfaceLevel(0, &m_pSurface);
    m_pDevice->SetRenderTarget(0, m_pSurface);
    // Depth testing is off so repeated draws at the same depth are never rejected, and lighting is
    // off so oD0 is not altered.
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // The FVF stays set for every draw; a shader's dcl statements pick elements out of it.
    m_pDevice->SetFVF(kVertexFormat);
  }

  // The shader and texture are unbound before the releases, so the device's last Release can
  // return 0; a nonzero count means some object still references the device.
  void TearDown() override {
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetTexture(0, nullptr);
    if (m_pSurface) m_pSurface->Release();
    if (m_pTarget) m_pTarget->Release();
    if (m_pDevice) {
      EXPECT_EQ(m_pDevice->Release(), 0u) << "something still holds the device";
    }
    if (m_pD3D) m_pD3D->Release();
  }

  // Assembles and creates; null (with the reason as a test failure) when
  // either refuses.
  IDirect3DVertexShader9* Shader(const std::string& source) {
    LPD3DXBUFFER pTokens = nullptr, pErrors = nullptr;
    HRESULT hr = D3DXAssembleShader(source.data(), (UINT)source.size(), nullptr, nullptr, 0, &pTokens, &pErrors);
    if (FAILED(hr)) {
      // The assembler's reason is recorded as a failure, and the test goes on; callers check for
      // null and skip or stop.
      ADD_FAILURE() << (pErrors ? static_cast<const char*>(pErrors->GetBufferPointer()) : "no error text");
      if (pErrors) pErrors->Release();
      return nullptr;
    }
    IDirect3DVertexShader9* pShader = nullptr;
    // The token buffer is released whether or not creation succeeded.
    EXPECT_EQ(m_pDevice->CreateVertexShader(static_cast<const DWORD*>(pTokens->GetBufferPointer()), &pShader), D3D_OK);
    pTokens->Release();
    return pShader;
  }

  std::vector<DWORD> DrawPoint(IDirect3DVertexShader9* pShader, const Vertex& v = kPoint) {
    // The target is cleared to transparent black, so every pixel the point misses reads 0.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    m_pDevice->SetVertexShader(pShader);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    std::vector<DWORD> pixels(kSize * kSize);
    EXPECT_EQ(m_pDevice->QVReadPixels(m_pSurface, pixels.data(), FALSE), D3D_OK);
    return pixels;
  }

  void SetConstants(UINT start, const std::vector<float>& values) {
    // One register takes four floats, so the count is values.size() / 4; with 16 floats, c0 to c3
    // are set.
    ASSERT_EQ(m_pDevice->SetVertexShaderConstantF(start, values.data(), (UINT)values.size() / 4), D3D_OK);
  }

  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  IDirect3DTexture9* m_pTarget = nullptr;
  IDirect3DSurface9* m_pSurface = nullptr;
};

// The row-major index of pixel (4, 4) is 4 * 8 + 4 = 36.
constexpr size_t kCentre = (kSize / 2) * kSize + kSize / 2;

// A value in [-2, 2] as the 8-bit channel the shader's final mapping
// (v / 4 + 1/2, saturated) writes; infinities saturate.
int Channel(float v) {
  // This undoes the shader's mapping r0 * 0.25 + 0.5. For v = 1, m is 0.75 and the channel is 191.
  // For v = -2 the channel is 0, and for v = 2 it is 255. -inf and NaN fail m > 0 and give 0, and
  // +inf gives 255.
  float m = v * 0.25f + 0.5f;
  if (!(m > 0.0f)) return 0;
  if (m >= 1.0f) return 255;
  return (int)std::lround(m * 255.0f);
}

::testing::AssertionResult ColorIs(DWORD actual, const float expected[4]) {
  // Stored ARGB; the values are x, y, z, w = red, green, blue, alpha.
  int got[4] = {(int)((actual >> 16) & 0xFF), (int)((actual >> 8) & 0xFF), (int)(actual & 0xFF), (int)(actual >> 24)};
  // A tolerance of 1 per channel absorbs rounding in the device's float-to-byte conversion.
  for (int k = 0; k < 4; ++k)
    if (std::abs(got[k] - Channel(expected[k])) > 1)
      return ::testing::AssertionFailure()
             << "component "
             << "xyzw"[k] << " is " << got[k] << ", expected " << Channel(expected[k]) << " (" << expected[k] << ")";
  return ::testing::AssertionSuccess();
}

// Describes one instruction case: the source lines it adds, the four constants it loads, and the
// r0 it must produce.
struct InstructionCase {
  const char* pName;
  const char* pDeclarations;
  const char* pBody;  // leaves its result in r0
  float c[4][4];      // c0 to c3
  float expected[4];
};

// rcp and rsq of zero, and log of zero, expect infinities; Channel saturates them to 255 or 0.
const float kInf = INFINITY;
#define MATRIX_ROWS                                                                   \
  {                                                                                   \
    {1, 0, 0, 0.5f}, {0, -1, 0, 0}, {0.5f, 0.5f, -0.25f, 0}, { 0.5f, 0.5f, 0.25f, 1 } \
  }

// c0 = (1, -2, 0.5, 1.5) and c1 = (0.25, 0.5, -1, 2) unless a case says
// otherwise; the vertex is kPoint.
const InstructionCase kCases[] = {
    {"mov with swizzle", "", "mov r0, c0.wzyx", {{1, -2, 0.5f, 1.5f}}, {1.5f, 0.5f, -2, 1}},
    {"negated replicate", "", "mov r0, -c0.y", {{1, -2, 0.5f, 1.5f}}, {2, 2, 2, 2}},
    {"short swizzle repeats its last", "", "mov r0, c0.xy", {{1, -2, 0.5f, 1.5f}}, {1, -2, -2, -2}},
    {"write mask keeps the rest",
     "",
     "mov r0, c0\nmov r1, c1\nmov r0.yw, r1",
     {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}},
     {1, 0.5f, 0.5f, 2}},
    {"add", "", "mov r1, c1\nadd r0, c0, r1", {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}}, {1.25f, -1.5f, -0.5f, 3.5f}},
    {"sub", "", "mov r1, c1\nsub r0, c0, r1", {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}}, {0.75f, -2.5f, 1.5f, -0.5f}},
    {"mul", "", "mov r1, c1\nmul r0, c0, r1", {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}}, {0.25f, -1, -0.5f, 3}},
    {"mad",
     "",
     "mov r1, c1\nmov r2, c2\nmad r0, c0, r1, r2",
     {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}, {0.5f, 0.5f, 0.5f, -1}},
     {0.75f, -0.5f, 0, 2}},
    {"dp3",
     "",
     "mov r1, c1\ndp3 r0, c0, r1",
     {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}},
     {-1.25f, -1.25f, -1.25f, -1.25f}},
    {"dp4",
     "",
     "mov r1, c1\ndp4 r0, c0, r1",
     {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}},
     {1.75f, 1.75f, 1.75f, 1.75f}},
    {"min", "", "mov r1, c1\nmin r0, c0, r1", {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}}, {0.25f, -2, -1, 1.5f}},
    {"max", "", "mov r1, c1\nmax r0, c0, r1", {{1, -2, 0.5f, 1.5f}, {0.25f, 0.5f, -1, 2}}, {1, 0.5f, 0.5f, 2}},
    {"slt, equal is not less", "", "mov r1, c1\nslt r0, c0, r1", {{1, -2, 0.5f, 1.5f}, {1, 0, 0, 2}}, {0, 1, 0, 1}},
    {"sge, equal is greater or equal",
     "",
     "mov r1, c1\nsge r0, c0, r1",
     {{1, -2, 0.5f, 1.5f}, {1, 0, 0, 2}},
     {1, 0, 1, 0}},
    {"rcp of a replicated component", "", "rcp r0, c0.z", {{1, -2, 4, 1.5f}}, {0.25f, 0.25f, 0.25f, 0.25f}},
    {"rcp without swizzle reads w", "", "rcp r0, c0", {{1, -2, 4, -0.5f}}, {-2, -2, -2, -2}},
    {"rcp of zero is infinite", "", "rcp r0, c0.x", {{0, 1, 1, 1}}, {kInf, kInf, kInf, kInf}},
    {"rsq of the absolute value", "", "rsq r0, c0.y", {{1, -4, 1, 1}}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rsq of zero is infinite", "", "rsq r0, c0.x", {{0, 1, 1, 1}}, {kInf, kInf, kInf, kInf}},
    {"exp", "", "exp r0, c0.x", {{0.5f, 0, 0, 0}}, {1.41421356f, 1.41421356f, 1.41421356f, 1.41421356f}},
    {"expp", "", "expp r0, c0.x", {{-0.5f, 0, 0, 0}}, {0.5f, 0.5f, 0.70710678f, 1}},
    {"log of the absolute value", "", "log r0, c0.x", {{-0.5f, 0, 0, 0}}, {-1, -1, -1, -1}},
    {"log of zero is the most negative", "", "log r0, c0.x", {{0, 1, 1, 1}}, {-kInf, -kInf, -kInf, -kInf}},
    {"logp", "", "logp r0, c0.x", {{0.75f, 0, 0, 0}}, {-1, 1.5f, -0.41503750f, 1}},
    {"lit lights", "", "lit r0, c0", {{0.5f, 0.5f, 0, 2}}, {1, 0.5f, 0.25f, 1}},
    {"lit facing away", "", "lit r0, c0", {{-0.5f, 0.5f, 0, 2}}, {1, 0, 0, 1}},
    {"lit without highlight", "", "lit r0, c0", {{0.5f, -0.5f, 0, 2}}, {1, 0.5f, 0, 1}},
    {"dst", "", "mov r1, c1\ndst r0, c0, r1", {{9, 0.5f, 1.5f, 9}, {9, 2, 9, -1}}, {1, 1, 1.5f, -1}},
    {"frc", "", "frc r0, c0", {{1.25f, -0.25f, 2.75f, -1.5f}}, {0.25f, 0.75f, 0.75f, 0.5f}},
    // The vector (1, 1, -2, 1) against the rows c0 to c3.
    {"m4x4", "def c10, 1, 1, -2, 1", "mov r1, c10\nm4x4 r0, r1, c0", MATRIX_ROWS, {1.5f, -1, 1.5f, 1.5f}},
    {"m4x3 leaves w", "def c10, 1, 1, -2, 1", "mov r1, c10\nm4x3 r0, r1, c0", MATRIX_ROWS, {1.5f, -1, 1.5f, 0}},
    {"m3x4 ignores the vector's w",
     "def c10, 1, 1, -2, 1",
     "mov r1, c10\nm3x4 r0, r1, c0",
     MATRIX_ROWS,
     {1, -1, 1.5f, 0.5f}},
    {"m3x3", "def c10, 1, 1, -2, 1", "mov r1, c10\nm3x3 r0, r1, c0", MATRIX_ROWS, {1, -1, 1.5f, 0}},
    {"m3x2", "def c10, 1, 1, -2, 1", "mov r1, c10\nm3x2 r0, r1, c0", MATRIX_ROWS, {1, -1, 0, 0}},
    {"relative read after floor",
     "",
     "mov a0.x, c0.x\nmov r0, c[a0.x + 1]",
     {{1.7f, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, -0.5f, 1, -1}},
     {0.5f, -0.5f, 1, -1}},
    {"relative read floors negative values",
     "",
     "mov a0.x, c0.x\nmov r0, c[a0.x + 3]",
     {{-0.5f, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, -0.5f, 1, -1}},
     {0.5f, -0.5f, 1, -1}},
    {"relative read outside the constants is zero",
     "",
     "mov a0.x, c0.x\nmov r0, c[a0.x + 1]",
     {{-3, 0, 0, 0}},
     {0, 0, 0, 0}},
    {"def overrides the constant file",
     "def c2, 0.5, -1, 0.25, 2",
     "mov r0, c2",
     {{0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9}},
     {0.5f, -1, 0.25f, 2}},
    {"def seen through a0",
     "def c2, 0.5, -1, 0.25, 2",
     "mov a0.x, c0.x\nnop\nmov r0, c[a0.x + 1]",
     {{1, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9}},
     {0.5f, -1, 0.25f, 2}},
    {"position input", "", "mov r0, v0", {}, {0, 0, 0.5f, 1}},
    {"normal input", "dcl_normal v3", "mov r0, v3", {}, {0.5f, -1, 1.5f, 1}},
    {"diffuse input", "dcl_color v5", "mov r0, v5", {}, {1, 0.25098039f, 0, 0.50196078f}},
    {"coordinate inputs fill with 0 and 1",
     "dcl_texcoord0 v7\ndcl_texcoord1 v8",
     "mov r0.xy, v7\nmov r0.zw, v8.zzxy",
     {},
     {0.25f, 0.75f, -1, 1.5f}},
    {"specular input the format lacks", "dcl_color1 v6", "mov r0, v6", {}, {0, 0, 0, 1}},
};

}  // namespace

// c90 and c91 map r0 into oD0 as r0 * 0.25 + 0.5, so values in [-2, 2] fit the [0, 1] colour
// range. For example, r0.x = 1.5 gives 0.875, which is channel 223.
TEST_F(ShaderDrawTest, EveryInstructionGivesItsResultAtThePoint) {
  const std::vector<float> mapping = {0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f};
  // The mapping is set once, before the loop; each case rewrites only c0 to c3, so c90 and c91
  // stay set.
  SetConstants(90, mapping);
  for (const InstructionCase& c : kCases) {
    SCOPED_TRACE(c.pName);
    // Each shader declares v0 and copies it to oPos, so the point always lands on kCentre,
    // whatever the case's body computes.
    std::string source = std::string("vs_1_1\ndcl_position v0\n") + c.pDeclarations + "\nmov oPos, v0\n" + c.pBody +
                         "\nmul r1, r0, c90\nadd oD0, r1, c91\n";
    IDirect3DVertexShader9* pShader = Shader(source);
    // A shader that failed to assemble or create has already been reported as a failure, so the
    // case is skipped rather than drawn without it.
    if (!pShader) continue;
    // All 16 floats are copied. Rows a case leaves out are zero-initialised, so constants from an
    // earlier case never carry over.
    SetConstants(0, std::vector<float>(&c.c[0][0], &c.c[0][0] + 16));
    std::vector<DWORD> pixels = DrawPoint(pShader);
    EXPECT_TRUE(ColorIs(pixels[kCentre], c.expected));
    pShader->Release();
  }
}

TEST_F(ShaderDrawTest, ColourOutputsFeedDiffuseAndSpecularSaturated) {
  // oD0 and oD1 are clamped to [0, 1] before the stages; specular is added
  // after them when D3DRS_SPECULARENABLE is on.
  IDirect3DVertexShader9* pShader = Shader(
      "vs_1_1\ndcl_position v0\nmov oPos, v0\n"
      "def c0, 0.25, 1.5, -1, 0.5\ndef c1, 0.5, 0.5, 0.25, 1\nmov oD0, c0\nmov oD1, c1\n");
  ASSERT_NE(pShader, nullptr);
  // oD0 = (0.25, 1.5, -1, 0.5) saturates to (0.25, 1, 0, 0.5), giving A 0x80, R 0x40, G 0xFF and B
  // 0x00.
  EXPECT_EQ(DrawPoint(pShader)[kCentre], 0x8040FF00u);
  m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  // Specular (0.5, 0.5, 0.25) is added to colour only. Red becomes 0.75 (0xBF), green stays
  // saturated at 0xFF, blue becomes 0.25 (0x40), and alpha keeps diffuse's 0x80.
  EXPECT_EQ(DrawPoint(pShader)[kCentre], 0x80BFFF40u);
  m_pDevice->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  pShader->Release();
}

TEST_F(ShaderDrawTest, StagesReadTheCoordinateOutputTheirIndexNames) {
  // Left texel red, right texel green, point sampled: u 0.25 reads red,
  // 0.75 green. Stage 0 takes oT1 through its coordinate index.
  IDirect3DTexture9* pTexture = nullptr;
  // The texture is 2 by 1, so u below 0.5 samples the left texel and u above it the right one.
  ASSERT_EQ(m_pDevice->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  static_cast<DWORD*>(lr.pBits)[0] = 0xFFFF0000;
  static_cast<DWORD*>(lr.pBits)[1] = 0xFF00FF00;
  pTexture->UnlockRect(0);
  m_pDevice->SetTexture(0, pTexture);
  m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  // Stage 0 is rebound from diffuse to the texture for both colour and alpha, so the pixel shows
  // the sampled texel.
  m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  IDirect3DVertexShader9* pShader = Shader(
      "vs_1_1\ndcl_position v0\nmov oPos, v0\n"
      "def c0, 0.25, 0.5, 0, 1\ndef c1, 0.75, 0.5, 0, 1\nmov oT0, c0\nmov oT1, c1\n");
  ASSERT_NE(pShader, nullptr);
  // With the default coordinate index 0, stage 0 reads oT0, whose u of 0.25 selects the red texel.
  EXPECT_EQ(DrawPoint(pShader)[kCentre], 0xFFFF0000u);
  m_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  // Index 1 makes stage 0 read oT1, whose u of 0.75 selects the green texel.
  EXPECT_EQ(DrawPoint(pShader)[kCentre], 0xFF00FF00u);
  // The index and the texture are put back before the texture is released, so the device holds no
  // reference to it at TearDown.
  m_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  pShader->Release();
  m_pDevice->SetTexture(0, nullptr);
  pTexture->Release();
}

TEST_F(ShaderDrawTest, PositionOutputPlacesThePointThroughTheConstantMatrix) {
  // m4x4 reads one row per output component from c0 to c3:
  // x' = (x - w) / 4, y' = w / 2 - y / 4. The vertex (1, 2, 0.5) lands at
  // clip (0, 0), pixel (4, 4); (-3, -2, 0.5) at clip (-1, 1), the top-left
  // corner, which Direct3D's pixel centres put on pixel (0, 0).
  IDirect3DVertexShader9* pShader =
      Shader("vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\ndef c8, 1, 1, 1, 1\nmov oD0, c8\n");
  ASSERT_NE(pShader, nullptr);
  // Rows c0 to c3 are (0.25, 0, 0, -0.25), (0, -0.25, 0, 0.5), the z row and the w row. The
  // vertex's w is 1. (1, 2) gives x' = (1 - 1) / 4 = 0 and y' = 0.5 - 0.5 = 0; (-3, -2) gives x' =
  // -1 and y' = 1.
  SetConstants(0, {0.25f, 0, 0, -0.25f, 0, -0.25f, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1});
  Vertex v = kPoint;
  v.x = 1, v.y = 2;
  // c8 holds all ones, so a pixel the point hits is opaque white.
  EXPECT_EQ(DrawPoint(pShader, v)[kCentre], 0xFFFFFFFFu);
  v.x = -3, v.y = -2;
  std::vector<DWORD> pixels = DrawPoint(pShader, v);
  EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
  // The centre stays at the clear colour, so the point moved rather than being drawn at both
  // places.
  EXPECT_EQ(pixels[kCentre], 0u);
  pShader->Release();
}

TEST_F(ShaderDrawTest, DeviceRefusesTokensThatAreNotVs11AndHandsBackWhatItTook) {
  // The stream declares v0, copies it to oPos and ends with 0x0000FFFF. The trailing 0xDEAD lies
  // past the end token, so it must not be taken or handed back.
  const DWORD good[] = {0xFFFE0101, 0x1F, 0x80000000, 0x900F0000, 0x1, 0xC00F0000, 0x90E40000, 0x0000FFFF, 0xDEAD};
  const std::vector<std::vector<DWORD>> bad = {
      {0xFFFF0101, 0x0000FFFF},                                            // a pixel shader
      {0xFFFE0200, 0x0000FFFF},                                            // vs_2_0
      {0xFFFE0101, 0x1, 0xC00F0000, 0x90E40000, 0x0000FFFF},               // v0 read, never declared
      {0xFFFE0101, 0x1, 0xC00F0000, 0xA0E40060, 0x0000FFFF},               // c96
      {0xFFFE0101, 0x1, 0xA00F0000, 0xA0E40000, 0x0000FFFF},               // writes c0
      {0xFFFE0101, 0x12, 0x800F0000, 0x80E40000, 0x0000FFFF},              // lrp is not vs_1_1
      {0xFFFE0101, 0x1, 0xC00F0000, 0xA2E40000, 0x0000FFFF},               // a source modifier beyond negation
      {0xFFFE0101, 0x1, 0xC00F0000, 0x80E42000, 0x0000FFFF},               // relative temp
      {0xFFFE0101, 0x1, 0xB00F0000, 0xA0E40000, 0x0000FFFF},               // a0 written in full
      {0xFFFE0101, 0x14, 0xC00F0000, 0x80E40000, 0xA0E4005E, 0x0000FFFF},  // m4x4 rows c94 to c97
  };
  for (const auto& tokens : bad) {
    std::vector<DWORD> padded = tokens;
    // Each refused stream gets eight more end tokens, so the device stays inside the array even if
    // it reads further operands, and the refusal comes from the fault the comment names.
    padded.resize(padded.size() + 8, 0x0000FFFF);
    IDirect3DVertexShader9* pShader = nullptr;
    // On failure the second token is printed in hex, so the failing case can be identified.
    EXPECT_EQ(m_pDevice->CreateVertexShader(padded.data(), &pShader), D3DERR_INVALIDCALL) << std::hex << tokens[1];
    // A refused creation must leave the output pointer null.
    EXPECT_EQ(pShader, nullptr);
  }
  IDirect3DVertexShader9* pShader = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexShader(good, &pShader), D3D_OK);
  UINT uSize = 0;
  // A null buffer asks only for the size. It is 8 DWORDs, or 32 bytes, which runs up to and
  // including the end token.
  ASSERT_EQ(pShader->GetFunction(nullptr, &uSize), D3D_OK);
  ASSERT_EQ(uSize, 8 * sizeof(DWORD));
  std::vector<DWORD> back(8);
  EXPECT_EQ(pShader->GetFunction(back.data(), &uSize), D3D_OK);
  // What comes back is the first 8 tokens of good, without the 0xDEAD that followed the end token.
  EXPECT_EQ(back, std::vector<DWORD>(good, good + 8));
  pShader->Release();
}
