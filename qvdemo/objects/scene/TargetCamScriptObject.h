// "TargetCam": a "SceneObj" for cameras only, which can also shift the
// camera's target.
#pragma once

#include "qvdemo/objects/scene/SceneObjScriptObject.h"

class CTargetCamScriptObject : public CSceneObjScriptObject {
 public:
  explicit CTargetCamScriptObject(int iTypeId);

  void FuncGet() override;
  int ApplyTransform(void* p) override;

  D3DXVECTOR3 m_vTarget{0, 0, 0};

 private:
  void FuncSetTarget();
  int SetTargetEvent(void* p);
  void ApplyTarget();
};
