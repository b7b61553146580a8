// CShadowManager: collects, frame by frame, the meshes that cast shadows and
// the lights that are on, and darkens what their stencil volumes cover.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"

namespace qvengine {

class CMesh;
class CLight;

// One process-wide manager (g_pShadowManager), made by QVInitEngine after the
// device. Meshes add themselves while they render, the light manager adds the
// lights that are on; the scene empties both lists every frame.
//
// Not built yet: the shadow volumes themselves (CShadowVolume, built from each
// caster's silhouette) and the stencil passes of RenderShadows. Until they
// come, RenderShadows draws nothing, which is also what it does while shadows
// are not enabled, and nothing enables them.
class CShadowManager {
 public:
  // Makes the screen quad that darkens the shadowed pixels, sized to the
  // device as it is now.
  CShadowManager();
  virtual ~CShadowManager();

  CShadowManager(const CShadowManager&) = delete;
  CShadowManager& operator=(const CShadowManager&) = delete;

  // The lists keep their storage, so refilling them every frame allocates
  // nothing once they have grown.
  void ResetShadowMeshes() { m_vCasters.clear(); }
  void ResetShadowLights() { m_vLights.clear(); }
  void AddShadowMesh(CMesh* mesh) { m_vCasters.push_back(mesh); }
  void AddShadowLight(CLight* light) { m_vLights.push_back(light); }
  const std::vector<CMesh*>& ShadowMeshes() const { return m_vCasters; }
  const std::vector<CLight*>& ShadowLights() const { return m_vLights; }

  void RenderShadows();
  // Nothing asks the device about its stencil buffer: always false.
  bool ValidateStencilBuffer() { return false; }

  IDirect3DVertexBuffer9* Quad() const { return m_pQuad; }
  bool ShadowsEnabled() const { return m_bShadowsEnabled; }

 private:
  // Pre-transformed, coloured vertices: x, y, z, rhw and an ARGB colour.
  struct QuadVertex {
    float x, y, z, rhw;
    DWORD color;
  };
  static constexpr DWORD kQuadFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  static constexpr DWORD kShadowColor = 0x5F000000;  // black, 95 of 255 opaque

  IDirect3DVertexBuffer9* m_pQuad = nullptr;
  std::vector<CMesh*> m_vCasters;
  std::vector<CLight*> m_vLights;
  bool m_bShadowsEnabled = false;
};

extern CShadowManager* g_pShadowManager;

}  // namespace qvengine
