// Program listing: shows what the program check walked, naming objects,
// functions, data members, constants and labels from the program's own
// declarations and the type registry, then the fault that stopped it.
#include "tools/q3c/Listing.h"

#include "qvcommon/TextFormat.h"
#include "qvdemo/script/ProgramCheck.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptRegistry.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace qvscript;
using qvcommon::QVFormatText;

namespace {

// Q3TypeToken can give null for a type it does not know; the fallback "<type N>" keeps a listing
// of a malformed program printable.
std::string TypeName(int iType) {
  const char* szToken = Q3TypeToken(iType);
  return szToken ? szToken : QVFormatText("<type %d>", iType);
}

// Gives "?" both when there is no object and when its type id is not registered.
const char* ObjectTypeName(const CScriptObject* pObject) {
  const char* szType = pObject ? GetScriptTypeName(pObject->m_iTypeId) : nullptr;
  return szType ? szType : "?";
}

// The type and the formatted text of one listed constant, kept so that later arguments can show
// the constant's value.
struct _sConstant {
  int iType;
  std::string sValue;
};

// Receives the parts in the order the program check walked them and appends one line per part to
// the caller's string, which it holds by reference and which must outlive it.
class CLister {
 public:
  explicit CLister(std::string* psOut) : m_sOut(*psOut) {}
  void List(const _sProgramPart& part);

 private:
  void Line(const std::string& sLine) { m_sOut += sLine + '\n'; }
  void ListConstant(const _sProgramPart& part);
  void ListCall(const _sProgramPart& part);
  std::string DescribeArgument(const _sProgramPart& part) const;

  std::string& m_sOut;
  // DescribeArgument looks constants up here by their position, so a constant must be listed
  // before any argument that names it.
  std::vector<_sConstant> m_vConstants;
  // Stays -1 until the start part is seen; after that, a block whose label matches it is marked as
  // the demo entry.
  int m_iEntry = -1;
};

void CLister::List(const _sProgramPart& part) {
  switch (part.ePart) {
    case PROGRAM_CONSTANT:
      ListConstant(part);
      break;
    case PROGRAM_START:
      m_iEntry = part.iNumber;
      Line("start sequence");
      // The code base shown is the start part's offset plus 8, so a start sequence at offset 40
      // prints "set code base 48".
      Line(QVFormatText("  %06d  set code base %d, jump to label %d", part.iOffset, part.iOffset + 8, part.iNumber));
      Line("code");
      break;
    case PROGRAM_BLOCK:
      Line(QVFormatText("  %06d  block start, label %d%s", part.iOffset, part.iNumber,
                        part.iNumber == m_iEntry ? " (demo entry)" : ""));
      break;
    case PROGRAM_OBJECT: {
      const char* szType = GetScriptTypeName(part.iType);
      Line(QVFormatText("  %06d  object %d is %s (type %d)", part.iOffset, part.iNumber, szType ? szType : "?",
                        part.iType));
      break;
    }
    case PROGRAM_CALL:
      ListCall(part);
      break;
    case PROGRAM_ARGUMENT:
      Line(QVFormatText("  %06d      %s: %s", part.iOffset, TypeName(part.iType).c_str(),
                        DescribeArgument(part).c_str()));
      break;
  }
}

void CLister::ListConstant(const _sProgramPart& part) {
  char szValue[160];
  // An object constant's first two bytes are copied into an unsigned short, which avoids reading
  // through a possibly unaligned pointer.
  if (part.iType == Q3_OBJ) {
    unsigned short us;
    std::memcpy(&us, part.pValue, 2);
    std::snprintf(szValue, sizeof(szValue), "object %d", us);
  } else if (part.iType == Q3_ARG) {
    // Text is cut at 150 characters, so that with its quotes it fits the 160-byte buffer.
    std::snprintf(szValue, sizeof(szValue), "\"%.150s\"", reinterpret_cast<const char*>(part.pValue));
  } else {
    Q3FormatValue(part.iType, part.pValue, kQ3ListingStyle, szValue, sizeof(szValue));
  }
  Line(QVFormatText("  %06d  const %d  %s %s", part.iOffset, part.iNumber, TypeName(part.iType).c_str(), szValue));
  m_vConstants.push_back({part.iType, szValue});
}

void CLister::ListCall(const _sProgramPart& part) {
  // The function's name, then each grammar token: keywords as written, placeholders as their
  // type's token.
  std::string sGrammar = part.pObject->GetFunctionName(part.iNumber);
  for (const _sGrammarToken& token : part.pFunction->vGrammar) {
    sGrammar += ' ';
    sGrammar += token.bPlaceholder ? TypeName(token.iType) : std::string(token.szKeyword);
  }
  Line(QVFormatText("  %06d  call object %d (%s) function %d \"%s\"", part.iOffset, part.s1,
                    ObjectTypeName(part.pObject), part.iNumber, sGrammar.c_str()));
}

std::string CLister::DescribeArgument(const _sProgramPart& part) const {
  // s1 selects where the argument comes from: 0xFFFF means a macro label, 1 the constant table,
  // and any other value an object number whose data member is s2.
  if (part.s1 == 0xFFFF) return QVFormatText("macro label %d", part.s2);
  if (part.s1 == 1) {
    const _sConstant& constant = m_vConstants[part.s2];
    return QVFormatText("const %d (%s %s)", part.s2, TypeName(constant.iType).c_str(), constant.sValue.c_str());
  }
  const _sDataMember* pMember = part.pObject->GetDataMember(part.s2);
  return QVFormatText("object %d (%s).%s %s", part.s1, ObjectTypeName(part.pObject),
                      part.pObject->GetDataMemberName(part.s2).c_str(), TypeName(pMember->iType).c_str());
}

}  // namespace

int ListProgram(const unsigned char* pProgram, int iSize, std::string* psListing) {
  psListing->clear();
  CProgramCheck check;
  const int iResult = check.Check(pProgram, iSize);
  // The "constants" heading appears for any non-empty input, even when the check fails at once.
  if (pProgram && iSize > 0) *psListing += "constants\n";
  CLister lister(psListing);
  // Every part the check recorded is listed even when it failed, so the listing runs up to the
  // fault.
  for (const _sProgramPart& part : check.GetParts()) lister.List(part);
  if (iResult != 0)
    *psListing += QVFormatText("fault at offset %d: %s\n", check.GetFault().iOffset, check.GetFault().sMessage.c_str());
  return iResult;
}
