// The heap object: constants of the running program and the machine-level
// operations (store a constant, jump, call, return, code base).
#include "qvdemo/script/HeapScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/Vm.h"

#include <array>
#include <cstring>

using namespace qvcommon;

namespace {

void SetCorruptRecord(int iOffset) {
  QVSetLastError(QV_ERR_CORRUPT_DATA);
  QVSetAdditionalErrorInformation(
      "CHeapScriptObject::SaveData: the constant at offset %d runs past the end of the program!", iOffset);
}

}  // namespace

CHeapScriptObject::CHeapScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  // Constant n is data member n, so the base members go.
  ClearDataMembers();
  CHeapScriptObject::RegisterFunctions();
}

void CHeapScriptObject::RegisterFunctions() {
  AddHandler([](CScriptObject* p) { static_cast<CHeapScriptObject*>(p)->SaveData(); });
  AddHandler([](CScriptObject* p) { static_cast<CHeapScriptObject*>(p)->Push(); });
  AddHandler([](CScriptObject* p) { static_cast<CHeapScriptObject*>(p)->Jump(); });
  RegisterFunction(&CHeapScriptObject::Return, "return");
  AddHandler([](CScriptObject* p) { static_cast<CHeapScriptObject*>(p)->SetCodeBase(); });
}

void CHeapScriptObject::SaveData() {
  CVM* pVM = GetVM();
  const int iRecord = pVM->m_iIP + 4;
  if (pVM->m_iIP < 0 || iRecord >= pVM->m_iProgramSize) {
    SetCorruptRecord(pVM->m_iIP);
    return;
  }
  const unsigned char* pRecord = pVM->m_vProgram.data() + iRecord;
  const int iAvailable = pVM->m_iProgramSize - iRecord - 1;
  const int iType = pRecord[0];
  const unsigned char* pValue = pRecord + 1;
  const int iPayload = Q3RecordPayload(iType, pValue, iAvailable);
  if (iPayload == Q3_RECORD_UNKNOWN_TYPE) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    QVSetAdditionalErrorInformation("CHeapScriptObject::SaveData encountered data with unknown type-id '%d'!", iType);
    return;
  }
  if (iPayload < 0) {
    SetCorruptRecord(pVM->m_iIP);
    return;
  }

  if (iType == Q3_ARG) {
    const size_t nText = static_cast<size_t>(iPayload - 1);
    char* szText = NewParamText(std::string_view(reinterpret_cast<const char*>(pValue), nText));
    AppendDataMember(szText, Q3_ARG, static_cast<int>(nText + 1));
  } else if (iType == Q3_OBJ) {
    unsigned short usObject;
    std::memcpy(&usObject, pValue, sizeof(usObject));
    // A program's constants are stored before its own "object"
    // declarations run, so an object it declares itself does not
    // exist yet: the constant waits (null) until the object is made.
    CScriptObject* pObject = pVM->GetObject(usObject);
    if (!pObject) m_vPendingObjects.push_back({GetDataMemberCount(), usObject});
    AppendDataMember(pObject, Q3_OBJ);
  } else {
    // Room for the widest value, so that any member type reads safely.
    auto* pCopy = NewParamBlock<std::array<unsigned char, 12>>();
    std::memcpy(pCopy->data(), pValue, static_cast<size_t>(iPayload));
    if (iType == Q3_BOOL) (*pCopy)[0] = (*pCopy)[0] ? 1 : 0;
    AppendDataMember(pCopy->data(), iType);
  }
  const int iLength = iPayload + 1;
  pVM->m_iIP += iLength;
}

void CHeapScriptObject::Push() { PushCall(GetVM()->m_iIP); }

bool CHeapScriptObject::PushCall(int iOffset) {
  if (m_vCallStack.size() >= kMaxCallDepth) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Heap: Call-Stack overflow: more than %d calls are nested.",
                                    static_cast<int>(kMaxCallDepth));
    return false;
  }
  m_vCallStack.push_back(iOffset);
  return true;
}

void CHeapScriptObject::Jump() {
  CVM* pVM = GetVM();
  const qvscript::_sWord* pWord = pVM->Next();
  if (!pWord) return;
  pVM->m_iIP = m_iCodeBase + pWord->s2;
}

void CHeapScriptObject::Return() {
  CVM* pVM = GetVM();
  if (m_vCallStack.empty()) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Heap: Call-Stack is empty but has been referenced! Cannot return to caller.");
    return;
  }
  const int iReturn = m_vCallStack.back();
  m_vCallStack.pop_back();
  // Returning to the very end of the program ends it normally (a call as
  // the last statement).
  pVM->m_iIP = (iReturn >= 0 && iReturn <= pVM->m_iProgramSize) ? iReturn - 4 : -1;
}

void CHeapScriptObject::SetCodeBase() { m_iCodeBase = GetVM()->m_iIP + 8; }

void CHeapScriptObject::ObjectCreated(CScriptObject* pObject) {
  std::erase_if(m_vPendingObjects, [&](const _sPendingObject& pending) {
    if (pending.iObject != pObject->m_iId) return false;
    SetDataMemberAddress(pending.iConstant, pObject);
    return true;
  });
}

CHeapScriptObject::_sState CHeapScriptObject::SaveState() {
  _sState state{TakeDataMembers(), m_iCodeBase, std::move(m_vPendingObjects)};
  m_vPendingObjects.clear();
  return state;
}

void CHeapScriptObject::RestoreState(_sState state) {
  SetDataMembers(std::move(state.vConstants));
  m_iCodeBase = state.iCodeBase;
  m_vPendingObjects = std::move(state.vPendingObjects);
}
