// CComplexModel: ownership of a model's meshes and dummies, and the two-pass
// draw that puts the blending root meshes first.
#include "qvengine/scene/ComplexModel.h"

#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/Mesh.h"

namespace qvengine {

CComplexModel::~CComplexModel() {
  for (CMesh* mesh : m_vMeshes) delete mesh;
  for (CObject* dummy : m_vDummies) delete dummy;
}

int CComplexModel::AddMesh(CMesh* mesh) {
  if (!mesh) return 0;
  m_vMeshes.push_back(mesh);
  m_vRootMeshes.push_back(mesh);
  return 0;
}

bool CComplexModel::FirstMaterialBlends(CMesh* mesh) {
  const std::vector<int>& materials = mesh->MaterialList();
  if (materials.empty() || !g_pMaterialManager) return false;
  const int index = materials.front();
  CMaterial* material = nullptr;
  if (index < 0 || index >= g_pMaterialManager->GetMaterialCount()) return false;
  if (g_pMaterialManager->GetMaterialData(&material, (unsigned)index) != 0 || !material) return false;
  return material->m_bAlphaBlending;
}

void CComplexModel::AnimateAndRender(CMesh* mesh, int time) {
  // A mesh under a dummy was animated with its root object's hierarchy;
  // animating it again from the identity would lose its fathers.
  if (!mesh->GetFather()) mesh->Animate(time);
  mesh->Render();
}

int CComplexModel::Render(int time) {
  for (CObject* root : m_vRootObjects) root->Animate(time);
  if (m_vRootMeshes.empty()) return 0;
  // Blending meshes first, then the others; a root that is not a mesh counts
  // as both and draws in each pass.
  for (CMesh* mesh : m_vRootMeshes)
    if (mesh->GetObjectType() != 1 || FirstMaterialBlends(mesh)) AnimateAndRender(mesh, time);
  for (CMesh* mesh : m_vRootMeshes)
    if (mesh->GetObjectType() != 1 || !FirstMaterialBlends(mesh)) AnimateAndRender(mesh, time);
  return 0;
}

}  // namespace qvengine
