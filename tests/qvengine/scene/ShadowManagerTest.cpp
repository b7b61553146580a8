// The shadow manager as engine start-up makes it: its screen quad, when it
// draws shadows at all, and a frame of a cube throwing its shadow on the
// ground, pixel by pixel against a hand-traced one.
#include "qvengine/scene/ShadowManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/ShadowVolume.h"
#include "tests/qvengine/scene/SceneFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;
using namespace qvtest;

namespace {

using ShadowManager = SceneTest;

TEST_F(ShadowManager, QuadDarkensTheWholeScreenByItsAlpha) {
  ASSERT_NE(g_pShadowManager, nullptr);
  ASSERT_NE(g_pShadowManager->Quad(), nullptr);

  qvcore::QVSetBackgroundColor(255, 255, 255, 255);
  qvcore::QVBeginRender(true);
  UseVertexColour();
  qvcore::QVSetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  qvcore::QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  qvcore::QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  qvcore::QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  qvcore::QVSetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  qvcore::QVSetVertexBuffer(0, g_pShadowManager->Quad(), 20);
  ASSERT_EQ(qvcore::QVDrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
  qvcore::QVEndRender(false);

  // White under black at alpha 95 / 255: 255 x 160 / 255.
  const std::vector<DWORD> pixels = ReadTarget(qvcore::BackBuffer());
  for (size_t i : {size_t{0}, size_t{799}, pixels.size() / 2, pixels.size() - 800, pixels.size() - 1})
    EXPECT_TRUE(NearRGB(pixels[i], 0xA0A0A0)) << "pixel " << i;
}

// The engine's device has a D24S8 depth-stencil buffer; the targets it makes
// for render-to-texture have D16, where the quad would darken everything.
TEST_F(ShadowManager, ShadowsAreOnWhereTheTargetHasStencilBits) {
  EXPECT_TRUE(g_pShadowManager->ShadowsEnabled());
  EXPECT_TRUE(g_pShadowManager->ValidateStencilBuffer());
  const int id = qvcore::QVCreateRenderTarget(800, 600, true, true);
  ASSERT_GT(id, 0);
  qvcore::QVSetRenderTarget(id, false);
  EXPECT_FALSE(g_pShadowManager->ValidateStencilBuffer());
  qvcore::QVSetRenderTarget(qvcore::BackBuffer(), false);
  EXPECT_TRUE(g_pShadowManager->ValidateStencilBuffer());
  qvcore::QVDestroyRenderTarget(id);
}

// Counts what reaches the device.
struct StateCounter : IQVDeviceListener {
  int calls = 0;
  void OnSetRenderState(D3DRENDERSTATETYPE, DWORD) override { ++calls; }
  void OnSetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { ++calls; }
  void OnSetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { ++calls; }
  void OnDraw(D3DPRIMITIVETYPE, UINT) override { ++calls; }
};

// A cube of half size 1 at (0, 2, 0) over a ground at y = 0 (a square of half
// size 1000), seen from (0, 10, -8) looking at (0, 0, -1), under a
// directional light along L = (1, -3, -2) / sqrt(14). The faces +x, -y and
// -z turn away from the light; of them the camera sees only the front (-z).
class ShadowFrame : public SceneTest {
 protected:
  static constexpr float kLight[3] = {1, -3, -2};

  void SetUp() override {
    SceneTest::SetUp();
    auto* camera = new CCamera;
    camera->SetPositionDefault(D3DXVECTOR3(0, 10, -8));
    camera->SetTargetDefault(D3DXVECTOR3(0, 0, -1));
    m_iCamera = g_pCameraManager->RegisterCamera(camera);
    auto* light = new CLight;
    light->SetLightType(QV_LIGHT_FREE_DIRECT);
    light->SetDiffuse(0.8f, 0.8f, 0.8f, 1);
    light->SetAmbient(0.25f, 0.25f, 0.25f, 1);
    light->SetPositionDefault(D3DXVECTOR3(0, 0, 0));
    light->SetTargetDefault(D3DXVECTOR3(kLight[0], kLight[1], kLight[2]));
    m_iLight = g_pLightManager->RegisterLight(light);

    MeshFile groundFile, cubeFile;
    groundFile.AddSquare(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1),
                         1000, Material({0.6f, 0.7f, 0.9f, 1}));
    cubeFile.AddCube(D3DXVECTOR3(0, 2, 0), 1, Material({1.0f, 0.6f, 0.2f, 1}));
    m_pGround = std::make_unique<CMesh>(0, 0);
    m_pCube = std::make_unique<CMesh>(0, 0);
    groundFile.Into(*m_pGround);
    cubeFile.Into(*m_pCube);
    // Both cast, as every mesh of a loaded scene does; the ground faces the
    // light and so throws nothing.
    m_pGround->SetCastShadow(true);
    m_pCube->SetCastShadow(true);
  }

  void TearDown() override {
    m_pGround.reset();
    m_pCube.reset();
    SceneTest::TearDown();
  }

  static int Material(const D3DCOLORVALUE& diffuse) {
    CMaterial m;
    m.m_bLighting = true;
    m.m_Material.Diffuse = diffuse;
    m.m_Material.Ambient = {0.4f, 0.4f, 0.4f, 1};
    return g_pMaterialManager->RegisterMaterial(m);
  }

  // One frame in the scene's order: lights (which register), camera,
  // casters (which register), then the shadows when asked.
  void Frame(bool shadows) {
    qvcore::QVSetBackgroundColor(0, 0, 0, 255);
    qvcore::QVBeginRender(true);
    g_pShadowManager->ResetShadowLights();
    g_pLightManager->DisableLights();
    g_pLightManager->AnimateLight(0, m_iLight);
    g_pLightManager->SetLightState(m_iLight, true);
    g_pLightManager->ExecuteLightStates();
    g_pCameraManager->SetActiveCam(m_iCamera);
    g_pCameraManager->Update(0);
    g_pShadowManager->ResetShadowMeshes();
    for (CMesh* mesh : {m_pGround.get(), m_pCube.get()}) {
      mesh->Animate(0);
      mesh->Render();
    }
    if (shadows) g_pShadowManager->RenderShadows();
    qvcore::QVEndRender(false);
  }

  int m_iCamera = 0;
  int m_iLight = 0;
  std::unique_ptr<CMesh> m_pGround, m_pCube;
};

// What a ray from the camera meets: nothing, the ground in light or in
// shadow, or the cube's top, front or another face.
enum Surface { kNone, kGroundLit, kGroundShadowed, kCubeTop, kCubeFront, kCubeOther };

// The ray p + t d against the cube [-1, 1] x [1, 3] x [-1, 1]: the entry
// distance and the axis entered through, or false.
bool HitCube(const D3DXVECTOR3& p, const D3DXVECTOR3& d, float* t, int* axis) {
  const float lo[3] = {-1, 1, -1}, hi[3] = {1, 3, 1};
  const float o[3] = {p.x, p.y, p.z}, v[3] = {d.x, d.y, d.z};
  float enter = 0, leave = 1e30f;
  *axis = -1;
  for (int k = 0; k < 3; ++k) {
    if (v[k] == 0) {
      if (o[k] < lo[k] || o[k] > hi[k]) return false;
      continue;
    }
    float a = (lo[k] - o[k]) / v[k], b = (hi[k] - o[k]) / v[k];
    if (a > b) std::swap(a, b);
    if (a > enter) enter = a, *axis = k;
    leave = std::min(leave, b);
  }
  *t = enter;
  return enter <= leave;
}

// Traced by hand: the camera's ray through a point of the screen, the ground
// point it meets, and from there a ray back towards the light.
Surface Trace(const D3DXMATRIX& inverseViewProj, float sx, float sy) {
  const D3DXVECTOR3 eye(0, 10, -8);
  D3DXVECTOR3 ndc(sx / 400.0f - 1.0f, 1.0f - sy / 300.0f, 0.5f), far;
  D3DXVec3TransformCoord(&far, &ndc, &inverseViewProj);
  const D3DXVECTOR3 d = far - eye;
  float t;
  int axis;
  if (HitCube(eye, d, &t, &axis)) {
    if (axis == 1) return kCubeTop;
    if (axis == 2) return kCubeFront;
    return kCubeOther;
  }
  if (d.y >= 0) return kNone;
  const D3DXVECTOR3 ground = eye + d * (-eye.y / d.y);
  const D3DXVECTOR3 towardsLight(-1, 3, 2);
  return HitCube(ground, towardsLight, &t, &axis) ? kGroundShadowed : kGroundLit;
}

// A pixel whose neighbourhood (a pixel either way) traces to one surface; kNone where it does not.
Surface Certain(const D3DXMATRIX& inverseViewProj, int x, int y) {
  const Surface centre = Trace(inverseViewProj, x + 0.5f, y + 0.5f);
  for (float dx : {-1.0f, 1.0f})
    for (float dy : {-1.0f, 1.0f})
      if (Trace(inverseViewProj, x + 0.5f + dx, y + 0.5f + dy) != centre) return kNone;
  return centre;
}

// The colour under the quad's black at alpha 95: each channel times 160 / 255, rounded.
DWORD Darkened(DWORD c) {
  DWORD out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= static_cast<DWORD>(std::lround(((c >> shift) & 0xFF) * 160 / 255.0)) << shift;
  return out;
}

TEST_F(ShadowFrame, DarkensWhatTheCubeHidesFromTheLightAndLeavesTheStencilClean) {
  Frame(false);
  const std::vector<DWORD> plain = ReadTarget(qvcore::BackBuffer());
  Frame(true);
  const std::vector<DWORD> shadowed = ReadTarget(qvcore::BackBuffer());
  EXPECT_EQ(g_pShadowManager->ShadowMeshes().size(), 2u);
  EXPECT_EQ(g_pShadowManager->ShadowLights().size(), 1u);
  EXPECT_EQ(m_pGround->ShadowVolume()->VertexCount(), 0u) << "the ground faces the light";
  EXPECT_GT(m_pCube->ShadowVolume()->VertexCount(), 0u);

  D3DXMATRIX view, projection, viewProj, inverse;
  qvcore::QVGetTransform(D3DTS_VIEW, view);
  qvcore::QVGetTransform(D3DTS_PROJECTION, projection);
  D3DXMatrixMultiply(&viewProj, &view, &projection);
  ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &viewProj), nullptr);

  int counted[6] = {};
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const size_t i = static_cast<size_t>(y) * 800 + x;
      const DWORD before = plain[i] & 0xFFFFFF, after = shadowed[i] & 0xFFFFFF;
      const Surface s = Certain(inverse, x, y);
      ++counted[s];
      const bool dark = s == kGroundShadowed || s == kCubeFront;
      if (s == kNone) {
        // Along an edge: either in shadow or not, never anything else.
        ASSERT_TRUE(after == before || after == Darkened(before)) << x << ", " << y;
      } else {
        ASSERT_EQ(after, dark ? Darkened(before) : before) << x << ", " << y << " surface " << s;
      }
    }
  // The frame shows a good piece of each.
  EXPECT_GT(counted[kGroundLit], 300000);
  EXPECT_GT(counted[kGroundShadowed], 3000);
  EXPECT_GT(counted[kCubeTop], 3000);
  EXPECT_GT(counted[kCubeFront], 3000);
  EXPECT_EQ(counted[kCubeOther], 0);
  // The lit ground is the material under the light: N.L = 3 / sqrt(14).
  EXPECT_TRUE(NearRGB(plain[599 * 800], LitColor({0.6f, 0.7f, 0.9f, 1}, {0.8f, 0.8f, 0.8f, 1}, 3 / std::sqrt(14.0f),
                                                 {0.4f, 0.4f, 0.4f, 1}, {0.25f, 0.25f, 0.25f, 1})));

  // A white quad over the frame where the stencil is still 0: all of it.
  qvcore::QVBeginRender(false);
  UseVertexColour();
  qvcore::QVSetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  qvcore::QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  qvcore::QVSetRenderState(D3DRS_STENCILENABLE, TRUE);
  qvcore::QVSetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  qvcore::QVSetRenderState(D3DRS_STENCILREF, 0);
  qvcore::QVSetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  DrawQuad(0, 0, 800, 600, 0xFFFFFFFF);
  qvcore::QVSetRenderState(D3DRS_STENCILENABLE, FALSE);
  qvcore::QVEndRender(false);
  const std::vector<DWORD> white = ReadTarget(qvcore::BackBuffer());
  EXPECT_EQ(std::count_if(white.begin(), white.end(), [](DWORD c) { return (c & 0xFFFFFF) != 0xFFFFFF; }), 0);
}

TEST_F(ShadowFrame, WithoutLightsNothingIsDrawnAndNoStateChanges) {
  Frame(false);
  const std::vector<DWORD> plain = ReadTarget(qvcore::BackBuffer());
  qvcore::QVBeginRender(false);
  g_pShadowManager->ResetShadowLights();
  ASSERT_EQ(g_pShadowManager->ShadowMeshes().size(), 2u);
  qvcore::QVUpdateStates();
  StateCounter counter;
  qvcore::Device()->QVSetListener(&counter);
  g_pShadowManager->RenderShadows();
  qvcore::QVUpdateStates();
  qvcore::Device()->QVSetListener(nullptr);
  qvcore::QVEndRender(false);
  EXPECT_EQ(counter.calls, 0);
  EXPECT_EQ(m_pCube->ShadowVolume()->VertexCount(), 0u) << "no volume built";
  EXPECT_EQ(ReadTarget(qvcore::BackBuffer()), plain);
}

}  // namespace
