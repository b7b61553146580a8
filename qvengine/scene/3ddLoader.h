// C3ddLoader: builds a scene's objects, meshes, materials, cameras, lights,
// tracks and complex models from what the 3dd chunk reader hands on, and
// links and prepares them once the file is read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qvengine/scene/3ddHandler.h"
#include "qvengine/scene/Material.h"

namespace qvengine {

class CCamera;
class CComplexModel;
class CLight;
class CMesh;
class CObject;
class CScene;

class C3ddLoader : public I3ddHandler {
 public:
  explicit C3ddLoader(CScene& scene);
  ~C3ddLoader() override;
  C3ddLoader(const C3ddLoader&) = delete;
  C3ddLoader& operator=(const C3ddLoader&) = delete;

  // Reads a whole file held in memory into the scene: 0, or -1 with the last
  // error set (the scene then holds nothing of the file).
  int Load(const unsigned char* data, size_t size);
  // Links the hierarchy, computes the start and bind matrices and prepares
  // the meshes; 0 (a mesh that fails to prepare ends it, its error printed),
  // or 1 with the error printed and the scene emptied for a hierarchy deeper
  // than k3ddMaxHierarchyDepth.
  int Finish();

  // A handler whose callee set the last error without failing stops the read.
  bool HasFailed() const override;
  int OnRootBegin() override;
  int OnRootEnd() override;
  int OnSceneInfo(int32_t start, int32_t end) override;
  int OnUnknownChunk(uint16_t id, uint32_t length) override;
  int OnObjectName(const std::string& name) override;
  int OnHidden(uint8_t hidden) override;
  int OnMeshBegin() override;
  int OnMeshEnd() override;
  int OnMeshMatrix(const D3DXMATRIX& matrix) override;
  int OnVertices(std::vector<D3DXVECTOR3>& positions) override;
  int OnNormals(std::vector<D3DXVECTOR3>& normals) override;
  int OnTexCoords(std::vector<D3DXVECTOR2>& coords) override;
  int OnColors(std::vector<D3DXVECTOR3>& colors) override;
  int OnSkin(std::vector<_s3ddSkinVertex>& skin) override;
  int OnFaces(std::vector<_s3ddFace>& faces) override;
  int OnFaceMaterials(std::vector<uint16_t>& materials) override;
  int OnFaceColorIndices(std::vector<_s3ddFace>& indices) override;
  int OnFaceTexCoordIndices(std::vector<_s3ddFace>& indices) override;
  int OnCameraBegin(bool hasTarget, const D3DXMATRIX& camera, const D3DXMATRIX& target) override;
  int OnCameraEnd() override;
  int OnLightBegin(const _s3ddLight& light) override;
  int OnLightEnd() override;
  int OnLightMultiplier(const std::vector<_s3ddKey>& keys) override;
  int OnDummyBegin(const D3DXMATRIX& matrix) override;
  int OnDummyEnd() override;
  int OnKeys(e3ddTrack track, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys) override;
  int OnMaterialList(uint32_t count) override;
  int OnMaterialBegin(const std::string& name) override;
  int OnMaterialEnd() override;
  int OnMaterialProps(const _s3ddMaterialProps& props) override;
  int OnMap(const _s3ddMap& map) override;
  int OnHierarchyNode(const std::string& name, int16_t nodeId, int16_t parentId) override;
  int OnHierarchyChild(int16_t nodeId, int16_t parentId) override;

 private:
  CComplexModel* CurrentModel();
  void CheckMeshMaterials(CMesh& mesh);
  void AddKeys(CObject& object, e3ddTrack track, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys);
  int LoadBumpMap(const std::string& file);
  void LinkHierarchy();
  // The first object below more than k3ddMaxHierarchyDepth - 1 fathers, or null.
  CObject* TooDeep() const;
  void GatherBones(CMesh& mesh);
  void PrepareModel(CComplexModel& model, bool& failed);
  void Discard();

  CScene& m_Scene;
  CComplexModel* m_pModel = nullptr;  // owned by the scene once appended
  // Objects being read, owned here until they are handed to a model or a
  // manager, so that a file that fails part way leaks none of them.
  std::unique_ptr<CMesh> m_pMesh;
  std::unique_ptr<CCamera> m_pCamera;
  std::unique_ptr<CLight> m_pLight;
  std::unique_ptr<CObject> m_pDummy;
  CObject* m_pObject = nullptr;  // whichever of them is open: the key tracks' owner
  bool m_bCameraHasTarget = false;
  D3DXMATRIX m_mtrxTarget;
  CMaterial m_Material;  // the working material
  bool m_bDiffuseMap = false;
  int m_iMaterialCount = 0;
  int m_iMaterialBase = 0;
};

}  // namespace qvengine
