// What the 3dd chunk reader tells, chunk by chunk and in file order, to the
// one who builds from the file: the scene loader, the dump tool, the fuzzer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvengine/scene/3ddFormat.h"

namespace qvengine {

// Every call returns 0 to go on; anything else stops the reader at once, the
// handler having said why (the reader then reports a failure of the handler).
// Calls come only for content that was read whole and within its chunk.
class I3ddHandler {
 public:
  virtual ~I3ddHandler() = default;

  // A handler that keeps its failures elsewhere as well (the scene loader:
  // in the process's last error, which what it calls may set without
  // failing) says here that one happened; the reader asks after every call
  // and stops as if the call had failed.
  virtual bool HasFailed() const { return false; }

  // Every chunk, before its content is read, and after it (with the bytes it took).
  virtual int OnChunkBegin(uint16_t /*id*/, uint32_t /*offset*/, uint32_t /*length*/, int /*depth*/) { return 0; }
  virtual int OnChunkEnd(uint16_t /*id*/, uint32_t /*offset*/, uint32_t /*consumed*/) { return 0; }

  virtual int OnRootBegin() { return 0; }
  virtual int OnRootEnd() { return 0; }
  virtual int OnSceneInfo(int32_t /*start*/, int32_t /*end*/) { return 0; }
  // An id the format does not know, skipped whole (ids 3 and 4 are skipped silently).
  virtual int OnUnknownChunk(uint16_t /*id*/, uint32_t /*length*/) { return 0; }

  virtual int OnObjectName(const std::string& /*name*/) { return 0; }
  virtual int OnHidden(uint8_t /*hidden*/) { return 0; }

  virtual int OnMeshBegin() { return 0; }
  virtual int OnMeshEnd() { return 0; }
  // Outside a mesh the reader still reads the matrix and hands it on.
  virtual int OnMeshMatrix(const D3DXMATRIX& /*matrix*/) { return 0; }
  virtual int OnVertices(std::vector<D3DXVECTOR3>& /*positions*/) { return 0; }
  virtual int OnNormals(std::vector<D3DXVECTOR3>& /*normals*/) { return 0; }
  virtual int OnTexCoords(std::vector<D3DXVECTOR2>& /*coords*/) { return 0; }
  virtual int OnColors(std::vector<D3DXVECTOR3>& /*colors*/) { return 0; }
  virtual int OnSkin(std::vector<_s3ddSkinVertex>& /*skin*/) { return 0; }
  // Before the chunk's children (the per-face chunks that may follow).
  virtual int OnFaces(std::vector<_s3ddFace>& /*faces*/) { return 0; }
  virtual int OnFaceMaterials(std::vector<uint16_t>& /*materials*/) { return 0; }
  virtual int OnFaceColorIndices(std::vector<_s3ddFace>& /*indices*/) { return 0; }
  virtual int OnFaceTexCoordIndices(std::vector<_s3ddFace>& /*indices*/) { return 0; }

  // After the fixed fields, before the children; target is the identity without one.
  virtual int OnCameraBegin(bool /*hasTarget*/, const D3DXMATRIX& /*camera*/, const D3DXMATRIX& /*target*/) {
    return 0;
  }
  virtual int OnCameraEnd() { return 0; }
  virtual int OnLightBegin(const _s3ddLight& /*light*/) { return 0; }
  virtual int OnLightEnd() { return 0; }
  virtual int OnLightMultiplier(const std::vector<_s3ddKey>& /*keys*/) { return 0; }
  virtual int OnDummyBegin(const D3DXMATRIX& /*matrix*/) { return 0; }
  virtual int OnDummyEnd() { return 0; }

  // A key chunk whose keys all have `kind`; target is on inside CHUNK_TARGET_GROUP.
  virtual int OnKeys(e3ddTrack /*track*/, bool /*target*/, uint32_t /*kind*/, const std::vector<_s3ddKey>& /*keys*/) {
    return 0;
  }

  virtual int OnMaterialList(uint32_t /*count*/) { return 0; }
  virtual int OnMaterialBegin(const std::string& /*name*/) { return 0; }
  virtual int OnMaterialEnd() { return 0; }
  virtual int OnMaterialProps(const _s3ddMaterialProps& /*props*/) { return 0; }
  // After all the map's fixed fields, before its children.
  virtual int OnMap(const _s3ddMap& /*map*/) { return 0; }

  virtual int OnHierarchyNode(const std::string& /*name*/, int16_t /*nodeId*/, int16_t /*parentId*/) { return 0; }
  // After each child of a hierarchy node.
  virtual int OnHierarchyChild(int16_t /*nodeId*/, int16_t /*parentId*/) { return 0; }
};

}  // namespace qvengine
