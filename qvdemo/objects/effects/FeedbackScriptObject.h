// "Feedback": the script face of the feedback trail.
#pragma once

#include <memory>

#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvfw/effects/feedback/feedback.h"

class CFeedbackScriptObject : public IEffectScriptObject {
 public:
  explicit CFeedbackScriptObject(int iTypeId);
  ~CFeedbackScriptObject() override;

  CFeedBack* GetFeedBack() const { return m_pFeedBack.get(); }

  int m_iRenderEvent = -1;
  float m_fStep;      // "step": the delay target
  int m_iZoom = 0;    // mirrors the effect's zoom
  float m_fZoomStep;  // "zoomstep": the zoom-step target

 private:
  void FuncStop();
  void FuncStart();
  void FuncNewDelay();
  void FuncChangeDelay();
  void FuncNewZoomStep();
  void FuncChangeZoomStep();
  void FuncEnableZoom();
  void FuncDisableZoom();
  void Act(int (CFeedbackScriptObject::*pfn)(void*), void* param);
  int ApplyNewDelay(void* p);
  int ApplyNewZoomStep(void* p);
  int EnableZoom(void*);
  int DisableZoom(void*);
  int SyncDelay(void*);
  int SyncZoomStep(void*);
  int RenderEvent(void*);

  std::unique_ptr<CFeedBack> m_pFeedBack;
};
