// Modulating another object's data member over a window of demo time.
#include "qvdemo/objects/values/ModulatorScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptText.h"

using namespace qvcommon;

// szSource and the two line numbers are only used for the position of a type-mismatch error in
// Schedule.
CModulatorScriptObject::CModulatorScriptObject(int iTypeId, const char* szSource, int iMulLine, int iAddLine)
    : CScriptObject(iTypeId), m_szSource(szSource), m_iMulLine(iMulLine), m_iAddLine(iAddLine) {}

// Subclasses call RegisterMul and RegisterAdd from their constructors, and functions are
// registered in the order of those calls.
void CModulatorScriptObject::RegisterMul() {
  RegisterFunction(&CModulatorScriptObject::FuncMul, "mul <arg> for <int> ms");
}
void CModulatorScriptObject::RegisterAdd() {
  RegisterFunction(&CModulatorScriptObject::FuncAdd, "add <arg> for <int> ms");
}

void CModulatorScriptObject::FuncMul() { Schedule(true, m_iMulLine); }
void CModulatorScriptObject::FuncAdd() { Schedule(false, m_iAddLine); }

// Consumes a target and a length argument. Then, on this object's layer, it schedules three
// events: save the member once at the start time, apply the value from the start until the end,
// and restore the member once at the end. For example, a start of 5000 and a duration of 2000 give
// save and apply at 5000, and the stop and restore at 7000.
void CModulatorScriptObject::Schedule(bool bMultiply, int iLine) {
  CVM* vm = GetVM();
  const qvscript::_sDataMember* target = vm->GetInstructionData();
  const qvscript::_sDataMember* length = vm->GetInstructionData();
  // A missing argument returns without setting an error.
  if (!target || !length) return;
  // Only int and float members can be modulated; anything else is reported at this subclass's mul
  // or add line.
  if (target->iType != Q3_INT && target->iType != Q3_FLT) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    _QVSetErrorPos(m_szSource, iLine);
    return;
  }
  int duration = 0;
  if (!ReadArgumentNumber(length, &duration)) return;
  CEventManager* events = QVEvents(this);
  if (!events) return;
  // The type is decided once, so save, apply and restore all read and write the same width at the
  // address.
  const bool isInt = target->iType == Q3_INT;
  const unsigned long t0 = static_cast<unsigned long>(QVStartTime(this));
  // A negative duration counts as 0, so t1 equals t0.
  const unsigned long t1 = t0 + static_cast<unsigned long>(duration > 0 ? duration : 0);
  CClass* self = static_cast<CClass*>(this);
  // Each event writes straight into the target member through this address.
  void* address = target->pAddress;
  // The snapshot taken at t0 is the base of every apply. Each frame computes Value() combined with
  // the saved value, not with the member's previous result, so nothing compounds.
  events->EventOnce(m_ucLayer, self,
                    QVAsEvent(isInt ? &CModulatorScriptObject::SaveInt : &CModulatorScriptObject::SaveFloat), t0,
                    address);
  QVEventFunction apply =
      isInt ? (bMultiply ? QVAsEvent(&CModulatorScriptObject::MulInt) : QVAsEvent(&CModulatorScriptObject::AddInt))
            : (bMultiply ? QVAsEvent(&CModulatorScriptObject::MulFloat) : QVAsEvent(&CModulatorScriptObject::AddFloat));
  const int handle = events->EventStart(m_ucLayer, self, apply, t0, address);
  // A negative handle means no apply event was started, and then no stop is set.
  if (handle >= 0) events->EventStop(static_cast<unsigned short>(handle), t1);
  events->EventOnce(m_ucLayer, self,
                    QVAsEvent(isInt ? &CModulatorScriptObject::RestoreInt : &CModulatorScriptObject::RestoreFloat), t1,
                    address);
}

int CModulatorScriptObject::SaveInt(void* p) {
  // One slot per object: a later window's save replaces the value an earlier window would restore.
  m_iSaved = *static_cast<int*>(p);
  return 0;
}
int CModulatorScriptObject::SaveFloat(void* p) {
  m_fSaved = *static_cast<float*>(p);
  return 0;
}
int CModulatorScriptObject::RestoreInt(void* p) {
  *static_cast<int*>(p) = m_iSaved;
  return 0;
}
int CModulatorScriptObject::RestoreFloat(void* p) {
  *static_cast<float*>(p) = m_fSaved;
  return 0;
}
int CModulatorScriptObject::MulInt(void* p) {
  *static_cast<int*>(p) = static_cast<int>(Value() * static_cast<float>(m_iSaved));
  return 0;
}
int CModulatorScriptObject::MulFloat(void* p) {
  *static_cast<float*>(p) = Value() * m_fSaved;
  return 0;
}
int CModulatorScriptObject::AddInt(void* p) {
  *static_cast<int*>(p) = static_cast<int>(Value() + static_cast<float>(m_iSaved));
  return 0;
}
int CModulatorScriptObject::AddFloat(void* p) {
  *static_cast<float*>(p) = Value() + m_fSaved;
  return 0;
}
