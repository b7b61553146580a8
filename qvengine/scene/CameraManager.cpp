// The camera registry and the active camera.
#include "qvengine/scene/CameraManager.h"

#include <algorithm>

namespace qvengine {

// Set when the engine starts and reset to null at shutdown; code that runs before start-up or
// after shutdown sees null.
CCameraManager* g_pCameraManager = nullptr;

namespace {

// Every point lies on the inner side of planes 0 x + 0 y + 0 z + 1.
_sFrustum EverythingFrustum() {
  _sFrustum f{};
  // With a zero normal and d = 1, the plane test gives 1 for any point, so no point ever falls on
  // the outer side of any of the planes.
  for (_sPlane& p : f.planes) p.d = 1.0f;
  return f;
}

template <typename T>
void DeleteEachOnce(std::vector<T*>& items) {
  // Sorting puts equal pointers side by side so that unique keeps one of each; a camera stored in
  // two slots is then deleted only once.
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  for (T* item : items) delete item;
  items.clear();
}

}  // namespace

CCameraManager::~CCameraManager() { DeleteEachOnce(m_vCameras); }

int CCameraManager::RegisterCamera(CCamera* camera) {
  m_vCameras.push_back(camera);
  // Handles follow the order of registration: the first camera gets 0, the second 1.
  return m_iCount++;
}

void CCameraManager::Replace(int handle, CCamera* camera) {
  CCamera* old = m_vCameras[handle];
  m_vCameras[handle] = camera;
  // The old camera is deleted only when no other slot still holds it, so a camera stored in two
  // slots survives losing one of them.
  if (old != camera && std::find(m_vCameras.begin(), m_vCameras.end(), old) == m_vCameras.end()) delete old;
}

int CCameraManager::SetCamera(CCamera* camera, int handle) {
  if (handle < 0) return 1;
  // A handle at or past the count appends, so handle 7 with 2 cameras stores the camera under
  // handle 2, not 7.
  if (handle < m_iCount)
    Replace(handle, camera);
  else
    RegisterCamera(camera);
  return 0;
}

CCamera* CCameraManager::GetCamera(int handle) const {
  return handle >= 0 && handle < m_iCount ? m_vCameras[handle] : nullptr;
}

int CCameraManager::SetActiveCam(int handle) {
  if (handle < 0 || handle >= m_iCount) return 1;
  m_iActive = handle;
  return 0;
}

CCamera* CCameraManager::GetActiveCamData() const { return GetCamera(m_iActive); }

void CCameraManager::SetActiveCamData(CCamera* camera) {
  // With no cameras, m_iActive names no slot, so nothing is stored and the manager does not take
  // the camera over.
  if (m_iCount > 0) Replace(m_iActive, camera);
}

int CCameraManager::Update(int time) {
  if (CCamera* camera = GetActiveCamData()) camera->Update(time);
  return 0;
}

_sFrustum* CCameraManager::GetActiveFrustum() {
  // Made on the first call and shared by every later caller.
  static _sFrustum everything = EverythingFrustum();
  CCamera* camera = GetActiveCamData();
  return camera ? camera->Frustum() : &everything;
}

}  // namespace qvengine
