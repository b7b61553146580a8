// "RenderTarget" objects.
#include "qvdemo/objects/values/RenderTargetScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvdemo/script/Vm.h"
#include "qvengine/core/qvcore.h"

namespace {
TScriptObjectFactory<CRenderTargetScriptObject> g_RenderTargetFactory("RenderTarget", 15);
}

CRenderTargetScriptObject::CRenderTargetScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  RegisterFunction(&CRenderTargetScriptObject::FuncCreate, "create <int> <int> <bool> <bool>");
  RegisterFunction(&CRenderTargetScriptObject::FuncCreateDefault, "createDefault");
}

CRenderTargetScriptObject::~CRenderTargetScriptObject() {
  // The target goes with its object, so that a timeline built afresh (a
  // reload, a seek back) finds the slots of the one before free again.
  qvcore::QVDestroyRenderTarget(m_iNumber);
  qvcommon::QVDemoLog("RenderTarget goes boom :)!");
}

void CRenderTargetScriptObject::Create(int width, int height, bool zBuffer, bool texture) {
  // The table holds 49 created targets; a full table answers with 50, which
  // names no target: keep -1 then, so "setrt" reports it.
  qvcore::QVDestroyRenderTarget(m_iNumber);
  const int number = qvcore::QVCreateRenderTarget(width, height, zBuffer, texture);
  m_iNumber = number >= 1 && number < qvcore::QV_MAX_RENDERTARGETS ? number : -1;
}

void CRenderTargetScriptObject::FuncCreate() {
  CVM* vm = GetVM();
  const qvscript::_sDataMember* w = vm->GetInstructionData();
  const qvscript::_sDataMember* h = vm->GetInstructionData();
  const qvscript::_sDataMember* z = vm->GetInstructionData();
  const qvscript::_sDataMember* t = vm->GetInstructionData();
  if (!w || !h || !z || !t) return;
  int width = 0, height = 0;
  if (!ReadArgumentNumber(w, &width) || !ReadArgumentNumber(h, &height)) return;
  const bool zBuffer = *static_cast<const unsigned char*>(z->pAddress) != 0;
  const bool texture = *static_cast<const unsigned char*>(t->pAddress) != 0;
  if (width < 1 || height < 1) {
    qvcommon::QVSetAdditionalErrorInformation("RenderTarget: size %d x %d is not valid!", width, height);
    qvcommon::QVSetLastError(qvcommon::QV_ERR_UNEXPECTED_VALUE);
    return;
  }
  Create(width, height, zBuffer, texture);
}

void CRenderTargetScriptObject::FuncCreateDefault() { Create(qvcore::Width(), qvcore::Height(), true, true); }
