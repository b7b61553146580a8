// The type registry: lookup by name and id, and attachment of data members
// and functions to a type, through to a compiled and run script.
#include "qvdemo/script/ScriptRegistry.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/Vm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

class CWidget : public CScriptObject {
 public:
  explicit CWidget(int iTypeId) : CScriptObject(iTypeId) { RegisterDataMember(&m_iSize, Q3_INT, "size"); }
  int m_iSize = 3;
};

TScriptObjectFactory<CWidget> g_WidgetFactory("RegistryWidget", 0x7A01);

// A type whose construction runs out of memory while g_bStarved is set: its
// buffer's allocation throws, as operator new does when memory is exhausted
// (a sanitized build's allocator aborts instead, so the failure is injected).
bool g_bStarved = false;

class CHungry : public CScriptObject {
 public:
  explicit CHungry(int iTypeId) : CScriptObject(iTypeId), m_pBuffer(Allocate()) {
    RegisterDataMember(&m_iSize, Q3_INT, "size");
  }
  static std::unique_ptr<char[]> Allocate() {
    if (g_bStarved) throw std::bad_alloc();
    return std::make_unique<char[]>(64);
  }
  std::unique_ptr<char[]> m_pBuffer;
  int m_iSize = 0;
};

TScriptObjectFactory<CHungry> g_HungryFactory("RegistryHungry", 0x7A10);

int g_iShared = 0;
int g_iCalls = 0;
int g_iPoked = 0;

// Attachments are process-wide and only ever grow, so they are made once.
void AttachOnce() {
  static const bool bDone = [] {
    EXPECT_EQ(AttachDataMember("REGISTRYWIDGET", &g_iShared, Q3_INT, "shared"), 0);
    EXPECT_EQ(AttachFunction(
                  "registrywidget",
                  [](CScriptObject* pObject) {
                    const qvscript::_sDataMember* pArgument = pObject->GetVM()->GetInstructionData();
                    ++g_iCalls;
                    g_iPoked += *static_cast<const int*>(pArgument->pAddress);
                  },
                  "poke <int>"),
              0);
    return true;
  }();
  (void)bDone;
}

}  // namespace

TEST(ScriptRegistry, TypeNamesAreCaseInsensitive) {
  for (const char* szName : {"RegistryWidget", "registrywidget", "REGISTRYWIDGET"}) {
    std::unique_ptr<CScriptObject> pObject(CreateObjectByName(szName));
    ASSERT_NE(pObject, nullptr) << szName;
    EXPECT_EQ(pObject->m_iTypeId, 0x7A01);
    EXPECT_NE(dynamic_cast<CWidget*>(pObject.get()), nullptr);
  }
  EXPECT_EQ(GetScriptTypeId("registryWIDGET"), 0x7A01);
  EXPECT_STREQ(GetScriptTypeName(0x7A01), "RegistryWidget");
}

TEST(ScriptRegistry, UnknownIdsAndNamesGiveNull) {
  EXPECT_EQ(CreateObjectById(3), nullptr);
  EXPECT_EQ(CreateObjectByName("NoSuchType"), nullptr);
  EXPECT_EQ(CreateObjectByName(nullptr), nullptr);
  std::unique_ptr<CScriptObject> pHeap(CreateObjectById(1));
  ASSERT_NE(pHeap, nullptr);
  EXPECT_EQ(pHeap->GetDataMemberCount(), 0) << "the heap holds only constants";
}

TEST(ScriptRegistry, AttachingToAnUnknownTypeFails) {
  int i = 0;
  EXPECT_EQ(AttachDataMember("NoSuchType", &i, Q3_INT, "x"), 1);
  EXPECT_EQ(AttachFunction(
                "NoSuchType", [](CScriptObject*) {}, "x"),
            1);
}

TEST(ScriptRegistry, AttachedMembersFollowTheClassMembersAndShareOneAddress) {
  AttachOnce();
  std::unique_ptr<CScriptObject> pA(CreateObjectByName("RegistryWidget"));
  std::unique_ptr<CScriptObject> pB(CreateObjectById(0x7A01));
  ASSERT_EQ(pA->GetDataMemberCount(), 5);
  EXPECT_EQ(pA->FindDataMember("size"), 3);
  EXPECT_EQ(pA->FindDataMember("shared"), 4);
  EXPECT_EQ(pA->GetDataMember(4)->pAddress, &g_iShared);
  EXPECT_EQ(pB->GetDataMember(4)->pAddress, &g_iShared);
  EXPECT_NE(pA->GetDataMember(3)->pAddress, pB->GetDataMember(3)->pAddress);
}

TEST(ScriptRegistry, AttachedFunctionsAreCalledFromScripts) {
  AttachOnce();
  qvcommon::CEventManager events;
  CVM vm(&events, nullptr);
  CCompiler compiler(nullptr);
  const char* szScript = "demo attached object w is RegistryWidget w.poke 1 w.poke w.shared";
  ASSERT_EQ(compiler.SetSource(szScript, static_cast<int>(std::strlen(szScript))), 0);
  ASSERT_EQ(compiler.Compile(), 0);
  ASSERT_EQ(vm.Load(compiler.GetProgram(), compiler.GetProgramSize()), 0);
  const int iCalls = g_iCalls;
  const int iPoked = g_iPoked;
  g_iShared = 40;
  EXPECT_EQ(vm.Run(), 0);
  EXPECT_EQ(g_iCalls, iCalls + 2);
  EXPECT_EQ(g_iPoked, iPoked + 41);
}

// Memory running out while an object is made is the script's error ("Not
// enough storage ..."), naming the type, wherever the object is made: never an
// exception out of the compiler or the machine.
TEST(ScriptRegistry, RunningOutOfMemoryWhileMakingAnObjectIsAScriptError) {
  // The error as the compiler's or the machine's callback sees it.
  int iCode = 0;
  std::string sInfo;
  auto stop = [&](const void*, int, int iError) {
    if (!qvcommon::QVFailed(iError)) return 0;
    iCode = iError;
    const char* szInfo = qvcommon::QVGetAdditionalErrorInformation();
    sInfo = szInfo ? szInfo : "";
    return 1;
  };
  auto expectOutOfMemory = [&](const char* szWhere) {
    EXPECT_EQ(iCode, qvcommon::QV_ERR_OUT_OF_MEMORY) << szWhere;
    EXPECT_EQ(sInfo, "Cannot create an object of type 'RegistryHungry'.") << szWhere;
    iCode = 0;
    sInfo.clear();
    qvcommon::QVResetLastError();
  };
  const char* szScript = "demo hungry object h is RegistryHungry";
  qvcommon::QVResetLastError();

  g_bStarved = true;
  EXPECT_EQ(CreateObjectByName("registryhungry"), nullptr);
  stop(nullptr, 0, qvcommon::QVGetLastError());
  expectOutOfMemory("the registry");
  CCompiler starved(stop);
  ASSERT_EQ(starved.SetSource(szScript, static_cast<int>(std::strlen(szScript))), 0);
  EXPECT_NE(starved.Compile(), 0);
  expectOutOfMemory("a declaration");

  // Compiled while there was memory, run when there is none.
  g_bStarved = false;
  CCompiler compiler(stop);
  ASSERT_EQ(compiler.SetSource(szScript, static_cast<int>(std::strlen(szScript))), 0);
  ASSERT_EQ(compiler.Compile(), 0) << sInfo;
  qvcommon::CEventManager events;
  CVM vm(&events, stop);
  ASSERT_EQ(vm.Load(compiler.GetProgram(), compiler.GetProgramSize()), 0);
  g_bStarved = true;
  EXPECT_NE(vm.Run(), 0);
  g_bStarved = false;
  expectOutOfMemory("the machine");
  EXPECT_EQ(vm.GetObjectCount(), 2) << "only the built-in objects";
}
