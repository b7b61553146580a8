// The script object type registry: maps script type names to 16-bit type ids
// and type ids to factories, and attaches extra data members and functions
// to a type by name (the player gives "global" its process-wide variables so).
#pragma once

#include "qvdemo/script/ScriptObject.h"

#include <string>
#include <utility>
#include <vector>

// One static factory object per script object type. Its constructor
// registers it, so a type joins the registry while static objects are
// constructed.
class ScriptObjectFactory {
 public:
  ScriptObjectFactory(const char* szTypeName, int iTypeId);
  virtual ~ScriptObjectFactory();
  // A fresh object of the factory's class, constructed with its type id.
  virtual CScriptObject* Create() = 0;

  int m_iTypeId;
};

// The factory of a class T constructed from its type id:
//   static TScriptObjectFactory<CPlasmaScriptObject> g_PlasmaFactory("Plasma", 0x1339);
template <class T>
class TScriptObjectFactory : public ScriptObjectFactory {
 public:
  TScriptObjectFactory(const char* szTypeName, int iTypeId) : ScriptObjectFactory(szTypeName, iTypeId) {}
  CScriptObject* Create() override { return new T(m_iTypeId); }
};

// Enters a factory under a name and an id; an existing name or id keeps its
// first entry.
void RegisterScriptObjectFactory(const char* szTypeName, int iTypeId, ScriptObjectFactory* pFactory);

// A new object with the type's own and its attached members and functions;
// the caller owns it. Null for an unknown id or name, and when memory runs
// out while it is made (the last error is then QV_ERR_OUT_OF_MEMORY, naming
// the type).
CScriptObject* CreateObjectById(int iTypeId);
CScriptObject* CreateObjectByName(const char* szTypeName);

// Attach to every object of a type created afterwards; 1 when the type name
// is unknown, else 0. Attached data members share one address across all
// objects of the type.
int AttachDataMember(const char* szTypeName, void* pAddress, int iType, const char* szMemberName, int iCapacity = 0);
int AttachFunction(const char* szTypeName, ScriptHandler handler, const char* szGrammar);

// The registered name of a type id (as registered), or null.
const char* GetScriptTypeName(int iTypeId);
// The type id of a name, or -1.
int GetScriptTypeId(const char* szTypeName);

// Every registered type as (type id, name as registered), by type id: the
// author's reference and the editors' keyword lists are made from it.
std::vector<std::pair<int, std::string>> GetScriptTypes();
