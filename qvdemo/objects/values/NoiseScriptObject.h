// "Noise": modulates a data member with random values that change every
// "delay" milliseconds, spread over "steps" levels between "min" and "max".
#pragma once

#include "qvdemo/objects/values/ModulatorScriptObject.h"

class CNoiseScriptObject : public CModulatorScriptObject {
 public:
  explicit CNoiseScriptObject(int iTypeId);
  float Value() override;

  float m_fMax = 1.0f;
  float m_fMin = 0.0f;
  int m_iSteps = 1024;
  int m_iDelay = 100;
  int m_iNextChange = 0;
};
