// "GammaRamp": sets and fades the display's gamma ramp.
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CGammaRampScriptObject : public CScriptObject {
 public:
  explicit CGammaRampScriptObject(int iTypeId);

  // Brightness targets of the three channels ("r", "g", "b").
  int m_iR, m_iG, m_iB;

 private:
  struct _sRampBlock {
    short r, g, b;
  };
  void FuncSetRampLinear();
  void FuncChangeRampLinear();
  int ApplyRamp(void* pParam);
  int SyncRamp(void* pParam);
};
