// CMesh: a triangle mesh in the scene graph. It keeps the scene file's
// separate arrays, builds render vertices (one per distinct corner) and one
// vertex and index buffer per material from them, and draws itself with the
// render matrix of its animation.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "qvengine/core/geometry.h"
#include "qvengine/scene/Object.h"

namespace qvengine {

class CShadowVolume;

// The render vertex: position, normal, colour and two texture-coordinate pairs.
struct VERTEX2TEX {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  DWORD diffuse;  // ARGB
  float tu0, tv0;
  float tu1, tv1;
};
static_assert(sizeof(VERTEX2TEX) == 44);
constexpr DWORD D3DFVF_VERTEX2TEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// The vertex of a bump-mapped mesh: position, normal and the first texture
// coordinate pair of the render vertex, and the tangent space the bump vertex
// shader lights it in, in the mesh's own space. Its texture-coordinate sets
// are (u, v), s, t and w.
struct VERTEXBUMP {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  float u, v;
  D3DXVECTOR3 s;  // the direction in which u grows
  D3DXVECTOR3 t;  // the direction in which v grows
  D3DXVECTOR3 w;  // s x t, on the normal's side
};
static_assert(sizeof(VERTEXBUMP) == 68);
constexpr DWORD D3DFVF_VERTEXBUMP = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE2(0) |
                                    D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2) | D3DFVF_TEXCOORDSIZE3(3);
static_assert(D3DFVF_VERTEXBUMP == 0x540412);

// A triangle. Before preparation a, b and c index the file positions, after
// it the render vertices.
struct _sFace {
  unsigned a, b, c;
  unsigned material;  // a material-manager index
  unsigned scratch;   // first byte: the shadow volume's lit flag
  int neighbour[3];   // across (a, b), (b, c), (c, a); -1 none
  unsigned texA, texB, texC;
  unsigned colorA, colorB, colorC;  // -1 (or any index past the colours): opaque red
};
static_assert(sizeof(_sFace) == 56);

// One skin record as the scene file gives it: a file vertex and its
// influences, each a weight and the node id of its bone.
struct _sAniVertex {
  unsigned vertex;
  std::vector<float> weights;
  std::vector<int> bones;
};

// Modes of the per-frame work a mesh does.
enum : unsigned {
  QV_RECALC_BOUNDINGBOX = 4,   // recomputes the bounding box every frame
  QV_RECALC_NORMALS = 6,       // CalcNormals every frame
  QV_RECALC_NORMALS_FLIP = 8,  // CalcNormalsFlip every frame
  QV_PREP_UPDATE_VBS = 0x200,  // preparation flag: copy the vertices into the buffers every frame
};

class CMesh : public CObject {
 public:
  CMesh(unsigned recalcBoundingBox, unsigned recalcNormals);
  ~CMesh() override;
  // Draws the parts (blended ones first, without depth test), then renders
  // the children, whether or not the mesh itself was drawn. 0, or 1 when the
  // per-frame normals fail.
  int Render() override;

  // Building by code. AddFace appends a copy with no neighbours (and finds
  // them for it when asked); AddVertex normalises the normal.
  int AddFace(_sFace* face, bool neighbours);
  int AddVertex(VERTEX2TEX v);
  void ChangeVertex(unsigned index, const VERTEX2TEX& v);
  // The distinct materials of the faces, in face order; 0.
  int CreateMaterialIndices();
  // Moves every file position by the matrix (normals stay).
  void TransformCoords(const D3DXMATRIX& m);

  // The scene file's arrays; each replaces what the mesh held.
  void SetFilePositions(const D3DXVECTOR3* positions, unsigned count);
  void SetFileNormals(const D3DXVECTOR3* normals, unsigned count);
  void SetFileTexCoords(const D3DXVECTOR2* texCoords, unsigned count);
  void SetFileColors(const DWORD* colors, unsigned count);
  std::vector<_sFace>& Faces() { return m_vFaces; }

  // Preparation for drawing: render vertices from the file arrays (3DD) or
  // as added (the other), adjacency, normals, buffers and bounding box. 0.
  int Prepare4Rendering3DD(unsigned flags, int cullingMode, bool drawBoundingBox);
  int Prepare4Rendering(unsigned flags, int cullingMode, bool drawBoundingBox);

  int CalcNormals();
  int CalcNormalsFlip();
  int CalcNeighbors();
  int CalcNeighborsForSingleFace(_sFace* face, int index);
  // Neighbours of a loaded mesh, whose render vertices are split where
  // normals or texture coordinates differ: two faces are neighbours across an
  // edge when its ends lie at the same places in both, it is used by no third
  // face and it runs the opposite way in each (as on a closed surface). Other
  // edges keep -1. The shadow volume then sweeps the silhouette only instead
  // of every edge of every lit face; the stencil counts come out the same.
  void CalcNeighborsByPosition();
  int GenerateVertex2FaceList();
  int GenerateMaterial2FaceList();
  int CreateVBandIB(unsigned flags);
  // In place of CreateVBandIB for a bump-mapped mesh: the same parts with
  // VERTEXBUMP vertices whose tangent space comes from the faces' texture
  // coordinates. Built once; nothing refreshes these buffers per frame.
  void precalcBumpMapping();
  int UpdateVBs();
  int CalcBoundingBox();

  // Null, with a line in the error log, for a part that does not exist.
  IDirect3DVertexBuffer9* VertexBuffer(int part);
  void SetCastShadow(bool cast) { m_bCastShadow = cast; }
  void SetUseVertexColors(bool use) { m_bUseVertexColors = use; }
  void SetRecalcBoundingBox(unsigned mode) { m_uiRecalcBoundingBox = mode; }
  void SetRecalcNormals(unsigned mode) { m_uiRecalcNormals = mode; }
  int SetCullingMode(int mode) {
    m_iCullingMode = mode;
    return 0;
  }
  void PrepareForCulling();
  const D3DXMATRIX& RenderMatrix() const { return m_mtrxRender; }

  // Replacing meshes in a scene: the replaced one draws nothing of its own,
  // the replacing one follows the other's render matrix.
  void SetReplaced(bool replaced) { m_bReplaced = replaced; }
  bool IsReplaced() const { return m_bReplaced; }
  void SetFollow(CMesh* followed) {
    m_pFollowed = followed;
    m_bFollows = followed != nullptr;
  }

  const std::vector<VERTEX2TEX>& RenderVertices() const { return m_vRenderVertices; }
  const std::vector<VERTEX2TEX>& RestVertices() const { return m_vRestVertices; }
  const std::vector<int>& MaterialList() const { return m_vMaterialList; }
  const std::vector<int>& BlendedParts() const { return m_vBlendedParts; }
  const std::vector<std::vector<unsigned>>& PartVertices() const { return m_vPartVertices; }
  const std::vector<std::vector<unsigned>>& VertexFaces() const { return m_vVertexFaces; }
  int PartCount() const { return static_cast<int>(m_vVertexBuffers.size()); }
  const _s3DBOX& BoundingBox() const { return m_Box; }
  bool UsesVertexColors() const { return m_bUseVertexColors; }
  bool CastsShadow() const { return m_bCastShadow; }
  // Made by preparation; null before it.
  CShadowVolume* ShadowVolume() const { return m_pShadowVolume.get(); }
  bool IsBumpMapped() const { return m_bBumpMapped; }
  bool IsSkinned() const { return m_bSkinned; }
  // Skinning data the loader fills: the file's skin records and the bone
  // objects they name.
  std::vector<_sAniVertex>& SkinRecords() { return m_vSkinRecords; }
  std::vector<CObject*>& Bones() { return m_vBones; }
  void SetSkinned(bool skinned) { m_bSkinned = skinned; }
  const std::vector<std::pair<unsigned, unsigned>>& SeamPairs() const { return m_vSeamPairs; }

  // Skinning. PrepareSkinAndBones runs once, after Prepare4Rendering3DD: the
  // records then name render vertices and bone-list positions (records the
  // bones or render vertices cannot carry are dropped). DeformOnSkeleton
  // moves the render vertices from the rest vertices by the bones' current
  // matrices; CalcBoundingBoxOfBones boxes the skeleton. Both return 0.
  void PrepareSkinAndBones();
  int DeformOnSkeleton();
  int CalcBoundingBoxOfBones();
  int CullingMode() const { return m_iCullingMode; }

 private:
  void BuildRenderVertices();
  VERTEX2TEX FileCorner(unsigned vertex, unsigned tex, unsigned color) const;
  unsigned FindOrAddWedge(unsigned fileVertex, const VERTEX2TEX& v);
  void DropFacesPastVertices(unsigned count, const char* what);
  // Releases the buffers, empties the per-part lists and finds the blended parts.
  void ResetParts();
  std::vector<unsigned> AssignPartVertices(int part);
  static IDirect3DIndexBuffer9* CreatePartIndexBuffer(const std::vector<unsigned>& corners, unsigned vertices);
  void FillPart(int part);
  void FillBumpPart(int part);
  void ReleaseBuffers();
  void DrawPart(int part, int stride);
  bool Visible();
  void SkinBonesToIndices(std::vector<_sAniVertex>& records) const;
  void SkinVerticesToRenderVertices(std::vector<_sAniVertex>& records) const;
  static bool NormalizeSkinWeights(_sAniVertex& record);
  void FindSeamPairs();
  void PackSkinInfluences();
  void StoreBox(const float lo[3], const float hi[3]);
  // The last step of preparation; false (last error set) when out of memory.
  bool CreateShadowVolume(int errorLine);

  std::vector<int> m_vBlendedParts;
  std::vector<std::vector<std::pair<int, unsigned>>> m_vVertexParts;  // (part, index within it) per corner
  std::vector<std::vector<unsigned>> m_vPartVertices;
  std::vector<std::vector<unsigned>> m_vMaterialFaces;
  std::vector<std::vector<unsigned>> m_vVertexFaces;
  std::vector<IDirect3DVertexBuffer9*> m_vVertexBuffers;
  std::vector<unsigned> m_vVertexCounts;
  std::vector<IDirect3DIndexBuffer9*> m_vIndexBuffers;
  std::vector<unsigned> m_vTriangleCounts;
  int m_iCullingMode = 0;
  bool m_bDrawBoundingBox = false;
  _s3DBOX m_Box{};
  unsigned m_uiPrepFlags = 0;
  unsigned m_uiRecalcBoundingBox;
  unsigned m_uiRecalcNormals;
  bool m_bCastShadow = false;
  bool m_bUseVertexColors = false;
  std::vector<VERTEX2TEX> m_vRenderVertices;
  std::vector<VERTEX2TEX> m_vRestVertices;       // as prepared; skinning deforms from them
  std::vector<std::vector<unsigned>> m_vWedges;  // render vertices built from each file vertex
  bool m_bReplaced = false;
  bool m_bFollows = false;
  CMesh* m_pFollowed = nullptr;
  bool m_bSkinned = false;
  bool m_bBumpMapped = false;
  bool m_bMaterialErrorLogged = false;  // a bad material index is reported once
  std::vector<int> m_vMaterialList;
  std::vector<D3DXVECTOR2> m_vFileTexCoords;
  std::vector<DWORD> m_vFileColors;
  std::vector<D3DXVECTOR3> m_vFilePositions;
  std::vector<D3DXVECTOR3> m_vFileNormals;
  std::vector<_sFace> m_vFaces;
  std::unique_ptr<CShadowVolume> m_pShadowVolume;
  std::vector<CObject*> m_vBones;
  std::vector<_sAniVertex> m_vSkinRecords;
  std::vector<std::pair<unsigned, unsigned>> m_vSeamPairs;
  // The prepared records packed for the per-frame loop: per record its
  // vertex and its first influence and count in m_vSkinInfluences.
  struct SkinInfluence {
    unsigned bone;
    float weight;
  };
  struct PackedSkinRecord {
    unsigned vertex;
    unsigned first, count;
  };
  std::vector<PackedSkinRecord> m_vPackedSkin;
  std::vector<SkinInfluence> m_vSkinInfluences;
  std::vector<D3DXMATRIX> m_vSkinMatrices;
};

}  // namespace qvengine
