// Bump-mapped meshes: the tangent space their vertices get from the faces'
// texture coordinates, read back from the vertex buffers.
#include <cmath>
#include <vector>

#include "qvengine/scene/Mesh.h"
#include "tests/qvengine/scene/SceneFixture.h"
#include "tests/qvengine/scene/TestScene.h"

using namespace qvengine;
using namespace qvtest;

namespace {

class BumpMapping : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    CMaterial bump, plain;
    bump.m_bBump = true;
    m_uiBump = static_cast<unsigned>(g_pMaterialManager->RegisterMaterial(bump));
    m_uiPlain = static_cast<unsigned>(g_pMaterialManager->RegisterMaterial(plain));
  }

  // A file vertex whose prepared texture coordinates are (u, v): the file
  // stores v upside down.
  static void AddVertex(MeshFile& file, D3DXVECTOR3 p, D3DXVECTOR3 n, float u, float v) {
    file.positions.push_back(p);
    file.normals.push_back(n);
    file.uv.push_back(D3DXVECTOR2(u, 1.0f - v));
  }

  static void AddFace(MeshFile& file, unsigned a, unsigned b, unsigned c, unsigned material) {
    _sFace f{};
    f.a = f.texA = a, f.b = f.texB = b, f.c = f.texC = c;
    f.colorA = f.colorB = f.colorC = ~0u;
    f.material = material;
    file.faces.push_back(f);
  }

  // The part's vertex buffer as the device holds it.
  static std::vector<VERTEXBUMP> ReadPart(CMesh& mesh, int part) {
    IDirect3DVertexBuffer9* vb = mesh.VertexBuffer(part);
    EXPECT_NE(vb, nullptr);
    if (!vb) return {};
    const size_t count = mesh.PartVertices()[part].size();
    D3DVERTEXBUFFER_DESC desc{};
    EXPECT_EQ(vb->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.FVF, 0x540412u);
    EXPECT_EQ(desc.Size, count * 68);
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    const auto* v = static_cast<const VERTEXBUMP*>(data);
    std::vector<VERTEXBUMP> out(v, v + count);
    vb->Unlock();
    return out;
  }

  static const VERTEXBUMP* At(const std::vector<VERTEXBUMP>& vertices, const D3DXVECTOR3& p) {
    for (const VERTEXBUMP& v : vertices)
      if (v.position == p) return &v;
    ADD_FAILURE() << "no vertex at " << p.x << ", " << p.y << ", " << p.z;
    return nullptr;
  }

  static ::testing::AssertionResult Near(const D3DXVECTOR3& got, const D3DXVECTOR3& expected) {
    if (std::fabs(got.x - expected.x) < 1e-5f && std::fabs(got.y - expected.y) < 1e-5f &&
        std::fabs(got.z - expected.z) < 1e-5f)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << expected.x
                                         << ", " << expected.y << ", " << expected.z << ")";
  }

  unsigned m_uiBump = 0, m_uiPlain = 0;
};

TEST_F(BumpMapping, TheTangentSpaceFollowsTheTextureCoordinatesAndTheNormalsSide) {
  // The triangle (0,0,0), (1,0,0), (0,1,0), mapped as given.
  struct {
    const char* name;
    bool uAlongX;  // else u along y and v along x
    float normalZ;
    D3DXVECTOR3 s, t, w;
  } cases[] = {
      {"u along x, normal +z", true, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"u along x, normal -z", true, -1, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      // S x T = (0, 0, -1): turned to the normal's side.
      {"u along y, normal +z", false, 1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshFile file;
    const D3DXVECTOR3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const D3DXVECTOR3& p : corners)
      AddVertex(file, p, D3DXVECTOR3(0, 0, c.normalZ), c.uAlongX ? p.x : p.y, c.uAlongX ? p.y : p.x);
    AddFace(file, 0, 1, 2, m_uiBump);
    CMesh mesh(0, 0);
    file.Into(mesh);
    ASSERT_TRUE(mesh.IsBumpMapped());
    ASSERT_EQ(mesh.PartCount(), 1);
    const std::vector<VERTEXBUMP> vertices = ReadPart(mesh, 0);
    ASSERT_EQ(vertices.size(), 3u);
    for (const VERTEXBUMP& v : vertices) {
      EXPECT_TRUE(Near(v.s, c.s));
      EXPECT_TRUE(Near(v.t, c.t));
      EXPECT_TRUE(Near(v.w, c.w));
      EXPECT_EQ(v.normal, D3DXVECTOR3(0, 0, c.normalZ));
      EXPECT_EQ(v.u, c.uAlongX ? v.position.x : v.position.y);
      EXPECT_EQ(v.v, c.uAlongX ? v.position.y : v.position.x);
    }
  }
}

TEST_F(BumpMapping, SharedVerticesSumTheirFacesAndFacesWithoutTextureExtentAddNothing) {
  MeshFile file;
  const D3DXVECTOR3 n(0, 0, 1);
  // Face A: u grows along x at 2 units per texture unit, v along y.
  AddVertex(file, {0, 0, 0}, n, 0, 0);
  AddVertex(file, {2, 0, 0}, n, 1, 0);
  AddVertex(file, {0, 1, 0}, n, 0, 1);
  AddFace(file, 0, 1, 2, m_uiBump);
  // Face B shares the origin: u grows along y, v along -x, 1 unit each.
  AddVertex(file, {0, -1, 0}, n, -1, 0);
  AddVertex(file, {-1, 0, 0}, n, 0, 1);
  AddFace(file, 0, 3, 4, m_uiBump);
  // Face C shares (2, 0, 0) but has one texture coordinate at all three
  // corners; its other two corners belong to no other face.
  AddVertex(file, {3, 0, 0}, n, 1, 0);
  AddVertex(file, {3, 1, 0}, n, 1, 0);
  AddFace(file, 1, 5, 6, m_uiBump);
  CMesh mesh(0, 0);
  file.Into(mesh);
  const std::vector<VERTEXBUMP> vertices = ReadPart(mesh, 0);
  ASSERT_EQ(vertices.size(), 7u);

  // The origin: S = (2, 1, 0) / sqrt 5 and T = (-1, 1, 0) / sqrt 2 from the
  // sums (2, 0, 0) + (0, 1, 0) and (0, 1, 0) + (-1, 0, 0); W = S x T, not
  // normalised: (0, 0, 3 / sqrt 10).
  const VERTEXBUMP* origin = At(vertices, {0, 0, 0});
  ASSERT_NE(origin, nullptr);
  EXPECT_TRUE(Near(origin->s, D3DXVECTOR3(2, 1, 0) / std::sqrt(5.0f)));
  EXPECT_TRUE(Near(origin->t, D3DXVECTOR3(-1, 1, 0) / std::sqrt(2.0f)));
  EXPECT_TRUE(Near(origin->w, D3DXVECTOR3(0, 0, 3 / std::sqrt(10.0f))));
  // Faces A and B alone.
  EXPECT_TRUE(Near(At(vertices, {0, 1, 0})->s, D3DXVECTOR3(1, 0, 0)));
  EXPECT_TRUE(Near(At(vertices, {-1, 0, 0})->s, D3DXVECTOR3(0, 1, 0)));
  EXPECT_TRUE(Near(At(vertices, {-1, 0, 0})->t, D3DXVECTOR3(-1, 0, 0)));
  // Face C leaves (2, 0, 0) as face A made it, and its own corners at zero.
  const VERTEXBUMP* shared = At(vertices, {2, 0, 0});
  EXPECT_TRUE(Near(shared->s, D3DXVECTOR3(1, 0, 0)));
  EXPECT_TRUE(Near(shared->t, D3DXVECTOR3(0, 1, 0)));
  for (const D3DXVECTOR3& p : {D3DXVECTOR3(3, 0, 0), D3DXVECTOR3(3, 1, 0)}) {
    const VERTEXBUMP* v = At(vertices, p);
    EXPECT_EQ(v->s, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(v->t, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(v->w, D3DXVECTOR3(0, 0, 0));
  }
}

TEST_F(BumpMapping, APlainMaterialOfABumpMappedMeshGetsBumpVerticesToo) {
  MeshFile file;
  file.AddFrontSquare(D3DXVECTOR3(-2, 0, 0), 1, m_uiBump);
  file.AddFrontSquare(D3DXVECTOR3(2, 0, 0), 1, m_uiPlain);
  CMesh mesh(0, 0);
  file.Into(mesh);
  ASSERT_TRUE(mesh.IsBumpMapped());
  ASSERT_EQ(mesh.PartCount(), 2);
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    const std::vector<VERTEXBUMP> vertices = ReadPart(mesh, part);
    ASSERT_EQ(vertices.size(), 4u);
    // Part order is the order in which the render vertices were first met.
    for (size_t i = 0; i < vertices.size(); ++i)
      EXPECT_EQ(vertices[i].position, mesh.RenderVertices()[mesh.PartVertices()[part][i]].position);
    // File u grows along +x and v along +y, so the prepared v along -y; the
    // square faces -z.
    for (const VERTEXBUMP& v : vertices) {
      EXPECT_TRUE(Near(v.s, D3DXVECTOR3(1, 0, 0)));
      EXPECT_TRUE(Near(v.t, D3DXVECTOR3(0, -1, 0)));
      EXPECT_TRUE(Near(v.w, D3DXVECTOR3(0, 0, -1)));
    }
  }
  // Only a mesh with a bump material is bump mapped.
  MeshFile plainFile;
  plainFile.AddFrontSquare(D3DXVECTOR3(0, 0, 0), 1, m_uiPlain);
  CMesh plain(0, 0);
  plainFile.Into(plain);
  EXPECT_FALSE(plain.IsBumpMapped());
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(plain.VertexBuffer(0)->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.FVF, static_cast<DWORD>(D3DFVF_VERTEX2TEX));
}

TEST_F(BumpMapping, FacesSharingTheirVerticesAcrossPartsArePreparedInLinearTime) {
  // Three vertices under 240,000 faces that alternate between two parts:
  // numbering each part's vertices once searched every corner of the earlier
  // part for each corner, which took hours here. The ctest time limit of
  // this executable catches that.
  MeshFile file;
  const D3DXVECTOR3 n(0, 0, 1);
  AddVertex(file, {0, 0, 0}, n, 0, 0);
  AddVertex(file, {1, 0, 0}, n, 1, 0);
  AddVertex(file, {0, 1, 0}, n, 0, 1);
  constexpr unsigned kFaces = 240000;
  for (unsigned i = 0; i < kFaces; ++i) AddFace(file, 0, 1, 2, i % 2 ? m_uiPlain : m_uiBump);
  CMesh mesh(0, 0);
  file.Into(mesh);
  ASSERT_EQ(mesh.PartCount(), 2);
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    // Each part holds the three vertices once, in the order its first face
    // meets them.
    EXPECT_EQ(mesh.PartVertices()[part], (std::vector<unsigned>{0, 1, 2}));
    // The sum of identical faces normalises to one face's tangent space.
    for (const VERTEXBUMP& v : ReadPart(mesh, part)) {
      EXPECT_TRUE(Near(v.s, D3DXVECTOR3(1, 0, 0)));
      EXPECT_TRUE(Near(v.t, D3DXVECTOR3(0, 1, 0)));
      EXPECT_TRUE(Near(v.w, D3DXVECTOR3(0, 0, 1)));
    }
  }
}

}  // namespace
