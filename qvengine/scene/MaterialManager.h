// CMaterialManager: the registry of every material, addressed by index;
// index 0 is the default material "Standard".
#pragma once

#include <vector>

#include "qvengine/scene/Material.h"

namespace qvengine {

class CMaterialManager {
 public:
  // Registers the default material: named "Standard", lighting on.
  CMaterialManager();
  virtual ~CMaterialManager() = default;
  CMaterialManager(const CMaterialManager&) = delete;
  CMaterialManager& operator=(const CMaterialManager&) = delete;

  // Settles m's stages and blending (m itself is changed), stores a copy and
  // returns its index.
  int RegisterMaterial(CMaterial& m);
  // Makes material [index] current; 0, or 1 with last error 17 for an index
  // past the registry (nothing is set then).
  int SetMaterial(unsigned index);
  // The stored material, to change in place; 0, or 1 with last error 17.
  int GetMaterialData(CMaterial** out, unsigned index);
  // Overwrites material [index] as it stands, or registers m for an index
  // past the registry; 0.
  int SetMaterialData(CMaterial& m, unsigned index);
  int GetMaterialCount() const { return m_iCount; }

 private:
  std::vector<CMaterial> m_vMaterials;
  int m_iCount;
};

extern CMaterialManager* g_pMaterialManager;
// The bump-mapping vertex shader, made when the first bump map is loaded and
// kept for the process; null until then.
extern IDirect3DVertexShader9* g_pBumpVertexShader;

}  // namespace qvengine
