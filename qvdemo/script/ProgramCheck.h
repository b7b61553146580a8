// The soundness check of a compiled program: walks its words the way the
// machine reads them and names the first fault with its offset. The machine
// refuses a program that fails it; q3c's listing shows what it walked.
#pragma once

#include "qvdemo/script/ScriptObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvscript {

// What a stretch of a program is.
enum eProgramPart {
  PROGRAM_CONSTANT,  // a store word and its record
  PROGRAM_START,     // the start sequence
  PROGRAM_BLOCK,     // a block start
  PROGRAM_OBJECT,    // an object declaration and its type word
  PROGRAM_CALL,      // a call word
  PROGRAM_ARGUMENT,  // one argument word of the call before it
};

// One stretch as the walk found it.
struct _sProgramPart {
  eProgramPart ePart;
  int iOffset;
  // The word at iOffset (for a declaration, its type word).
  unsigned short s1;
  unsigned short s2;
  // A constant's number, the entry label, a block's label, the declared
  // object number, the called function's number.
  int iNumber;
  // A constant's or a placeholder's type id, the declared type id.
  int iType;
  // A constant's value, after its type byte.
  const unsigned char* pValue;
  // The called object; for an argument the object whose member it names
  // (null for a constant or a label).
  const CScriptObject* pObject;
  // The called function (of a call and of its arguments).
  const _sScriptFunction* pFunction;
};

struct _sProgramFault {
  int iOffset = -1;
  std::string sMessage;
};

}  // namespace qvscript

class CProgramCheck {
 public:
  // The objects a program may use without declaring them, by number (a
  // machine's table); null for a number that names none. Without it, the
  // built-ins "global" and "heap" are objects 0 and 1.
  using ObjectLookup = std::function<const CScriptObject*(int iNumber)>;

  explicit CProgramCheck(ObjectLookup lookup = nullptr);
  ~CProgramCheck();

  CProgramCheck(const CProgramCheck&) = delete;
  CProgramCheck& operator=(const CProgramCheck&) = delete;

  // 0 when every word, record and argument lies inside the program, every
  // label leads to a block start and every object, function, member and
  // constant number names something; 1 after the first fault by offset.
  int Check(const unsigned char* pProgram, int iSize);
  // The parts before the fault, in program order.
  const std::vector<qvscript::_sProgramPart>& GetParts() const { return m_vParts; }
  const qvscript::_sProgramFault& GetFault() const { return m_Fault; }
  // The code base the start sequence sets (labels count from it).
  int GetCodeBase() const { return m_iCodeBase; }

 private:
  // A label or an object number, checked once the walk is over.
  struct _sReference {
    int iOffset;  // of the word or constant that holds it
    int iNumber;
  };

  bool Fail(int iOffset, std::string sMessage);
  bool ReadWord(int iOffset, unsigned short* ps1, unsigned short* ps2) const;
  bool WalkConstants(int* piOffset);
  bool WalkStart(int iOffset);
  bool WalkCode(int iOffset);
  bool WalkDeclaration(int iOffset, unsigned short s1, unsigned short s2);
  bool WalkCall(int* piOffset, const CScriptObject* pObject, unsigned short s1, unsigned short s2);
  bool CheckArgument(int iOffset, unsigned short s1, unsigned short s2);
  void CheckLabels(int iWalked);
  void CheckObjectConstants();
  const CScriptObject* Object(int iNumber);
  const CScriptObject* Prototype(int iType);
  void AddPart(qvscript::_sProgramPart part) { m_vParts.push_back(part); }

  ObjectLookup m_Lookup;
  const unsigned char* m_pProgram = nullptr;
  int m_iSize = 0;
  int m_iCodeBase = 0;
  int m_iConstants = 0;
  std::vector<qvscript::_sProgramPart> m_vParts;
  qvscript::_sProgramFault m_Fault;
  std::vector<int> m_vBlockStarts;
  std::vector<_sReference> m_vLabels;
  std::vector<_sReference> m_vObjectConstants;
  std::map<int, int> m_mapDeclaredTypes;  // object number to type id
  std::map<int, std::unique_ptr<CScriptObject>> m_mapPrototypes;
};
