// The Q3 compiler: a tokenizer, keyword handling, and the resolution of
// functions and arguments against prototype objects.
#include "qvdemo/script/Compiler.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/GlobalScriptObject.h"
#include "qvdemo/script/HeapScriptObject.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace qvcommon;

// Fixed error positions (see _QVSetErrorPos).
constexpr int kPosNotAnObject = 1197;  // an <obj> argument that names no object
constexpr int kPosWriteFailed = 831;   // the compiled program could not be written

namespace {

// Points to the most recently constructed compiler; a compiler clears it only if it is still the
// one registered.
CCompiler* g_pRunCompiler = nullptr;

// An empty name with static lifetime, so GetObjectName can return a reference even for a number
// out of range.
const std::string g_sNoName;

// ';' separates tokens and, in NextToken, also starts a comment running to the end of the line.
bool IsSeparator(char c) { return c == ' ' || c == ';' || c == '\t' || c == '\n' || c == '\r'; }

// Splits "object.member" at its last "."; false when there is none.
bool SplitAtLastDot(const char* szToken, std::string_view* psObject, std::string_view* psMember) {
  // The last dot splits the token, so "a.b.c" gives object "a.b" and member "c".
  const char* pDot = std::strrchr(szToken, '.');
  if (!pDot) return false;
  *psObject = std::string_view(szToken, static_cast<size_t>(pDot - szToken));
  *psMember = std::string_view(pDot + 1);
  return true;
}

// The order must match asKeywords in FindKeyword. kNoKeyword also serves as the keyword count.
enum : int { kKeywordDemo, kKeywordMacro, kKeywordLine, kKeywordObject, kNoKeyword };

int FindKeyword(std::string_view sToken) {
  static constexpr std::string_view asKeywords[] = {"demo", "macro", "__LINE__", "object"};
  for (int i = 0; i < kNoKeyword; ++i)
    if (Q3Equal(sToken, asKeywords[i])) return i;
  return kNoKeyword;
}

}  // namespace

CCompiler* CCompiler::GetRunCompiler() { return g_pRunCompiler; }

// Prototypes 0 and 1 are the global and heap objects, with names and map entries at the same
// indices. A failed creation leaves a null slot and clears m_bUsable, so Compile refuses to run.
CCompiler::CCompiler(Q3Callback callback) : m_Callback(std::move(callback)) {
  CScriptObject* pGlobal = CreateObjectByName("global");
  if (!pGlobal) {
    QVErrorLog("Compiler: Error while trying to create Script object 'global'.");
    m_bUsable = false;
  }
  CScriptObject* pHeap = CreateObjectByName("heap");
  if (!pHeap) {
    QVErrorLog("Compiler: Error while trying to create Script object 'heap'.");
    m_bUsable = false;
  }
  if (pGlobal && pHeap) static_cast<CGlobalScriptObject*>(pGlobal)->SetHeap(static_cast<CHeapScriptObject*>(pHeap));
  // Index 0 must be the global object: function lookups, data lookups and the declaration check
  // all use m_vPrototypes[0] as the global.
  m_vPrototypes = {pGlobal, pHeap};
  m_vObjectNames = {"global_object", "heap_object"};
  m_mapObjects = {{"global_object", 0}, {"heap_object", 1}};
  g_pRunCompiler = this;
}

CCompiler::~CCompiler() {
  if (g_pRunCompiler == this) g_pRunCompiler = nullptr;
  // The compiler owns every prototype, including global and heap, and deletes each one that is not
  // null.
  for (CScriptObject* pPrototype : m_vPrototypes) {
    if (!pPrototype) continue;
    QVDemoLog("Compiler: Freeing memory for object with id %d.", pPrototype->m_iTypeId);
    delete pPrototype;
  }
}

int CCompiler::SetSource(const char* szText, int iLength) {
  if (!szText) return 1;
  // A negative length copies nothing. The text is then cut at its first zero, so "abc\0def" with
  // length 7 becomes "abc".
  m_sSource.assign(szText, static_cast<size_t>(std::max(iLength, 0)));
  // The text ends at its first zero, as a C string would.
  m_sSource.resize(std::strlen(m_sSource.c_str()));
  m_bHasSource = true;
  return 0;
}

CScriptObject* CCompiler::GetPrototype(int iNumber) const {
  if (iNumber < 0 || iNumber >= GetPrototypeCount()) return nullptr;
  return m_vPrototypes[static_cast<size_t>(iNumber)];
}

const std::string& CCompiler::GetObjectName(int iNumber) const {
  if (iNumber < 0 || iNumber >= static_cast<int>(m_vObjectNames.size())) return g_sNoName;
  return m_vObjectNames[static_cast<size_t>(iNumber)];
}

void CCompiler::CopyProgram(void* pBuffer) const {
  // The buffer must hold GetProgramSize() bytes. m_vProgram is replaced only by a successful
  // Compile, so after a failed compile the previous program is copied.
  if (!m_vProgram.empty()) std::memcpy(pBuffer, m_vProgram.data(), m_vProgram.size());
}

// ------------------------------------------------------------- tokenizer

const char* CCompiler::NextToken() {
  // Skips separators and ';' comments, counting newlines in m_iLine. Then it returns a quoted
  // string or a run of non-separators. The returned pointer is into m_sToken and stays valid only
  // until the next call.
  const std::string& s = m_sSource;
  const size_t n = s.size();
  size_t& pos = m_nPos;
  while (pos < n) {
    const char c = s[pos];
    if (c == ';') {
      while (pos < n && s[pos] != '\n') ++pos;
      continue;
    }
    if (!IsSeparator(c)) break;
    ++pos;
    if (c == '\n') ++m_iLine;
    // A "(" (or two) right after a separator is dropped.
    if (pos < n && s[pos] == '(') {
      // Only after a separator: " (a" gives "a", while "f(a" stays "f(a", and a "(" at the very
      // start of the source is kept.
      ++pos;
      if (pos < n && s[pos] == '(') ++pos;
    }
  }
  // No token left ends the loop in Compile.
  if (pos >= n) return nullptr;

  // The flag is reset for each token; PreProcessToken and ProcessData read it for the current
  // token.
  m_bStringLiteral = false;
  if (s[pos] == '"') {
    // A quoted token keeps its separators and ';' characters, and its newlines still count as
    // lines.
    const size_t nClose = s.find('"', pos + 1);
    if (nClose != std::string::npos) {
      m_sToken.assign(s, pos + 1, nClose - pos - 1);
      for (char c : m_sToken)
        if (c == '\n') ++m_iLine;
      m_bStringLiteral = true;
      pos = nClose + 1;
      return m_sToken.c_str();
    }
    // With no closing quote, the rest of the source, opening quote included, becomes one token
    // that is not flagged as a literal.
    m_sToken.assign(s, pos, n - pos);
    pos = n;
    return m_sToken.c_str();
  }
  const size_t nStart = pos;
  while (pos < n && !IsSeparator(s[pos])) ++pos;
  m_sToken.assign(s, nStart, pos - nStart);
  return m_sToken.c_str();
}

// ------------------------------------------------------------------ output

int CCompiler::SetBufferFull(const char* szSection) {
  // Compile checks for this error code so it does not log a second message over this one.
  QVSetLastError(QV_ERR_UNKNOWN_BUFFER_SIZE);
  QVSetAdditionalErrorInformation("Compiler: ERROR: The script is too large: its %s need more than %d bytes (line %d).",
                                  szSection, kBufferSize, m_iLine);
  return 1;
}

// Each code word is two 16-bit values stored low byte first. For example, s1 0x0102 and s2 3 give
// 02 01 03 00.
int CCompiler::AppendCode(unsigned short s1, unsigned short s2) {
  if (m_vCode.size() + 4 > static_cast<size_t>(kBufferSize)) return SetBufferFull("code");
  const unsigned char aWord[4] = {static_cast<unsigned char>(s1 & 0xFF), static_cast<unsigned char>(s1 >> 8),
                                  static_cast<unsigned char>(s2 & 0xFF), static_cast<unsigned char>(s2 >> 8)};
  m_vCode.insert(m_vCode.end(), aWord, aWord + 4);
  return 0;
}

int CCompiler::AppendConstantBytes(const void* pBytes, size_t nBytes) {
  if (m_vConstants.size() + nBytes > static_cast<size_t>(kBufferSize)) return SetBufferFull("constants");
  const auto* p = static_cast<const unsigned char*>(pBytes);
  m_vConstants.insert(m_vConstants.end(), p, p + nBytes);
  return 0;
}

int CCompiler::Fail() {
  // The callback receives a null first argument, the current line and the error code. The error is
  // printed and reset only if it is a failure, and any pending grammar is dropped.
  if (m_Callback) m_Callback(nullptr, m_iLine, static_cast<int>(QVGetLastError()));
  if (QVFailed(QVGetLastError())) {
    QVPrintLastError();
    QVResetLastError();
  }
  m_pPendingGrammar = nullptr;
  return 1;
}

// ----------------------------------------------------------------- compile

int CCompiler::Compile() {
  // Every token first goes through PreProcessToken. An unconsumed token either starts a new
  // instruction, when no grammar is pending or the pending one is used up, or it fills the next
  // grammar entry.
  if (!m_bHasSource || !m_bUsable) return 1;
  m_vCode.clear();
  m_vConstants.clear();
  // Both buffers are capped at kBufferSize by the append checks, so reserving that much keeps them
  // from reallocating during a compile.
  m_vCode.reserve(static_cast<size_t>(kBufferSize));
  m_vConstants.reserve(static_cast<size_t>(kBufferSize));
  m_iInstructionCount = 0;
  m_iArgumentCount = 0;
  m_iConstantCount = 0;
  m_iLine = 1;
  m_iEntryLabel = -1;
  m_mapObjectConstants.clear();
  m_mapMacros.clear();
  m_nPos = 0;
  m_pPendingGrammar = nullptr;
  m_nPendingEntry = 0;

  while (const char* szToken = NextToken()) {
    bool bConsumed = false;
    if (PreProcessToken(szToken, &bConsumed) != 0) {
      QVErrorLog("Compiler: Error compiling script. PreProcessToken failed at line %d.", m_iLine);
      return Fail();
    }
    if (bConsumed) continue;
    // PreProcessToken may replace m_sToken (for example, __LINE__ becomes the line number), so the
    // token is read again.
    szToken = m_sToken.c_str();

    if (!m_pPendingGrammar || m_nPendingEntry >= m_pPendingGrammar->size()) {
      ++m_iInstructionCount;
      if (ProcessFunction(szToken) != 0) {
        if (QVGetLastError() != QV_ERR_UNKNOWN_BUFFER_SIZE)
          QVErrorLog("Error while compiling script. ProcessFunction failed at line %d.", m_iLine);
        return Fail();
      }
      continue;
    }
    const qvscript::_sGrammarToken& entry = (*m_pPendingGrammar)[m_nPendingEntry];
    // A placeholder entry takes any token as data of its type; a fixed entry must equal its
    // keyword.
    if (entry.bPlaceholder) {
      ++m_iArgumentCount;
      if (ProcessData(szToken, entry.iType) != 0) {
        QVErrorLog("Error while compiling script. ProcessData failed at line %d.", m_iLine);
        return Fail();
      }
    } else if (!Q3Equal(szToken, entry.szKeyword)) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation("Compiler: Eror while Compiling script. '%s' expected instead of '%s' (line %d).",
                                      entry.szKeyword, szToken, m_iLine);
      return Fail();
    }
    ++m_nPendingEntry;
  }

  // Only a "demo" keyword sets the entry label.
  if (m_iEntryLabel == -1) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation(
        "Compiler: Error: No valid entry point into the script declared! To do so, "
        "write 'demo <demoname>'");
    return Fail();
  }
  // The start record goes after all other constants. Its last two bytes are the entry label, low
  // byte first: label 260 gives 0x04, 0x01.
  const unsigned char aStart[12] = {1,
                                    0,
                                    4,
                                    0,
                                    1,
                                    0,
                                    2,
                                    0,
                                    0xFF,
                                    0xFF,
                                    static_cast<unsigned char>(m_iEntryLabel & 0xFF),
                                    static_cast<unsigned char>(m_iEntryLabel >> 8)};
  if (AppendConstantBytes(aStart, sizeof(aStart)) != 0) return Fail();
  // The program is the constants followed by the code.
  m_vProgram.assign(m_vConstants.begin(), m_vConstants.end());
  m_vProgram.insert(m_vProgram.end(), m_vCode.begin(), m_vCode.end());
  // The two fixed prototypes, global and heap, are not counted as objects.
  QVDemoLog("Compiler: Successfully compiled script. %d object(s), %d userdata. size %d bytes", GetPrototypeCount() - 2,
            m_iConstantCount, GetProgramSize());
  return 0;
}

// ----------------------------------------------------------------- keywords

int CCompiler::PreProcessToken(const char* szToken, bool* pbConsumed) {
  const int iKeyword = FindKeyword(szToken);
  // Inside a string literal a keyword is plain text. __LINE__ is replaced but not consumed, so the
  // line number then goes through as an ordinary token, for example as an int argument.
  if (iKeyword == kNoKeyword || m_bStringLiteral) return 0;
  if (iKeyword == kKeywordLine) {
    m_sToken = std::to_string(m_iLine);
    return 0;
  }
  *pbConsumed = true;
  if (iKeyword == kKeywordObject) return ProcessObjectDeclaration();

  // "demo" and "macro" take the next token as their name; a missing name gives "".
  const char* szName = NextToken();
  const std::string sName = szName ? szName : "";
  // The label is the offset just after the word appended below. With 40 bytes of code, the word
  // (1, 3) fills 40 to 43 and the label is 44. Labels must fit in 16 bits.
  const int iLabel = static_cast<int>(m_vCode.size()) + 4;
  if (iLabel > 0xFFFF) return SetBufferFull("code");
  if (iKeyword == kKeywordDemo) {
    QVDemoLog("Compiler: Processing script for demo '%s'.", sName.c_str());
    // A later "demo" replaces the entry label of an earlier one.
    m_iEntryLabel = iLabel;
  } else {
    // Macro names are stored in lower case, so "Intro" and "intro" count as duplicates.
    if (!m_mapMacros.try_emplace(Q3Lower(sName), iLabel).second) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation("Compiler: ERROR: Multiple declarations of macro '%s'.", sName.c_str());
      return 1;
    }
  }
  ++m_iInstructionCount;
  return AppendCode(1, 3);
}

int CCompiler::ProcessObjectDeclaration() {
  // Reads "<name> is <type>"; missing tokens become "".
  std::string asTokens[3];
  for (std::string& sToken : asTokens) {
    const char* szToken = NextToken();
    sToken = szToken ? szToken : "";
  }
  const std::string& sName = asTokens[0];
  if (!Q3Equal(asTokens[1], "is")) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Compiler: ERROR: 'is' expected for object declaration at line %d.", m_iLine);
    return 1;
  }
  std::string sKey = Q3Lower(sName);
  if (m_mapObjects.count(sKey)) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Compiler: ERROR: Multiple declarations of object '%s'", sName.c_str());
    return 1;
  }
  // A name that is also a global data member is refused, because ProcessData resolves global data
  // before object names.
  if (m_vPrototypes[0]->FindDataMember(sName) >= 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Compiler: ERROR: declaration of object '%s' also matches global data!",
                                    sName.c_str());
    return 1;
  }
  if (GetPrototypeCount() >= 0xFFFF) {
    QVSetLastError(QV_ERR_UNKNOWN_BUFFER_SIZE);
    QVSetAdditionalErrorInformation("Compiler: ERROR: Too many objects; '%s' would be object %d (line %d).",
                                    sName.c_str(), GetPrototypeCount(), m_iLine);
    return 1;
  }
  CScriptObject* pPrototype = CreateObjectByName(asTokens[2].c_str());
  // A known type that could not be made: memory ran out, as the error says.
  if (!pPrototype && GetScriptTypeId(asTokens[2].c_str()) >= 0 && QVGetLastError() == QV_ERR_OUT_OF_MEMORY) return 1;
  // Type ids must fit in the 16-bit code word.
  if (!pPrototype || pPrototype->m_iTypeId < 0 || pPrototype->m_iTypeId > 0xFFFF) {
    delete pPrototype;
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Compiler: ERROR: Cannot create object of unknown type '%s'", asTokens[2].c_str());
    return 1;
  }
  // The object's number is its index in m_vPrototypes. Two words are emitted, (0, 0) and then
  // (type, number), and they count as two instructions.
  const int iNumber = GetPrototypeCount();
  if (AppendCode(0, 0) != 0 ||
      AppendCode(static_cast<unsigned short>(pPrototype->m_iTypeId), static_cast<unsigned short>(iNumber)) != 0) {
    delete pPrototype;
    return 1;
  }
  m_iInstructionCount += 2;
  // Name, number and prototype are added at the same index, keeping the three tables in step.
  m_mapObjects.emplace(std::move(sKey), iNumber);
  m_vObjectNames.push_back(sName);
  m_vPrototypes.push_back(pPrototype);
  return 0;
}

// ---------------------------------------------------------------- functions

int CCompiler::ProcessFunction(const char* szToken) {
  // "obj.func" is looked up by the object's lower-case name, and a bare name is looked up as a
  // function of the global object 0. Either way the word (object, function number) is emitted, and
  // the function's grammar becomes pending.
  std::string_view sObject, sFunction;
  int iObject = 0;
  const qvscript::_sScriptFunction* pFunction = nullptr;
  if (SplitAtLastDot(szToken, &sObject, &sFunction)) {
    auto it = m_mapObjects.find(Q3Lower(sObject));
    if (it == m_mapObjects.end()) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation("Unexpected object '%.*s'. Compiling script failed at line %d.",
                                      static_cast<int>(sObject.size()), sObject.data(), m_iLine);
      return 1;
    }
    iObject = it->second;
    pFunction = m_vPrototypes[static_cast<size_t>(iObject)]->FindFunction(sFunction);
    if (!pFunction) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation(
          "Unexpected function '%.*s' for object '%.*s'. Compiling script failed at line %d.",
          static_cast<int>(sFunction.size()), sFunction.data(), static_cast<int>(sObject.size()), sObject.data(),
          m_iLine);
      return 1;
    }
  } else {
    pFunction = m_vPrototypes[0]->FindFunction(szToken);
    if (!pFunction) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation(
          "Error compiling script.\nCould not find global function '%s' in global Function table. (line %d)", szToken,
          m_iLine);
      return 1;
    }
  }
  // The pointer refers into a prototype's function table, which lives as long as the compiler.
  m_pPendingGrammar = &pFunction->vGrammar;
  m_nPendingEntry = 0;
  return AppendCode(static_cast<unsigned short>(iObject), static_cast<unsigned short>(pFunction->iNumber));
}

// ---------------------------------------------------------------- arguments

namespace {

int SetMemberTypeError(const char* szToken, int iExpected, int iActual) {
  QVSetLastError(QV_ERR_TYPE_MISMATCH);
  QVSetAdditionalErrorInformation("ERROR: token '%s' was expected to be of type %d but it is of type %d...", szToken,
                                  iExpected, iActual);
  return 1;
}

}  // namespace

// Resolution order: a string literal becomes a constant. Then "obj.member" with a known object
// becomes the word (object, member). Then a bare token is tried as global data, then as a macro
// label (0xFFFF, label), then as an object name. Anything else becomes a constant.
int CCompiler::ProcessData(const char* szToken, int iType) {
  if (m_bStringLiteral) return EncodeConstant(szToken, iType, false);

  std::string_view sObject, sMember;
  if (SplitAtLastDot(szToken, &sObject, &sMember)) {
    auto it = m_mapObjects.find(Q3Lower(sObject));
    if (it != m_mapObjects.end()) {
      const CScriptObject* pPrototype = m_vPrototypes[static_cast<size_t>(it->second)];
      const int iMember = pPrototype->FindDataMember(sMember);
      if (iMember < 0) {
        QVSetLastError(QV_ERR_SPECIFIC);
        QVSetAdditionalErrorInformation(
            "Compiler: Unexpected data member '%.*s' for object '%.*s'. Compiling the script failed at line %d.",
            static_cast<int>(sMember.size()), sMember.data(), static_cast<int>(sObject.size()), sObject.data(),
            m_iLine);
        return 1;
      }
      const int iMemberType = pPrototype->GetDataMember(iMember)->iType;
      // A Q3_ARG placeholder accepts a member of any type.
      if (iType != Q3_ARG && iMemberType != iType) return SetMemberTypeError(szToken, iType, iMemberType);
      return AppendCode(static_cast<unsigned short>(it->second), static_cast<unsigned short>(iMember));
    }
    // A dot with no known object before it is read as a constant: "1.5" splits into "1" and "5",
    // "1" names no object, and the token is parsed as a number.
    return EncodeConstant(szToken, iType, false);
  }

  const std::string sKey = Q3Lower(szToken);
  const int iGlobal = m_vPrototypes[0]->FindDataMember(szToken);
  auto itMacro = m_mapMacros.find(sKey);
  // Global data wins over a macro of the same name; the clash is reported as a warning only.
  if (iGlobal >= 0) {
    const int iMemberType = m_vPrototypes[0]->GetDataMember(iGlobal)->iType;
    if (iType != Q3_ARG && iMemberType != iType) return SetMemberTypeError(szToken, iType, iMemberType);
    if (itMacro != m_mapMacros.end()) {
      // A warning: reported, and the compilation goes on with the data member.
      QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
      QVSetAdditionalErrorInformation(
          "ERROR: found an argument '%s', which is both a macroname and global data.Guessing usage as global data..",
          szToken);
      QVPrintLastError();
      QVResetLastError();
    }
    return AppendCode(0, static_cast<unsigned short>(iGlobal));
  }
  if (itMacro != m_mapMacros.end()) return AppendCode(0xFFFF, static_cast<unsigned short>(itMacro->second));
  if (m_mapObjects.count(sKey)) {
    auto itConstant = m_mapObjectConstants.find(sKey);
    // An object used as a constant is encoded once and then reused through m_mapObjectConstants.
    // Only Q3_OBJ constants enter that map.
    if (itConstant != m_mapObjectConstants.end()) return AppendCode(1, static_cast<unsigned short>(itConstant->second));
    return EncodeConstant(szToken, iType, true);
  }
  return EncodeConstant(szToken, iType, false);
}

// The constant record of a token read as iType, with the compiler's message
// for a token that does not read as that type.
int CCompiler::ConstantRecord(const char* szToken, int iType, bool bObjectName, std::string* psRecord) const {
  qvscript::_uQ3Value value;
  const int iParsed = Q3ParseText(iType, szToken, &value);
  switch (iType) {
    case Q3_INT:
    case Q3_BYTE:
      if (iParsed != 0) {
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        QVSetAdditionalErrorInformation("Token '%s' could not be converted into an int argument.", szToken);
        return 1;
      }
      if (iType == Q3_BYTE) {
        // Only 0 to 255 pass: 255 is stored in uc, and 256 is refused.
        if (value.i > 255 || value.i < 0) {
          QVSetLastError(QV_ERR_SPECIFIC);
          QVSetAdditionalErrorInformation("Token '%s' could not be converted to Byte as expected(just 0-255 allowed!)",
                                          szToken);
          return 1;
        }
        value.uc = static_cast<unsigned char>(value.i);
      }
      break;
    case Q3_FLT:
      if (iParsed != 0) {
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        QVSetAdditionalErrorInformation("Token '%s' could not be converted into a float argument.", szToken);
        return 1;
      }
      break;
    case Q3_ARG:
      // An argument of any type stores its raw text, whatever the parse returned.
      Q3AppendRecord(psRecord, Q3_ARG, szToken);
      return 0;
    case Q3_BOOL:
      if (iParsed != 0) {
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        QVSetAdditionalErrorInformation("Token '%s' could not be converted into a boolean argument.", szToken);
        return 1;
      }
      break;
    case Q3_V3:
      // A vector needs exactly two commas as well as a successful parse.
      if (std::count(szToken, szToken + std::strlen(szToken), ',') != 2 || iParsed != 0) {
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        QVSetAdditionalErrorInformation(
            "Cannot convert token '%s' to D3DXVECTOR3.D3DXVECTOR3 has to be assigned a "
            "value of scheme \"(<float>,<float>,<float>)\"!",
            szToken);
        return 1;
      }
      break;
    case Q3_OBJ: {
      auto it = m_mapObjects.find(Q3Lower(szToken));
      // An object reference is accepted only when ProcessData found the token among the declared
      // object names.
      if (!bObjectName || it == m_mapObjects.end()) {
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        _QVSetErrorPos("Compiler", kPosNotAnObject);
        return 1;
      }
      const unsigned short usObject = static_cast<unsigned short>(it->second);
      Q3AppendRecord(psRecord, Q3_OBJ, &usObject);
      return 0;
    }
    default:
      QVSetLastError(QV_ERR_TYPE_MISMATCH);
      QVSetAdditionalErrorInformation("Unknown type for token %s.", szToken);
      return 1;
  }
  Q3AppendRecord(psRecord, iType, &value);
  return 0;
}

int CCompiler::EncodeConstant(const char* szToken, int iType, bool bObjectName) {
  // Each constant is the word {1, 0, 0, 0} followed by its record in the constants area. Constants
  // are numbered in order, and the code gets the word (1, number).
  std::string sRecord;
  if (ConstantRecord(szToken, iType, bObjectName, &sRecord) != 0) return 1;
  if (m_iConstantCount > 0xFFFF) {
    QVSetLastError(QV_ERR_UNKNOWN_BUFFER_SIZE);
    QVSetAdditionalErrorInformation("Compiler: ERROR: The script has more than 65536 constants (line %d).", m_iLine);
    return 1;
  }
  const unsigned char aWord[4] = {1, 0, 0, 0};
  if (AppendConstantBytes(aWord, 4) != 0 ||
      AppendConstantBytes(reinterpret_cast<const unsigned char*>(sRecord.data()), sRecord.size()) != 0)
    return 1;
  const int iNumber = m_iConstantCount++;
  // Stored under its lower-case name, so a later use of the same object reuses this number.
  if (iType == Q3_OBJ) m_mapObjectConstants.emplace(Q3Lower(szToken), iNumber);
  return AppendCode(1, static_cast<unsigned short>(iNumber));
}

// ------------------------------------------------------------------ files

int CCompiler::WriteScriptToDisc(const char* szFileName) {
  if (!szFileName || m_vProgram.empty()) return 1;
  // Written over the old program and then cut to length, rather than
  // truncated first: recompiling a script whose program keeps its size (the
  // usual case while editing) frees and allocates no blocks. What the file
  // holds afterwards is what O_TRUNC would have left: the bytes written.
  const int fd = ::open(szFileName, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return 1;
  size_t nWritten = 0;
  // Loops over partial writes and stops at the first write that returns zero or an error.
  while (nWritten < m_vProgram.size()) {
    const ssize_t n = ::write(fd, m_vProgram.data() + nWritten, m_vProgram.size() - nWritten);
    if (n <= 0) break;
    nWritten += static_cast<size_t>(n);
  }
  // The file is cut to the bytes actually written, even after a short write.
  const bool bCut = ::ftruncate(fd, static_cast<off_t>(nWritten)) == 0;
  ::close(fd);
  if (nWritten < m_vProgram.size() || !bCut) {
    QVSetLastError(QV_ERR_WRITE_FAULT);
    _QVSetErrorPos("Compiler", kPosWriteFailed);
    return 1;
  }
  return 0;
}

bool DeriveProgramName(const char* szSourceName, std::string* psProgramName) {
  if (!szSourceName) return false;
  // The part from the last dot onward is replaced, so "a.b.q3" gives "a.b.cq3". A name with no dot
  // gives false.
  const char* pDot = std::strrchr(szSourceName, '.');
  if (!pDot) return false;
  psProgramName->assign(szSourceName, static_cast<size_t>(pDot - szSourceName));
  psProgramName->append(".cq3");
  return true;
}
