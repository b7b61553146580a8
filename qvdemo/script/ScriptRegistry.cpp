// The script object type registry. Its tables are built on first use, so
// that factories registered while static objects are constructed find them.
#include "qvdemo/script/ScriptRegistry.h"

#include "qvcommon/QVCommon.h"

#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace qvcommon;

// Defined beside the built-in classes; registers "global", "heap" and
// "Argument". Called on the first use of the registry from outside, never
// from factory registration (which may run during static construction).
void RegisterBuiltinScriptTypes();

namespace {

struct _sAttachedMember {
  void* pAddress;
  int iType;
  std::string sName;
  int iCapacity;
};

struct _sAttachedFunction {
  ScriptHandler handler;
  std::string sGrammar;
};

struct CRegistryTables {
  std::map<std::string, int> mapIdByName;  // keys lower-case
  std::map<int, ScriptObjectFactory*> mapFactories;
  std::map<int, std::string> mapNameById;
  std::map<int, std::vector<_sAttachedMember>> mapMembers;
  std::map<int, std::vector<_sAttachedFunction>> mapFunctions;
};

CRegistryTables& Tables() {
  static CRegistryTables tables;
  return tables;
}

CRegistryTables& ReadyTables() {
  static const bool bBuiltins = (RegisterBuiltinScriptTypes(), true);
  (void)bBuiltins;
  return Tables();
}

}  // namespace

ScriptObjectFactory::ScriptObjectFactory(const char* szTypeName, int iTypeId) : m_iTypeId(iTypeId) {
  RegisterScriptObjectFactory(szTypeName, iTypeId, this);
}

ScriptObjectFactory::~ScriptObjectFactory() = default;

void RegisterScriptObjectFactory(const char* szTypeName, int iTypeId, ScriptObjectFactory* pFactory) {
  CRegistryTables& t = Tables();
  t.mapIdByName.try_emplace(Q3Lower(szTypeName), iTypeId);
  t.mapNameById.try_emplace(iTypeId, szTypeName);
  t.mapFactories.try_emplace(iTypeId, pFactory);
  QVDemoLog("ScriptObjectFactory for objects of type '%s' with id 0x%X registered. (adress 0x%X)", szTypeName,
            static_cast<unsigned>(iTypeId), static_cast<unsigned>(reinterpret_cast<uintptr_t>(pFactory)));
}

namespace {

// The attached members and functions, onto a new object of the type.
void Attach(const CRegistryTables& t, int iTypeId, CScriptObject* pObject) {
  if (auto it = t.mapMembers.find(iTypeId); it != t.mapMembers.end())
    for (const _sAttachedMember& m : it->second)
      pObject->RegisterDataMember(m.pAddress, m.iType, m.sName.c_str(), m.iCapacity);
  if (auto it = t.mapFunctions.find(iTypeId); it != t.mapFunctions.end())
    for (const _sAttachedFunction& f : it->second) pObject->RegisterFunction(f.handler, f.sGrammar.c_str());
}

}  // namespace

// Every object a script makes is made here, so this is where running out of
// memory while making one (a constructor's buffers, a member table) becomes
// the script's error rather than an exception no caller expects.
CScriptObject* CreateObjectById(int iTypeId) {
  CRegistryTables& t = ReadyTables();
  auto itFactory = t.mapFactories.find(iTypeId);
  if (itFactory == t.mapFactories.end()) return nullptr;
  CScriptObject* pObject = nullptr;
  try {
    pObject = itFactory->second->Create();
    if (pObject) Attach(t, iTypeId, pObject);
  } catch (const std::bad_alloc&) {
    delete pObject;
    const auto itName = t.mapNameById.find(iTypeId);
    QVSetLastError(QV_ERR_OUT_OF_MEMORY);
    QVSetAdditionalErrorInformation("Cannot create an object of type '%s'.",
                                    itName == t.mapNameById.end() ? "?" : itName->second.c_str());
    return nullptr;
  }
  return pObject;
}

int GetScriptTypeId(const char* szTypeName) {
  if (!szTypeName) return -1;
  CRegistryTables& t = ReadyTables();
  auto it = t.mapIdByName.find(Q3Lower(szTypeName));
  return it == t.mapIdByName.end() ? -1 : it->second;
}

const char* GetScriptTypeName(int iTypeId) {
  CRegistryTables& t = ReadyTables();
  auto it = t.mapNameById.find(iTypeId);
  return it == t.mapNameById.end() ? nullptr : it->second.c_str();
}

std::vector<std::pair<int, std::string>> GetScriptTypes() {
  CRegistryTables& t = ReadyTables();
  return {t.mapNameById.begin(), t.mapNameById.end()};
}

CScriptObject* CreateObjectByName(const char* szTypeName) {
  const int iTypeId = GetScriptTypeId(szTypeName);
  return iTypeId < 0 ? nullptr : CreateObjectById(iTypeId);
}

int AttachDataMember(const char* szTypeName, void* pAddress, int iType, const char* szMemberName, int iCapacity) {
  const int iTypeId = GetScriptTypeId(szTypeName);
  if (iTypeId < 0) return 1;
  Tables().mapMembers[iTypeId].push_back({pAddress, iType, szMemberName ? szMemberName : "", iCapacity});
  return 0;
}

int AttachFunction(const char* szTypeName, ScriptHandler handler, const char* szGrammar) {
  const int iTypeId = GetScriptTypeId(szTypeName);
  if (iTypeId < 0) return 1;
  Tables().mapFunctions[iTypeId].push_back({std::move(handler), szGrammar ? szGrammar : ""});
  return 0;
}
