// "Bluromat": the script face of the radial blur.
#pragma once

#include <memory>

#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvfw/effects/blur/Bluromat.h"

// Owns its CBluromat through m_pBlur. The base-class pointers m_pRenderable and m_pEffect point at
// that same object.
class CBluromatScriptObject : public IEffectScriptObject {
 public:
  explicit CBluromatScriptObject(int iTypeId);
  ~CBluromatScriptObject() override;

  CBluromat* GetBluromat() const { return m_pBlur.get(); }
  // The handle of the render event from "start", or -1.
  int m_iRenderEvent = -1;

 private:
  void FuncSetBlurMode();
  void FuncStop();
  void FuncStart();
  int RenderEvent(void*);

  std::unique_ptr<CBluromat> m_pBlur;
};
