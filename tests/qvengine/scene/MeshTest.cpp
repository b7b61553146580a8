// Meshes without drawing: render vertices from the file arrays, normals,
// neighbours, parts and the bounding box.
#include "qvengine/scene/Mesh.h"

#include <cmath>

#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

_sFace Face(unsigned a, unsigned b, unsigned c, unsigned material = 0) {
  _sFace f{};
  f.a = a, f.b = b, f.c = c;
  f.material = material;
  f.neighbour[0] = f.neighbour[1] = f.neighbour[2] = -1;
  f.colorA = f.colorB = f.colorC = ~0u;
  return f;
}

// A unit quad in z = 0 from two faces that share file vertices 1 and 2.
struct QuadFile {
  D3DXVECTOR3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  D3DXVECTOR3 normals[4] = {{0, 0, -2}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  D3DXVECTOR2 uv[5] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.25f, 0.75f}};
  _sFace faces[2] = {Face(0, 1, 2), Face(1, 3, 2)};
  QuadFile() {
    for (_sFace& f : faces) f.texA = f.a, f.texB = f.b, f.texC = f.c;
  }
  void Load(CMesh& mesh, bool withNormals = true) {
    mesh.SetFilePositions(positions, 4);
    if (withNormals) mesh.SetFileNormals(normals, 4);
    mesh.SetFileTexCoords(uv, 5);
    for (_sFace& f : faces) mesh.AddFace(&f, false);
  }
};

using MeshBuild = SceneTest;

TEST_F(MeshBuild, SharedCornersBecomeOneRenderVertexAndFacesAreReversed) {
  struct {
    unsigned secondFaceTexA;  // texture coordinate of file vertex 1 in the second face
    size_t expectedVertices;
  } cases[] = {{1, 4}, {4, 5}};
  for (const auto& c : cases) {
    QuadFile file;
    file.faces[1].texA = c.secondFaceTexA;
    CMesh mesh(0, 0);
    file.Load(mesh);
    ASSERT_EQ(mesh.Prepare4Rendering3DD(0, 0, false), 0);
    EXPECT_EQ(mesh.RenderVertices().size(), c.expectedVertices);
    // b and c swap: the first face (0, 1, 2) becomes (0, 2, 1) over render vertices.
    const _sFace& first = mesh.Faces()[0];
    const auto& v = mesh.RenderVertices();
    EXPECT_EQ(v[first.a].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(v[first.b].position, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(v[first.c].position, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(first.texB, 2u);
    // Normals are normalised; v becomes 1 - v.
    EXPECT_EQ(v[first.a].normal, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(v[first.b].tv0, 0.0f);
    EXPECT_EQ(v[first.a].tv0, 1.0f);
    // Without file colours every corner is opaque red and vertex colours stay off.
    EXPECT_EQ(v[first.a].diffuse, 0xFFFF0000u);
    EXPECT_FALSE(mesh.UsesVertexColors());
    EXPECT_EQ(mesh.RestVertices().size(), v.size());
  }
  QuadFile file;
  file.faces[1].texA = 4;
  CMesh mesh(0, 0);
  file.Load(mesh);
  mesh.Prepare4Rendering3DD(0, 0, false);
  const VERTEX2TEX& split = mesh.RenderVertices()[mesh.Faces()[1].a];
  EXPECT_EQ(split.tu0, 0.25f);
  EXPECT_EQ(split.tv0, 0.25f);
}

TEST_F(MeshBuild, ColourIndicesPickFileColoursOrRed) {
  QuadFile file;
  const DWORD colors[2] = {0xFF102030, 0xFF405060};
  // Corner a of each face: in range, -1, at the count.
  file.faces[0].colorA = 1;
  file.faces[1].colorA = 2;
  file.faces[1].colorB = 0;
  CMesh mesh(0, 0);
  file.Load(mesh);
  mesh.SetFileColors(colors, 2);
  mesh.Prepare4Rendering3DD(0, 0, false);
  const auto& v = mesh.RenderVertices();
  const auto& faces = mesh.Faces();
  EXPECT_EQ(v[faces[0].a].diffuse, 0xFF405060u);
  EXPECT_EQ(v[faces[0].b].diffuse, 0xFFFF0000u);  // -1
  EXPECT_EQ(v[faces[1].a].diffuse, 0xFFFF0000u);  // the count
  EXPECT_EQ(v[faces[1].c].diffuse, 0xFF102030u);  // corner b moved to c
  EXPECT_TRUE(mesh.UsesVertexColors());
}

TEST_F(MeshBuild, WithoutFileNormalsNormalsAreTheNegatedAreaWeightedSum) {
  // A fold: face 0 in z = 0, face 1 standing up in x = 1, twice as large.
  D3DXVECTOR3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 2}};
  _sFace faces[2] = {Face(0, 1, 2), Face(1, 3, 2)};
  faces[1] = Face(1, 2, 3);
  CMesh mesh(0, 0);
  mesh.SetFilePositions(positions, 4);
  for (_sFace& f : faces) mesh.AddFace(&f, false);
  mesh.Prepare4Rendering3DD(0, 0, false);
  // Reversed faces (0, 2, 1) and (1, 3, 2). Face normal (Pc - Pa) x (Pc - Pb):
  // face 0: (1,0,0) x (1,-1,0) = (0,0,-1); face 1: (-1,1,0) x (-1,1,-2) = (-2,-2,0).
  // Vertex 0 has face 0 only: negated (0,0,1). Vertex 1 has both: -(-2,-2,-1)/3.
  const auto& v = mesh.RenderVertices();
  const VERTEX2TEX& v0 = v[mesh.Faces()[0].a];
  const VERTEX2TEX& v1 = v[mesh.Faces()[0].c];
  EXPECT_NEAR(v0.normal.z, 1.0f, 1e-6f);
  EXPECT_NEAR(v1.normal.x, 2.0f / 3, 1e-6f);
  EXPECT_NEAR(v1.normal.y, 2.0f / 3, 1e-6f);
  EXPECT_NEAR(v1.normal.z, 1.0f / 3, 1e-6f);
}

TEST_F(MeshBuild, BadIndicesAndDegenerateFacesStayInsideTheArrays) {
  QuadFile file;
  file.faces[0].texB = 99;  // past the coordinates: read as (0, 0)
  CMesh mesh(0, 0);
  mesh.SetObjectName("broken");
  file.Load(mesh, false);
  _sFace past = Face(0, 7, 2);  // vertex 7 does not exist
  _sFace flat = Face(0, 0, 0);  // zero area, on a corner of its own
  flat.texA = flat.texB = flat.texC = 3;
  mesh.AddFace(&past, false);
  mesh.AddFace(&flat, false);
  ASSERT_EQ(mesh.Prepare4Rendering3DD(0, 0, false), 0);
  EXPECT_EQ(mesh.Faces().size(), 3u);
  EXPECT_NE(ReadText("DizizeDa.log").find("Mesh 'broken': 1 face(s) with a vertex index past the 4 vertices dropped"),
            std::string::npos);
  const auto& v = mesh.RenderVertices();
  const VERTEX2TEX& noTex = v[mesh.Faces()[0].c];  // file corner b after the swap
  EXPECT_EQ(noTex.tu0, 0.0f);
  EXPECT_EQ(noTex.tv0, 0.0f);
  for (const VERTEX2TEX& vertex : v) {
    EXPECT_FALSE(std::isnan(vertex.normal.x) || std::isnan(vertex.normal.y) || std::isnan(vertex.normal.z));
  }
  // The degenerate face's corner belongs to that face alone: a zero normal, not NaN.
  const VERTEX2TEX& lonely = v[mesh.Faces()[2].a];
  EXPECT_EQ(lonely.normal, D3DXVECTOR3(0, 0, 0));
}

TEST_F(MeshBuild, MaterialsGiveOnePartEachInOrderOfFirstUse) {
  CMaterial blend;
  g_pMaterialManager->RegisterMaterial(blend);
  CMaterial* stored = nullptr;
  g_pMaterialManager->GetMaterialData(&stored, 1);
  stored->m_bAlphaBlending = true;
  CMesh mesh(0, 0);
  VERTEX2TEX corner{};
  for (int i = 0; i < 5; ++i) {
    corner.position = D3DXVECTOR3(float(i), float(i % 2), 0);
    mesh.AddVertex(corner);
  }
  _sFace faces[3] = {Face(0, 1, 2, 1), Face(2, 3, 4, 0), Face(1, 2, 3, 1)};
  for (_sFace& f : faces) mesh.AddFace(&f, false);
  ASSERT_EQ(mesh.Prepare4Rendering(0, 0, false), 0);
  EXPECT_EQ(mesh.MaterialList(), (std::vector<int>{1, 0}));
  ASSERT_EQ(mesh.PartCount(), 2);
  EXPECT_EQ(mesh.PartVertices()[0], (std::vector<unsigned>{0, 1, 2, 3}));
  EXPECT_EQ(mesh.PartVertices()[1], (std::vector<unsigned>{2, 3, 4}));
  EXPECT_EQ(mesh.BlendedParts(), (std::vector<int>{0}));
  EXPECT_NE(mesh.VertexBuffer(1), nullptr);
  EXPECT_EQ(mesh.VertexBuffer(2), nullptr);
  EXPECT_NE(ReadText("DizizeDa.log").find("Vertex buffer of too high index requested, NULL returned!"),
            std::string::npos);
  const _s3DBOX& box = mesh.BoundingBox();
  EXPECT_EQ(box.fMaxX, 4.0f);
  EXPECT_EQ(box.fMinY, 0.0f);
  EXPECT_EQ(box.vCorners[6], D3DXVECTOR3(4, 1, 0));
}

TEST_F(MeshBuild, NeighboursAreTheLowestOtherFaceSharingTheEdge) {
  CMesh mesh(0, 0);
  VERTEX2TEX corner{};
  for (int i = 0; i < 4; ++i) mesh.AddVertex(corner);
  _sFace faces[3] = {Face(0, 1, 2), Face(2, 1, 3), Face(1, 2, 3)};
  for (_sFace& f : faces) mesh.AddFace(&f, false);
  ASSERT_EQ(mesh.CalcNeighbors(), 0);
  const auto& f = mesh.Faces();
  EXPECT_EQ(f[0].neighbour[0], -1);
  EXPECT_EQ(f[0].neighbour[1], 1);  // edge (1, 2): faces 1 and 2 share it, 1 is lower
  EXPECT_EQ(f[1].neighbour[0], 0);
  EXPECT_EQ(f[1].neighbour[1], 2);
  EXPECT_EQ(f[2].neighbour[0], 0);
  // The same, one face at a time while adding.
  CMesh incremental(0, 0);
  for (int i = 0; i < 4; ++i) incremental.AddVertex(corner);
  for (_sFace& face : faces) incremental.AddFace(&face, true);
  EXPECT_EQ(incremental.Faces()[0].neighbour[1], -1);  // the only face when added
  EXPECT_EQ(incremental.Faces()[2].neighbour[0], 0);
}

}  // namespace
