// The machine: every read stays inside the program, and malformed programs
// end with the documented errors instead of crashing.
#include "qvdemo/script/Vm.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qvcommon;

namespace {

// Builds program bytes word by word.
struct CProgram {
  std::vector<unsigned char> v;
  CProgram& W(int s1, int s2) {
    for (int i : {s1 & 0xFF, (s1 >> 8) & 0xFF, s2 & 0xFF, (s2 >> 8) & 0xFF}) v.push_back(static_cast<unsigned char>(i));
    return *this;
  }
  CProgram& B(std::initializer_list<int> bytes) {
    for (int b : bytes) v.push_back(static_cast<unsigned char>(b));
    return *this;
  }
  // The start sequence jumping to label 4 of a code section starting here.
  CProgram& Start() { return W(1, 4).W(1, 2).W(0xFFFF, 4).W(1, 3); }
};

struct _sRun {
  int iResult;
  int iCode;
  std::string sInfo;
};

// Runs a program with a callback that stops on every failure, as the player's does.
_sRun RunProgram(const std::vector<unsigned char>& vProgram, CVM** ppVM = nullptr) {
  static CEventManager events;
  static CVM* pVM = nullptr;
  delete pVM;
  pVM = new CVM(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
  pVM->SetWordLimit(100000);
  QVResetLastError();
  pVM->Load(vProgram.data(), static_cast<int>(vProgram.size()));
  _sRun run;
  run.iResult = pVM->Run();
  run.iCode = QVGetLastError();
  const char* szInfo = QVGetAdditionalErrorInformation();
  run.sInfo = szInfo ? szInfo : "";
  QVResetLastError();
  if (ppVM) *ppVM = pVM;
  return run;
}

}  // namespace

TEST(Vm, EmptyAndMinimalProgramsEndWithoutError) {
  _sRun empty = RunProgram({});
  EXPECT_EQ(empty.iResult, 0);
  EXPECT_EQ(empty.iCode, QV_OK);
  _sRun minimal = RunProgram(CProgram().Start().v);
  EXPECT_EQ(minimal.iResult, 0);
  EXPECT_EQ(minimal.iCode, QV_OK);
}

TEST(Vm, MalformedProgramsFailWithinTheirBounds) {
  struct _sCase {
    const char* szWhat;
    std::vector<unsigned char> vProgram;
    int iResult;
    int iCode;
    const char* szInfoStart;
  };
  const _sCase aCases[] = {
      {"int record cut off", CProgram().W(1, 0).B({1, 7, 0}).v, 1, QV_ERR_CORRUPT_DATA, "CHeapScriptObject::SaveData"},
      {"text without its zero", CProgram().W(1, 0).B({3, 'a', 'b'}).v, 1, QV_ERR_CORRUPT_DATA, "CHeapScriptObject"},
      {"record type byte missing", CProgram().W(1, 0).v, 1, QV_ERR_CORRUPT_DATA, "CHeapScriptObject"},
      {"unknown constant type", CProgram().W(1, 0).B({9, 0, 0, 0, 0}).v, 1, QV_ERR_TYPE_MISMATCH,
       "CHeapScriptObject::SaveData encountered data with unknown type-id '9'!"},
      {"object constant out of range", CProgram().W(1, 0).B({8, 99, 0}).v, 1, QV_ERR_SPECIFIC, "CHeapScriptObject"},
      {"jump beyond the end", CProgram().W(1, 4).W(1, 2).W(0xFFFF, 400).v, 0, QV_ERR_SPECIFIC,
       "The instruction pointer was set to an illegal position."},
      {"jump to a partial word", CProgram().W(1, 4).W(1, 2).W(0xFFFF, 6).W(1, 3).v, 0, QV_ERR_SPECIFIC,
       "The instruction pointer was set to an illegal position."},
      {"jump word missing", CProgram().W(1, 4).W(1, 2).v, 0, QV_ERR_SPECIFIC,
       "The instruction pointer was set to an illegal position."},
      {"object out of range", CProgram().Start().W(9, 0).v, 1, QV_ERR_SPECIFIC,
       "VM: Out of range exception occurred while executing bytecode! (invalid vector<T> subscript)"},
      {"function out of range", CProgram().Start().W(0, 99).v, 1, QV_ERR_SPECIFIC, "VM: Out of range exception"},
      {"argument out of range", CProgram().Start().W(0, 3).W(0, 500).v, 1, QV_ERR_SPECIFIC,
       "Compiler: Out of range exception raised in GetInstructionData! s1:0 s2:500"},
      {"object type without a factory", CProgram().Start().W(0, 0).W(3, 2).v, 1, QV_ERR_NULL_POINTER,
       "Global object: No script object type has the id 3."},
      {"call of something that is no macro", CProgram().W(1, 0).B({3, 0}).Start().W(0, 1).W(1, 0).v, 1, QV_ERR_SPECIFIC,
       "VM: call expects the name of a macro"},
      {"return with nothing to return to", CProgram().Start().W(1, 3).v, 1, QV_ERR_SPECIFIC,
       "Heap: Call-Stack is empty but has been referenced! Cannot return to caller."},
      // Object 2 is a second global; its call lands on a return past the
      // main path's jump to the end, which finds the call on the machine's
      // one call stack.
      {"a call through a second global object",
       CProgram().Start().W(0, 0).W(0, 2).W(2, 1).W(0xFFFF, 28).W(1, 2).W(0xFFFF, 32).W(1, 3).v, 0, QV_OK, ""},
      {"endless jump", CProgram().W(1, 4).W(1, 2).W(0xFFFF, 0).W(1, 2).W(0xFFFF, 0).v, 1, QV_OK, ""},
  };
  for (const _sCase& test : aCases) {
    _sRun run = RunProgram(test.vProgram);
    EXPECT_EQ(run.iResult, test.iResult) << test.szWhat;
    EXPECT_EQ(run.iCode, test.iCode) << test.szWhat << ": " << run.sInfo;
    EXPECT_EQ(run.sInfo.rfind(test.szInfoStart, 0), 0u) << test.szWhat << ": " << run.sInfo;
  }
}

TEST(Vm, EndlessRecursionOverflowsTheCallStackInsteadOfMemory) {
  CEventManager events;
  CVM vm(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
  CCompiler compiler(nullptr);
  const char* szScript = "macro m call m demo d call m";
  compiler.SetSource(szScript, static_cast<int>(std::strlen(szScript)));
  ASSERT_EQ(compiler.Compile(), 0);
  vm.Load(compiler.GetProgram(), compiler.GetProgramSize());
  EXPECT_EQ(vm.Run(), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "Heap: Call-Stack overflow: more than 65536 calls are nested.");
  QVResetLastError();
}

TEST(Vm, ASecondProgramKeepsTheObjectsOfTheFirst) {
  CEventManager events;
  CVM vm(&events, nullptr);
  const std::vector<unsigned char> vDeclare = CProgram().Start().W(0, 0).W(2, 2).v;
  ASSERT_EQ(vm.Load(vDeclare.data(), static_cast<int>(vDeclare.size())), 0);
  ASSERT_EQ(vm.Run(), 0);
  ASSERT_EQ(vm.GetObjectCount(), 3);
  const std::vector<unsigned char> vMore = CProgram().Start().W(0, 0).W(2, 3).v;
  ASSERT_EQ(vm.Load(vMore.data(), static_cast<int>(vMore.size())), 0);
  ASSERT_EQ(vm.Run(), 0);
  ASSERT_EQ(vm.GetObjectCount(), 4);
  EXPECT_EQ(vm.GetObject(2)->m_iId, 2);
  EXPECT_EQ(vm.GetObject(3)->m_iId, 3);
  EXPECT_EQ(vm.GetObject(3)->m_iTypeId, 2);
}
