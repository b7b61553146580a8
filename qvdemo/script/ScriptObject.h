// Script objects: everything a Q3 script can name. Each object describes
// itself to the compiler and the virtual machine by its script functions
// (grammar strings bound to handlers) and its typed data members.
#pragma once

#include "qvcommon/Class.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CVM;
class CScriptObject;

// Argument type ids, shared by grammar strings, data members, compiled
// constants and the virtual machine.
enum eQ3Type : int {
  Q3_INT = 1,   // "<int>": signed 32-bit integer
  Q3_FLT = 2,   // "<flt>": 32-bit float
  Q3_ARG = 3,   // "<arg>": any type in a grammar; a zero-terminated text as a value
  Q3_BOOL = 4,  // "<bool>": one byte, 0 or 1
  Q3_V2 = 5,    // "<v2>": two floats (D3DXVECTOR2 layout)
  Q3_V3 = 6,    // "<v3>": three floats (D3DXVECTOR3 layout)
  Q3_BYTE = 7,  // "<byte>": unsigned 8 bits
  Q3_OBJ = 8,   // "<obj>": a script object; the member's address is the object
};

// The grammar token of a type id ("<int>"), or null for an unknown id.
const char* Q3TypeToken(int iType);

namespace qvscript {

// One entry of a grammar after the function name: a literal keyword the
// script must write, or a placeholder for an argument of a type.
struct _sGrammarToken {
  char szKeyword[63];
  bool bPlaceholder;
  int iType;
};

// A data member as the compiler and the handlers see it.
struct _sDataMember {
  void* pAddress;
  int iType;
  // Bytes a text member can hold, terminator included; 0 when unknown
  // (texts are then never copied into it).
  int iCapacity;
};

// A script function: its grammar after the name and its handler number.
struct _sScriptFunction {
  std::vector<qvscript::_sGrammarToken> vGrammar;
  int iNumber;
};

}  // namespace qvscript

// A handler runs a script function on its object; it reads its arguments
// from the object's virtual machine. Member functions of a script object
// class without parameters are registered through the template overload.
using ScriptHandler = std::function<void(CScriptObject*)>;

// Root of all script objects.
class CScriptObject : public qvcommon::CClass {
 public:
  explicit CScriptObject(int iTypeId);
  virtual ~CScriptObject();

  CScriptObject(const CScriptObject&) = delete;
  CScriptObject& operator=(const CScriptObject&) = delete;

  // Derived classes register their functions and data members here,
  // called from their own constructors.
  virtual void RegisterFunctions();
  virtual void RegisterDataMembers();
  // What this object hands to a receiver in "provide ... with ...".
  virtual CScriptObject* GetProvidedObject();
  // Accepts what another object provides; nothing by default.
  virtual void Provide(CScriptObject* pObject);

  // Registers a script function described by a grammar string such as
  // "linfade <arg> from <arg> to <arg> for <arg> ms"; its number is the
  // count of handlers registered before.
  void RegisterFunction(ScriptHandler handler, const char* szGrammar);
  template <class T, class R>
  void RegisterFunction(R (T::*pfnHandler)(), const char* szGrammar) {
    static_assert(std::is_base_of_v<CScriptObject, T>, "handlers are members of script objects");
    RegisterFunction(ScriptHandler([pfnHandler](CScriptObject* pObject) { (static_cast<T*>(pObject)->*pfnHandler)(); }),
                     szGrammar);
  }
  // Registers a data member, or moves an existing one (same name,
  // compared case-insensitively) to a new address and type. Text members
  // give the size of their buffer; texts copied into them are cut there.
  void RegisterDataMember(void* pAddress, int iType, const char* szName, int iCapacity = 0);

  // Lookups by name, case-insensitive; null or -1 when unknown.
  const qvscript::_sScriptFunction* FindFunction(std::string_view sName) const;
  // The function with this number (a handler without a grammar has an empty
  // one), or null: what a program word that calls it reads as arguments.
  const qvscript::_sScriptFunction* GetFunction(int iNumber) const;
  int FindDataMember(std::string_view sName) const;

  int GetFunctionCount() const { return static_cast<int>(m_vHandlers.size()); }
  int GetDataMemberCount() const { return static_cast<int>(m_vDataMembers.size()); }
  // The member with this number, or null when out of range.
  const qvscript::_sDataMember* GetDataMember(int iNumber) const;
  // Names by number, for listings; empty for handlers without a grammar.
  const std::string& GetFunctionName(int iNumber) const;
  const std::string& GetDataMemberName(int iNumber) const;
  // Calls handler iNumber; false when there is none of that number.
  bool CallFunction(int iNumber);

  CVM* GetVM() const { return m_pVM; }
  void SetVM(CVM* pVM) { m_pVM = pVM; }

  int m_iTypeId;
  int m_iId = 0;
  unsigned char m_ucLayer = 255;

 protected:
  // A handler the compiler cannot name (the heap's machine operations).
  void AddHandler(ScriptHandler handler);
  // Forgets every data member (the heap keeps only constants).
  void ClearDataMembers();
  // A data member without a name (a constant of the heap).
  void AppendDataMember(void* pAddress, int iType, int iCapacity = 0);
  std::vector<qvscript::_sDataMember> TakeDataMembers();
  // Points an existing member at a new address (no-op when out of range).
  void SetDataMemberAddress(int iNumber, void* pAddress);
  void SetDataMembers(std::vector<qvscript::_sDataMember> vMembers);

 private:
  std::vector<ScriptHandler> m_vHandlers;
  std::vector<qvscript::_sDataMember> m_vDataMembers;
  std::vector<std::string> m_vFunctionNames;
  // By number; a later function of a name already taken keeps its own grammar.
  std::vector<qvscript::_sScriptFunction> m_vFunctions;
  std::vector<std::string> m_vDataMemberNames;
  // Keys are lower-case; script names compare case-insensitively.
  std::unordered_map<std::string, int> m_mapFunctions;
  std::unordered_map<std::string, int> m_mapDataMembers;
  CVM* m_pVM = nullptr;
};

// Lower-case copy of a script name; all name tables are keyed by it.
std::string Q3Lower(std::string_view s);
// Case-insensitive comparison of script names and keywords.
bool Q3Equal(std::string_view a, std::string_view b);

// Parameter blocks and values that scheduled calls refer to. The event
// manager never frees them; they live in one process-wide list until
// FreeParamBlocks (process exit, or a test that has dropped its timeline).
void KeepParamBlock(void* pBlock, void (*pfnDelete)(void*));
template <class T, class... A>
T* NewParamBlock(A&&... args) {
  T* p = new T{std::forward<A>(args)...};
  KeepParamBlock(p, [](void* q) { delete static_cast<T*>(q); });
  return p;
}
// Allocates a zero-terminated copy of a text for a scheduled call.
char* NewParamText(std::string_view sText);
void FreeParamBlocks();
