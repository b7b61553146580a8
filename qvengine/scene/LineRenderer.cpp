// CLineRenderer: the vertex and line lists, their device buffers and the
// line-list draw.
#include "qvengine/scene/LineRenderer.h"

#include <cstring>

#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"

using namespace qvcore;

namespace qvengine {

namespace {
constexpr DWORD kLineFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// These are returned by reference for an index outside the list, so they are static and zeroed and
// outlive every caller.
const VERTEX_XYZ_DIFFUSE kNoVertex{};
const _sLine kNoLine{};
}  // namespace

CLineRenderer::~CLineRenderer() { ReleaseBuffers(); }

void CLineRenderer::ReleaseBuffers() {
  if (m_pVertexBuffer) m_pVertexBuffer->Release();
  if (m_pIndexBuffer) m_pIndexBuffer->Release();
  m_pVertexBuffer = nullptr;
  // Zeroing the pointers and counts makes Render see empty buffers and draw nothing after a
  // release or a failed rebuild.
  m_pIndexBuffer = nullptr;
  m_iBufferVertices = m_iBufferLines = 0;
}

void CLineRenderer::SetVertex(int index, const VERTEX_XYZ_DIFFUSE& vertex) {
  if (index >= 0 && index < VertexCount()) m_vVertices[index] = vertex;
}

const VERTEX_XYZ_DIFFUSE& CLineRenderer::GetVertex(unsigned index) const {
  return index < m_vVertices.size() ? m_vVertices[index] : kNoVertex;
}

void CLineRenderer::DelVertex(int index) {
  // Erasing shifts every later vertex down by one: after deleting index 2, a line that named
  // vertex 5 now names the former vertex 6.
  if (index >= 0 && index < VertexCount()) m_vVertices.erase(m_vVertices.begin() + index);
}

void CLineRenderer::AddLine(const _sLine& line) {
  const int count = VertexCount();
  if (line.iFirst < 0 || line.iFirst >= count || line.iSecond < 0 || line.iSecond >= count) return;
  const VERTEX_XYZ_DIFFUSE& a = m_vVertices[line.iFirst];
  const VERTEX_XYZ_DIFFUSE& b = m_vVertices[line.iSecond];
  _sLine added = line;
  // Perpendicular to the line in the xy plane: from (0,0) to (2,0) gives (0,-2,0), which
  // normalises to (0,-1,0).
  const D3DXVECTOR3 normal(b.y - a.y, -(b.x - a.x), 0);
  D3DXVec3Normalize(&added.vNormal, &normal);
  m_vLines.push_back(added);
}

void CLineRenderer::SetLine(int index, const _sLine& line) {
  if (index >= 0 && index < LineCount()) m_vLines[index] = line;
}

const _sLine& CLineRenderer::GetLine(unsigned index) const {
  return index < m_vLines.size() ? m_vLines[index] : kNoLine;
}

void CLineRenderer::DelLine(int index) {
  if (index >= 0 && index < LineCount()) m_vLines.erase(m_vLines.begin() + index);
}

void CLineRenderer::ClearData() {
  m_vVertices.clear();
  m_vLines.clear();
}

int CLineRenderer::CreateVBandIB() {
  // The old buffers are released first, so any failure below leaves no buffers at all rather than
  // stale ones.
  ReleaseBuffers();
  const int vertices = VertexCount(), lines = LineCount();
  if (vertices == 0 || lines == 0) return 1;
  // SetLine and DelVertex can leave a line naming a vertex that is gone.
  for (const _sLine& line : m_vLines)
    if (line.iFirst < 0 || line.iFirst >= vertices || line.iSecond < 0 || line.iSecond >= vertices) return 1;

  // Each vertex is 16 bytes, so 3 vertices need 48 bytes, which is the size memcpy copies below.
  const int vertexBytes = vertices * (int)sizeof(VERTEX_XYZ_DIFFUSE);
  m_pVertexBuffer = QVCreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, kLineFVF, D3DPOOL_DEFAULT);
  m_pIndexBuffer = QVCreateIndexBuffer(lines * 2 * (int)sizeof(WORD), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                       D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  void* vertexData = nullptr;
  void* indexData = nullptr;
  // Offset 0 and size 0 lock the whole buffer.
  if (!m_pVertexBuffer || !m_pIndexBuffer || m_pVertexBuffer->Lock(0, 0, &vertexData, 0) != D3D_OK) {
    ReleaseBuffers();
    return 1;
  }
  std::memcpy(vertexData, m_vVertices.data(), vertexBytes);
  m_pVertexBuffer->Unlock();
  if (m_pIndexBuffer->Lock(0, 0, &indexData, 0) != D3D_OK) {
    ReleaseBuffers();
    return 1;
  }
  WORD* indices = static_cast<WORD*>(indexData);
  // Two 16-bit indices per line, in list order, which is how the line-list draw reads them.
  for (const _sLine& line : m_vLines) {
    *indices++ = (WORD)line.iFirst;
    *indices++ = (WORD)line.iSecond;
  }
  m_pIndexBuffer->Unlock();
  // The counts are recorded only after both buffers are filled, so Render always uses counts that
  // match the buffers.
  m_iBufferVertices = vertices;
  m_iBufferLines = lines;
  return 0;
}

int CLineRenderer::Render(D3DXMATRIX* world) {
  // m_iBufferLines stays 0 until a rebuild succeeds, which keeps Render away from buffers that do
  // not exist.
  if (LineCount() == 0 || VertexCount() == 0 || m_iBufferLines == 0) return 1;
  QVSetTransformWorld(world ? *world : m_mtrxRender);
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetFVF(kLineFVF);
  QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(VERTEX_XYZ_DIFFUSE));
  QVSetIndexBuffer(m_pIndexBuffer, 0);
  QVDrawIndexedPrimitive(D3DPT_LINELIST, 0, m_iBufferVertices, 0, m_iBufferLines);
  // Lighting is turned back on after the draw, whatever it was before the draw.
  QVSetRenderState(D3DRS_LIGHTING, TRUE);
  return 0;
}

}  // namespace qvengine
