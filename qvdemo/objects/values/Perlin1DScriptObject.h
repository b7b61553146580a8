// "Perlin1D": modulates a data member with one-dimensional Perlin noise over
// demo time, between "min" and "max" at "freq" noise periods per second.
#pragma once

#include "qvdemo/objects/values/ModulatorScriptObject.h"

class CPerlin1DScriptObject : public CModulatorScriptObject {
 public:
  explicit CPerlin1DScriptObject(int iTypeId);
  float Value() override;

  float m_fFreq = 1.0f;
  float m_fMin = 0.0f;
  float m_fMax = 1.0f;
  // Where in the noise this object reads: each new object starts 10 x 1024 ms
  // of noise time after the one before, so objects made together differ.
  unsigned char m_byStep;
};
