// The type registry: lookup by name and id, and attachment of data members
// and functions to a type, through to a compiled and run script.
#include "qvdemo/script/ScriptRegistry.h"

#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/Vm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class CWidget : public CScriptObject {
 public:
  explicit CWidget(int iTypeId) : CScriptObject(iTypeId) { RegisterDataMember(&m_iSize, Q3_INT, "size"); }
  int m_iSize = 3;
};

TScriptObjectFactory<CWidget> g_WidgetFactory("RegistryWidget", 0x7A01);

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
