// The author's reference of the script object types. Each type is read from a
// fresh object of it, as the compiler's prototypes are, so that attached
// members and functions are listed too and the defaults are what a new object
// holds.
#include "tools/q3c/Reference.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptRegistry.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// The objects are made without a device, and the drawing ones say so (in the
// error log, on standard error, in a dialog). While one lives, what they say
// goes to a scratch folder and nowhere else, so that the reference is all
// that standard error and standard output show and a demo folder's logs stay
// as they were.
class CQuietScratch {
 public:
  CQuietScratch() {
    setenv("QV_NO_DIALOG", "1", 1);
    std::error_code error;
    m_Old = std::filesystem::current_path(error);
    char szTemplate[] = "/tmp/q3c-reference-XXXXXX";
    if (mkdtemp(szTemplate)) {
      m_Scratch = szTemplate;
      std::filesystem::current_path(m_Scratch, error);
    }
    std::fflush(stderr);
    m_iStderr = dup(2);
    const int iNull = open("/dev/null", O_WRONLY);
    if (iNull >= 0) {
      dup2(iNull, 2);
      close(iNull);
    }
  }
  ~CQuietScratch() {
    std::fflush(stderr);
    if (m_iStderr >= 0) {
      dup2(m_iStderr, 2);
      close(m_iStderr);
    }
    qvcommon::QVCloseErrorLog();
    std::error_code error;
    if (!m_Old.empty()) std::filesystem::current_path(m_Old, error);
    if (!m_Scratch.empty()) std::filesystem::remove_all(m_Scratch, error);
  }
  CQuietScratch(const CQuietScratch&) = delete;
  CQuietScratch& operator=(const CQuietScratch&) = delete;

 private:
  std::filesystem::path m_Old, m_Scratch;
  int m_iStderr = -1;
};

// A script function as the script writes it: its name, then its grammar.
std::string GrammarText(const std::string& sName, const qvscript::_sScriptFunction& function) {
  std::string s = sName;
  for (const qvscript::_sGrammarToken& token : function.vGrammar) s += std::string(" ") + token.szKeyword;
  return s;
}

// A member's value as a script writes it: numbers and vectors as constants,
// texts quoted; an object has no value to show.
std::string DefaultText(const qvscript::_sDataMember& member) {
  if (member.iType == Q3_OBJ || !member.pAddress) return "";
  if (member.iType == Q3_ARG) return std::string("\"") + static_cast<const char*>(member.pAddress) + "\"";
  char szText[128];
  return Q3FormatValue(member.iType, member.pAddress, kQ3ListingStyle, szText, sizeof szText) ? szText : "";
}

void WriteType(int iTypeId, const std::string& sName, std::string* psOut) {
  char szId[64];
  std::snprintf(szId, sizeof szId, "Type id %d (0x%X).\n\n", iTypeId, static_cast<unsigned>(iTypeId));
  *psOut += "## " + sName + "\n\n" + szId;
  std::unique_ptr<CScriptObject> pObject(CreateObjectById(iTypeId));
  if (!pObject) return;

  *psOut += "Functions:\n\n";
  int iListed = 0;
  for (int i = 0; i < pObject->GetFunctionCount(); ++i) {
    const std::string& sFunction = pObject->GetFunctionName(i);
    const qvscript::_sScriptFunction* pFunction = pObject->FindFunction(sFunction);
    // Handlers without a name, and a name registered twice, which scripts
    // reach by its first registration only.
    if (sFunction.empty() || !pFunction || pFunction->iNumber != i) continue;
    *psOut += "- `" + GrammarText(sFunction, *pFunction) + "`\n";
    ++iListed;
  }
  if (iListed == 0) *psOut += "- (none)\n";

  *psOut += "\nData members:\n\n| member | type | default |\n|---|---|---|\n";
  for (int i = 0; i < pObject->GetDataMemberCount(); ++i) {
    const std::string& sMember = pObject->GetDataMemberName(i);
    const qvscript::_sDataMember* pMember = pObject->GetDataMember(i);
    if (sMember.empty() || !pMember) continue;
    const char* szToken = Q3TypeToken(pMember->iType);
    *psOut += "| `" + sMember + "` | `" + (szToken ? szToken : "?") + "` | " + DefaultText(*pMember) + " |\n";
  }
  *psOut += "\n";
}

}  // namespace

bool WriteReference(const char* szType, std::string* psOut) {
  CQuietScratch quiet;
  const auto vTypes = GetScriptTypes();
  if (szType) {
    const int iTypeId = GetScriptTypeId(szType);
    for (const auto& [iId, sName] : vTypes)
      if (iId == iTypeId) {
        WriteType(iId, sName, psOut);
        return true;
      }
    return false;
  }
  *psOut += "# Script object types\n\n";
  for (const auto& [iId, sName] : vTypes) WriteType(iId, sName, psOut);
  return true;
}
