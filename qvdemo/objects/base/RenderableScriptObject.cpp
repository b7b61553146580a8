// Wiring drawing objects to render targets and to each other's pictures.
#include "qvdemo/objects/base/RenderableScriptObject.h"

#include <cstdint>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/values/RenderTargetScriptObject.h"
#include "qvdemo/script/ScriptText.h"
#include "qvengine/core/qvcore.h"

using namespace qvcommon;

IRenderableScriptObject::IRenderableScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  RegisterFunction(&IRenderableScriptObject::FuncSetRenderTarget, "setrt to <obj>");
  RegisterFunction(&IRenderableScriptObject::FuncSetBackBuffer, "setbb");
}

void IRenderableScriptObject::FuncSetRenderTarget() {
  const qvscript::_sDataMember* pArg = GetVM()->GetInstructionData();
  if (!pArg) return;
  // The target is named by the object, or by its id ("rt.id") where the
  // grammar takes any argument.
  CScriptObject* pNamed = QVArgObject(pArg);
  int id = 0;
  if (!pNamed && pArg->iType != Q3_OBJ && ReadArgumentNumber(pArg, &id)) pNamed = GetVM()->GetObject(id);
  auto* pTarget = dynamic_cast<CRenderTargetScriptObject*>(pNamed);
  if (!pTarget) {
    QVSetAdditionalErrorInformation("ERROR: setrt expects a RenderTarget object!");
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    return;
  }
  const int number = pTarget->m_iNumber;
  if (number == -1) {
    QVSetAdditionalErrorInformation("ERROR: RenderTarget is not valid or has not been created!");
    QVSetLastError(QV_ERR_SPECIFIC);
    return;
  }
  if (QVActsNow(this)) {
    // A number outside the table gives no target: the drawer keeps its own.
    if (qvcore::QVRenderTarget* p = qvcore::QVGetRenderTarget(number)) m_pRenderable->SetRenderTarget(p);
    return;
  }
  // On layer 0, before anything of the frame draws: on the object's own
  // layer the change came after its drawing, so the frame at the call's time
  // still went to the old target (a frame drawn where nothing showed it).
  QVScheduleOnceOnLayer(this, 0, QVAsEvent(&IRenderableScriptObject::ApplyRenderTarget),
                        reinterpret_cast<void*>(static_cast<intptr_t>(number)));
}

int IRenderableScriptObject::ApplyRenderTarget(void* pParam) {
  QVDemoLog("SETRENDERTARGET");
  qvcore::QVRenderTarget* p = qvcore::QVGetRenderTarget(static_cast<int>(reinterpret_cast<intptr_t>(pParam)));
  if (!p) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    QVSetAdditionalErrorInformation("Couldn't retrieve valid rendertarget.");
    return 1;
  }
  m_pRenderable->SetRenderTarget(p);
  return 0;
}

void IRenderableScriptObject::FuncSetBackBuffer() {
  if (QVActsNow(this)) {
    m_pRenderable->SetRenderTarget(qvcore::BackBuffer());
    return;
  }
  QVScheduleOnceOnLayer(this, 0, QVAsEvent(&IRenderableScriptObject::ApplyBackBuffer), nullptr);
}

int IRenderableScriptObject::ApplyBackBuffer(void*) {
  m_pRenderable->SetRenderTarget(qvcore::BackBuffer());
  return 0;
}

IEffectScriptObject::IEffectScriptObject(int iTypeId) : IRenderableScriptObject(iTypeId) {
  RegisterFunction(&IEffectScriptObject::FuncSetInput, "setinput to <obj>");
}

void IEffectScriptObject::FuncSetInput() {
  const qvscript::_sDataMember* pArg = GetVM()->GetInstructionData();
  if (!pArg) return;
  auto* pSource = dynamic_cast<IRenderableScriptObject*>(QVArgObject(pArg));
  if (!pSource || !pSource->m_pRenderable) {
    QVSetAdditionalErrorInformation("ERROR: setinput expects an object that draws!");
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    return;
  }
  if (QVActsNow(this)) {
    m_pEffect->SetInput(pSource->m_pRenderable);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&IEffectScriptObject::ApplyInput), pSource->m_pRenderable);
}

int IEffectScriptObject::ApplyInput(void* pParam) {
  QVDemoLog("SETINPUT");
  m_pEffect->SetInput(static_cast<IRenderable*>(pParam));
  return 0;
}
