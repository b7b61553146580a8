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

std::vector<unsigned char> Compile(const char* szSource) {
  CCompiler compiler(nullptr);
  compiler.SetSource(szSource, static_cast<int>(std::strlen(szSource)));
  EXPECT_EQ(compiler.Compile(), 0) << szSource;
  return {compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize()};
}

// Constants, a macro, a declaration and calls with constants, members and
// labels as arguments; its listing (q3c --list) gives the offsets below.
const char* const kDamageScript =
    "macro m print \"x\" demo d object a is Argument at ms 100 set testint to a.id call m loop m for 2 times";

}  // namespace

TEST(Vm, MinimalProgramEndsWithoutErrorAndAnEmptyOneIsRefused) {
  _sRun minimal = RunProgram(CProgram().Start().v);
  EXPECT_EQ(minimal.iResult, 0);
  EXPECT_EQ(minimal.iCode, QV_OK);
  _sRun empty = RunProgram({});
  EXPECT_EQ(empty.iResult, 1);
  EXPECT_EQ(empty.sInfo, "VM: Refused a damaged program: fault at offset 0: the program is empty");
}

// One compiled script, damaged in every kind of place: cut short inside the
// constants, the start sequence, a declaration and the arguments of each
// kind of call, cut at the block a jump leads to, or with single words
// overwritten. The machine refuses each before any of it runs.
TEST(Vm, DamagedProgramsAreRefusedAtLoadWithTheirFault) {
  const std::vector<unsigned char> vProgram = Compile(kDamageScript);
  ASSERT_EQ(vProgram.size(), 99u);
  struct _sCase {
    size_t nKeep;  // bytes kept
    int iPatch;    // offset of a 16-bit value overwritten, or -1
    int iValue;    // written there
    const char* szFault;
  };
  const _sCase aCases[] = {
      {6, -1, 0, "0: text constant without its terminating zero"},
      {30, -1, 0, "23: incomplete start sequence"},
      {47, -1, 0, "31: label 16 does not lead to a block start"},
      {55, -1, 0, "51: object declaration without its type word"},
      {65, -1, 0, "63: the program ends inside the arguments of \"at\""},
      {77, -1, 0, "75: the program ends inside the arguments of \"set\""},
      {85, -1, 0, "83: the program ends inside the arguments of \"call\""},
      {97, -1, 0, "95: the program ends inside the arguments of \"loop\""},
      {99, 85, 8, "83: label 8 does not lead to a block start"},
      {99, 65, 3, "63: constant 3 is not in the constants section"},
      {99, 77, 99, "75: object 2 (Argument) has no member 99"},
      {99, 67, 5, "67: call of object 5, which the program does not declare"},
      {99, 55, 9, "55: no script object type has the id 9"},
  };
  for (const _sCase& test : aCases) {
    std::vector<unsigned char> vDamaged(vProgram.begin(), vProgram.begin() + static_cast<long>(test.nKeep));
    if (test.iPatch >= 0) {
      vDamaged[static_cast<size_t>(test.iPatch)] = static_cast<unsigned char>(test.iValue);
      vDamaged[static_cast<size_t>(test.iPatch) + 1] = 0;
    }
    CVM* pVM = nullptr;
    _sRun run = RunProgram(vDamaged, &pVM);
    EXPECT_EQ(run.iResult, 1) << test.szFault;
    EXPECT_EQ(run.iCode, QV_ERR_CORRUPT_DATA) << test.szFault;
    EXPECT_EQ(run.sInfo, std::string("VM: Refused a damaged program: fault at offset ") + test.szFault);
    EXPECT_EQ(pVM->GetObjectCount(), 2) << test.szFault;
  }
}

// Past its check, the machine still never reads beyond the end of its
// program nor starts it again: a program cut short under a running machine
// (in the middle of an argument, or before the arguments of a call) ends
// where its words end. Each word runs at most once.
TEST(Vm, AProgramCutShortWhileLoadedEndsAtItsEnd) {
  const std::vector<unsigned char> vProgram = Compile(kDamageScript);
  for (int iKeep : {65, 71, 85}) {
    CEventManager events;
    CVM vm(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
    vm.SetWordLimit(10000);
    ASSERT_EQ(vm.Load(vProgram.data(), static_cast<int>(vProgram.size())), 0);
    vm.m_vProgram.resize(static_cast<size_t>(iKeep));
    vm.m_iProgramSize = iKeep;
    vm.Run();
    EXPECT_STREQ(QVGetAdditionalErrorInformation(), "The instruction pointer was set to an illegal position.") << iKeep;
    EXPECT_LE(vm.m_llWords, iKeep / 4) << iKeep;
    EXPECT_EQ(vm.GetObjectCount(), 3) << iKeep;
    QVResetLastError();
  }
}

TEST(Vm, MalformedProgramsThatPassTheCheckFailAtRunTime) {
  struct _sCase {
    const char* szWhat;
    std::vector<unsigned char> vProgram;
    int iResult;
    int iCode;
    const char* szInfoStart;
  };
  const _sCase aCases[] = {
      {"call of something that is no macro", CProgram().W(1, 0).B({3, 0}).Start().W(0, 1).W(1, 0).v, 1, QV_ERR_SPECIFIC,
       "VM: call expects the name of a macro"},
      {"return with nothing to return to", CProgram().Start().W(1, 3).v, 1, QV_ERR_SPECIFIC,
       "Heap: Call-Stack is empty but has been referenced! Cannot return to caller."},
  };
  for (const _sCase& test : aCases) {
    _sRun run = RunProgram(test.vProgram);
    EXPECT_EQ(run.iResult, test.iResult) << test.szWhat;
    EXPECT_EQ(run.iCode, test.iCode) << test.szWhat << ": " << run.sInfo;
    EXPECT_EQ(run.sInfo.rfind(test.szInfoStart, 0), 0u) << test.szWhat << ": " << run.sInfo;
  }
}

// A program may declare another global object; its calls must reach the
// machine's one heap and call stack.
TEST(Vm, ASecondGlobalObjectCallsMacros) {
  _sRun run = RunProgram(Compile("macro m print \"x\" demo d object g is global g.call m"));
  EXPECT_EQ(run.iResult, 0);
  EXPECT_EQ(run.iCode, QV_OK) << run.sInfo;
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
