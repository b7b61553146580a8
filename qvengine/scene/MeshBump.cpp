// Bump-mapped meshes: per-part buffers of VERTEXBUMP vertices, whose tangent
// space comes from how the faces' texture coordinates lie on them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "qvengine/core/qvcore.h"
#include "qvengine/scene/Mesh.h"

using namespace qvcore;

namespace qvengine {

namespace {

// Below this the texture-space area of a face is taken for none.
constexpr double kMinTextureArea = 1e-12;

// The directions in which u and v grow at a vertex, summed over its faces.
struct TangentSums {
  double s[3] = {0, 0, 0};
  double t[3] = {0, 0, 0};
};

// Adds a face's texture-space directions to its three vertices: per axis c,
// the plane through the corners' (c, u, v) points gives dc/du and dc/dv.
void AddFaceTangents(const std::vector<VERTEXBUMP>& vertices, const unsigned* corner, std::vector<TangentSums>& sums) {
  const VERTEXBUMP& p0 = vertices[corner[0]];
  const VERTEXBUMP& p1 = vertices[corner[1]];
  const VERTEXBUMP& p2 = vertices[corner[2]];
  for (int c = 0; c < 3; ++c) {
    const double e1[3] = {double(p1.position[c]) - p0.position[c], double(p1.u) - p0.u, double(p1.v) - p0.v};
    const double e2[3] = {double(p2.position[c]) - p0.position[c], double(p2.u) - p0.u, double(p2.v) - p0.v};
    const double nx = e1[1] * e2[2] - e1[2] * e2[1];
    const double ny = e1[2] * e2[0] - e1[0] * e2[2];
    const double nz = e1[0] * e2[1] - e1[1] * e2[0];
    if (std::fabs(nx) <= kMinTextureArea) continue;
    for (int k = 0; k < 3; ++k) {
      sums[corner[k]].s[c] += -ny / nx;
      sums[corner[k]].t[c] += -nz / nx;
    }
  }
}

// S and T of unit length, W = S x T turned to the normal's side. A vertex
// whose faces have no texture-space extent keeps zero vectors: normalising
// zero gives zero, and the bump shader keeps them so.
void FinishTangentSpace(VERTEXBUMP& v, const TangentSums& sum) {
  const D3DXVECTOR3 s(float(sum.s[0]), float(sum.s[1]), float(sum.s[2]));
  const D3DXVECTOR3 t(float(sum.t[0]), float(sum.t[1]), float(sum.t[2]));
  D3DXVec3Normalize(&v.s, &s);
  D3DXVec3Normalize(&v.t, &t);
  D3DXVec3Cross(&v.w, &v.s, &v.t);
  if (D3DXVec3Dot(&v.w, &v.normal) < 0.0f) v.w = -v.w;
}

}  // namespace

void CMesh::precalcBumpMapping() {
  m_uiPrepFlags = 0;
  ResetParts();
  if (m_vFaces.empty()) return;
  for (size_t p = 0; p < m_vMaterialList.size(); ++p) FillBumpPart(static_cast<int>(p));
}

void CMesh::FillBumpPart(int part) {
  const std::vector<unsigned> corners = AssignPartVertices(part);
  if (corners.empty()) return;
  const std::vector<unsigned>& vertices = m_vPartVertices[part];
  const unsigned count = static_cast<unsigned>(vertices.size());
  std::vector<VERTEXBUMP> bump(count);
  for (unsigned i = 0; i < count; ++i) {
    const VERTEX2TEX& r = m_vRenderVertices[vertices[i]];
    bump[i] = VERTEXBUMP{r.position, r.normal, r.tu0, r.tv0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  }
  std::vector<TangentSums> sums(count);
  for (size_t f = 0; f + 2 < corners.size(); f += 3) AddFaceTangents(bump, &corners[f], sums);
  // Once per vertex: normalising again for each further use changes nothing.
  for (unsigned i = 0; i < count; ++i) FinishTangentSpace(bump[i], sums[i]);

  IDirect3DVertexBuffer9* vb = QVCreateVertexBuffer(static_cast<int>(count * sizeof(VERTEXBUMP)), D3DUSAGE_WRITEONLY,
                                                    D3DFVF_VERTEXBUMP, D3DPOOL_DEFAULT);
  void* data = nullptr;
  if (vb && SUCCEEDED(vb->Lock(0, 0, &data, 0))) {
    std::copy(bump.begin(), bump.end(), static_cast<VERTEXBUMP*>(data));
    vb->Unlock();
  }
  m_vVertexBuffers[part] = vb;
  m_vIndexBuffers[part] = CreatePartIndexBuffer(corners, count);
  m_vVertexCounts[part] = count;
  m_vTriangleCounts[part] = static_cast<unsigned>(corners.size() / 3);
}

}  // namespace qvengine
