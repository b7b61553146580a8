// Skinned meshes: the skin records turned into per-render-vertex records, the
// deformation on known bone matrices worked out by hand, and skinned squares
// drawn headless where their bones' tracks move them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "qvengine/scene/Mesh.h"
#include "tests/qvengine/scene/SceneFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;
using namespace qvtest;

namespace {

D3DXQUATERNION AboutZ(float angle) { return D3DXQUATERNION(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Loads the arrays with their skin records and prepares the mesh as the
// loader prepares a skinned one.
void PrepareSkinned(CMesh& mesh, const MeshFile& file, const std::vector<_sAniVertex>& records,
                    const std::vector<CObject*>& bones) {
  mesh.SetFilePositions(file.positions.data(), static_cast<unsigned>(file.positions.size()));
  mesh.SetFileNormals(file.normals.data(), static_cast<unsigned>(file.normals.size()));
  mesh.SetFileTexCoords(file.uv.data(), static_cast<unsigned>(file.uv.size()));
  for (_sFace f : file.faces) mesh.AddFace(&f, false);
  mesh.SkinRecords() = records;
  mesh.Bones() = bones;
  mesh.SetSkinned(true);
  mesh.SetRecalcBoundingBox(QV_RECALC_BOUNDINGBOX);
  ASSERT_EQ(mesh.Prepare4Rendering3DD(QV_PREP_UPDATE_VBS, 0, false), 0);
  mesh.PrepareSkinAndBones();
}

_sFace Face(unsigned a, unsigned b, unsigned c, unsigned texA) {
  _sFace f{};
  f.a = a, f.b = b, f.c = c;
  f.texA = texA, f.texB = b, f.texC = c;
  f.colorA = f.colorB = f.colorC = ~0u;
  f.neighbour[0] = f.neighbour[1] = f.neighbour[2] = -1;
  return f;
}

// A fan of three faces round file vertex 0, which has other texture
// coordinates in each face (three render vertices); file vertex 4 lies on
// vertex 1. Bones: node ids 7 and 9.
class Skin : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_File.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    m_File.normals.assign(5, D3DXVECTOR3(1, 0, 0));
    m_File.uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}};
    m_File.faces = {Face(0, 1, 2, 0), Face(0, 2, 3, 4), Face(0, 3, 4, 5)};
    m_A.SetNodeID(7);
    m_B.SetNodeID(9);
    m_pMesh = std::make_unique<CMesh>(0, 0);
    PrepareSkinned(*m_pMesh, m_File,
                   {
                       {0, {2, 2}, {7, 9}},                    // 0.5 / 0.5
                       {1, {0.5f}, {9}},                       // one weight: stays 0.5
                       {2, {0.25f, 0.25f, 0.5f}, {7, 9, 42}},  // no bone 42: 0.5 / 0.5 of the others
                       {3, {0, 0}, {7, 9}},                    // weights add up to zero: dropped
                       {9, {1}, {7}},                          // no such vertex: dropped
                   },
                   {&m_A, &m_B});
  }

  void TearDown() override {
    m_pMesh.reset();
    SceneTest::TearDown();
  }

  const VERTEX2TEX& Rest(size_t i) const { return m_pMesh->RestVertices()[i]; }

  MeshFile m_File;
  CObject m_A, m_B;
  std::unique_ptr<CMesh> m_pMesh;
};

TEST_F(Skin, PreparationGivesRenderVerticesBoneIndicesAndNormalisedWeights) {
  const std::vector<_sAniVertex>& records = m_pMesh->SkinRecords();
  ASSERT_EQ(records.size(), 5u);
  struct {
    D3DXVECTOR3 rest;
    std::vector<float> weights;
    std::vector<int> bones;
  } expected[] = {
      {{0, 0, 0}, {0.5f, 0.5f}, {0, 1}},
      {{1, 0, 0}, {0.5f}, {1}},
      {{0, 1, 0}, {0.5f, 0.5f}, {0, 1}},
      // The two further render vertices of file vertex 0, appended.
      {{0, 0, 0}, {0.5f, 0.5f}, {0, 1}},
      {{0, 0, 0}, {0.5f, 0.5f}, {0, 1}},
  };
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_LT(records[i].vertex, m_pMesh->RestVertices().size());
    EXPECT_EQ(Rest(records[i].vertex).position, expected[i].rest);
    EXPECT_EQ(records[i].weights, expected[i].weights);
    EXPECT_EQ(records[i].bones, expected[i].bones);
  }
  EXPECT_NE(records[0].vertex, records[3].vertex);
  EXPECT_NE(records[3].vertex, records[4].vertex);
  EXPECT_NE(Rest(records[0].vertex).tu0, Rest(records[3].vertex).tu0);
  // Seam pairs: the three copies of vertex 0 among themselves, and vertices
  // 1 and 4; first before second.
  ASSERT_EQ(m_pMesh->SeamPairs().size(), 4u);
  for (const auto& [first, second] : m_pMesh->SeamPairs()) {
    EXPECT_LT(first, second);
    EXPECT_EQ(Rest(first).position, Rest(second).position);
  }
}

TEST_F(Skin, DeformedVerticesAreTheWeightedSumsOfTheBonePoses) {
  // Bone A at its bind pose; bone B bound at (1, 0, 0), now turned 90 degrees
  // about z and moved to (1, 0, 3): B takes p to Rz(p - (1, 0, 0)) + (1, 0, 3).
  m_A.SetBindMatrix(Translation(1, 0, 0));
  m_A.SetRenderMatrix(Translation(1, 0, 0));
  m_B.SetBindMatrix(Translation(1, 0, 0));
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
  m_B.SetRenderMatrix(turn * Translation(1, 0, 3));
  m_pMesh->SetRenderMatrix(Translation(5, 5, 5));
  ASSERT_EQ(m_pMesh->DeformOnSkeleton(), 0);

  // B moves (0,0,0) to (1,-1,3), (1,0,0) to (1,0,3), (0,1,0) to (0,-1,3) and
  // turns the normal (1,0,0) into (0,1,0).
  const struct {
    D3DXVECTOR3 rest, position, normal;
  } cases[] = {
      {{0, 0, 0}, {0.5f, -0.5f, 1.5f}, {0.5f, 0.5f, 0}},  // half A, half B
      {{1, 0, 0}, {1, 0, 1.5f}, {0.5f, 0.5f, 0}},         // single weight 0.5: halfway from rest to B
      {{0, 1, 0}, {0, 0, 1.5f}, {0.5f, 0.5f, 0}},         // half A, half B
      {{-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}},                // its record was dropped: at rest
  };
  const auto& vertices = m_pMesh->RenderVertices();
  int checked = 0;
  for (const auto& c : cases) {
    for (size_t i = 0; i < vertices.size(); ++i) {
      if (Rest(i).position != c.rest) continue;
      SCOPED_TRACE(i);
      ++checked;
      EXPECT_TRUE(Near(vertices[i].position, c.position))
          << vertices[i].position.x << " " << vertices[i].position.y << " " << vertices[i].position.z;
      // File vertex 4 shares vertex 1's rest position but has no record: the
      // seam keeps its position with vertex 1, its normal stays at rest.
      if (c.rest != D3DXVECTOR3(1, 0, 0) || i == m_pMesh->SkinRecords()[1].vertex) {
        EXPECT_TRUE(Near(vertices[i].normal, c.normal));
      }
      EXPECT_EQ(vertices[i].tu0, Rest(i).tu0);
    }
  }
  EXPECT_EQ(checked, 7);
  EXPECT_EQ(m_pMesh->RenderMatrix(), g_mtrxIdentity);
  EXPECT_EQ(m_pMesh->GetWorldMatrix(), g_mtrxIdentity);
  D3DXMATRIX skinB;
  D3DXMatrixMultiply(&skinB, &m_B.GetInverseBindMatrix(), &m_B.GetRenderMatrix());
  EXPECT_EQ(m_B.GetSkinMatrix(), skinB);

  // The skeleton's box spans the bones' places, not the skin.
  ASSERT_EQ(m_pMesh->CalcBoundingBoxOfBones(), 0);
  const _s3DBOX& box = m_pMesh->BoundingBox();
  EXPECT_EQ(D3DXVECTOR3(box.fMinX, box.fMinY, box.fMinZ), D3DXVECTOR3(1, 0, 0));
  EXPECT_EQ(D3DXVECTOR3(box.fMaxX, box.fMaxY, box.fMaxZ), D3DXVECTOR3(1, 0, 3));
}

TEST_F(Skin, BonesAtTheirBindPoseLeaveEveryVertexAtRest) {
  D3DXMATRIX pose;
  const D3DXVECTOR3 axis(0.3f, -1.1f, 2.0f);
  D3DXMatrixRotationAxis(&pose, &axis, 1.2f);
  pose._41 = 4, pose._42 = -2, pose._43 = 7;
  for (CObject* bone : {&m_A, &m_B}) {
    bone->SetBindMatrix(pose);
    bone->SetRenderMatrix(pose);
  }
  ASSERT_EQ(m_pMesh->DeformOnSkeleton(), 0);
  for (size_t i = 0; i < m_pMesh->RenderVertices().size(); ++i) {
    EXPECT_TRUE(Near(m_pMesh->RenderVertices()[i].position, Rest(i).position)) << i;
    EXPECT_TRUE(Near(m_pMesh->RenderVertices()[i].normal, Rest(i).normal)) << i;
  }
}

// Seam pairs are every pair (i, j > i) of render vertices on one place, in
// that order, whatever the order the vertices come in: positions equal,
// within the test's 1e-6, just past it, at large values where 1e-6 is below
// a float's step, signed zeros, infinities and NaN.
TEST_F(Skin, SeamPairsAreEveryPairOfVerticesOnOnePlaceInIndexOrder) {
  const float inf = INFINITY, nan = NAN;
  const D3DXVECTOR3 places[] = {
      {0, 0, 0},         {1, 2, 3},         {0.0000005f, 0, 0}, {1, 2, 3.0000009f}, {1, 2, 3.000003f},
      {-0.0f, 0, -0.0f}, {1000, 5, 5},      {1000.0001f, 5, 5}, {1000, 5, 5},       {inf, 1, 1},
      {inf, 1, 1},       {-inf, 1, 1},      {-inf, 1, 1},       {nan, 1, 1},        {nan, 1, 1},
      {1, nan, 3},       {0.000002f, 0, 0}, {1, 2, 3},          {0.0000015f, 0, 0}, {-0.0000009f, 0, 0},
  };
  CMesh mesh(0, 0);
  for (const D3DXVECTOR3& p : places) {
    VERTEX2TEX v{};
    v.position = p;
    mesh.AddVertex(v);
  }
  mesh.PrepareSkinAndBones();
  std::vector<std::pair<unsigned, unsigned>> expected;
  const unsigned n = sizeof(places) / sizeof(places[0]);
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = i + 1; j < n; ++j)
      if (same(places[i].x, places[j].x) && same(places[i].y, places[j].y) && same(places[i].z, places[j].z))
        expected.emplace_back(i, j);
  EXPECT_EQ(mesh.SeamPairs(), expected);
  // The cases the list is there for.
  for (std::pair<unsigned, unsigned> pair : {std::pair{0u, 2u}, {0u, 5u}, {1u, 3u}, {6u, 8u}, {9u, 10u}, {11u, 12u}})
    EXPECT_NE(std::find(expected.begin(), expected.end(), pair), expected.end()) << pair.first << ", " << pair.second;
  for (std::pair<unsigned, unsigned> pair : {std::pair{1u, 4u}, {6u, 7u}, {13u, 14u}, {0u, 16u}})
    EXPECT_EQ(std::find(expected.begin(), expected.end(), pair), expected.end()) << pair.first << ", " << pair.second;
}

TEST_F(Skin, MeshWithoutBonesGetsABoxThatHoldsNoPoint) {
  CMesh mesh(0, 0);
  PrepareSkinned(mesh, m_File, {{0, {1}, {7}}}, {});
  EXPECT_TRUE(mesh.SkinRecords().empty());
  ASSERT_EQ(mesh.DeformOnSkeleton(), 0);
  mesh.CalcBoundingBoxOfBones();
  EXPECT_EQ(mesh.BoundingBox().fMinX, 999999995904.0f);
  EXPECT_EQ(mesh.BoundingBox().fMaxZ, -999999995904.0f);
}

// Skinned squares drawn through the camera at (0, 0, -5) (field of view 0.8,
// 800 x 600): a point (x, y, 0) lands on pixel (400 + k x, 300 - k y) with
// k = cot(0.4) x 0.75 / 5 x 400 = cot(0.4) / 5 x 300 = 141.91. White where a
// square is, black elsewhere.
class SkinRender : public SceneTest {
 protected:
  static constexpr float kHalf = 0.25f;  // the square's half size: 35.48 pixels
  static constexpr float kPixelsPerUnit = 141.91f;

  void SetUp() override {
    SceneTest::SetUp();
    auto* camera = new CCamera;
    camera->SetPositionDefault(D3DXVECTOR3(0, 0, -5));
    camera->SetTargetDefault(D3DXVECTOR3(0, 0, 0));
    g_pCameraManager->SetActiveCam(g_pCameraManager->RegisterCamera(camera));
    auto* light = new CLight;
    light->SetLightType(QV_LIGHT_FREE_DIRECT);
    light->SetPositionDefault(D3DXVECTOR3(0, 0, 0));
    light->SetTargetDefault(D3DXVECTOR3(0, 0, 1));
    m_iLight = g_pLightManager->RegisterLight(light);
    CMaterial white;
    white.m_bLighting = true;
    white.m_Material.Diffuse = {1, 1, 1, 1};
    m_File.AddFrontSquare(D3DXVECTOR3(0, 0, 0), kHalf, g_pMaterialManager->RegisterMaterial(white));
  }

  void TearDown() override {
    m_pMesh.reset();
    SceneTest::TearDown();
  }

  // Every vertex of the square on the same influences.
  void Skinned(const std::vector<float>& weights, const std::vector<int>& ids, const std::vector<CObject*>& bones) {
    std::vector<_sAniVertex> records;
    for (unsigned v = 0; v < m_File.positions.size(); ++v) records.push_back({v, weights, ids});
    m_pMesh = std::make_unique<CMesh>(0, 0);
    PrepareSkinned(*m_pMesh, m_File, records, bones);
  }

  // Bind poses at time 0, as the loader takes them, then a frame at the time.
  void Draw(const std::vector<CObject*>& bones, int time) {
    for (CObject* bone : bones) {
      bone->Animate(0);
      bone->SetBindMatrix(bone->GetWorldMatrix());
      bone->Animate(time);
    }
    qvcore::QVSetBackgroundColor(0, 0, 0, 255);
    qvcore::QVBeginRender(true);
    g_pLightManager->AnimateLight(0, m_iLight);
    g_pLightManager->SetLightState(m_iLight, true);
    g_pLightManager->ExecuteLightStates();
    g_pCameraManager->Update(0);
    m_pMesh->Animate(time);
    EXPECT_EQ(m_pMesh->Render(), 0);
    qvcore::QVEndRender(false);
  }

  MeshFile m_File;
  int m_iLight = 0;
  std::unique_ptr<CMesh> m_pMesh;
};

TEST_F(SkinRender, BoneTurnedByItsTrackCarriesTheSquareRoundItsPivot) {
  // The bone sits at (1, 0, 0) and turns 90 degrees about z in a second: the
  // square round the origin (offset (-1, 0) from the pivot) goes to offset
  // (0, -1), centred on (1, -1, 0): pixels 506.4 to 577.4 across, 406.4 to
  // 477.4 down.
  CObject bone;
  bone.SetNodeID(3);
  bone.SetPositionDefault(D3DXVECTOR3(1, 0, 0));
  bone.AddRotationKeyLinear(0, AboutZ(0));
  bone.AddRotationKeyLinear(1000, AboutZ(D3DX_PI / 2));
  Skinned({1}, {3}, {&bone});
  Draw({&bone}, 0);
  EXPECT_EQ(ScreenPixel(400, 300), 0xFFFFFFu) << "at rest at time 0";
  EXPECT_EQ(ScreenPixel(542, 442), 0u);
  Draw({&bone}, 1000);
  EXPECT_EQ(ScreenPixel(400, 300), 0u);
  EXPECT_EQ(ScreenPixel(542, 442), 0xFFFFFFu);
  // The rest corner (0.25, 0.25) went to (0.75, -0.75): pixel (506.4, 406.4).
  EXPECT_EQ(ScreenPixel(507, 407), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(505, 407), 0u);
  EXPECT_EQ(ScreenPixel(507, 405), 0u);
  // The box of the skeleton is the bone's place.
  EXPECT_FLOAT_EQ(m_pMesh->BoundingBox().fMinX, 1.0f);
}

TEST_F(SkinRender, WeightsShareTheSquareBetweenItsBones) {
  // Bone A stays at the origin; bone B's track moves it from the origin to
  // (2, 0, 0) in a second. The square's centre moves by the weighted share of
  // B's 2 units.
  const struct {
    const char* what;
    std::vector<float> weights;
    std::vector<int> ids;
    int time;
    float shift;
  } cases[] = {
      {"all on B", {1}, {9}, 1000, 2},
      {"all on B, halfway in time", {1}, {9}, 500, 1},
      {"single weight 0.5 on B", {0.5f}, {9}, 1000, 1},
      {"weights 2 and 2", {2, 2}, {7, 9}, 1000, 1},
      {"weights 1 and 3", {1, 3}, {7, 9}, 1000, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CObject a, b;
    a.SetNodeID(7);
    b.SetNodeID(9);
    b.AddPositionKeyLinear(0, D3DXVECTOR3(0, 0, 0));
    b.AddPositionKeyLinear(1000, D3DXVECTOR3(2, 0, 0));
    Skinned(c.weights, c.ids, {&a, &b});
    Draw({&a, &b}, c.time);
    const float centre = 400 + kPixelsPerUnit * c.shift, half = kPixelsPerUnit * kHalf;
    EXPECT_EQ(ScreenPixel(static_cast<int>(centre), 300), 0xFFFFFFu) << centre;
    EXPECT_EQ(ScreenPixel(static_cast<int>(std::ceil(centre - half)) + 1, 300), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(static_cast<int>(std::floor(centre - half)) - 1, 300), 0u);
    EXPECT_EQ(ScreenPixel(static_cast<int>(std::floor(centre + half)) + 2, 300), 0u);
    EXPECT_EQ(ScreenPixel(400, 300), 0u);
    m_pMesh.reset();
  }
}

}  // namespace
