// "qv3dd dump": lists a 3dd file's chunk tree while it is read, then what
// the scene loader makes of it: objects and their parents, meshes, materials,
// lights, cameras and tracks.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "qvengine/scene/3ddHandler.h"

namespace qv3dd {

class C3ddDumper : public qvengine::I3ddHandler {
 public:
  explicit C3ddDumper(std::ostream& out) : m_Out(out) {}

  // Reads the file, listing as it goes; prints the summary of what was read
  // and, for a damaged file, the fault with its offset. 0, or 1 when damaged.
  int Dump(const std::vector<unsigned char>& file);

  int OnChunkBegin(uint16_t id, uint32_t offset, uint32_t length, int depth) override;
  int OnSceneInfo(int32_t start, int32_t end) override;
  int OnUnknownChunk(uint16_t id, uint32_t length) override;
  int OnObjectName(const std::string& name) override;
  int OnHidden(uint8_t hidden) override;
  int OnMeshBegin() override;
  int OnMeshEnd() override;
  int OnVertices(std::vector<D3DXVECTOR3>& positions) override;
  int OnNormals(std::vector<D3DXVECTOR3>& normals) override;
  int OnTexCoords(std::vector<D3DXVECTOR2>& coords) override;
  int OnColors(std::vector<D3DXVECTOR3>& colors) override;
  int OnSkin(std::vector<qvengine::_s3ddSkinVertex>& skin) override;
  int OnFaces(std::vector<qvengine::_s3ddFace>& faces) override;
  int OnFaceMaterials(std::vector<uint16_t>& materials) override;
  int OnCameraBegin(bool hasTarget, const D3DXMATRIX& camera, const D3DXMATRIX& target) override;
  int OnCameraEnd() override;
  int OnLightBegin(const qvengine::_s3ddLight& light) override;
  int OnLightEnd() override;
  int OnDummyBegin(const D3DXMATRIX& matrix) override;
  int OnDummyEnd() override;
  int OnKeys(qvengine::e3ddTrack track, bool target, uint32_t kind,
             const std::vector<qvengine::_s3ddKey>& keys) override;
  int OnMaterialBegin(const std::string& name) override;
  int OnMaterialProps(const qvengine::_s3ddMaterialProps& props) override;
  int OnMap(const qvengine::_s3ddMap& map) override;
  int OnHierarchyChild(int16_t nodeId, int16_t parentId) override;

 private:
  struct SObject {
    std::string strKind, strName;
    int iNodeId = -1, iParentId = -1;
    bool bHidden = false;
    D3DXVECTOR3 vPosition{0, 0, 0}, vTarget{0, 0, 0};
    bool bHasTarget = false;
    size_t uiVertices = 0, uiFaces = 0, uiTexCoords = 0, uiColors = 0, uiSkin = 0, uiMaxInfluences = 0;
    bool bNormals = false;
    std::vector<int> viMaterials;
    int iLightType = -1;
    float afColor[3] = {};
    std::vector<std::string> vTracks;
  };
  void PrintSummary();
  SObject* Current() { return m_iCurrent < 0 ? nullptr : &m_vObjects[m_iCurrent]; }
  int Begin(const char* kind, const D3DXMATRIX& matrix);

  std::ostream& m_Out;
  std::string m_strName;
  bool m_bHidden = false;
  int32_t m_iStart = 0, m_iEnd = 0;
  bool m_bHasInfo = false;
  std::vector<SObject> m_vObjects;
  int m_iCurrent = -1;
  std::vector<std::string> m_vMaterials;
};

}  // namespace qv3dd
