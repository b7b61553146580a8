// "Light": a "SceneObj" for the lights of a scene, carrying the light's
// multiplier and its base colours as bytes.
#pragma once

#include "qvdemo/objects/scene/SceneObjScriptObject.h"

class CLightScriptObject : public CSceneObjScriptObject {
 public:
  explicit CLightScriptObject(int iTypeId);

  void FuncGet() override;
  int ApplyTransform(void* p) override;

  float m_fMultiplier = 0;
  // Red, green, blue of the diffuse, specular and ambient colours.
  unsigned char m_ucColor[3][3] = {};

 private:
  enum { DIFFUSE, SPECULAR, AMBIENT };
  void FuncSetMultiplier();
  void FuncSetDiffuse() { SetColor(DIFFUSE); }
  void FuncSetSpecular() { SetColor(SPECULAR); }
  void FuncSetAmbient() { SetColor(AMBIENT); }
  void SetColor(int which);
  int SetMultiplierEvent(void* p);
  int SetDiffuseEvent(void* p) { return SetColorEvent(DIFFUSE, p); }
  int SetSpecularEvent(void* p) { return SetColorEvent(SPECULAR, p); }
  int SetAmbientEvent(void* p) { return SetColorEvent(AMBIENT, p); }
  int SetColorEvent(int which, void* p);
  // The members into the selected light: its multiplier and base colours.
  void ApplyLight();
};
