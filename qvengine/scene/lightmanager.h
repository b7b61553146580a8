// CLightManager: every light ever registered, addressed by handle (the
// device's light index), with the on/off state each light should have and
// the state the device has, so that only changes reach the device.
#pragma once

#include <vector>

#include "qvengine/scene/Light.h"

namespace qvengine {

// Owns its lights, like the camera manager owns its cameras.
class CLightManager {
 public:
  CLightManager() = default;
  virtual ~CLightManager();
  CLightManager(const CLightManager&) = delete;
  CLightManager& operator=(const CLightManager&) = delete;

  // Appends the light (off), places it at time 0 and gives it to the device;
  // the new handle.
  int RegisterLight(CLight* light);
  // Replaces the light of a handle below the count, or registers it; 0.
  int SetLightData(CLight* light, unsigned handle);
  // Null with last error 17 for a bad handle.
  CLight* GetLight(unsigned handle);
  // The state the light should have; 0, or 1 with last error 17.
  int SetLightState(unsigned handle, bool on);
  // Updates the light, makes it the active one and sends its light data; 0,
  // or 1 with last error 17.
  int AnimateLight(int time, unsigned handle);
  void DisableLights();
  void EnableLights();
  // Lights that should be on join the shadow manager's list; the device is
  // told only of lights whose state changed. 0.
  int ExecuteLightStates();
  // The active light's data; the data of a fresh light while there is none.
  D3DLIGHT9 ActiveLight() const;
  int GetLightCount() const { return m_iCount; }
  int GetActiveLight() const { return m_iActive; }

 private:
  bool BadHandle(unsigned handle, int line) const;

  std::vector<CLight*> m_vLights;
  int m_iCount = 0;
  int m_iActive = 0;
  std::vector<int> m_vRequested;    // 1 on, 0 off, per light
  std::vector<int> m_vDeviceState;  // what the device was told
};

extern CLightManager* g_pLightManager;

}  // namespace qvengine
