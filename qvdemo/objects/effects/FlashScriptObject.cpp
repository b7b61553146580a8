// "Flash" objects.
#include "qvdemo/objects/effects/FlashScriptObject.h"

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"

namespace {
TScriptObjectFactory<CFlashScriptObject> g_FlashFactory("Flash", 54);
}  // namespace

CFlashScriptObject::CFlashScriptObject(int iTypeId) : CScriptObject(iTypeId), m_pFlash(new CFlash) {
  m_ucLayer = 200;
  RegisterDataMember(&m_pFlash->m_iColor, Q3_INT, "color");
  RegisterDataMember(&m_pFlash->m_byMaxAlpha, Q3_BYTE, "maxalpha");
  RegisterDataMember(&m_pFlash->m_fTension, Q3_FLT, "tension");
  RegisterDataMember(&m_pFlash->m_iLength, Q3_INT, "length");
  RegisterFunction(&CFlashScriptObject::FuncFlash, "flash");
  RegisterFunction(&CFlashScriptObject::FuncShow, "show");
  RegisterFunction(&CFlashScriptObject::FuncHide, "hide");
}

CFlashScriptObject::~CFlashScriptObject() = default;

// The start time is the offset itself, set when the timeline reaches it: an
// immediate call sets a negative start at time 0. It is set on the lowest
// layer, before anything draws in that frame: on the flash's own layer it
// would come after the running render event, whose frame would then still
// draw the previous flash (at a low frame rate the new flash lost its
// brightest frame).
void CFlashScriptObject::FuncFlash() {
  QVScheduleOnceOnLayer(this, 0, QVAsEvent(&CFlashScriptObject::SetStart), NewParamBlock<int>(QVCallTime(this)));
}

int CFlashScriptObject::SetStart(void* pParam) {
  m_pFlash->m_iStartTime = *static_cast<int*>(pParam);
  return 0;
}

void CFlashScriptObject::FuncShow() {
  FuncHide();
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CFlashScriptObject::RenderEvent), nullptr);
}

void CFlashScriptObject::FuncHide() {
  if (m_iRenderEvent == -1) return;
  QVStopEvent(this, m_iRenderEvent);
  m_iRenderEvent = -1;
}

int CFlashScriptObject::RenderEvent(void*) { return m_pFlash->Render(); }
