// Engine start-up and shutdown: the transforms and lens values set to their
// start, and the texture manager and the scene's managers made and destroyed.
#include "qvengine/scene/EngineStartup.h"

#include <new>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/lightmanager.h"

using namespace qvcommon;

namespace qvengine {

namespace {

// One manager made and stored in its global; false (with the last error) when
// it cannot be made.
template <typename T>
bool Create(T*& manager) {
  manager = new (std::nothrow) T;
  if (manager) return true;
  QVSetLastError(QV_ERR_OUT_OF_MEMORY);
  _QVSetErrorPos("qvengine", __LINE__);
  return false;
}

template <typename T>
void Destroy(T*& manager) {
  delete manager;
  manager = nullptr;
}

}  // namespace

int QVInitEngine() {
  D3DXMatrixIdentity(&g_mtrxView);
  D3DXMatrixIdentity(&g_mtrxWorld);
  D3DXMatrixIdentity(&g_mtrxProjection);
  D3DXMatrixIdentity(&g_mtrxIdentity);
  g_fFarClipping = 10000.0f;
  g_fNearClipping = 1.0f;

  // In this order: texture, material, light, camera and shadow managers; the
  // shadow manager needs the device, which is why QVInitCore comes first.
  // Creation stops at the first failure; the managers made so far stay.
  if (!Create(g_pTextureManager) || !Create(g_pMaterialManager) || !Create(g_pLightManager) ||
      !Create(g_pCameraManager) || !Create(g_pShadowManager)) {
    QVPrintLastError();
    QVResetLastError();
    return E_FAIL;
  }

  g_fFOV = 0.8f;
  QVSetViewport(0, 0, qvcore::Width(), qvcore::Height());
  QVSetTransformWorld(g_mtrxIdentity);
  QVSetTransformView(g_mtrxIdentity);
  qvcore::QVSetDefaultStates();
  return 0;
}

int QVShutdownEngine() {
  // The order of creation: texture, material, light, camera, shadow.
  Destroy(g_pTextureManager);
  Destroy(g_pMaterialManager);
  Destroy(g_pLightManager);
  Destroy(g_pCameraManager);
  Destroy(g_pShadowManager);
  return 0;
}

}  // namespace qvengine
