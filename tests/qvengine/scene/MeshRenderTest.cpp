// Meshes drawn headless through the device: lighting, specular, textures,
// the camera's projection, culling and the scene fixture, each pixel worked
// out from the lighting formula.
#include <cmath>

#include "platform/imagewrite/imagewrite.h"
#include "tests/qvengine/scene/SceneFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;
using namespace qvtest;

namespace {

constexpr D3DCOLORVALUE kBlack = {0, 0, 0, 1};
constexpr D3DCOLORVALUE kWhite = {1, 1, 1, 1};

class MeshRender : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_pCamera = new CCamera;
    m_pCamera->SetPositionDefault(D3DXVECTOR3(0, 0, -5));
    m_pCamera->SetTargetDefault(D3DXVECTOR3(0, 0, 0));
    g_pCameraManager->SetActiveCam(g_pCameraManager->RegisterCamera(m_pCamera));
    m_pLight = new CLight;
    m_iLight = g_pLightManager->RegisterLight(m_pLight);
  }

  // Meshes release their buffers before the device goes.
  void TearDown() override {
    m_vMeshes.clear();
    SceneTest::TearDown();
  }

  // A square of half size 1 at the origin facing the camera, in one material.
  CMesh* Square(const CMaterial& material) {
    CMaterial m = material;
    MeshFile file;
    file.AddFrontSquare(D3DXVECTOR3(0, 0, 0), 1.0f, g_pMaterialManager->RegisterMaterial(m));
    auto* mesh = new CMesh(0, 0);
    file.Into(*mesh);
    m_vMeshes.emplace_back(mesh);
    return mesh;
  }

  static CMaterial Lit(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient = kBlack) {
    CMaterial m;
    m.m_bLighting = true;
    m.m_Material.Diffuse = diffuse;
    m.m_Material.Ambient = ambient;
    return m;
  }

  // The light as the kind says, placed at position, aimed at target.
  void PlaceLight(unsigned char kind, const D3DXVECTOR3& position, const D3DXVECTOR3& target) {
    m_pLight->SetLightType(kind);
    m_pLight->SetPositionDefault(position);
    m_pLight->SetTargetDefault(target);
  }

  void Draw(CMesh* mesh) {
    qvcore::QVSetBackgroundColor(0, 0, 0, 255);
    qvcore::QVBeginRender(true);
    g_pLightManager->AnimateLight(0, m_iLight);
    g_pLightManager->SetLightState(m_iLight, true);
    g_pLightManager->ExecuteLightStates();
    g_pCameraManager->Update(0);
    mesh->Animate(0);
    EXPECT_EQ(mesh->Render(), 0);
    qvcore::QVEndRender(false);
  }

  CCamera* m_pCamera = nullptr;
  CLight* m_pLight = nullptr;
  int m_iLight = 0;
  std::vector<std::unique_ptr<CMesh>> m_vMeshes;
};

TEST_F(MeshRender, DirectionalLightGivesDiffuseTimesCosinePlusAmbient) {
  const D3DCOLORVALUE diffuse = {0.8f, 0.6f, 0.4f, 1}, ambient = {0.2f, 0.4f, 0.2f, 1};
  const D3DCOLORVALUE lightDiffuse = {1.0f, 0.5f, 1.0f, 1}, lightAmbient = {0.25f, 0.25f, 0.25f, 1};
  CMesh* square = Square(Lit(diffuse, ambient));
  m_pLight->SetDiffuse(lightDiffuse.r, lightDiffuse.g, lightDiffuse.b, 1);
  m_pLight->SetAmbient(lightAmbient.r, lightAmbient.g, lightAmbient.b, 1);
  // The light shines along (sin a, 0, cos a); the square faces -z, so N.L = cos a.
  for (float degrees : {0.0f, 60.0f, 89.0f, 120.0f}) {
    const float a = D3DXToRadian(degrees);
    PlaceLight(QV_LIGHT_FREE_DIRECT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(std::sin(a), 0, std::cos(a)));
    Draw(square);
    const DWORD expected = LitColor(diffuse, lightDiffuse, std::cos(a), ambient, lightAmbient);
    EXPECT_TRUE(NearRGB(ScreenPixel(400, 300), expected)) << degrees << " degrees: " << std::hex << expected;
    EXPECT_TRUE(NearRGB(ScreenPixel(500, 200), expected)) << degrees << " degrees";
  }
}

TEST_F(MeshRender, PointLightReachesOnlyWithinItsRange) {
  const D3DCOLORVALUE diffuse = {1, 1, 1, 1}, ambient = {0.5f, 0.5f, 0.5f, 1};
  const D3DCOLORVALUE lightAmbient = {0.2f, 0.2f, 0.2f, 1};
  CMesh* square = Square(Lit(diffuse, ambient));
  m_pLight->SetAmbient(lightAmbient.r, lightAmbient.g, lightAmbient.b, 1);
  PlaceLight(QV_LIGHT_OMNI, D3DXVECTOR3(0, 0, -2), D3DXVECTOR3(0, 0, 0));
  // Lit per vertex: every corner is sqrt(6) from the light with N.L = 2 / sqrt(6),
  // and the centre is between corners. Outside the range even the light's
  // ambient part is gone.
  struct {
    float range;
    DWORD expected;
  } cases[] = {{3.0f, LitColor(diffuse, kWhite, 2 / std::sqrt(6.0f), ambient, lightAmbient)}, {2.0f, 0x000000}};
  for (const auto& c : cases) {
    D3DLIGHT9 data = m_pLight->LightData();
    data.Range = c.range;
    m_pLight->SetLightData(data);
    Draw(square);
    EXPECT_TRUE(NearRGB(ScreenPixel(400, 300), c.expected)) << "range " << c.range;
  }
}

TEST_F(MeshRender, SpecularHighlightIsAddedOnlyForSpecularMaterials) {
  CMaterial shiny = Lit({0.25f, 0.25f, 0.25f, 1});
  shiny.m_Material.Specular = {1, 0.5f, 0, 1};
  shiny.m_Material.Power = 8;
  m_pLight->SetSpecular(1, 1, 1, 1);
  PlaceLight(QV_LIGHT_FREE_DIRECT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
  // The viewer is local: at corner (1, 1, 5) of camera space V = -P / |P|,
  // L = (0, 0, -1), H = (V + L) / |V + L|, N = (0, 0, -1): spec = (N.H)^8,
  // the same at every corner.
  const D3DXVECTOR3 p(1, 1, 5);
  D3DXVECTOR3 v = -p / D3DXVec3Length(&p), h = v + D3DXVECTOR3(0, 0, -1);
  const float nh = -h.z / D3DXVec3Length(&h), spec = std::pow(nh, 8.0f);
  for (bool specular : {false, true}) {
    shiny.m_bSpecular = specular;
    Draw(Square(shiny));
    const float extra = specular ? spec : 0.0f;
    const DWORD expected = LitColor({0.25f + extra, 0.25f + extra * 0.5f, 0.25f, 1}, kWhite, 1, kBlack, kBlack);
    EXPECT_TRUE(NearRGB(ScreenPixel(400, 300), expected)) << "specular " << specular << std::hex << " " << expected;
  }
  EXPECT_GT(spec, 0.5f);
}

TEST_F(MeshRender, TextureIsModulatedByTheLitDiffuseColour) {
  std::vector<unsigned char> texels;
  for (int i = 0; i < 4; ++i) texels.insert(texels.end(), {200, 100, 50, 255});
  ASSERT_TRUE(QVWritePNG("wood.png", 2, 2, texels.data(), 8));
  CMaterial wood = Lit({0.5f, 1, 0.8f, 1});
  ASSERT_EQ(wood.LoadTexture("wood.png", 0), 0);
  PlaceLight(QV_LIGHT_FREE_DIRECT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
  Draw(Square(wood));
  // (200, 100, 50) x (0.5, 1, 0.8).
  EXPECT_TRUE(NearRGB(ScreenPixel(400, 300), 0x646428));
}

TEST_F(MeshRender, CameraProjectsTheSquaresEdgesOntoKnownPixels) {
  CMesh* square = Square(Lit(kWhite));
  PlaceLight(QV_LIGHT_FREE_DIRECT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
  Draw(square);
  // Corner (1, 1, 0) is 5 in front of the camera: with c = cot(0.4),
  // x = (1 + c / (4 / 3) / 5) 400 = 541.91 and y = (1 - c / 5) 300 = 158.09.
  // Pixel centres sit on whole numbers.
  const float c = std::cos(0.4f) / std::sin(0.4f);
  EXPECT_NEAR((1 + c * 0.75f / 5) * 400, 541.91f, 0.01f);
  EXPECT_EQ(ScreenPixel(541, 300), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(542, 300), 0u);
  EXPECT_EQ(ScreenPixel(400, 159), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(400, 158), 0u);
  // The mirror corner (-1, -1) at (258.09, 441.91).
  EXPECT_EQ(ScreenPixel(259, 441), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(258, 441), 0u);
  EXPECT_EQ(ScreenPixel(259, 442), 0u);
}

TEST_F(MeshRender, MeshesThatDrawNothingStillRenderTheirChildren) {
  enum Case { kCulled, kReplaced, kHidden, kBadMaterial };
  for (Case c : {kCulled, kReplaced, kHidden, kBadMaterial}) {
    CMesh* parent = Square(Lit({1, 0, 0, 1}));
    CMesh* child = Square(Lit({0, 1, 0, 1}));
    child->SetPositionDefault(D3DXVECTOR3(2.5f, 0, 0));  // right of the parent, around pixel 754
    parent->AddChild(child);
    if (c == kCulled) {
      parent->SetPositionDefault(D3DXVECTOR3(0, 0, -20));  // behind the camera
      child->SetPositionDefault(D3DXVECTOR3(2.5f, 0, 20));
      parent->SetCullingMode(1);
    }
    if (c == kReplaced) parent->SetReplaced(true);
    if (c == kHidden) parent->SetHidden(true);
    if (c == kBadMaterial) {
      MeshFile file;
      file.AddFrontSquare(D3DXVECTOR3(0, 0, 0), 1.0f, 999);
      auto* bad = new CMesh(0, 0);
      bad->SetObjectName("unmatched");
      file.Into(*bad);
      bad->AddChild(child);
      m_vMeshes.emplace_back(bad);
      parent = bad;
    }
    PlaceLight(QV_LIGHT_FREE_DIRECT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
    Draw(parent);
    Draw(parent);
    EXPECT_EQ(ScreenPixel(400, 300), 0u) << c;
    EXPECT_TRUE(NearRGB(ScreenPixel(754, 300), 0x00FF00)) << c;
  }
  // The material past the registry is reported once, however often drawn.
  std::string log = ReadText("DizizeDa.log");
  const std::string line = "Mesh 'unmatched': material 999 is not registered, its faces are not drawn";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
  EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_OK);
}

TEST_F(MeshRender, CodeBuiltSceneMovesItsLitCubeAlongItsTracks) {
  CTestScene scene;
  const TestSceneValues& k = scene.values;
  const DWORD plate = LitColor(k.plateDiffuse, k.lightDiffuse, 1, k.ambient, k.lightAmbient);
  const DWORD front = LitColor(k.cubeDiffuse, k.lightDiffuse, 1, k.ambient, k.lightAmbient);
  const DWORD turned = LitColor(k.cubeDiffuse, k.lightDiffuse, std::sqrt(0.5f), k.ambient, k.lightAmbient);
  // The cube's front at depth 9: x = -2 lands on (1 - 2 c / (4 / 3) / 9) 400 = 242.3.
  scene.Render(0);
  EXPECT_TRUE(NearRGB(ScreenPixel(242, 300), front));
  EXPECT_TRUE(NearRGB(ScreenPixel(400, 300), plate));
  EXPECT_TRUE(NearRGB(ScreenPixel(600, 300), plate));
  EXPECT_EQ(ScreenPixel(790, 5), 0u);  // the plate ends at x = 4: pixel 636
  // Half way: the plate has brought the cube to the middle, turned by 45
  // degrees; both faces in view meet the light at 45 degrees.
  scene.Render(500);
  EXPECT_TRUE(NearRGB(ScreenPixel(380, 300), turned));
  EXPECT_TRUE(NearRGB(ScreenPixel(420, 300), turned));
  EXPECT_TRUE(NearRGB(ScreenPixel(242, 300), plate));
  // The end: a quarter turn shows a side face square to the light, at x = +2.
  scene.Render(1000);
  EXPECT_TRUE(NearRGB(ScreenPixel(558, 300), front));
  EXPECT_TRUE(NearRGB(ScreenPixel(242, 300), plate));
}

}  // namespace
