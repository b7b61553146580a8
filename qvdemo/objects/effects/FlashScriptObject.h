// "Flash": a full-screen quad of one colour whose alpha rises and falls
// along a cardinal curve from a start time set by "flash". It draws into
// whatever render target is current when its render event runs.
#pragma once

#include <memory>

#include "qvcommon/qvts.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvfw/effects/flash/Flash.h"

class CFlashScriptObject : public CScriptObject {
 public:
  explicit CFlashScriptObject(int iTypeId);
  ~CFlashScriptObject() override;

  CFlash& Flash() { return *m_pFlash; }
  int m_iRenderEvent = -1;

 private:
  void FuncFlash();
  void FuncShow();
  void FuncHide();
  int SetStart(void* pParam);
  int RenderEvent(void*);

  std::unique_ptr<CFlash> m_pFlash;
};
