// The material registry: registration settles a material's texture stages;
// meshes make materials current by index.
#include "qvengine/scene/MaterialManager.h"

#include <cstring>

#include "qvcommon/QVCommon.h"

using namespace qvcommon;

namespace qvengine {

CMaterialManager* g_pMaterialManager = nullptr;
IDirect3DVertexShader9* g_pBumpVertexShader = nullptr;

// m_iCount starts at 0, so the default material registered here takes index 0.
CMaterialManager::CMaterialManager() : m_iCount(0) {
  CMaterial standard;
  std::strcpy(standard.m_szName, "Standard");
  std::strcpy(standard.m_szName2, "Standard");
  standard.m_bLighting = true;
  RegisterMaterial(standard);
}

int CMaterialManager::RegisterMaterial(CMaterial& m) {
  // Registration always clears blending, so a material can only blend after a later edit through
  // GetMaterialData or an overwrite by SetMaterialData.
  m.m_bAlphaBlending = false;
  // A bump material keeps its own stage-0 colour settings; any other gets the diffuse colour
  // alone, or diffuse times the texture once a texture is loaded.
  if (!m.m_bBump) {
    m.m_iColorArg1[0] = D3DTA_DIFFUSE;
    if (m.m_iTexture[0] == -1) {
      m.m_iColorOp[0] = D3DTOP_SELECTARG1;
    } else {
      m.m_iColorOp[0] = D3DTOP_MODULATE;
      m.m_iColorArg2[0] = D3DTA_TEXTURE;
    }
  }
  // Stage 1 multiplies stage 0's result by its texture, or is disabled, which ends the stage
  // cascade there.
  if (m.m_iTexture[1] == -1) {
    m.m_iColorOp[1] = D3DTOP_DISABLE;
  } else {
    m.m_iColorOp[1] = D3DTOP_MODULATE;
    m.m_iColorArg1[1] = D3DTA_CURRENT;
    m.m_iColorArg2[1] = D3DTA_TEXTURE;
  }
  m_vMaterials.push_back(m);
  return m_iCount++;
}

int CMaterialManager::SetMaterial(unsigned index) {
  if (index >= static_cast<unsigned>(m_iCount)) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    _QVSetErrorPos("MaterialManager", 465);
    return 1;
  }
  m_vMaterials[index].SetActive();
  return 0;
}

int CMaterialManager::GetMaterialData(CMaterial** out, unsigned index) {
  if (index >= static_cast<unsigned>(m_iCount)) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    _QVSetErrorPos("MaterialManager", 500);
    return 1;
  }
  *out = &m_vMaterials[index];
  return 0;
}

int CMaterialManager::SetMaterialData(CMaterial& m, unsigned index) {
  // An index past the registry does not keep its number: m takes the next free index, which is not
  // returned. An overwrite skips registration, so m's stages and blending stand as m has them.
  if (index >= static_cast<unsigned>(m_iCount)) {
    RegisterMaterial(m);
    return 0;
  }
  m_vMaterials[index] = m;
  return 0;
}

}  // namespace qvengine
