// A scene as qv3dd writes it: the objects in file order with the node ids
// that link them, the materials, and the tracks, ready to be laid out as a
// 3dd file in the nesting the scene loader expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvengine/scene/3ddFormat.h"

namespace qv3dd {

struct _sOutTrack {
  qvengine::e3ddTrack eTrack = qvengine::TRACK_POSITION;
  bool bTarget = false;
  uint32_t uiKind = 0;
  std::vector<qvengine::_s3ddKey> vKeys;
};

enum eOutKind { OUT_MESH, OUT_DUMMY, OUT_CAMERA, OUT_LIGHT };

struct _sOutObject {
  eOutKind eKind = OUT_DUMMY;
  std::string strName;
  int16_t sNodeId = 0, sParentId = -1;
  // Relative to the parent (cameras and lights: in world space, they have none).
  D3DXMATRIX mtrx;
  // Meshes: positions in world space, normals in the mesh's own space, as the loader expects.
  std::vector<D3DXVECTOR3> vPositions, vNormals, vColors;
  std::vector<D3DXVECTOR2> vTexCoords;
  std::vector<qvengine::_s3ddFace> vFaces, vTexIndices, vColorIndices;
  std::vector<uint16_t> vFaceMaterials;
  std::vector<qvengine::_s3ddSkinVertex> vSkin;
  // Cameras.
  bool bHasTarget = false;
  D3DXMATRIX mtrxTarget;
  // Lights.
  qvengine::_s3ddLight light;
  std::vector<_sOutTrack> vTracks;
};

struct _sOutMaterial {
  std::string strName;
  qvengine::_s3ddMaterialProps props;
  std::vector<qvengine::_s3ddMap> vMaps;
};

struct _sOutScene {
  int32_t iStart = 0, iEnd = 0;
  std::vector<_sOutMaterial> vMaterials;
  std::vector<_sOutObject> vObjects;
};

// The file: CHUNK_ROOT with the scene info, the material list and one
// hierarchy node per object.
std::vector<unsigned char> Write3dd(const _sOutScene& scene);

}  // namespace qv3dd
