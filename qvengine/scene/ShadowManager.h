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
// lights that are on; the scene empties both lists every frame and, when its
// cast-shadows switch is on, asks for the shadows after its models.
//
// Shadows are enabled when the device was made with a stencil buffer (the
// engine asks for D24S8 on 32-bit displays); each frame RenderShadows also
// checks that the target being drawn has stencil bits, since without them
// the darkening quad would cover the whole target.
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

  // For each light, counts every caster's volume into the stencil buffer
  // (depth pass: front sides increment, back sides decrement, both wrapping)
  // and darkens the pixels left non-zero, clearing their stencil again.
  void RenderShadows();
  // Whether the depth-stencil surface the device draws with now has stencil
  // bits and covers the render target (the device attaches only such a one).
  bool ValidateStencilBuffer();
  void SetShadowsEnabled(bool enabled) { m_bShadowsEnabled = enabled; }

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

  void SetVolumeStates();
  void RenderVolumes();
  void SetQuadStates();

  IDirect3DVertexBuffer9* m_pQuad = nullptr;
  std::vector<CMesh*> m_vCasters;
  std::vector<CLight*> m_vLights;
  bool m_bShadowsEnabled = false;
};

extern CShadowManager* g_pShadowManager;

}  // namespace qvengine
