// CLight: a scene object that turns its animated position and target into a
// device light.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qvengine/scene/Object.h"

namespace qvengine {

// The scene file's kinds of light.
enum eQVLightType : unsigned char {
  QV_LIGHT_OMNI = 0,
  QV_LIGHT_TARGET_SPOT = 1,
  QV_LIGHT_FREE_DIRECT = 2,
  QV_LIGHT_FREE_SPOT = 3,
  QV_LIGHT_TARGET_DIRECT = 4,
};

class CLight : public CObject {
 public:
  // White directional light along +z, range 1000000, constant attenuation 1.
  CLight();
  ~CLight() override;
  int Render() override { return 0; }

  // Set the colour in both the device light and the base light.
  void SetDiffuse(float r, float g, float b, float a);
  void SetSpecular(float r, float g, float b, float a);
  void SetAmbient(float r, float g, float b, float a);

  unsigned char LightType() const { return m_ucLightType; }
  void SetLightType(unsigned char type) { m_ucLightType = type; }
  const D3DLIGHT9& LightData() const { return m_LightData; }
  void SetLightData(const D3DLIGHT9& light) { m_LightData = light; }
  // The colours as last set, kept for the light script object.
  const D3DLIGHT9& BaseLight() const { return m_BaseLight; }
  D3DLIGHT9& BaseLight() { return m_BaseLight; }

  // The scene file's multiplier track; the light owns it. Not applied here.
  void SetMultiplierTrack(qvcommon::CInterpolate<float>* track);
  qvcommon::CInterpolate<float>* MultiplierTrack() const { return m_pMultiplierTrack; }
  bool HasMultiplierTrack() const { return m_bHasMultiplierTrack; }
  float m_fMultiplier;

  // Animates the light and places the device light: position, direction
  // towards the target, and the device type of the light's kind. A target on
  // the position leaves the direction as it was.
  void Update(int time);

 private:
  unsigned char m_ucLightType;
  D3DLIGHT9 m_LightData;
  D3DLIGHT9 m_BaseLight;
  qvcommon::CInterpolate<float>* m_pMultiplierTrack;
  bool m_bHasMultiplierTrack;
};

}  // namespace qvengine
