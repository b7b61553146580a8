// CShadowManager: the screen quad, the per-frame lists of casters and lights,
// and the stencil passes that turn the casters' volumes into shadows.
#include "qvengine/scene/ShadowManager.h"

#include <cstring>

#include "qvengine/core/qvcore.h"
#include "qvengine/scene/Light.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/ShadowVolume.h"

using namespace qvcore;

namespace qvengine {

CShadowManager* g_pShadowManager = nullptr;

namespace {

bool HasStencilBits(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4;
}

// Takes over the reference the caller's Get...Surface call added and releases it whether or not
// GetDesc succeeds; a null surface gives false without a release.
bool SurfaceDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc) {
  if (!surface) return false;
  const bool ok = surface->GetDesc(desc) == D3D_OK;
  surface->Release();
  return ok;
}

}  // namespace

CShadowManager::CShadowManager() {
  // Managed and write-only: the vertices are written once here and never read back.
  m_pQuad = QVCreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadFVF, D3DPOOL_MANAGED);
  if (!m_pQuad) return;
  // The quad gets the device size of this moment, so a later change of size leaves it at the old
  // one.
  const float w = (float)Width(), h = (float)Height();
  // As a strip, (0,h),(0,0),(w,h) and then (0,0),(w,h),(w,0) form two triangles covering the
  // screen; rhw 1 marks the positions as already transformed.
  const QuadVertex quad[4] = {{0, h, 0, 1.0f, kShadowColor},
                              {0, 0, 0, 1.0f, kShadowColor},
                              {w, h, 0, 1.0f, kShadowColor},
                              {w, 0, 0, 1.0f, kShadowColor}};  // in strip order
  void* data = nullptr;
  // If the lock fails the buffer is kept unfilled and RenderShadows still draws it.
  if (m_pQuad->Lock(0, 0, &data, 0) == D3D_OK && data) {
    std::memcpy(data, quad, sizeof(quad));
    m_pQuad->Unlock();
  }
  const QVRenderTarget* back = BackBuffer();
  m_bShadowsEnabled = back && back->bZBuffer && back->bStencil;
}

CShadowManager::~CShadowManager() {
  if (m_pQuad) m_pQuad->Release();
}

bool CShadowManager::ValidateStencilBuffer() {
  IDirect3DDevice9* device = Device();
  if (!device) return false;
  IDirect3DSurface9* depth = nullptr;
  IDirect3DSurface9* target = nullptr;
  D3DSURFACE_DESC depthDesc{}, targetDesc{};
  if (device->GetDepthStencilSurface(&depth) != D3D_OK || !SurfaceDesc(depth, &depthDesc)) return false;
  if (device->GetRenderTarget(0, &target) != D3D_OK || !SurfaceDesc(target, &targetDesc)) return false;
  // Any format outside the three counts as having no stencil. The depth surface must also be at
  // least as large as the target: a 1024x768 surface with a 1280x720 target fails because 1024 <
  // 1280.
  return HasStencilBits(depthDesc.Format) && depthDesc.Width >= targetDesc.Width &&
         depthDesc.Height >= targetDesc.Height;
}

void CShadowManager::RenderShadows() {
  if (!m_bShadowsEnabled || m_vCasters.empty() || m_vLights.empty()) return;
  if (!ValidateStencilBuffer()) return;
  for (CLight* light : m_vLights) {
    D3DXVECTOR3 direction(light->LightData().Direction.x, light->LightData().Direction.y,
                          light->LightData().Direction.z);
    D3DXVec3Normalize(&direction, &direction);
    // Every volume is rebuilt for each light, since the extrusion follows its direction; all are
    // built before any is drawn.
    for (CMesh* caster : m_vCasters)
      if (caster->ShadowVolume()) caster->ShadowVolume()->BuildFromMesh(caster, direction);
    SetVolumeStates();
    // The first pass culls counter-clockwise triangles and increments; the second culls clockwise
    // ones and decrements, so a pixel whose visible depth lies behind the front of a volume but
    // before its back keeps a count of 1.
    RenderVolumes();
    QVSetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    QVSetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    RenderVolumes();
    SetQuadStates();
    QVSetFVF(kQuadFVF);
    QVSetVertexBuffer(0, m_pQuad, sizeof(QuadVertex));
    // The quad darkens and clears the counted pixels, so the next light starts with a stencil of 0
    // there.
    QVDrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // Depth testing, stencil and blending go back to their usual settings; depth writes stay on as
    // SetQuadStates left them.
    QVSetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    QVSetRenderState(D3DRS_STENCILENABLE, FALSE);
    QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
}

// Depth test on, no depth writes; the colour stays as it is (ZERO, ONE).
void CShadowManager::SetVolumeStates() {
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  QVSetRenderState(D3DRS_STENCILENABLE, TRUE);
  QVSetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  QVSetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  QVSetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  QVSetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  QVSetRenderState(D3DRS_STENCILREF, 1);
  QVSetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
  QVSetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  QVSetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void CShadowManager::RenderVolumes() {
  for (CMesh* caster : m_vCasters) {
    if (!caster->ShadowVolume()) continue;
    // A volume is in its mesh's model space, because BuildFromMesh turned the light by the inverse
    // of this same matrix.
    QVSetTransform(D3DTS_WORLD, caster->RenderMatrix());
    caster->ShadowVolume()->Render();
  }
}

// Translucent black wherever the stencil is 1 or more (unsigned, so a count
// that wrapped below 0 as well), and the stencil back to 0 there.
void CShadowManager::SetQuadStates() {
  QVSetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_STENCILENABLE, FALSE);
  // Depth testing is off so the quad reaches every pixel, whatever lies in front.
  QVSetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  QVSetRenderState(D3DRS_STENCILENABLE, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetRenderState(D3DRS_STENCILREF, 1);
  // The test passes when 1 <= stencil. For example, a pixel inside two volumes reads 2 and is
  // darkened once, then set to 0.
  QVSetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  QVSetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
}

}  // namespace qvengine
