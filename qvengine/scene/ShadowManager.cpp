// CShadowManager: the screen quad and the per-frame lists of casters and
// lights.
#include "qvengine/scene/ShadowManager.h"

#include <cstring>

#include "qvengine/core/qvcore.h"

using namespace qvcore;

namespace qvengine {

CShadowManager* g_pShadowManager = nullptr;

CShadowManager::CShadowManager() {
  m_pQuad = QVCreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadFVF, D3DPOOL_MANAGED);
  if (!m_pQuad) return;
  const float w = (float)Width(), h = (float)Height();
  const QuadVertex quad[4] = {{0, h, 0, 1.0f, kShadowColor},
                              {0, 0, 0, 1.0f, kShadowColor},
                              {w, h, 0, 1.0f, kShadowColor},
                              {w, 0, 0, 1.0f, kShadowColor}};  // in strip order
  void* data = nullptr;
  if (m_pQuad->Lock(0, 0, &data, 0) == D3D_OK && data) {
    std::memcpy(data, quad, sizeof(quad));
    m_pQuad->Unlock();
  }
}

CShadowManager::~CShadowManager() {
  if (m_pQuad) m_pQuad->Release();
}

void CShadowManager::RenderShadows() {
  if (!m_bShadowsEnabled || m_vCasters.empty() || m_vLights.empty()) return;
  // The volumes and their stencil passes are not built yet; see the class.
}

}  // namespace qvengine
