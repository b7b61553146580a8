// "GammaRamp" objects.
#include "qvdemo/objects/values/GammaRampScriptObject.h"

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvengine/core/GammaRamp.h"

namespace {
// The engine may destroy the ramp and make it anew: never keep the instance.
qvengine::CGammaRamp& Ramp() { return qvengine::CGammaRamp::GetInstance(); }

TScriptObjectFactory<CGammaRampScriptObject> g_GammaRampFactory("GammaRamp", 14);
}  // namespace

// The members start at the ramp's last values. Reading "r" before any set therefore gives the
// current ramp, and a changeRampLinear with untouched members finds nothing to change in SyncRamp.
CGammaRampScriptObject::CGammaRampScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  qvengine::CGammaRamp& ramp = qvengine::CGammaRamp::GetInstance();
  m_iR = ramp.GetLastR();
  m_iG = ramp.GetLastG();
  m_iB = ramp.GetLastB();
  RegisterDataMember(&m_iR, Q3_INT, "r");
  RegisterDataMember(&m_iG, Q3_INT, "g");
  RegisterDataMember(&m_iB, Q3_INT, "b");
  RegisterFunction(&CGammaRampScriptObject::FuncSetRampLinear, "setRampLinear to <int> <int> <int>");
  RegisterFunction(&CGammaRampScriptObject::FuncChangeRampLinear, "changeRampLinear for <int> ms");
}

void CGammaRampScriptObject::FuncSetRampLinear() {
  CVM* vm = GetVM();
  // All three arguments are taken from the VM before any is checked, so the instruction stream
  // always advances by three. A failed read then returns without touching the ramp.
  const qvscript::_sDataMember* a = vm->GetInstructionData();
  const qvscript::_sDataMember* b = vm->GetInstructionData();
  const qvscript::_sDataMember* c = vm->GetInstructionData();
  int r = 0, g = 0, bl = 0;
  if (!ReadArgumentNumber(a, &r) || !ReadArgumentNumber(b, &g) || !ReadArgumentNumber(c, &bl)) return;
  // On the immediate path the members are read back from the ramp after the set, so they hold what
  // the ramp reports rather than the raw arguments.
  if (QVActsNow(this)) {
    Ramp().SetLinMax(r, g, bl);
    m_iR = Ramp().GetLastR();
    m_iG = Ramp().GetLastG();
    m_iB = Ramp().GetLastB();
    return;
  }
  // On the scheduled path the values travel as shorts in a new block. ApplyRamp sets the ramp and
  // leaves m_iR, m_iG and m_iB as they were.
  auto* block = NewParamBlock<_sRampBlock>(static_cast<short>(r), static_cast<short>(g), static_cast<short>(bl));
  QVScheduleOnce(this, QVAsEvent(&CGammaRampScriptObject::ApplyRamp), block);
}

int CGammaRampScriptObject::ApplyRamp(void* pParam) {
  const auto* block = static_cast<const _sRampBlock*>(pParam);
  Ramp().SetLinMax(block->r, block->g, block->b);
  return 0;
}

void CGammaRampScriptObject::FuncChangeRampLinear() {
  int duration = 0;
  if (!ReadArgumentNumber(GetVM()->GetInstructionData(), &duration)) return;
  // QVTimedApply runs SyncRamp for the duration with no parameter. Changes to "r", "g" and "b"
  // made during that window reach the ramp through SyncRamp.
  QVTimedApply(this, QVAsEvent(&CGammaRampScriptObject::SyncRamp), duration, nullptr);
}

int CGammaRampScriptObject::SyncRamp(void*) {
  // The members are compared after truncation to WORD (for example, -1 becomes 65535), and
  // SetLinMax is called only when some channel differs from the ramp's last values.
  if (Ramp().GetLastR() != static_cast<WORD>(m_iR) || Ramp().GetLastG() != static_cast<WORD>(m_iG) ||
      Ramp().GetLastB() != static_cast<WORD>(m_iB))
    Ramp().SetLinMax(m_iR, m_iG, m_iB);
  return 0;
}
