// CMaterial: what a mesh part needs to be drawn besides its geometry: the
// device material, up to two textures with their stage operations, and the
// lighting, blending and bump switches.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dxmath/d3dx9math.h"

namespace qvengine {

// Materials are plain values: the registry keeps copies, and callers edit a
// registered one in place through CMaterialManager::GetMaterialData.
class CMaterial {
 public:
  CMaterial();
  virtual ~CMaterial() = default;
  CMaterial(const CMaterial&) = default;
  CMaterial& operator=(const CMaterial&) = default;

  // Loads the texture of a stage through the texture manager; a name whose
  // extension is ".dds" turns alpha blending on. 0, or 1 (the error printed).
  int LoadTexture(const char* fileName, unsigned stage);
  int LoadTextureEx(const char* fileName, unsigned stage, int mipmaps, DWORD colorKey);
  // Writes the grey value of a picture of the stage-0 texture's size into
  // that texture's alpha channel; 0, or 1 with the last error.
  int ApplyAlphaMap(const char* fileName);
  // Makes the material current: material, textures, stages and the states
  // that follow from the switches.
  void SetActive();
  void SetupDefaultStages(int stage);
  void SetupEnvMapStages(int stage);

  char m_szName[64];
  char m_szName2[64];  // only the default material names itself here
  int m_iTexture[2];   // texture-manager handles per stage, -1 none
  bool m_bLighting;
  bool m_bVertexColor;  // the vertex colour is the diffuse source
  D3DMATERIAL9 m_Material;
  // Texture-stage operations and arguments for stages 0 and 1.
  int m_iColorOp[2];
  int m_iColorArg1[2];
  int m_iColorArg2[2];
  int m_iAlphaOp[2];
  int m_iAlphaArg1[2];
  int m_iAlphaArg2[2];
  bool m_bAlphaBlending;
  int m_iSrcBlend;
  int m_iDestBlend;
  bool m_bSpecular;    // meshes turn specular highlights on for this material
  bool m_bOpacityMap;  // an alpha map was applied to the stage-0 texture
  bool m_bBump;        // drawn with the bump vertex shader
  int m_iEnvMapStage;  // -1 none
  D3DXMATRIX m_mtrxEnvTexture;

 private:
  void SetBumpShaderConstants();
  // The alpha map's picture, size-checked against the surface and blended in.
  int BlendAlphaMap(const char* fileName, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                    const unsigned char* data, unsigned size);
};

}  // namespace qvengine
