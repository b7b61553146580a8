// Shadow volumes: lit faces towards the light, silhouette edges between lit
// and unlit faces, and the sides swept from those edges along the light.
#include "qvengine/scene/ShadowVolume.h"

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/scene/Mesh.h"

namespace qvengine {

namespace {

// Far enough along the light to pass any far plane.
constexpr float kExtrusion = 4294967296.0f;

constexpr unsigned kLitMask = 0xFFu;

bool IsLit(const _sFace& f) { return (f.scratch & kLitMask) != 0; }

void SetLit(_sFace& f, bool lit) { f.scratch = (f.scratch & ~kLitMask) | (lit ? 1u : 0u); }

}  // namespace

void CShadowVolume::BuildFromMesh(CMesh* mesh, D3DXVECTOR3 direction) {
  m_uiVertexCount = 0;
  if (!mesh) return;
  D3DXMATRIX inverse;
  // A render matrix without an inverse squashes the mesh flat: no volume.
  if (!D3DXMatrixInverse(&inverse, nullptr, &mesh->RenderMatrix())) return;
  const D3DXVECTOR3& d = direction;
  const D3DXVECTOR3 light(d.x * inverse._11 + d.y * inverse._21 + d.z * inverse._31,
                          d.x * inverse._12 + d.y * inverse._22 + d.z * inverse._32,
                          d.x * inverse._13 + d.y * inverse._23 + d.z * inverse._33);
  MarkLitFaces(*mesh, light);
  ExtrudeSilhouette(*mesh, light * kExtrusion);
}

void CShadowVolume::MarkLitFaces(CMesh& mesh, const D3DXVECTOR3& light) {
  const std::vector<VERTEX2TEX>& vertices = mesh.RenderVertices();
  const size_t count = vertices.size();
  for (_sFace& f : mesh.Faces()) {
    // A face naming a vertex the mesh does not have takes no part.
    if (f.a >= count || f.b >= count || f.c >= count) {
      SetLit(f, false);
      continue;
    }
    const D3DXVECTOR3& a = vertices[f.a].position;
    const D3DXVECTOR3& b = vertices[f.b].position;
    const D3DXVECTOR3& c = vertices[f.c].position;
    const D3DXVECTOR3 u = c - b, v = a - b;
    const D3DXVECTOR3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    SetLit(f, n.x * light.x + n.y * light.y + n.z * light.z >= 0.0f);
  }
}

void CShadowVolume::ExtrudeSilhouette(CMesh& mesh, const D3DXVECTOR3& offset) {
  const std::vector<VERTEX2TEX>& vertices = mesh.RenderVertices();
  const std::vector<_sFace>& faces = mesh.Faces();
  const size_t count = faces.size();
  for (const _sFace& f : faces) {
    if (!IsLit(f)) continue;
    const unsigned corners[4] = {f.a, f.b, f.c, f.a};
    for (int e = 0; e < 3; ++e) {
      // A neighbour index outside the faces counts as no neighbour.
      const int n = f.neighbour[e];
      if (n >= 0 && static_cast<size_t>(n) < count && IsLit(faces[n])) continue;
      if (AddEdge(vertices[corners[e]].position, vertices[corners[e + 1]].position, offset)) continue;
      if (!m_bOverflowLogged)
        qvcommon::QVErrorLog("Shadow volume of mesh '%s' needs more than %u positions: its shadow is incomplete",
                             mesh.GetObjectName(), kMaxVertices);
      m_bOverflowLogged = true;
      return;
    }
  }
}

bool CShadowVolume::AddEdge(const D3DXVECTOR3& p, const D3DXVECTOR3& q, const D3DXVECTOR3& offset) {
  if (m_uiVertexCount + 6 > kMaxVertices) return false;
  D3DXVECTOR3* out = m_vVertices + m_uiVertexCount;
  const D3DXVECTOR3 pFar = p + offset, qFar = q + offset;
  out[0] = p, out[1] = q, out[2] = pFar;
  out[3] = q, out[4] = qFar, out[5] = pFar;
  m_uiVertexCount += 6;
  return true;
}

void CShadowVolume::Render() {
  if (m_uiVertexCount <= 2) return;
  qvcore::QVSetFVF(D3DFVF_XYZ);
  qvcore::QVDrawPrimitiveUP(D3DPT_TRIANGLELIST, m_uiVertexCount / 3, m_vVertices, sizeof(D3DXVECTOR3));
}

}  // namespace qvengine
