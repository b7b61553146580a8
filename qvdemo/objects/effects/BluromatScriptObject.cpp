// "Bluromat" objects.
#include "qvdemo/objects/effects/BluromatScriptObject.h"

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"

namespace {
TScriptObjectFactory<CBluromatScriptObject> g_BluromatFactory("Bluromat", 4920);
}

// Layer 129 places this object's render call before those on higher layers, since the event
// manager calls active functions in ascending layer order. m_pRenderable and m_pEffect point into
// the blur that m_pBlur owns.
CBluromatScriptObject::CBluromatScriptObject(int iTypeId) : IEffectScriptObject(iTypeId), m_pBlur(new CBluromat) {
  m_ucLayer = 129;
  m_pRenderable = m_pBlur.get();
  m_pEffect = m_pBlur.get();
  // Script writes to "mode", "times" and "step" go straight into the blur's own fields, without
  // passing through SetBlurMode.
  RegisterDataMember(&m_pBlur->m_iMode, Q3_INT, "mode");
  RegisterDataMember(&m_pBlur->m_fTimes, Q3_FLT, "times");
  RegisterDataMember(&m_pBlur->m_fStep, Q3_FLT, "step");
  RegisterFunction(&CBluromatScriptObject::FuncSetBlurMode, "setblurmode <arg> <arg> <arg>");
  RegisterFunction(&CBluromatScriptObject::FuncStop, "stop");
  RegisterFunction(&CBluromatScriptObject::FuncStart, "start");
}

CBluromatScriptObject::~CBluromatScriptObject() = default;

void CBluromatScriptObject::FuncSetBlurMode() {
  // All three arguments are fetched before any is checked, so the instruction's data is used up
  // even when the first one fails. If any one of them fails, the blur mode is left as it was.
  CVM* vm = GetVM();
  const qvscript::_sDataMember* a = vm->GetInstructionData();
  const qvscript::_sDataMember* b = vm->GetInstructionData();
  const qvscript::_sDataMember* c = vm->GetInstructionData();
  int mode = 0;
  float times = 0.0f, step = 0.0f;
  if (ReadArgumentNumber(a, &mode) && ReadArgumentFloat(b, &times) && ReadArgumentFloat(c, &step))
    m_pBlur->SetBlurMode(mode, times, step);
}

void CBluromatScriptObject::FuncStop() {
  // Stops the event that "start" last returned, at the call's time. Before any start the handle is
  // -1, and nothing is recorded.
  if (m_iRenderEvent >= 0) QVStopEvent(this, m_iRenderEvent);
}

void CBluromatScriptObject::FuncStart() {
  // Keeps the handle for "stop". It is -1 when the object has no VM or event manager.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CBluromatScriptObject::RenderEvent), nullptr);
}

int CBluromatScriptObject::RenderEvent(void*) { return m_pBlur->Render(); }
