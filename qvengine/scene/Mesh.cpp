// Meshes: render vertices built from the scene file's arrays, adjacency,
// normals, per-material buffers, the bounding box, and drawing.
#include "qvengine/scene/Mesh.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/DebugShapes.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/ShadowVolume.h"

using namespace qvcommon;
using namespace qvcore;

namespace qvengine {

namespace {

constexpr float kFarAway = 999999995904.0f;
constexpr DWORD kMissingColor = 0xFFFF0000;  // opaque red
// Indices 0 to 65535 fit a WORD, so a part with at most this many vertices can use 16-bit indices.
constexpr unsigned kMaxShortIndexVertices = 65536;
// Where a failed shadow volume is reported, for each preparation.
constexpr int kPosShadowVolume3DD = 1310;
constexpr int kPosShadowVolume = 1119;

// A unit vector, or the zero vector for a zero one.
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  float length = D3DXVec3Length(&v);
  return length > 0.0f ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// Two corners share a render vertex only when position, normal, colour and both coordinate pairs
// all match under same().
bool SameVertex(const VERTEX2TEX& a, const VERTEX2TEX& b) {
  return same(a.position.x, b.position.x) && same(a.position.y, b.position.y) && same(a.position.z, b.position.z) &&
         same(a.normal.x, b.normal.x) && same(a.normal.y, b.normal.y) && same(a.normal.z, b.normal.z) &&
         a.diffuse == b.diffuse && same(a.tu0, b.tu0) && same(a.tv0, b.tv0) && same(a.tu1, b.tu1) && same(a.tv1, b.tv1);
}

bool HasVertex(const _sFace& f, unsigned v) { return f.a == v || f.b == v || f.c == v; }

// The registered material, or null (without an error) for an index past the registry.
CMaterial* MaterialAt(int index) {
  CMaterial* material = nullptr;
  if (!g_pMaterialManager || index < 0 || index >= g_pMaterialManager->GetMaterialCount()) return nullptr;
  g_pMaterialManager->GetMaterialData(&material, static_cast<unsigned>(index));
  return material;
}

}  // namespace

CMesh::CMesh(unsigned recalcBoundingBox, unsigned recalcNormals)
    : m_uiRecalcBoundingBox(recalcBoundingBox), m_uiRecalcNormals(recalcNormals) {
  m_iObjectType = 1;
}

CMesh::~CMesh() { ReleaseBuffers(); }

// The four per-part lists are emptied together, so they keep the same length.
void CMesh::ReleaseBuffers() {
  for (IDirect3DVertexBuffer9* vb : m_vVertexBuffers)
    if (vb) vb->Release();
  for (IDirect3DIndexBuffer9* ib : m_vIndexBuffers)
    if (ib) ib->Release();
  m_vVertexBuffers.clear();
  m_vIndexBuffers.clear();
  m_vVertexCounts.clear();
  m_vTriangleCounts.clear();
}

// ---- Building by code ----

int CMesh::AddFace(_sFace* face, bool neighbours) {
  // The stored copy starts with no neighbours; the caller's face is not changed.
  _sFace copy = *face;
  copy.neighbour[0] = copy.neighbour[1] = copy.neighbour[2] = -1;
  m_vFaces.push_back(copy);
  int material = static_cast<int>(copy.material);
  // A material joins the part list when first seen, so part numbers follow the order in which
  // materials first appear.
  if (std::find(m_vMaterialList.begin(), m_vMaterialList.end(), material) == m_vMaterialList.end())
    m_vMaterialList.push_back(material);
  // Only the new face gets neighbours here; older faces keep -1 on the edge they share with it.
  if (neighbours) CalcNeighborsForSingleFace(&m_vFaces.back(), static_cast<int>(m_vFaces.size()) - 1);
  return 0;
}

int CMesh::AddVertex(VERTEX2TEX v) {
  v.normal = Normalized(v.normal);
  m_vRenderVertices.push_back(v);
  // m_vRestVertices keeps a copy that ChangeVertex does not reach.
  m_vRestVertices.push_back(v);
  return 0;
}

void CMesh::ChangeVertex(unsigned index, const VERTEX2TEX& v) {
  // Only the render copy changes, and an index past the vertices is ignored; the device sees the
  // change only after UpdateVBs.
  if (index < m_vRenderVertices.size()) m_vRenderVertices[index] = v;
}

int CMesh::CreateMaterialIndices() {
  // Rebuilt from scratch, so materials no face uses any more drop out and later part numbers can
  // move down.
  m_vMaterialList.clear();
  for (const _sFace& f : m_vFaces) {
    int material = static_cast<int>(f.material);
    if (std::find(m_vMaterialList.begin(), m_vMaterialList.end(), material) == m_vMaterialList.end())
      m_vMaterialList.push_back(material);
  }
  return 0;
}

void CMesh::TransformCoords(const D3DXMATRIX& m) {
  // Only the file positions move; call this before BuildRenderVertices for the render vertices to
  // follow.
  for (D3DXVECTOR3& p : m_vFilePositions) p = TransformD3DXVECTOR3(p, m);
}

void CMesh::SetFilePositions(const D3DXVECTOR3* positions, unsigned count) {
  m_vFilePositions.assign(positions, positions + count);
}

void CMesh::SetFileNormals(const D3DXVECTOR3* normals, unsigned count) {
  m_vFileNormals.assign(normals, normals + count);
}

void CMesh::SetFileTexCoords(const D3DXVECTOR2* texCoords, unsigned count) {
  m_vFileTexCoords.assign(texCoords, texCoords + count);
}

void CMesh::SetFileColors(const DWORD* colors, unsigned count) { m_vFileColors.assign(colors, colors + count); }

// ---- Preparation ----

int CMesh::Prepare4Rendering3DD(unsigned flags, int cullingMode, bool drawBoundingBox) {
  // The mesh is bump-mapped if any one of its materials is, and then precalcBumpMapping builds
  // every part instead of CreateVBandIB.
  m_bBumpMapped = false;
  for (int material : m_vMaterialList) {
    CMaterial* m = MaterialAt(material);
    if (m && m->m_bBump) m_bBumpMapped = true;
  }
  // The face lists index render vertices, so they must follow BuildRenderVertices; the normals are
  // settled before the buffers copy the vertices.
  BuildRenderVertices();
  if (!m_vFileColors.empty()) m_bUseVertexColors = true;
  GenerateVertex2FaceList();
  GenerateMaterial2FaceList();
  // The swap of corners b and c in BuildRenderVertices reverses each face's cross product, and the
  // flip turns the computed normals round again.
  if (m_vFileNormals.empty()) CalcNormalsFlip();
  if (m_bBumpMapped)
    precalcBumpMapping();
  else
    CreateVBandIB(flags);
  CalcBoundingBox();
  m_iCullingMode = cullingMode;
  m_bDrawBoundingBox = drawBoundingBox;
  // Neighbours are matched by position, so faces split apart at texture or colour seams still
  // join.
  CalcNeighborsByPosition();
  // Returns 0, or 1 when the shadow volume cannot be allocated; everything built before it stays.
  return CreateShadowVolume(kPosShadowVolume3DD) ? 0 : 1;
}

int CMesh::Prepare4Rendering(unsigned flags, int cullingMode, bool drawBoundingBox) {
  // Faces built by code may name vertices never added; they go first, because
  // GenerateVertex2FaceList and CalcNormals index render vertices by the face corners.
  DropFacesPastVertices(static_cast<unsigned>(m_vRenderVertices.size()), "render vertices");
  GenerateVertex2FaceList();
  GenerateMaterial2FaceList();
  CalcNormals();
  CreateVBandIB(flags);
  CalcBoundingBox();
  m_iCullingMode = cullingMode;
  m_bDrawBoundingBox = drawBoundingBox;
  return CreateShadowVolume(kPosShadowVolume) ? 0 : 1;
}

bool CMesh::CreateShadowVolume(int errorLine) {
  // The volume is made once and kept across preparations; a failed nothrow allocation leaves it
  // null and sets the out-of-memory error.
  if (!m_pShadowVolume) m_pShadowVolume.reset(new (std::nothrow) CShadowVolume);
  if (m_pShadowVolume) return true;
  QVSetLastError(QV_ERR_OUT_OF_MEMORY);
  _QVSetErrorPos("Mesh", errorLine);
  return false;
}

void CMesh::DropFacesPastVertices(unsigned count, const char* what) {
  size_t before = m_vFaces.size();
  m_vFaces.erase(std::remove_if(m_vFaces.begin(), m_vFaces.end(),
                                [count](const _sFace& f) { return f.a >= count || f.b >= count || f.c >= count; }),
                 m_vFaces.end());
  // Nothing dropped means nothing logged; otherwise the material list is rebuilt, since a material
  // may have lost its last face.
  if (m_vFaces.size() == before) return;
  QVErrorLog("Mesh '%s': %u face(s) with a vertex index past the %u %s dropped", GetObjectName(),
             static_cast<unsigned>(before - m_vFaces.size()), count, what);
  CreateMaterialIndices();
}

void CMesh::BuildRenderVertices() {
  // A face that names a vertex the file does not have cannot be drawn.
  if (!m_vFilePositions.empty()) DropFacesPastVertices(static_cast<unsigned>(m_vFilePositions.size()), "vertices");
  // With no file positions nothing was dropped, so the face corners set the size. Example: no
  // positions and a face 0, 5, 2 give 6 wedge lists.
  unsigned wedges = static_cast<unsigned>(m_vFilePositions.size());
  for (const _sFace& f : m_vFaces) wedges = std::max({wedges, f.a + 1, f.b + 1, f.c + 1});
  m_vWedges.assign(wedges, {});
  m_vRenderVertices.clear();
  m_vRestVertices.clear();
  for (_sFace& f : m_vFaces) {
    // Reverses each face's winding, so a file face a, b, c is drawn as a, c, b; the texture and
    // colour indices swap with them so every corner keeps its own.
    std::swap(f.b, f.c);
    std::swap(f.texB, f.texC);
    std::swap(f.colorB, f.colorC);
    // Each corner maps to the render vertex of its file vertex with the same attributes. Example:
    // a cube corner used by three faces with three different texture coordinates becomes three
    // render vertices.
    unsigned a = FindOrAddWedge(f.a, FileCorner(f.a, f.texA, f.colorA));
    unsigned b = FindOrAddWedge(f.b, FileCorner(f.b, f.texB, f.colorB));
    unsigned c = FindOrAddWedge(f.c, FileCorner(f.c, f.texC, f.colorC));
    // From here on the face corners index m_vRenderVertices, not the file arrays.
    f.a = a, f.b = b, f.c = c;
  }
}

VERTEX2TEX CMesh::FileCorner(unsigned vertex, unsigned tex, unsigned color) const {
  VERTEX2TEX v{};
  // Missing data stays zero: a vertex past the positions sits at the origin, and one past the
  // normals has the zero normal.
  if (vertex < m_vFilePositions.size()) v.position = m_vFilePositions[vertex];
  if (vertex < m_vFileNormals.size()) v.normal = Normalized(m_vFileNormals[vertex]);
  // A texture-coordinate index past the list reads as no coordinate at all.
  if (tex < m_vFileTexCoords.size()) {
    v.tu0 = m_vFileTexCoords[tex].x;
    // V is flipped: a file v of 0.25 becomes 0.75.
    v.tv0 = 1.0f - m_vFileTexCoords[tex].y;
  }
  // Any colour index past the list gives kMissingColor, and so does every index when the file has
  // no colours.
  v.diffuse = color < m_vFileColors.size() ? m_vFileColors[color] : kMissingColor;
  return v;
}

unsigned CMesh::FindOrAddWedge(unsigned fileVertex, const VERTEX2TEX& v) {
  // Only render vertices split from the same file vertex are compared, so a search is as long as
  // that vertex's splits, not the whole mesh.
  std::vector<unsigned>& wedge = m_vWedges[fileVertex];
  for (unsigned index : wedge)
    if (SameVertex(m_vRenderVertices[index], v)) return index;
  unsigned index = static_cast<unsigned>(m_vRenderVertices.size());
  m_vRenderVertices.push_back(v);
  m_vRestVertices.push_back(v);
  wedge.push_back(index);
  return index;
}

int CMesh::GenerateVertex2FaceList() {
  // One list of faces per render vertex, in ascending face order; every face corner must be below
  // the vertex count.
  m_vVertexFaces.assign(m_vRenderVertices.size(), {});
  for (unsigned j = 0; j < m_vFaces.size(); ++j) {
    const _sFace& f = m_vFaces[j];
    m_vVertexFaces[f.a].push_back(j);
    m_vVertexFaces[f.b].push_back(j);
    m_vVertexFaces[f.c].push_back(j);
  }
  return 0;
}

int CMesh::GenerateMaterial2FaceList() {
  // A face whose material is not in the list belongs to no part and is not drawn.
  m_vMaterialFaces.assign(m_vMaterialList.size(), {});
  for (unsigned j = 0; j < m_vFaces.size(); ++j) {
    auto it = std::find(m_vMaterialList.begin(), m_vMaterialList.end(), static_cast<int>(m_vFaces[j].material));
    if (it != m_vMaterialList.end()) m_vMaterialFaces[it - m_vMaterialList.begin()].push_back(j);
  }
  return 0;
}

// ---- Normals and neighbours ----

int CMesh::CalcNormals() {
  const size_t faces = m_vFaces.size();
  // At least one element is allocated, so a null result always means memory ran out, even for an
  // empty mesh.
  auto* faceNormals = new (std::nothrow) D3DXVECTOR3[faces ? faces : 1];
  if (!faceNormals) {
    QVSetLastError(QV_ERR_OUT_OF_MEMORY);
    _QVSetErrorPos("Mesh", 328);
    return 1;
  }
  for (size_t j = 0; j < faces; ++j) {
    const _sFace& f = m_vFaces[j];
    const D3DXVECTOR3& pa = m_vRenderVertices[f.a].position;
    const D3DXVECTOR3& pb = m_vRenderVertices[f.b].position;
    const D3DXVECTOR3& pc = m_vRenderVertices[f.c].position;
    // The direction follows the corner order: swapping two corners negates the cross product.
    D3DXVECTOR3 e1 = pc - pa, e2 = pc - pb;
    D3DXVec3Cross(&faceNormals[j], &e1, &e2);  // unnormalised: larger faces weigh more
  }
  // The face lists are rebuilt when their length no longer matches the vertex count.
  if (m_vVertexFaces.size() != m_vRenderVertices.size()) GenerateVertex2FaceList();
  // A vertex of no face, or of zero-area faces only, gets the zero normal.
  for (size_t i = 0; i < m_vRenderVertices.size(); ++i) {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (unsigned j : m_vVertexFaces[i]) sum += faceNormals[j];
    m_vRenderVertices[i].normal = Normalized(sum);
  }
  delete[] faceNormals;
  return 0;
}

int CMesh::CalcNormalsFlip() {
  if (CalcNormals() != 0) return 1;
  // Negation leaves the zero normal zero.
  for (VERTEX2TEX& v : m_vRenderVertices) v.normal = -v.normal;
  return 0;
}

int CMesh::CalcNeighbors() {
  // With fewer than two faces nothing can pair, and the neighbours are left as they are.
  if (m_vFaces.size() < 2) return 0;
  unsigned vertices = 0;
  // The count comes from the face corners, so byVertex covers every index they name.
  for (const _sFace& f : m_vFaces) vertices = std::max({vertices, f.a + 1, f.b + 1, f.c + 1});
  // Faces by vertex, in ascending face order, so the first match is the lowest.
  std::vector<std::vector<unsigned>> byVertex(vertices);
  for (unsigned j = 0; j < m_vFaces.size(); ++j) {
    const _sFace& f = m_vFaces[j];
    byVertex[f.a].push_back(j);
    if (f.b != f.a) byVertex[f.b].push_back(j);
    // A degenerate face with a repeated corner is listed once per distinct vertex.
    if (f.c != f.a && f.c != f.b) byVertex[f.c].push_back(j);
  }
  for (unsigned j = 0; j < m_vFaces.size(); ++j) {
    _sFace& f = m_vFaces[j];
    const unsigned edges[3][2] = {{f.a, f.b}, {f.b, f.c}, {f.c, f.a}};
    for (int e = 0; e < 3; ++e) {
      // Only edges still at -1 are searched; set ones are kept.
      if (f.neighbour[e] != -1) continue;
      for (unsigned k : byVertex[edges[e][0]]) {
        // Any other face holding both ends matches, in either winding; where three faces share an
        // edge the lowest index wins.
        if (k != j && HasVertex(m_vFaces[k], edges[e][1])) {
          f.neighbour[e] = static_cast<int>(k);
          break;
        }
      }
    }
  }
  return 0;
}

// Every free edge scans all faces, so adding n faces one by one costs on the order of n squared
// comparisons.
int CMesh::CalcNeighborsForSingleFace(_sFace* face, int index) {
  if (m_vFaces.size() < 2) {
    face->neighbour[0] = face->neighbour[1] = face->neighbour[2] = -1;
    return 0;
  }
  const unsigned edges[3][2] = {{face->a, face->b}, {face->b, face->c}, {face->c, face->a}};
  for (int e = 0; e < 3; ++e) {
    if (face->neighbour[e] != -1) continue;
    for (size_t k = 0; k < m_vFaces.size(); ++k) {
      // index should be the face's own position in m_vFaces so the face does not match itself.
      if (static_cast<int>(k) == index) continue;
      if (HasVertex(m_vFaces[k], edges[e][0]) && HasVertex(m_vFaces[k], edges[e][1])) {
        face->neighbour[e] = static_cast<int>(k);
        break;
      }
    }
  }
  return 0;
}

namespace {

// A render vertex's place as its three floats' bits: vertices split from one
// file vertex hold the very same floats.
struct SPlace {
  uint32_t x, y, z;
  // Places compare by bits, so 0.0 and -0.0 count as two places.
  bool operator==(const SPlace& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct SPlaceHash {
  size_t operator()(const SPlace& p) const {
    return std::hash<uint64_t>()((uint64_t{p.x} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{p.y} << 21) ^ p.z);
  }
};

SPlace PlaceOf(const D3DXVECTOR3& v) {
  SPlace p;
  std::memcpy(&p.x, &v.x, 4), std::memcpy(&p.y, &v.y, 4), std::memcpy(&p.z, &v.z, 4);
  return p;
}

}  // namespace

void CMesh::CalcNeighborsByPosition() {
  const size_t vertexCount = m_vRenderVertices.size();
  // One number per distinct place.
  std::unordered_map<SPlace, unsigned, SPlaceHash> places;
  // emplace keeps the number first given to a place, so split vertices share it. Example:
  // positions P, Q, P give places 0, 1, 0.
  std::vector<unsigned> placeOf(vertexCount);
  for (size_t i = 0; i < vertexCount; ++i)
    placeOf[i] =
        places.emplace(PlaceOf(m_vRenderVertices[i].position), static_cast<unsigned>(places.size())).first->second;
  // Each directed edge between two places: the face that has it, or -2 when
  // more than one face has it.
  auto key = [](unsigned from, unsigned to) { return (uint64_t{from} << 32) | to; };
  // A key holds the from place in its high 32 bits and the to place in its low 32.
  std::unordered_map<uint64_t, int> edges;
  edges.reserve(m_vFaces.size() * 3);
  auto corners = [&](const _sFace& f, unsigned out[3]) {
    // A face with a corner past the render vertices takes no part in matching and gets no
    // neighbours.
    if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) return false;
    out[0] = placeOf[f.a], out[1] = placeOf[f.b], out[2] = placeOf[f.c];
    return true;
  };
  for (size_t j = 0; j < m_vFaces.size(); ++j) {
    unsigned c[3];
    if (!corners(m_vFaces[j], c)) continue;
    for (int e = 0; e < 3; ++e) {
      // A second face with the same directed edge marks it -2: two faces wound the same way along
      // an edge form no clean pair.
      auto [it, fresh] = edges.emplace(key(c[e], c[(e + 1) % 3]), static_cast<int>(j));
      if (!fresh) it->second = -2;
    }
  }
  for (size_t j = 0; j < m_vFaces.size(); ++j) {
    _sFace& f = m_vFaces[j];
    // All neighbours are reset first, so results from AddFace or CalcNeighbors are replaced.
    f.neighbour[0] = f.neighbour[1] = f.neighbour[2] = -1;
    unsigned c[3];
    if (!corners(f, c)) continue;
    for (int e = 0; e < 3; ++e) {
      const unsigned from = c[e], to = c[(e + 1) % 3];
      // A collapsed edge, or one that several faces hold in this direction, gets no neighbour.
      if (from == to || edges[key(from, to)] < 0) continue;
      // The neighbour is the one face holding the edge the other way. Example: face 0 with 3 to 7
      // and face 4 with 7 to 3 name each other; a third face with 7 to 3 marks that key -2, and
      // both of those faces keep -1.
      const auto other = edges.find(key(to, from));
      if (other != edges.end() && other->second >= 0 && other->second != static_cast<int>(j))
        f.neighbour[e] = other->second;
    }
  }
}

// ---- Buffers and bounds ----

int CMesh::CreateVBandIB(unsigned flags) {
  // Kept for FillPart, which passes them to every vertex buffer, and for Render, which checks
  // QV_PREP_UPDATE_VBS.
  m_uiPrepFlags = flags;
  ResetParts();
  // One part per entry of the material list; a part without faces gets no buffers.
  for (size_t p = 0; p < m_vMaterialList.size(); ++p) FillPart(static_cast<int>(p));
  return 0;
}

void CMesh::ResetParts() {
  // The old buffers are released before the lists are resized, so a rebuild keeps none of them.
  ReleaseBuffers();
  m_vBlendedParts.clear();
  // Per render vertex, the part and part-local index pairs that AssignPartVertices appends.
  m_vVertexParts.assign(m_vRenderVertices.size(), {});
  m_vPartVertices.assign(m_vMaterialList.size(), {});
  if (m_vMaterialFaces.size() != m_vMaterialList.size()) GenerateMaterial2FaceList();
  const size_t parts = m_vMaterialList.size();
  m_vVertexBuffers.assign(parts, nullptr);
  m_vIndexBuffers.assign(parts, nullptr);
  m_vVertexCounts.assign(parts, 0);
  m_vTriangleCounts.assign(parts, 0);
  for (size_t p = 0; p < parts; ++p) {
    CMaterial* material = MaterialAt(m_vMaterialList[p]);
    // m_vBlendedParts is filled only here, from each material's blending switch at this moment.
    if (material && material->m_bAlphaBlending) m_vBlendedParts.push_back(static_cast<int>(p));
  }
}

// Numbers the render vertices of a part in the order its faces meet them and
// gives back the part index of every corner, face by face.
std::vector<unsigned> CMesh::AssignPartVertices(int part) {
  const std::vector<unsigned>& faces = m_vMaterialFaces[part];
  std::vector<unsigned>& vertices = m_vPartVertices[part];
  std::vector<unsigned> corners;
  corners.reserve(faces.size() * 3);
  for (unsigned j : faces) {
    const _sFace& f = m_vFaces[j];
    for (unsigned v : {f.a, f.b, f.c}) {
      auto& list = m_vVertexParts[v];
      // Entries of this part are the newest of the list: a vertex met before
      // in this part has its index in the last one. Searching the list
      // instead costs the corners of earlier parts at every corner.
      unsigned index;
      if (!list.empty() && list.back().first == part) {
        index = list.back().second;
      } else {
        // Example: a part with faces 5, 6, 7 and 7, 6, 8 gets vertices 5, 6, 7, 8 and corners 0,
        // 1, 2, 2, 1, 3.
        index = static_cast<unsigned>(vertices.size());
        vertices.push_back(v);
      }
      list.emplace_back(part, index);
      corners.push_back(index);
    }
  }
  return corners;
}

// Parts too large for 16-bit indices take 32-bit ones.
IDirect3DIndexBuffer9* CMesh::CreatePartIndexBuffer(const std::vector<unsigned>& corners, unsigned vertices) {
  // Example: 65536 vertices take indices up to 65535 and still fit 16 bits; 65537 need 32.
  const bool shortIndices = vertices <= kMaxShortIndexVertices;
  const unsigned indexSize = shortIndices ? 2 : 4;
  IDirect3DIndexBuffer9* ib = QVCreateIndexBuffer(static_cast<int>(corners.size() * indexSize), D3DUSAGE_WRITEONLY,
                                                  shortIndices ? D3DFMT_INDEX16 : D3DFMT_INDEX32, D3DPOOL_DEFAULT);
  void* data = nullptr;
  // A buffer that cannot be made comes back null, and DrawPart skips any part without both
  // buffers.
  if (ib && SUCCEEDED(ib->Lock(0, 0, &data, 0))) {
    if (shortIndices) {
      auto* out = static_cast<WORD*>(data);
      for (size_t i = 0; i < corners.size(); ++i) out[i] = static_cast<WORD>(corners[i]);
    } else {
      // 32-bit indices are the corner values copied unchanged.
      std::memcpy(data, corners.data(), corners.size() * 4);
    }
    ib->Unlock();
  }
  return ib;
}

void CMesh::FillPart(int part) {
  const std::vector<unsigned> corners = AssignPartVertices(part);
  // A part without faces keeps null buffers and zero counts.
  if (corners.empty()) return;
  const std::vector<unsigned>& vertices = m_vPartVertices[part];
  const unsigned count = static_cast<unsigned>(vertices.size());
  IDirect3DVertexBuffer9* vb =
      QVCreateVertexBuffer(static_cast<int>(count * sizeof(VERTEX2TEX)), m_uiPrepFlags | D3DUSAGE_WRITEONLY,
                           D3DFVF_VERTEX2TEX, D3DPOOL_DEFAULT);
  void* data = nullptr;
  if (vb && SUCCEEDED(vb->Lock(0, 0, &data, 0))) {
    auto* out = static_cast<VERTEX2TEX*>(data);
    // The buffer holds only this part's vertices in part order, so every part's indices start at
    // 0.
    for (unsigned i = 0; i < count; ++i) out[i] = m_vRenderVertices[vertices[i]];
    vb->Unlock();
  }
  m_vVertexBuffers[part] = vb;
  m_vIndexBuffers[part] = CreatePartIndexBuffer(corners, count);
  m_vVertexCounts[part] = count;
  // Three corners per triangle.
  m_vTriangleCounts[part] = static_cast<unsigned>(corners.size() / 3);
}

int CMesh::UpdateVBs() {
  // The buffers of a bump-mapped mesh hold bump vertices, built once.
  if (m_bBumpMapped) return 0;
  for (size_t p = 0; p < m_vVertexBuffers.size(); ++p) {
    IDirect3DVertexBuffer9* vb = m_vVertexBuffers[p];
    void* data = nullptr;
    // A discard lock hands back fresh memory, so the whole part is rewritten; a buffer that fails
    // to lock keeps its old vertices.
    if (!vb || FAILED(vb->Lock(0, 0, &data, D3DLOCK_DISCARD))) continue;
    auto* out = static_cast<VERTEX2TEX*>(data);
    const std::vector<unsigned>& vertices = m_vPartVertices[p];
    for (size_t i = 0; i < vertices.size(); ++i) out[i] = m_vRenderVertices[vertices[i]];
    vb->Unlock();
  }
  return 0;
}

int CMesh::CalcBoundingBox() {
  // An empty mesh leaves every minimum at kFarAway and every maximum at -kFarAway.
  float lo[3] = {kFarAway, kFarAway, kFarAway}, hi[3] = {-kFarAway, -kFarAway, -kFarAway};
  for (const VERTEX2TEX& v : m_vRenderVertices) {
    const float p[3] = {v.position.x, v.position.y, v.position.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  StoreBox(lo, hi);
  return 0;
}

void CMesh::StoreBox(const float lo[3], const float hi[3]) {
  m_Box.fMinX = lo[0], m_Box.fMaxX = hi[0];
  m_Box.fMinY = lo[1], m_Box.fMaxY = hi[1];
  m_Box.fMinZ = lo[2], m_Box.fMaxZ = hi[2];
  for (int i = 0; i < 8; ++i)
    m_Box.vCorners[i] = D3DXVECTOR3((i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2]);
}

void CMesh::PrepareForCulling() {
  CalcBoundingBox();
  // Visible runs the frustum test only in culling mode 1, so mode 0 skips it.
  m_iCullingMode = 0;
}

IDirect3DVertexBuffer9* CMesh::VertexBuffer(int part) {
  // An out-of-range part gives null and a log line but sets no last error.
  if (part < 0 || part >= PartCount()) {
    QVErrorLog("Vertex buffer of too high index requested, NULL returned!");
    return nullptr;
  }
  return m_vVertexBuffers[part];
}

// ---- Drawing ----

bool CMesh::Visible() {
  if (m_bHidden) return false;
  // A replaced or following mesh, and any culling mode other than 1, counts as visible without a
  // test.
  if (m_bReplaced || m_bFollows || m_iCullingMode != 1) return true;
  TransformBox(&m_Box, m_mtrxRender);
  _sFrustum* frustum = g_pCameraManager ? g_pCameraManager->GetActiveFrustum() : nullptr;
  if (frustum && !IsBoxInsideFrustum(&m_Box, frustum)) return false;
  // The wireframe box is drawn only for a mesh that passed the frustum test, and fill mode goes
  // back to solid after it.
  if (m_bDrawBoundingBox) {
    QVSetTransformWorld(m_mtrxRender);
    QVSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    QVRenderDebuggingBox(&m_Box);
    QVSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  }
  return true;
}

void CMesh::DrawPart(int part, int stride) {
  CMaterial* material = MaterialAt(m_vMaterialList[part]);
  if (!material) {
    // The part is skipped; the author hears of it once per mesh.
    if (!m_bMaterialErrorLogged) {
      QVErrorLog("Mesh '%s': material %d is not registered, its faces are not drawn", GetObjectName(),
                 m_vMaterialList[part]);
      m_bMaterialErrorLogged = true;
    }
    return;
  }
  if (!m_vVertexBuffers[part] || !m_vIndexBuffers[part]) return;
  // Specular is set for this part and switched off after the draw, so it does not carry past this
  // call.
  QVSetRenderState(D3DRS_SPECULARENABLE, material->m_bSpecular);
  if (material->m_bSpecular) QVSetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  // MaterialAt found this index in range, so SetMaterial does not fail here.
  g_pMaterialManager->SetMaterial(static_cast<unsigned>(m_vMaterialList[part]));
  // Every part of a bump-mapped mesh holds bump vertices; a plain material's
  // own vertex format would read them with the wrong offsets.
  if (m_bBumpMapped && !material->m_bBump) QVSetFVF(D3DFVF_VERTEXBUMP);
  QVSetVertexBuffer(0, m_vVertexBuffers[part], stride);
  QVSetIndexBuffer(m_vIndexBuffers[part], 0);
  // Set after SetMaterial, which sets lighting from the material's switch, so the vertex colours
  // are drawn unlit.
  if (m_bUseVertexColors) QVSetRenderState(D3DRS_LIGHTING, FALSE);
  // The indices are part-local, so the base vertex is 0.
  QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<int>(m_vVertexCounts[part]), 0,
                         static_cast<int>(m_vTriangleCounts[part]));
  QVSetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

int CMesh::Render() {
  // A follower takes the followed object's render matrix first, so the box, the culling and the
  // draws all use it.
  if (m_bFollows && m_pFollowed) m_mtrxRender = m_pFollowed->RenderMatrix();
  if (m_bSkinned) DeformOnSkeleton();
  // Recalculation runs every frame only when it was asked for at construction.
  if (m_uiRecalcBoundingBox == QV_RECALC_BOUNDINGBOX) {
    if (m_bSkinned)
      CalcBoundingBoxOfBones();
    else
      CalcBoundingBox();
  }
  // Only unskinned meshes recalculate normals; a failure prints the last error and skips drawing
  // of this mesh and its children.
  if (!m_bSkinned) {
    int failed = 0;
    if (m_uiRecalcNormals == QV_RECALC_NORMALS) failed = CalcNormals();
    if (m_uiRecalcNormals == QV_RECALC_NORMALS_FLIP) failed = CalcNormalsFlip();
    if (failed) {
      QVPrintLastError();
      return 1;
    }
  }
  if (!m_bReplaced) {
    // The buffers are refreshed after the normals, so this frame's normals reach the device.
    if (m_uiPrepFlags & QV_PREP_UPDATE_VBS) UpdateVBs();
    // The shadow is queued before the visibility test, so a culled mesh still casts it.
    if (m_bCastShadow && !m_vRenderVertices.empty() && g_pShadowManager) g_pShadowManager->AddShadowMesh(this);
  }
  const bool visible = Visible();
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  QVSetTransformWorld(m_mtrxRender);
  if (!m_bReplaced && visible) {
    // A bump material leaves its vertex shader set: each part drops it again.
    const int stride = m_bBumpMapped ? sizeof(VERTEXBUMP) : sizeof(VERTEX2TEX);
    // Blended parts first and without the depth test, last to first.
    QVSetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (auto it = m_vBlendedParts.rbegin(); it != m_vBlendedParts.rend(); ++it) {
      DrawPart(*it, stride);
      QVSetVertexShader(nullptr);
    }
    QVSetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    for (int p = 0; p < PartCount(); ++p) {
      CMaterial* material = MaterialAt(m_vMaterialList[p]);
      if (material && material->m_bAlphaBlending) continue;
      DrawPart(p, stride);
      QVSetVertexShader(nullptr);
    }
  }
  // Children render even when this mesh is hidden, culled or replaced.
  for (CObject* child : m_vChildren) child->Render();
  return 0;
}

}  // namespace qvengine
