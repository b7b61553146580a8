// The program check: one walk over constants, start sequence and code that
// follows each word as the machine would read it, then the labels and object
// constants, which may point forward, against what the walk found.
#include "qvdemo/script/ProgramCheck.h"

#include "qvcommon/TextFormat.h"
#include "qvdemo/script/GlobalScriptObject.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptRegistry.h"

#include <algorithm>
#include <cstring>

using namespace qvscript;
using qvcommon::QVFormatText;

namespace {

// Function 0 of a global object declares an object: it reads one raw word
// (type id, object number) whatever its grammar says.
bool IsDeclaration(const CScriptObject* pObject, int iFunction) {
  // Only function 0 of a global object counts, so the heap's function 0 (storing a constant) is
  // never read as a declaration. The dynamic_cast also accepts any class derived from the global
  // object.
  return iFunction == 0 && dynamic_cast<const CGlobalScriptObject*>(pObject) != nullptr;
}

}  // namespace

CProgramCheck::CProgramCheck(ObjectLookup lookup) : m_Lookup(std::move(lookup)) {}

CProgramCheck::~CProgramCheck() = default;

bool CProgramCheck::Fail(int iOffset, std::string sMessage) {
  // Keeps the fault with the lowest offset, whichever check finds it. For example, if the walk
  // fails at 40 and CheckLabels later finds a bad label at 20, the fault reported is 20. It always
  // returns false, so callers can write "return Fail(...)".
  if (m_Fault.iOffset < 0 || iOffset < m_Fault.iOffset) m_Fault = {iOffset, std::move(sMessage)};
  return false;
}

bool CProgramCheck::ReadWord(int iOffset, unsigned short* ps1, unsigned short* ps2) const {
  // The sum is taken in long long so that an offset near INT_MAX cannot wrap. The two 16-bit
  // halves are copied with memcpy because words need not be aligned: constant records have odd
  // lengths.
  if (iOffset < 0 || static_cast<long long>(iOffset) + 4 > m_iSize) return false;
  std::memcpy(ps1, m_pProgram + iOffset, 2);
  std::memcpy(ps2, m_pProgram + iOffset + 2, 2);
  return true;
}

const CScriptObject* CProgramCheck::Prototype(int iType) {
  auto it = m_mapPrototypes.find(iType);
  // Creates one object per type id the first time it is asked for and keeps it. The check only
  // reads its functions, grammar and members.
  if (it == m_mapPrototypes.end()) it = m_mapPrototypes.emplace(iType, CreateObjectById(iType)).first;
  return it->second.get();
}

// A number the machine already holds names that object whatever the program
// declares: a declaration appends a new object after the last one.
const CScriptObject* CProgramCheck::Object(int iNumber) {
  // Without a lookup, numbers 0 and 1 are passed as type ids to Prototype. The lookup or the
  // built-ins win over a declaration of the same number.
  const CScriptObject* pObject = m_Lookup ? m_Lookup(iNumber) : (iNumber <= 1 ? Prototype(iNumber) : nullptr);
  if (pObject) return pObject;
  auto it = m_mapDeclaredTypes.find(iNumber);
  return it == m_mapDeclaredTypes.end() ? nullptr : Prototype(it->second);
}

int CProgramCheck::Check(const unsigned char* pProgram, int iSize) {
  m_pProgram = pProgram;
  m_iSize = iSize;
  m_iCodeBase = 0;
  m_iConstants = 0;
  m_vParts.clear();
  m_Fault = {};
  m_vBlockStarts.clear();
  m_vLabels.clear();
  m_vObjectConstants.clear();
  m_mapDeclaredTypes.clear();
  // An empty or null program is a fault at offset 0.
  if (!pProgram || iSize <= 0) {
    Fail(0, "the program is empty");
    return 1;
  }
  int iOffset = 0;
  // Each stage runs only if the one before succeeded. Code starts 12 bytes after the (1,4) word
  // because the start sequence is three words long.
  const bool bWalked = WalkConstants(&iOffset) && WalkStart(iOffset) && WalkCode(iOffset + 12);
  // Only what the walk reached can be judged.
  CheckLabels(bWalked ? m_iSize : m_Fault.iOffset);
  // Object constants are checked only after a full walk, because any declaration in the code, even
  // the last, may create the object they name.
  if (bWalked) CheckObjectConstants();
  if (m_Fault.iOffset < 0) return 0;
  // Drops the parts at or past the fault, so a declaration whose type word failed at offset + 4
  // still shows.
  std::erase_if(m_vParts, [&](const _sProgramPart& part) { return part.iOffset >= m_Fault.iOffset; });
  return 1;
}

bool CProgramCheck::WalkConstants(int* piOffset) {
  int iOffset = 0;
  for (;;) {
    unsigned short s1, s2;
    if (!ReadWord(iOffset, &s1, &s2)) return Fail(iOffset, "the program ends before its start sequence");
    // Each (1,0) word is followed by a record: one type byte, then its payload. For an int
    // constant at offset 0, the type byte is at 4, the payload at 5 to 8, and the next word at 9.
    if (s1 == 1 && s2 == 4) break;
    if (s1 != 1 || s2 != 0)
      return Fail(iOffset,
                  QVFormatText("expected a constant (1,0) or the start sequence (1,4), found (%d,%d)", s1, s2));
    const int iRecord = iOffset + 4;
    if (iRecord >= m_iSize) return Fail(iOffset, "constant record missing");
    const int iType = m_pProgram[iRecord];
    const unsigned char* pValue = m_pProgram + iRecord + 1;
    const int iPayload = Q3RecordPayload(iType, pValue, m_iSize - iRecord - 1);
    if (iPayload == Q3_RECORD_UNKNOWN_TYPE) return Fail(iOffset, QVFormatText("constant of unknown type %d", iType));
    if (iPayload == Q3_RECORD_UNTERMINATED) return Fail(iOffset, "text constant without its terminating zero");
    if (iPayload < 0) return Fail(iOffset, "constant record runs past the end of the program");
    if (iType == Q3_OBJ) {
      unsigned short usObject;
      std::memcpy(&usObject, pValue, sizeof(usObject));
      m_vObjectConstants.push_back({iOffset, usObject});
    }
    // Constants are numbered 0, 1, 2... in program order, the same order in which the heap's
    // SaveData appends them as data members.
    AddPart({PROGRAM_CONSTANT, iOffset, s1, s2, m_iConstants++, iType, pValue, nullptr, nullptr});
    iOffset = iRecord + 1 + iPayload;
  }
  *piOffset = iOffset;
  return true;
}

bool CProgramCheck::WalkStart(int iOffset) {
  unsigned short s1, s2, e1, e2;
  if (!ReadWord(iOffset + 4, &s1, &s2) || !ReadWord(iOffset + 8, &e1, &e2))
    return Fail(iOffset, "incomplete start sequence");
  // The start word (1,4) is at iOffset and the code base is the offset of the entry word. With the
  // start at 9, the code base is 17 and code begins at 21. An entry label of 4 leads to 21.
  if (s1 != 1 || s2 != 2 || e1 != 0xFFFF) return Fail(iOffset, "the start sequence is not (1,4) (1,2) (0xFFFF,entry)");
  m_iCodeBase = iOffset + 8;
  AddPart({PROGRAM_START, iOffset, 1, 4, e2, 0, nullptr, nullptr, nullptr});
  // The entry is checked like any other label.
  m_vLabels.push_back({iOffset + 8, e2});
  return true;
}

bool CProgramCheck::WalkCode(int iOffset) {
  while (iOffset < m_iSize) {
    unsigned short s1, s2;
    if (!ReadWord(iOffset, &s1, &s2)) return Fail(iOffset, "a partial word at the end of the program");
    // (1,3) is the heap's "return" word. It takes no arguments and marks a block start. Its label
    // is its distance from the code base. Block starts are pushed in rising offset order, which
    // CheckLabels' binary_search needs.
    if (s1 == 1 && s2 == 3) {
      m_vBlockStarts.push_back(iOffset);
      AddPart({PROGRAM_BLOCK, iOffset, s1, s2, iOffset - m_iCodeBase, 0, nullptr, nullptr, nullptr});
      iOffset += 4;
      continue;
    }
    const CScriptObject* pObject = Object(s1);
    if (!pObject) return Fail(iOffset, QVFormatText("call of object %d, which the program does not declare", s1));
    if (s2 >= pObject->GetFunctionCount()) return Fail(iOffset, QVFormatText("object %d has no function %d", s1, s2));
    // A declaration is two words, 8 bytes. It is handled before WalkCall because its second word
    // is a raw type word, not an argument.
    if (IsDeclaration(pObject, s2)) {
      if (!WalkDeclaration(iOffset, s1, s2)) return false;
      iOffset += 8;
      continue;
    }
    if (!WalkCall(&iOffset, pObject, s1, s2)) return false;
  }
  return true;
}

bool CProgramCheck::WalkDeclaration(int iOffset, unsigned short s1, unsigned short s2) {
  unsigned short usType, usNumber;
  if (!ReadWord(iOffset + 4, &usType, &usNumber)) return Fail(iOffset, "object declaration without its type word");
  AddPart({PROGRAM_OBJECT, iOffset, s1, s2, usNumber, usType, nullptr, nullptr, nullptr});
  // The part is added before the type is checked, so the listing still shows the declaration. A
  // later declaration of the same number replaces the recorded type.
  if (!GetScriptTypeName(usType)) return Fail(iOffset + 4, QVFormatText("no script object type has the id %d", usType));
  m_mapDeclaredTypes[usNumber] = usType;
  return true;
}

bool CProgramCheck::WalkCall(int* piOffset, const CScriptObject* pObject, unsigned short s1, unsigned short s2) {
  const std::string& sName = pObject->GetFunctionName(s2);
  // The heap's store, push, jump and code-base words have no name: the
  // compiler writes them only before the code.
  if (sName.empty()) return Fail(*piOffset, QVFormatText("machine operation (%d,%d) inside the code", s1, s2));
  const _sScriptFunction* pFunction = pObject->GetFunction(s2);
  AddPart({PROGRAM_CALL, *piOffset, s1, s2, s2, 0, nullptr, pObject, pFunction});
  *piOffset += 4;
  // Only placeholder tokens take an argument word; the other tokens in the grammar take none.
  for (const _sGrammarToken& token : pFunction->vGrammar) {
    if (!token.bPlaceholder) continue;
    unsigned short a1, a2;
    if (!ReadWord(*piOffset, &a1, &a2))
      return Fail(*piOffset, QVFormatText("the program ends inside the arguments of \"%s\"", sName.c_str()));
    if (!CheckArgument(*piOffset, a1, a2)) return false;
    const CScriptObject* pMemberObject = a1 == 1 || a1 == 0xFFFF ? nullptr : Object(a1);
    AddPart({PROGRAM_ARGUMENT, *piOffset, a1, a2, s2, token.iType, nullptr, pMemberObject, pFunction});
    *piOffset += 4;
  }
  return true;
}

bool CProgramCheck::CheckArgument(int iOffset, unsigned short s1, unsigned short s2) {
  // An argument word is one of three kinds. (0xFFFF, label) is checked after the walk. (1, n) is
  // constant n, and every constant precedes the code, so the count is final. (object, member) must
  // name a data member of that object.
  if (s1 == 0xFFFF) {
    m_vLabels.push_back({iOffset, s2});
    return true;
  }
  if (s1 == 1) {
    if (s2 < m_iConstants) return true;
    return Fail(iOffset, QVFormatText("constant %d is not in the constants section", s2));
  }
  const CScriptObject* pObject = Object(s1);
  if (!pObject) return Fail(iOffset, QVFormatText("object %d, which the program does not declare", s1));
  if (pObject->GetDataMember(s2)) return true;
  const char* szType = GetScriptTypeName(pObject->m_iTypeId);
  return Fail(iOffset, QVFormatText("object %d (%s) has no member %d", s1, szType ? szType : "?", s2));
}

// A jump sets the pointer to code base + label and the machine goes on with
// the word after it: the label must name a block start, whose return word
// the jump steps over.
void CProgramCheck::CheckLabels(int iWalked) {
  for (const _sReference& label : m_vLabels) {
    const long long llTarget = static_cast<long long>(m_iCodeBase) + label.iNumber;
    // Targets from where the walk stopped up to the program's end were never walked, so they
    // cannot be judged. After a full walk iWalked equals the size and this range is empty. A
    // target past the end fails, since no block start lies there.
    if (llTarget >= iWalked && llTarget < m_iSize) continue;
    if (!std::binary_search(m_vBlockStarts.begin(), m_vBlockStarts.end(), llTarget))
      Fail(label.iOffset, QVFormatText("label %d does not lead to a block start", label.iNumber));
  }
}

void CProgramCheck::CheckObjectConstants() {
  for (const _sReference& constant : m_vObjectConstants)
    if (!Object(constant.iNumber))
      Fail(constant.iOffset,
           QVFormatText("constant names object %d, which the program does not declare", constant.iNumber));
}
