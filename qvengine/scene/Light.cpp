// Lights: colours, and the device light built from the animated position and
// target.
#include "qvengine/scene/Light.h"

namespace qvengine {

CLight::CLight()
    : m_fMultiplier(1.0f),
      m_ucLightType(QV_LIGHT_OMNI),
      m_LightData{},
      m_BaseLight{},
      m_pMultiplierTrack(nullptr),
      m_bHasMultiplierTrack(false) {
  m_LightData.Type = D3DLIGHT_DIRECTIONAL;
  m_LightData.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m_LightData.Range = 1000000.0f;
  m_LightData.Attenuation0 = 1.0f;
}

CLight::~CLight() { delete m_pMultiplierTrack; }

void CLight::SetDiffuse(float r, float g, float b, float a) {
  m_LightData.Diffuse = m_BaseLight.Diffuse = {r, g, b, a};
}

void CLight::SetSpecular(float r, float g, float b, float a) {
  m_LightData.Specular = m_BaseLight.Specular = {r, g, b, a};
}

void CLight::SetAmbient(float r, float g, float b, float a) {
  m_LightData.Ambient = m_BaseLight.Ambient = {r, g, b, a};
}

void CLight::SetMultiplierTrack(qvcommon::CInterpolate<float>* track) {
  if (track == m_pMultiplierTrack) return;
  delete m_pMultiplierTrack;
  m_pMultiplierTrack = track;
  m_bHasMultiplierTrack = track != nullptr;
}

void CLight::Update(int time) {
  Animate(time);
  const D3DXVECTOR3& position = GetCurrentPosition();
  m_LightData.Position = position;
  D3DXVECTOR3 towards = GetCurrentTarget() - position;
  // The device refuses a directional or spot light without a direction: a
  // target on the position keeps the last one (+z for a light never placed).
  if (D3DXVec3LengthSq(&towards) > 0.0f) {
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &towards);
    m_LightData.Direction = direction;
  } else if (m_LightData.Direction.x == 0.0f && m_LightData.Direction.y == 0.0f && m_LightData.Direction.z == 0.0f) {
    m_LightData.Direction = {0.0f, 0.0f, 1.0f};
  }
  switch (m_ucLightType) {
    case QV_LIGHT_OMNI:
      m_LightData.Type = D3DLIGHT_POINT;
      break;
    case QV_LIGHT_TARGET_SPOT:
    case QV_LIGHT_FREE_SPOT:
      m_LightData.Type = D3DLIGHT_SPOT;
      break;
    default:
      m_LightData.Type = D3DLIGHT_DIRECTIONAL;
      break;
  }
}

}  // namespace qvengine
