// "Feedback" objects.
#include "qvdemo/objects/effects/FeedbackScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"

using namespace qvcommon;

namespace {
TScriptObjectFactory<CFeedbackScriptObject> g_FeedbackFactory("Feedback", 4929);
}

// Layer 130 puts this object's render call after layer 129 in each frame. m_fStep and m_fZoomStep
// start at the effect's own values, so a "changedelay" before any script write changes nothing.
CFeedbackScriptObject::CFeedbackScriptObject(int iTypeId) : IEffectScriptObject(iTypeId), m_pFeedBack(new CFeedBack) {
  m_ucLayer = 130;
  m_pRenderable = m_pFeedBack.get();
  m_pEffect = m_pFeedBack.get();
  m_fStep = m_pFeedBack->GetDelay();
  m_fZoomStep = m_pFeedBack->GetZoomStep();
  RegisterDataMember(&m_fStep, Q3_FLT, "step");
  RegisterDataMember(&m_fZoomStep, Q3_FLT, "zoomstep");
  RegisterFunction(&CFeedbackScriptObject::FuncStop, "stop");
  RegisterFunction(&CFeedbackScriptObject::FuncStart, "start");
  RegisterFunction(&CFeedbackScriptObject::FuncNewDelay, "newdelay is <flt>");
  RegisterFunction(&CFeedbackScriptObject::FuncChangeDelay, "changedelay for <int> ms");
  RegisterFunction(&CFeedbackScriptObject::FuncNewZoomStep, "newzoomstep is <flt>");
  RegisterFunction(&CFeedbackScriptObject::FuncChangeZoomStep, "changezoomstep for <int> ms");
  RegisterFunction(&CFeedbackScriptObject::FuncEnableZoom, "enablezoom");
  RegisterFunction(&CFeedbackScriptObject::FuncDisableZoom, "disablezoom");
}

CFeedbackScriptObject::~CFeedbackScriptObject() = default;

// Calls pfn immediately when the call acts at once. Otherwise it schedules pfn once on layer 130,
// at the call's time offset.
void CFeedbackScriptObject::Act(int (CFeedbackScriptObject::*pfn)(void*), void* param) {
  if (QVActsNow(this))
    (this->*pfn)(param);
  else
    QVScheduleOnce(this, QVAsEvent(pfn), param);
}

void CFeedbackScriptObject::FuncStop() {
  if (m_iRenderEvent >= 0) QVStopEvent(this, m_iRenderEvent);
}

void CFeedbackScriptObject::FuncStart() {
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CFeedbackScriptObject::RenderEvent), nullptr);
}

int CFeedbackScriptObject::RenderEvent(void*) { return m_pFeedBack->Render(); }

// The scheduled path copies the value into a parameter block because the local float no longer
// exists when the event fires. The zoom flag is read when the event applies, not when it is
// scripted.
void CFeedbackScriptObject::FuncNewDelay() {
  float value = 0.0f;
  if (!ReadArgumentFloat(GetVM()->GetInstructionData(), &value)) return;
  if (QVActsNow(this)) {
    m_pFeedBack->SetDelay(value, m_iZoom != 0);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CFeedbackScriptObject::ApplyNewDelay), NewParamBlock<float>(value));
}

int CFeedbackScriptObject::ApplyNewDelay(void* p) {
  QVDemoLog("FEEDBACK NEWDELAY");
  m_pFeedBack->SetDelay(*static_cast<float*>(p), m_iZoom != 0);
  return 0;
}

// Calls SyncDelay on every frame from the start time until start plus duration. For example, "for
// 500 ms" at offset 1000 stops at 1500, and a negative duration stops at the start time.
void CFeedbackScriptObject::FuncChangeDelay() {
  int duration = 0;
  if (ReadArgumentNumber(GetVM()->GetInstructionData(), &duration))
    QVTimedApply(this, QVAsEvent(&CFeedbackScriptObject::SyncDelay), duration, nullptr);
}

// Applies the delay only when the script-set "step" differs from the effect's current value, so an
// unchanged value costs nothing each frame.
int CFeedbackScriptObject::SyncDelay(void*) {
  if (m_pFeedBack->GetDelay() != m_fStep) m_pFeedBack->SetDelay(m_fStep, m_iZoom != 0);
  return 0;
}

void CFeedbackScriptObject::FuncNewZoomStep() {
  float value = 0.0f;
  if (!ReadArgumentFloat(GetVM()->GetInstructionData(), &value)) return;
  if (QVActsNow(this)) {
    // Passing the local's address works here only because the call runs synchronously, before the
    // function returns.
    ApplyNewZoomStep(&value);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CFeedbackScriptObject::ApplyNewZoomStep), NewParamBlock<float>(value));
}

int CFeedbackScriptObject::ApplyNewZoomStep(void* p) {
  QVDemoLog("FEEDBACK NEWZOOMSTEP");
  m_fZoomStep = *static_cast<float*>(p);
  m_pFeedBack->SetZoomStep(m_fZoomStep);
  return 0;
}

void CFeedbackScriptObject::FuncChangeZoomStep() {
  int duration = 0;
  if (ReadArgumentNumber(GetVM()->GetInstructionData(), &duration))
    QVTimedApply(this, QVAsEvent(&CFeedbackScriptObject::SyncZoomStep), duration, nullptr);
}

int CFeedbackScriptObject::SyncZoomStep(void*) {
  if (m_pFeedBack->GetZoomStep() != m_fZoomStep) m_pFeedBack->SetZoomStep(m_fZoomStep);
  return 0;
}

// m_iZoom mirrors m_byZoom so that the delay setters pass the current zoom state to SetDelay.
int CFeedbackScriptObject::EnableZoom(void*) {
  QVDemoLog("FEEDBACK ENABLEZOOM");
  m_iZoom = 1;
  m_pFeedBack->m_byZoom = 1;
  return 0;
}

int CFeedbackScriptObject::DisableZoom(void*) {
  m_iZoom = 0;
  m_pFeedBack->m_byZoom = 0;
  return 0;
}

// Through Act, so toggling zoom lands at the call's time and is ordered with this object's other
// events.
void CFeedbackScriptObject::FuncEnableZoom() { Act(&CFeedbackScriptObject::EnableZoom, nullptr); }
void CFeedbackScriptObject::FuncDisableZoom() { Act(&CFeedbackScriptObject::DisableZoom, nullptr); }
