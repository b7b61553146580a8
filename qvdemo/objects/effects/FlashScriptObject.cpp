// "Flash" objects.
#include "qvdemo/objects/effects/FlashScriptObject.h"

#include "qvcommon/qvts.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"

namespace {
TScriptObjectFactory<CFlashScriptObject> g_FlashFactory("Flash", 54);

template <class F>
qvcommon::QVEventFunction AsEvent(F pfn) {
  return static_cast<qvcommon::QVEventFunction>(pfn);
}
}  // namespace

int CFlashScriptObject::CallTime() const { return GetVM() ? GetVM()->GetTimeOffset() : -1; }

qvcommon::CEventManager* CFlashScriptObject::Events() const { return GetVM() ? GetVM()->GetEventManager() : nullptr; }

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
  qvcommon::CEventManager* events = Events();
  if (!events) return;
  const int t = CallTime();
  events->EventOnce(0, static_cast<qvcommon::CClass*>(this), AsEvent(&CFlashScriptObject::SetStart),
                    static_cast<unsigned long>(t < 0 ? 0 : t), NewParamBlock<int>(t));
}

int CFlashScriptObject::SetStart(void* pParam) {
  m_pFlash->m_iStartTime = *static_cast<int*>(pParam);
  return 0;
}

void CFlashScriptObject::FuncShow() {
  FuncHide();
  qvcommon::CEventManager* events = Events();
  if (!events) return;
  const int t = CallTime();
  m_iRenderEvent =
      events->EventStart(m_ucLayer, static_cast<qvcommon::CClass*>(this), AsEvent(&CFlashScriptObject::RenderEvent),
                         static_cast<unsigned long>(t < 0 ? 0 : t), nullptr);
}

void CFlashScriptObject::FuncHide() {
  if (m_iRenderEvent == -1) return;
  const int t = CallTime();
  if (qvcommon::CEventManager* events = Events())
    events->EventStop(static_cast<unsigned short>(m_iRenderEvent), static_cast<unsigned long>(t < 0 ? 0 : t));
  m_iRenderEvent = -1;
}

int CFlashScriptObject::RenderEvent(void*) { return m_pFlash->Render(); }
