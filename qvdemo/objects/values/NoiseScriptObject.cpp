// "Noise" objects.
#include "qvdemo/objects/values/NoiseScriptObject.h"

#include "qvdemo/script/ScriptRegistry.h"
#include "qvfw/effects/common/DemoTime.h"
#include "qvfw/effects/noise/NoiseValue.h"

namespace {
TScriptObjectFactory<CNoiseScriptObject> g_NoiseFactory("Noise", 18);
}

// Type errors from "mul" are reported at 78 of "NoiseScriptObject" and those from "add" at 124.
// Here "add" is registered before "mul".
CNoiseScriptObject::CNoiseScriptObject(int iTypeId) : CModulatorScriptObject(iTypeId, "NoiseScriptObject", 78, 124) {
  RegisterDataMember(&m_fMin, Q3_FLT, "min");
  RegisterDataMember(&m_fMax, Q3_FLT, "max");
  RegisterDataMember(&m_iSteps, Q3_INT, "steps");
  RegisterDataMember(&m_iDelay, Q3_INT, "delay");
  RegisterAdd();
  RegisterMul();
}

float CNoiseScriptObject::Value() {
  // m_iNextChange is passed by address, so QVNoiseValue can keep across frames when the value next
  // changes.
  return QVNoiseValue(QVGetNoiseShared(), g_iDemoTime, &m_iNextChange, m_iDelay, m_iSteps, m_fMin, m_fMax);
}
