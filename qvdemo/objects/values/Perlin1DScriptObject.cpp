// "Perlin1D" objects.
#include "qvdemo/objects/values/Perlin1DScriptObject.h"

#include <cstdint>

#include "qvcommon/PerlinNoise.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvfw/effects/common/DemoTime.h"

namespace {
TScriptObjectFactory<CPerlin1DScriptObject> g_Perlin1DFactory("Perlin1D", 10);

// The step the next object takes; wraps at 256.
unsigned char g_byNextStep = 0;
}  // namespace

CPerlin1DScriptObject::CPerlin1DScriptObject(int iTypeId)
    : CModulatorScriptObject(iTypeId, "Perlin1DScriptObject", 62, 106), m_byStep(g_byNextStep) {
  g_byNextStep = static_cast<unsigned char>(g_byNextStep + 10);
  RegisterDataMember(&m_fMin, Q3_FLT, "min");
  RegisterDataMember(&m_fMax, Q3_FLT, "max");
  RegisterDataMember(&m_fFreq, Q3_FLT, "freq");
  RegisterDataMember(&m_byStep, Q3_BYTE, "step");
  RegisterMul();
  RegisterAdd();
}

float CPerlin1DScriptObject::Value() {
  // A frequency of 0 has no period: the noise stands at its start (0.5).
  float x = 0.0f;
  if (m_fFreq != 0.0f) {
    const int64_t position = static_cast<int64_t>(m_byStep) * 1024 + g_iDemoTime;
    x = static_cast<float>(position) / (1000.0f / m_fFreq);
  }
  return m_fMin + qvcommon::CPerlinNoise::Noise(x) * (m_fMax - m_fMin);
}
