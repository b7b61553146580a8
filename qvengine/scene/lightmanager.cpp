// The light registry: requested and device light states, and the light
// data sent to the device.
#include "qvengine/scene/lightmanager.h"

#include <algorithm>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/scene/ShadowManager.h"

using namespace qvcommon;

namespace qvengine {

CLightManager* g_pLightManager = nullptr;

CLightManager::~CLightManager() {
  // A light can sit under several handles after SetLightData, so duplicates are removed first and
  // each distinct light is deleted once.
  std::sort(m_vLights.begin(), m_vLights.end());
  m_vLights.erase(std::unique(m_vLights.begin(), m_vLights.end()), m_vLights.end());
  for (CLight* light : m_vLights) delete light;
}

int CLightManager::RegisterLight(CLight* light) {
  // The handle is the count before the append, so it is the light's index in all three vectors;
  // requested and device state both start at 0.
  int handle = m_iCount++;
  m_vLights.push_back(light);
  m_vRequested.push_back(0);
  m_vDeviceState.push_back(0);
  light->Update(0);
  qvcore::QVSetLight(handle, light->LightData());
  return handle;
}

int CLightManager::SetLightData(CLight* light, unsigned handle) {
  // A handle at or past the count is not created as given: the light goes under the next handle,
  // e.g. count 3 and handle 7 give handle 3.
  if (handle >= static_cast<unsigned>(m_iCount)) {
    RegisterLight(light);
    return 0;
  }
  CLight* old = m_vLights[handle];
  m_vLights[handle] = light;
  // The old light is deleted only when no other handle still holds it; the new light is neither
  // updated nor sent to the device here.
  if (old != light && std::find(m_vLights.begin(), m_vLights.end(), old) == m_vLights.end()) delete old;
  return 0;
}

bool CLightManager::BadHandle(unsigned handle, int line) const {
  if (handle < static_cast<unsigned>(m_iCount)) return false;
  QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
  _QVSetErrorPos("lightmanager", line);
  return true;
}

CLight* CLightManager::GetLight(unsigned handle) { return BadHandle(handle, 153) ? nullptr : m_vLights[handle]; }

int CLightManager::SetLightState(unsigned handle, bool on) {
  if (BadHandle(handle, 189)) return 1;
  m_vRequested[handle] = on ? 1 : 0;
  return 0;
}

int CLightManager::AnimateLight(int time, unsigned handle) {
  if (BadHandle(handle, 247)) return 1;
  CLight* light = m_vLights[handle];
  light->Update(time);
  m_iActive = static_cast<int>(handle);
  qvcore::QVSetLight(static_cast<int>(handle), light->LightData());
  return 0;
}

void CLightManager::DisableLights() { std::fill(m_vRequested.begin(), m_vRequested.end(), 0); }

void CLightManager::EnableLights() { std::fill(m_vRequested.begin(), m_vRequested.end(), 1); }

int CLightManager::ExecuteLightStates() {
  for (int i = 0; i < m_iCount; ++i) {
    // A requested light is handed to the shadow manager on every call, changed or not; the scene
    // resets that list before its frame calls this.
    if (m_vRequested[i] && g_pShadowManager) g_pShadowManager->AddShadowLight(m_vLights[i]);
    // Only differences reach the device: requested 1 against device 0 enables the light and
    // records 1, and the next call skips it.
    if (m_vRequested[i] == m_vDeviceState[i]) continue;
    if (m_vRequested[i]) {
      QVDebugLog("Enabling light %d", i);
      qvcore::QVEnableLight(i);
      m_vDeviceState[i] = 1;
    } else {
      qvcore::QVDisableLight(i);
      m_vDeviceState[i] = 0;
    }
  }
  return 0;
}

D3DLIGHT9 CLightManager::ActiveLight() const {
  if (m_iActive >= 0 && m_iActive < m_iCount) return m_vLights[m_iActive]->LightData();
  return CLight().LightData();
}

}  // namespace qvengine
