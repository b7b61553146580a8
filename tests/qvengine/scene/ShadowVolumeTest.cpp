// Shadow volumes built from meshes: lit flags, silhouette edges with and
// without neighbours, the light brought into the mesh's space, and the
// fixed array's limit.
#include "qvengine/scene/ShadowVolume.h"

#include <algorithm>
#include <set>
#include <utility>

#include "qvengine/scene/Mesh.h"
#include "tests/qvengine/scene/SceneFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

constexpr float kExtrusion = 4294967296.0f;

_sFace Face(unsigned a, unsigned b, unsigned c) {
  _sFace f{};
  f.a = a, f.b = b, f.c = c;
  f.colorA = f.colorB = f.colorC = ~0u;
  return f;
}

VERTEX2TEX Vertex(float x, float y, float z) {
  VERTEX2TEX v{};
  v.position = D3DXVECTOR3(x, y, z);
  return v;
}

// A mesh built by code: the positions, then the faces (with neighbours when asked), prepared.
void Build(CMesh& mesh, const std::vector<D3DXVECTOR3>& positions, const std::vector<_sFace>& faces, bool neighbours) {
  for (const D3DXVECTOR3& p : positions) mesh.AddVertex(Vertex(p.x, p.y, p.z));
  for (_sFace f : faces) mesh.AddFace(&f, false);
  if (neighbours) mesh.CalcNeighbors();
  ASSERT_EQ(mesh.Prepare4Rendering(0, 0, false), 0);
  ASSERT_NE(mesh.ShadowVolume(), nullptr);
}

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

using ShadowVolume = SceneTest;

// A, B, C = (0, 0, 0), (0, 1, 0), (1, 0, 0): (C - B) x (A - B) = (0, 0, -1),
// so the face is flagged for lights with a z of 0 or below (in its own space).
TEST_F(ShadowVolume, SingleTriangleExtrudesItsThreeEdgesWhenFlagged) {
  D3DXMATRIX identity, turned, scaled;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixRotationY(&turned, D3DX_PI);  // x and z change sign
  D3DXMatrixScaling(&scaled, 2, 2, 2);
  scaled._41 = 5;  // a translation leaves the direction alone
  const struct {
    const char* what;
    D3DXMATRIX render;
    D3DXVECTOR3 light;
    unsigned count;
    D3DXVECTOR3 offset;  // the extrusion in the mesh's space
  } cases[] = {
      {"against the flagged side", identity, {0, 0, -1}, 18, {0, 0, -kExtrusion}},
      {"turned round, from the other side", turned, {0, 0, 1}, 18, {0, 0, -kExtrusion}},
      {"scaled by 2: half the extrusion", scaled, {0, 0, -1}, 18, {0, 0, -kExtrusion / 2}},
      {"from the other side", identity, {0, 0, 1}, 0, {}},
      {"turned round, against the flagged side", turned, {0, 0, -1}, 0, {}},
  };
  for (const auto& c : cases) {
    CMesh mesh(0, 0);
    Build(mesh, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {Face(0, 1, 2)}, false);
    mesh.Faces()[0].scratch = 0xABCDEF00u;
    mesh.SetRenderMatrix(c.render);
    CShadowVolume& volume = *mesh.ShadowVolume();
    volume.BuildFromMesh(&mesh, c.light);
    ASSERT_EQ(volume.VertexCount(), c.count) << c.what;
    EXPECT_EQ(mesh.Faces()[0].scratch, 0xABCDEF00u | (c.count ? 1u : 0u)) << c.what;
    if (!c.count) continue;
    // Edges (A, B), (B, C), (C, A), each as P, Q, P + E, Q, Q + E, P + E.
    const D3DXVECTOR3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    for (int e = 0; e < 3; ++e) {
      const D3DXVECTOR3 p = corners[e], q = corners[e + 1];
      const D3DXVECTOR3 expected[6] = {p, q, p + c.offset, q, q + c.offset, p + c.offset};
      for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(Near(volume.Vertices()[6 * e + k], expected[k], 1024)) << c.what << ": edge " << e << " " << k;
    }
  }
}

// Two faces over a unit square, sharing the edge (1, 2); both flagged.
TEST_F(ShadowVolume, NeighboursKeepTheSharedEdgeInsideAndBadOnesCountAsNone) {
  const struct {
    const char* what;
    int neighbourOfFirst;   // replaces face 0's neighbour across the shared edge; -2 keeps it
    unsigned secondCorner;  // replaces face 1's corner c; 0 keeps it
    unsigned count;
  } cases[] = {
      {"neighbours as computed", -2, 0, 24},
      {"a neighbour past the faces", 7, 0, 30},
      {"a negative neighbour other than -1", -5, 0, 30},
      {"the neighbour names a vertex past the mesh", -2, 99, 18},
  };
  for (const auto& c : cases) {
    CMesh mesh(0, 0);
    Build(mesh, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {Face(0, 1, 2), Face(2, 1, 3)}, true);
    ASSERT_EQ(mesh.Faces()[0].neighbour[1], 1) << "across (b, c)";
    if (c.neighbourOfFirst != -2) mesh.Faces()[0].neighbour[1] = c.neighbourOfFirst;
    if (c.secondCorner) mesh.Faces()[1].c = c.secondCorner;
    mesh.ShadowVolume()->BuildFromMesh(&mesh, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(mesh.ShadowVolume()->VertexCount(), c.count) << c.what;
  }
}

// A cube of half size 1 over its 8 corners with neighbours, under a light
// along (1, -2, 3): the faces +x, -y and +z turn away from it, and the
// silhouette is the six edges between those and the other three.
TEST_F(ShadowVolume, CubeSilhouetteIsTheSixEdgesBetweenFlaggedAndOtherSides) {
  std::vector<D3DXVECTOR3> corners;
  for (int i = 0; i < 8; ++i) corners.emplace_back(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
  // Each side as two faces, wound so that (C - B) x (A - B) points outward.
  auto side = [](unsigned a, unsigned b, unsigned c, unsigned d) {  // a quad a b c d, clockwise from outside
    return std::vector<_sFace>{Face(a, b, c), Face(a, c, d)};
  };
  std::vector<_sFace> faces;
  for (const auto& s :
       {side(0, 2, 3, 1), side(4, 5, 7, 6), side(0, 4, 6, 2), side(1, 3, 7, 5), side(0, 1, 5, 4), side(2, 6, 7, 3)})
    faces.insert(faces.end(), s.begin(), s.end());
  CMesh mesh(0, 0);
  Build(mesh, corners, faces, true);
  // Every face's outward normal first: the hand list below relies on it.
  for (const _sFace& f : mesh.Faces()) {
    const D3DXVECTOR3 a = corners[f.a], b = corners[f.b], c = corners[f.c];
    D3DXVECTOR3 n, u = c - b, v = a - b;
    D3DXVec3Cross(&n, &u, &v);
    ASSERT_GT(D3DXVec3Dot(&n, &a), 0.0f) << "face " << f.a << f.b << f.c;
  }
  D3DXVECTOR3 light(1, -2, 3);
  mesh.ShadowVolume()->BuildFromMesh(&mesh, light);
  const CShadowVolume& volume = *mesh.ShadowVolume();
  ASSERT_EQ(volume.VertexCount(), 36u);
  // Corner index = x bit 1, y bit 2, z bit 4. Edges between +x|+y: 3-7;
  // +x|-z: 1-3; -y|-x: 0-4; -y|-z: 0-1; +z|-x: 4-6; +z|+y: 6-7.
  const std::set<std::pair<int, int>> expected = {{3, 7}, {1, 3}, {0, 4}, {0, 1}, {4, 6}, {6, 7}};
  std::set<std::pair<int, int>> found;
  auto index = [&](const D3DXVECTOR3& p) {
    return int(std::find(corners.begin(), corners.end(), p) - corners.begin());
  };
  for (unsigned k = 0; k < 36; k += 6) {
    const D3DXVECTOR3* q = volume.Vertices() + k;
    const int i = index(q[0]), j = index(q[1]);
    ASSERT_LT(i, 8);
    ASSERT_LT(j, 8);
    found.insert({std::min(i, j), std::max(i, j)});
    EXPECT_EQ(q[3], q[1]);
    EXPECT_TRUE(Near(q[2], q[0] + light * kExtrusion, 2048));
    EXPECT_TRUE(Near(q[4], q[1] + light * kExtrusion, 2048));
    EXPECT_EQ(q[5], q[2]);
  }
  EXPECT_EQ(found, expected);
}

// 2,000 separate flagged triangles would need 36,000 positions.
TEST_F(ShadowVolume, SilhouettePastTheArrayStopsAtTheLimitAndIsLoggedOnce) {
  std::vector<D3DXVECTOR3> positions;
  std::vector<_sFace> faces;
  for (unsigned i = 0; i < 2000; ++i) {
    const float x = float(i);
    positions.insert(positions.end(), {{x, 0, 0}, {x, 1, 0}, {x + 1, 0, 0}});
    faces.push_back(Face(3 * i, 3 * i + 1, 3 * i + 2));
  }
  CMesh mesh(0, 0);
  mesh.SetObjectName("field");
  Build(mesh, positions, faces, false);
  for (int frame = 0; frame < 3; ++frame) {
    mesh.ShadowVolume()->BuildFromMesh(&mesh, D3DXVECTOR3(0, 0, -1));
    ASSERT_EQ(mesh.ShadowVolume()->VertexCount(), CShadowVolume::kMaxVertices);
  }
  // 5,000 edges, three a face: the last is (B, C) of face 1,666, B = (1666, 1, 0), and its last position B + E.
  EXPECT_TRUE(Near(mesh.ShadowVolume()->Vertices()[29999], D3DXVECTOR3(1666, 1, -kExtrusion), 1024));
  qvcommon::QVCloseErrorLog();
  const std::string log = ReadText("DizizeDa.log");
  const std::string line = "Shadow volume of mesh 'field' needs more than 30000 positions: its shadow is incomplete";
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "once per volume";
}

}  // namespace
