// The virtual machine: walks the words of a compiled program and calls the
// handlers they name; every read stays inside the program.
#include "qvdemo/script/Vm.h"

#include "qvcommon/Interrupt.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/script/GlobalScriptObject.h"
#include "qvdemo/script/HeapScriptObject.h"
#include "qvdemo/script/ProgramCheck.h"
#include "qvdemo/script/ScriptRegistry.h"

#include <cstring>

using namespace qvcommon;

CVM::CVM(CEventManager* pEventManager, Q3Callback callback)
    : m_pEventManager(pEventManager), m_Callback(std::move(callback)) {
  CScriptObject* pGlobal = CreateObjectByName("global");
  if (!pGlobal) {
    QVErrorLog("ERROR: Could not create scriptObject 'global'");
    m_bUsable = false;
  } else {
    pGlobal->SetVM(this);
    m_vObjects.push_back(pGlobal);
  }
  CScriptObject* pHeap = CreateObjectByName("heap");
  if (!pHeap) {
    QVErrorLog("ERROR: Could not create ScriptObject 'heap'");
    m_bUsable = false;
  } else {
    pHeap->SetVM(this);
    if (pGlobal) static_cast<CGlobalScriptObject*>(pGlobal)->SetHeap(static_cast<CHeapScriptObject*>(pHeap));
    m_vObjects.push_back(pHeap);
  }
}

CVM::~CVM() {
  for (CScriptObject* pObject : m_vObjects) delete pObject;
}

int CVM::Load(const void* pBytes, int iLength) {
  if (!m_bUsable) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Could not load script as VM is not ok. %s(%d)", "Vm", 219);
    return 1;
  }
  if (iLength < 0 || (!pBytes && iLength > 0)) iLength = 0;
  const auto* p = static_cast<const unsigned char*>(pBytes);
  if (RefuseUnsound(p, iLength)) return 1;
  if (m_bLoaded) {
    QVDemoLog("VM: Freeing memory and throwing away old script for new one...");
    m_vProgram.clear();
    m_iIP = -4;
  }
  m_vProgram.assign(p, p + iLength);
  m_iProgramSize = iLength;
  m_iTimeOffset = -1;
  m_bLoaded = true;
  return 0;
}

// A damaged program (a file cut short, bytes overwritten) is refused before
// any of it runs, with what q3c's listing names: its first fault and where.
bool CVM::RefuseUnsound(const unsigned char* pProgram, int iLength) const {
  CProgramCheck check([this](int iNumber) -> const CScriptObject* { return GetObject(iNumber); });
  if (check.Check(pProgram, iLength) == 0) return false;
  QVSetLastError(QV_ERR_CORRUPT_DATA);
  QVSetAdditionalErrorInformation("VM: Refused a damaged program: fault at offset %d: %s", check.GetFault().iOffset,
                                  check.GetFault().sMessage.c_str());
  return true;
}

CScriptObject* CVM::GetObject(int iNumber) const {
  if (iNumber < 0 || iNumber >= GetObjectCount()) return nullptr;
  return m_vObjects[static_cast<size_t>(iNumber)];
}

void CVM::SetIllegalPosition() {
  QVSetLastError(QV_ERR_SPECIFIC);
  QVSetAdditionalErrorInformation("The instruction pointer was set to an illegal position.");
}

const qvscript::_sWord* CVM::Next() {
  if (m_iIP == -1) {
    SetIllegalPosition();
    return nullptr;
  }
  const long long llNext = static_cast<long long>(m_iIP) + 4;
  if (llNext == m_iProgramSize) {
    m_iIP = static_cast<int>(llNext);
    return nullptr;
  }
  // A word must lie wholly inside the program, wherever a jump left us. The
  // pointer stays invalid: every later read fails too, and the run ends
  // there instead of starting the program again from its first word.
  if (llNext < 0 || llNext + 4 > m_iProgramSize) {
    SetIllegalPosition();
    m_iIP = -1;
    return nullptr;
  }
  m_iIP = static_cast<int>(llNext);
  ++m_llWordsRead;
  std::memcpy(&m_Word.s1, m_vProgram.data() + m_iIP, 2);
  std::memcpy(&m_Word.s2, m_vProgram.data() + m_iIP + 2, 2);
  return &m_Word;
}

const qvscript::_sDataMember* CVM::GetInstructionData() {
  const qvscript::_sWord* pWord = Next();
  if (!pWord) {
    QVPrintLastError();
    QVResetLastError();
    return nullptr;
  }
  CScriptObject* pObject = GetObject(pWord->s1);
  const qvscript::_sDataMember* pMember = pObject ? pObject->GetDataMember(pWord->s2) : nullptr;
  if (!pMember) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Compiler: Out of range exception raised in GetInstructionData! s1:%d s2:%d (%s).",
                                    pWord->s1, pWord->s2, "invalid vector<T> subscript");
    QVPrintLastError();
    return nullptr;
  }
  return pMember;
}

const unsigned char* CVM::GetCurrentWordAddress() const {
  if (m_iIP < 0 || static_cast<long long>(m_iIP) + 4 > m_iProgramSize) return nullptr;
  return m_vProgram.data() + m_iIP;
}

int CVM::Callback() {
  if (!m_Callback) return 0;
  return m_Callback(GetCurrentWordAddress(), m_iIP, static_cast<int>(QVGetLastError()));
}

// A program that ends with an object constant still waiting names an object
// it never declared: a damaged program, reported like any failed word.
int CVM::FinishRun() {
  const int iObject = static_cast<CHeapScriptObject*>(m_vObjects[1])->FirstPendingObject();
  if (iObject < 0) return 0;
  QVSetLastError(QV_ERR_SPECIFIC);
  QVSetAdditionalErrorInformation(
      "CHeapScriptObject::SaveData: constant refers to object %d, but there are only %d objects!", iObject,
      GetObjectCount());
  if (Callback() != 0) return 1;
  QVPrintLastError();
  QVResetLastError();
  return 1;
}

int CVM::CheckStop() {
  // A signal ends even a run that would take hours ("loop" of billions).
  if (QVInterruptSignal() != 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("VM: Run interrupted by %s.", QVInterruptName());
  } else if (m_llWordLimit > 0 && ++m_llWords > m_llWordLimit) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("VM: Run stopped after %lld words.", m_llWordLimit);
  } else if (m_fnStopCheck && --m_nUntilStopCheck <= 0) {
    // Often enough to answer a key within milliseconds, rarely enough to
    // cost nothing against the words themselves.
    m_nUntilStopCheck = 4096;
    const char* pcWhy = m_fnStopCheck();
    if (!pcWhy) return 0;
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("VM: Run stopped: %s.", pcWhy);
    // A run that a handler started stops its caller too, at the caller's next word.
    m_nUntilStopCheck = 0;
  } else {
    return 0;
  }
  QVPrintLastError();
  QVResetLastError();
  return 1;
}

int CVM::Run() {
  if (!m_bLoaded || !m_bUsable) return 1;
  static_cast<CHeapScriptObject*>(m_vObjects[1])->ClearConstants();
  const int iRemembered = m_iIP;
  m_iIP = -4;
  if (m_iRunDepth == 0) {
    m_llWords = 0;
    m_nUntilStopCheck = 0;
    // An error a frame's function reported and went on from (a picture
    // that was not found) is not this run's: left set, it would stop the
    // run at its first word.
    QVResetLastError();
  }

  for (;;) {
    const qvscript::_sWord* pWord = Next();
    if (!pWord) {
      m_iIP = iRemembered;
      return FinishRun();
    }
    if (CheckStop() != 0) return 1;
    CScriptObject* pObject = GetObject(pWord->s1);
    const unsigned short s1 = pWord->s1;
    const unsigned short s2 = pWord->s2;
    if (!pObject || !pObject->CallFunction(s2)) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation(
          "VM: Out of range exception occurred while executing bytecode! "
          "(%s)\n\t\t\t\t\t\t\t\t\t\t\t\t\t   current Instr data::\ns1: 0x%X\ns2: 0x%X",
          "invalid vector<T> subscript", s1, s2);
      if (Callback() != 0) return 1;
      continue;
    }
    if (Callback() != 0) return 1;
    if (QVFailed(QVGetLastError())) {
      QVPrintLastError();
      QVResetLastError();
      return 1;
    }
  }
}
