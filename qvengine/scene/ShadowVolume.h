// CShadowVolume: the extruded silhouette of a mesh as one light sees it, the
// geometry the shadow manager counts into the stencil buffer.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dxmath/d3dx9math.h"

namespace qvengine {

class CMesh;

// One per prepared mesh, owned by the mesh. The positions live in a fixed
// array inside the object, so rebuilding it for every light in every frame
// allocates nothing.
class CShadowVolume {
 public:
  // Each silhouette edge adds two triangles: 6 positions, 5,000 edges at most.
  static constexpr unsigned kMaxVertices = 30000;

  CShadowVolume() = default;
  virtual ~CShadowVolume() = default;

  CShadowVolume(const CShadowVolume&) = delete;
  CShadowVolume& operator=(const CShadowVolume&) = delete;

  // Replaces the contents with the sides of the mesh's shadow for a light
  // shining along the world-space direction, in the mesh's own space. Marks
  // each face's lit flag (the first byte of its scratch word) on the way. A
  // silhouette that needs more than kMaxVertices positions stops at the
  // limit (that shadow is then incomplete), which the error log hears once
  // per volume.
  void BuildFromMesh(CMesh* mesh, D3DXVECTOR3 direction);
  // Draws the triangles from memory; the caller sets the world transform
  // and the states.
  void Render();

  unsigned VertexCount() const { return m_uiVertexCount; }
  const D3DXVECTOR3* Vertices() const { return m_vVertices; }

 private:
  void MarkLitFaces(CMesh& mesh, const D3DXVECTOR3& light);
  void ExtrudeSilhouette(CMesh& mesh, const D3DXVECTOR3& offset);
  // False once the array is full.
  bool AddEdge(const D3DXVECTOR3& p, const D3DXVECTOR3& q, const D3DXVECTOR3& offset);

  D3DXVECTOR3 m_vVertices[kMaxVertices];
  unsigned m_uiVertexCount = 0;
  bool m_bOverflowLogged = false;
};

}  // namespace qvengine
