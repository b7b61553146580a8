// CComplexModel: the meshes and dummy objects one scene file brings into a
// scene; the unit a scene owns, animates and draws.
#pragma once

#include <vector>

namespace qvengine {

class CMesh;
class CObject;

// The loader fills the lists directly while it reads and links a file.
class CComplexModel {
 public:
  CComplexModel() = default;
  // Deletes every mesh and every dummy; the root lists only refer to them.
  virtual ~CComplexModel();

  CComplexModel(const CComplexModel&) = delete;
  CComplexModel& operator=(const CComplexModel&) = delete;

  // For meshes built by code, which have no father: the mesh becomes owned
  // and a root mesh; 0.
  int AddMesh(CMesh* mesh);
  // Animates the hierarchies from their roots and draws the root meshes,
  // those whose first material blends before the others; 0.
  int Render(int time);

  std::vector<CMesh*> m_vMeshes;  // owned, in file order
  // The meshes without a father, and those whose father is a dummy (no mesh
  // above them draws them); they start the drawing.
  std::vector<CMesh*> m_vRootMeshes;
  bool m_bPrepared = false;  // the loader prepares a model's meshes once
  // The dummies without a father: they start the animation of hierarchies no
  // root mesh starts.
  std::vector<CObject*> m_vRootObjects;
  std::vector<CObject*> m_vDummies;  // owned, in file order

 private:
  // Whether the mesh's first material blends (false for a material index past
  // the material manager).
  static bool FirstMaterialBlends(CMesh* mesh);
  static void AnimateAndRender(CMesh* mesh, int time);
};

}  // namespace qvengine
