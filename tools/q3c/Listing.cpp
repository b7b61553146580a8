// Program listing: walks a compiled program the way the machine would read
// it, naming objects, functions, data members, constants and labels from
// the program's own declarations and the type registry.
#include "tools/q3c/Listing.h"

#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvdemo/script/ScriptRegistry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

std::string Format(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* szFormat, ...) {
  char szText[512];
  va_list args;
  va_start(args, szFormat);
  std::vsnprintf(szText, sizeof(szText), szFormat, args);
  va_end(args);
  return szText;
}

struct _sConstant {
  int iType;
  std::string sValue;
};

class CLister {
 public:
  CLister(const unsigned char* pProgram, int iSize, std::string* psOut)
      : m_pProgram(pProgram), m_iSize(iSize), m_sOut(*psOut) {}
  int Run();

 private:
  void Line(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
  int Fault(int iOffset, const std::string& sFault);
  bool ReadWord(int iOffset, unsigned short* ps1, unsigned short* ps2) const;
  int ListConstants(int* piOffset);
  int ListCode(int iOffset, int iCodeBase, int iEntry);
  std::string DescribeArgument(unsigned short s1, unsigned short s2);
  CScriptObject* Object(int iNumber);

  const unsigned char* m_pProgram;
  int m_iSize;
  std::string& m_sOut;
  std::vector<_sConstant> m_vConstants;
  std::map<int, int> m_mapObjectTypes;
  std::map<int, std::unique_ptr<CScriptObject>> m_mapPrototypes;
};

void CLister::Line(const char* szFormat, ...) {
  char szLine[1024];
  va_list args;
  va_start(args, szFormat);
  std::vsnprintf(szLine, sizeof(szLine), szFormat, args);
  va_end(args);
  m_sOut += szLine;
  m_sOut += '\n';
}

int CLister::Fault(int iOffset, const std::string& sFault) {
  Line("fault at offset %d: %s", iOffset, sFault.c_str());
  return 1;
}

bool CLister::ReadWord(int iOffset, unsigned short* ps1, unsigned short* ps2) const {
  if (iOffset < 0 || static_cast<long long>(iOffset) + 4 > m_iSize) return false;
  std::memcpy(ps1, m_pProgram + iOffset, 2);
  std::memcpy(ps2, m_pProgram + iOffset + 2, 2);
  return true;
}

CScriptObject* CLister::Object(int iNumber) {
  auto it = m_mapPrototypes.find(iNumber);
  if (it != m_mapPrototypes.end()) return it->second.get();
  int iType = iNumber <= 1 ? iNumber : -1;
  if (auto itType = m_mapObjectTypes.find(iNumber); itType != m_mapObjectTypes.end()) iType = itType->second;
  if (iType < 0) return nullptr;
  CScriptObject* pObject = CreateObjectById(iType);
  m_mapPrototypes[iNumber].reset(pObject);
  return pObject;
}

std::string TypeName(int iType) {
  const char* szToken = Q3TypeToken(iType);
  return szToken ? szToken : Format("<type %d>", iType);
}

int CLister::ListConstants(int* piOffset) {
  Line("constants");
  int iOffset = 0;
  for (;;) {
    unsigned short s1, s2;
    if (!ReadWord(iOffset, &s1, &s2)) return Fault(iOffset, "the program ends before its start sequence");
    if (s1 == 1 && s2 == 4) break;
    if (s1 != 1 || s2 != 0)
      return Fault(iOffset, Format("expected a constant (1,0) or the start sequence (1,4), found (%d,%d)", s1, s2));
    const int iRecord = iOffset + 4;
    if (iRecord >= m_iSize) return Fault(iOffset, "constant record missing");
    const int iType = m_pProgram[iRecord];
    const unsigned char* p = m_pProgram + iRecord + 1;
    const int iAvailable = m_iSize - iRecord - 1;
    char szValue[160];
    const int iPayload = Q3RecordPayload(iType, p, iAvailable);
    if (iPayload == Q3_RECORD_UNKNOWN_TYPE) return Fault(iOffset, Format("constant of unknown type %d", iType));
    if (iPayload == Q3_RECORD_UNTERMINATED) return Fault(iOffset, "text constant without its terminating zero");
    if (iPayload < 0) return Fault(iOffset, "constant record runs past the end of the program");
    if (iType == Q3_OBJ) {
      unsigned short us;
      std::memcpy(&us, p, 2);
      std::snprintf(szValue, sizeof(szValue), "object %d", us);
    } else if (iType == Q3_ARG) {
      std::snprintf(szValue, sizeof(szValue), "\"%.150s\"", reinterpret_cast<const char*>(p));
    } else {
      Q3FormatValue(iType, p, kQ3ListingStyle, szValue, sizeof(szValue));
    }
    Line("  %06d  const %zu  %s %s", iOffset, m_vConstants.size(), TypeName(iType).c_str(), szValue);
    m_vConstants.push_back({iType, szValue});
    iOffset = iRecord + 1 + iPayload;
  }
  *piOffset = iOffset;
  return 0;
}

std::string CLister::DescribeArgument(unsigned short s1, unsigned short s2) {
  if (s1 == 0xFFFF) return Format("macro label %d", s2);
  if (s1 == 1) {
    if (s2 < m_vConstants.size())
      return Format("const %d (%s %s)", s2, TypeName(m_vConstants[s2].iType).c_str(), m_vConstants[s2].sValue.c_str());
    return Format("const %d (not in the constants section)", s2);
  }
  CScriptObject* pObject = Object(s1);
  if (!pObject) return Format("object %d (not declared) member %d", s1, s2);
  const char* szType = GetScriptTypeName(pObject->m_iTypeId);
  const qvscript::_sDataMember* pMember = pObject->GetDataMember(s2);
  if (!pMember) return Format("object %d (%s) member %d (no such member)", s1, szType ? szType : "?", s2);
  return Format("object %d (%s).%s %s", s1, szType ? szType : "?", pObject->GetDataMemberName(s2).c_str(),
                TypeName(pMember->iType).c_str());
}

int CLister::ListCode(int iOffset, int iCodeBase, int iEntry) {
  Line("code");
  while (iOffset < m_iSize) {
    unsigned short s1, s2;
    if (!ReadWord(iOffset, &s1, &s2)) return Fault(iOffset, "a partial word at the end of the program");
    const int iLabel = iOffset - iCodeBase;
    if (s1 == 1 && s2 == 3) {
      Line("  %06d  block start, label %d%s", iOffset, iLabel, iLabel == iEntry ? " (demo entry)" : "");
      iOffset += 4;
      continue;
    }
    if (s1 == 0 && s2 == 0) {
      unsigned short usType, usNumber;
      if (!ReadWord(iOffset + 4, &usType, &usNumber)) return Fault(iOffset, "object declaration without its type word");
      const char* szType = GetScriptTypeName(usType);
      Line("  %06d  object %d is %s (type %d)", iOffset, usNumber, szType ? szType : "?", usType);
      if (!szType) return Fault(iOffset + 4, Format("no script object type has the id %d", usType));
      m_mapObjectTypes[usNumber] = usType;
      m_mapPrototypes.erase(usNumber);
      iOffset += 8;
      continue;
    }
    CScriptObject* pObject = Object(s1);
    if (!pObject) return Fault(iOffset, Format("call of object %d, which the program does not declare", s1));
    if (s2 >= pObject->GetFunctionCount()) return Fault(iOffset, Format("object %d has no function %d", s1, s2));
    const std::string& sName = pObject->GetFunctionName(s2);
    const char* szType = GetScriptTypeName(pObject->m_iTypeId);
    if (sName.empty()) {
      Line("  %06d  %s machine operation %d", iOffset, szType ? szType : "?", s2);
      iOffset += 4;
      continue;
    }
    const qvscript::_sScriptFunction* pFunction = pObject->FindFunction(sName);
    std::string sGrammar = sName;
    if (pFunction)
      for (const qvscript::_sGrammarToken& token : pFunction->vGrammar) {
        sGrammar += ' ';
        sGrammar += token.bPlaceholder ? TypeName(token.iType) : std::string(token.szKeyword);
      }
    Line("  %06d  call object %d (%s) function %d \"%s\"", iOffset, s1, szType ? szType : "?", s2, sGrammar.c_str());
    iOffset += 4;
    if (!pFunction) continue;
    for (const qvscript::_sGrammarToken& token : pFunction->vGrammar) {
      if (!token.bPlaceholder) continue;
      unsigned short a1, a2;
      if (!ReadWord(iOffset, &a1, &a2))
        return Fault(iOffset, Format("the program ends inside the arguments of \"%s\"", sName.c_str()));
      Line("  %06d      %s: %s", iOffset, TypeName(token.iType).c_str(), DescribeArgument(a1, a2).c_str());
      iOffset += 4;
    }
  }
  return 0;
}

int CLister::Run() {
  int iOffset = 0;
  if (ListConstants(&iOffset) != 0) return 1;
  unsigned short s1, s2, e1, e2;
  if (!ReadWord(iOffset + 4, &s1, &s2) || !ReadWord(iOffset + 8, &e1, &e2))
    return Fault(iOffset, "incomplete start sequence");
  if (s1 != 1 || s2 != 2 || e1 != 0xFFFF) return Fault(iOffset, "the start sequence is not (1,4) (1,2) (0xFFFF,entry)");
  const int iCodeBase = iOffset + 8;
  Line("start sequence");
  Line("  %06d  set code base %d, jump to label %d", iOffset, iCodeBase, e2);
  const long long llEntry = static_cast<long long>(iCodeBase) + e2 + 4;
  if (llEntry != m_iSize && llEntry + 4 > m_iSize)
    return Fault(iOffset + 8, "the entry label lies outside the program");
  return ListCode(iOffset + 12, iCodeBase, e2);
}

}  // namespace

int ListProgram(const unsigned char* pProgram, int iSize, std::string* psListing) {
  psListing->clear();
  if (!pProgram || iSize <= 0) {
    *psListing = "fault at offset 0: the program is empty\n";
    return 1;
  }
  CLister lister(pProgram, iSize, psListing);
  return lister.Run();
}
