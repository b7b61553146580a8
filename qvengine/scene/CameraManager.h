// CCameraManager: every camera ever registered, addressed by handle, and the
// one that is active.
#pragma once

#include <vector>

#include "qvengine/scene/Camera.h"

namespace qvengine {

// Owns its cameras: a camera replaced in its slot is deleted, and each camera
// is deleted once when the manager goes, even if it sat in two slots.
class CCameraManager {
 public:
  CCameraManager() = default;
  virtual ~CCameraManager();
  CCameraManager(const CCameraManager&) = delete;
  CCameraManager& operator=(const CCameraManager&) = delete;

  // The new handle.
  int RegisterCamera(CCamera* camera);
  // Replaces the camera of a handle below the count, appends for any other
  // non-negative handle; 0, or 1 for a negative handle.
  int SetCamera(CCamera* camera, int handle);
  // Null for a handle outside [0, count).
  CCamera* GetCamera(int handle) const;
  // 0, or 1 for a handle outside [0, count) (the active camera stays).
  int SetActiveCam(int handle);
  int GetActiveCam() const { return m_iActive; }
  int GetCameraCount() const { return m_iCount; }
  // The active camera, or null while there is none.
  CCamera* GetActiveCamData() const;
  // Replaces the active slot when there is at least one camera.
  void SetActiveCamData(CCamera* camera);
  // Updates the active camera, if there is any; 0.
  int Update(int time);
  // The active camera's frustum; without a camera, a frustum that holds
  // everything, so that nothing is culled against a camera that is not there.
  _sFrustum* GetActiveFrustum();

 private:
  void Replace(int handle, CCamera* camera);

  std::vector<CCamera*> m_vCameras;
  int m_iCount = 0;
  int m_iActive = 0;
};

extern CCameraManager* g_pCameraManager;

}  // namespace qvengine
