// CLineRenderer: coloured vertices and the lines between them, drawn unlit
// as a line list with the object's matrix or a given one.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "qvengine/scene/Object.h"

namespace qvengine {

// Position and colour; the vertex format D3DFVF_XYZ | D3DFVF_DIFFUSE.
struct VERTEX_XYZ_DIFFUSE {
  float x, y, z;
  DWORD diffuse;
};

// A line between two vertices of the renderer. AddLine fills the normal:
// (y2 - y1, -(x2 - x1), 0), normalised.
struct _sLine {
  int iFirst;
  int iSecond;
  D3DXVECTOR3 vNormal;
};
static_assert(sizeof(VERTEX_XYZ_DIFFUSE) == 16 && sizeof(_sLine) == 20);

class CLineRenderer : public CObject {
 public:
  CLineRenderer() = default;
  ~CLineRenderer() override;

  void AddVertex(const VERTEX_XYZ_DIFFUSE& vertex) { m_vVertices.push_back(vertex); }
  // Ignores an index outside the list.
  void SetVertex(int index, const VERTEX_XYZ_DIFFUSE& vertex);
  // A vertex of zeros for an index outside the list.
  const VERTEX_XYZ_DIFFUSE& GetVertex(unsigned index) const;
  // Ignores an index outside the list. Lines keep their indices.
  void DelVertex(int index);
  int VertexCount() const { return (int)m_vVertices.size(); }

  // Appends the line with its normal; a line whose vertices do not both exist
  // is not added.
  void AddLine(const _sLine& line);
  // Stores the line as given; ignores an index outside the list.
  void SetLine(int index, const _sLine& line);
  // A line of zeros for an index outside the list.
  const _sLine& GetLine(unsigned index) const;
  // Ignores an index outside the list.
  void DelLine(int index);
  int LineCount() const { return (int)m_vLines.size(); }

  // Empties both lists; the buffers stay until they are rebuilt.
  void ClearData();

  // Rebuilds the buffers from the lists: 0, or 1 when there are no vertices
  // or no lines, a line names a vertex that does not exist, or a buffer cannot
  // be made or locked.
  int CreateVBandIB();
  // Draws the lines as the buffers hold them, with the given world matrix or
  // the object's render matrix when it is null, lighting off: 0, or 1 when
  // there is nothing to draw.
  int Render(D3DXMATRIX* world);
  int Render() override { return Render(nullptr); }

 private:
  void ReleaseBuffers();

  std::vector<VERTEX_XYZ_DIFFUSE> m_vVertices;
  std::vector<_sLine> m_vLines;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  // What the buffers hold: the draw never reaches past them, whatever the
  // lists did since.
  int m_iBufferVertices = 0;
  int m_iBufferLines = 0;
};

}  // namespace qvengine
