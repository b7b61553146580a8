// Script objects: registration of script functions and data members, and
// the process-wide list of parameter blocks of scheduled calls.
#include "qvdemo/script/ScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/Q3Type.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace qvcommon;

namespace {

// The empty name that out-of-range lookups return; it is a namespace-level object so the reference
// they return stays valid.
const std::string g_sNoName;

// Any run of these characters splits a grammar string, so "fade  <arg>\tms" gives three tokens.
bool IsGrammarSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Blocks of different types share one list, so each block carries the function that frees it.
struct _sKeptBlock {
  void* pBlock;
  void (*pfnDelete)(void*);
};

// The destructor frees what is still kept at process exit; Free can also run earlier and leaves
// the list empty and usable again.
struct CParamBlockList {
  std::vector<_sKeptBlock> vBlocks;
  ~CParamBlockList() { Free(); }
  void Free() {
    for (const _sKeptBlock& b : vBlocks) b.pfnDelete(b.pBlock);
    vBlocks.clear();
  }
};

// A function-local static, so the list exists on the first KeepParamBlock whenever that call
// happens.
CParamBlockList& ParamBlocks() {
  static CParamBlockList list;
  return list;
}

}  // namespace

const char* Q3TypeToken(int iType) {
  const qvscript::_sQ3TypeInfo* pInfo = Q3GetTypeInfo(iType);
  return pInfo ? pInfo->szToken : nullptr;
}

namespace {

// Names are matched without regard to ASCII case (what tolower does in the C
// locale, which the player never leaves), without a library call per letter:
// the compiler compares every token this way.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Q3Lower(std::string_view s) {
  std::string sLower(s);
  for (char& c : sLower) c = AsciiLower(c);
  return sLower;
}

bool Q3Equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// During construction the call reaches this class's version anyway; it registers typenr, id and
// layer before a derived constructor adds or moves its own members.
CScriptObject::CScriptObject(int iTypeId) : m_iTypeId(iTypeId) { CScriptObject::RegisterDataMembers(); }

CScriptObject::~CScriptObject() = default;

void CScriptObject::RegisterFunctions() {}

void CScriptObject::RegisterDataMembers() {
  RegisterDataMember(&m_iTypeId, Q3_INT, "typenr");
  RegisterDataMember(&m_iId, Q3_INT, "id");
  RegisterDataMember(&m_ucLayer, Q3_BYTE, "layer");
}

CScriptObject* CScriptObject::GetProvidedObject() { return this; }

void CScriptObject::Provide(CScriptObject*) {}

// The first token is the function name and the rest is its grammar: "linfade <arg> from <arg>"
// gives the name linfade and the grammar [placeholder Q3_ARG, keyword "from", placeholder Q3_ARG].
void CScriptObject::RegisterFunction(ScriptHandler handler, const char* szGrammar) {
  std::vector<std::string_view> vTokens;
  for (const char* p = szGrammar ? szGrammar : ""; *p;) {
    while (*p && IsGrammarSeparator(*p)) ++p;
    const char* pStart = p;
    while (*p && !IsGrammarSeparator(*p)) ++p;
    if (p > pStart) vTokens.emplace_back(pStart, static_cast<size_t>(p - pStart));
  }
  // An empty or null grammar registers nothing, so the next function still gets the same number.
  if (vTokens.empty()) {
    QVErrorLog("ScriptObject: Could not register function in scriptingobject %d. Invalid grammarstring.", m_iTypeId);
    return;
  }

  qvscript::_sScriptFunction function;
  // The number is the handler count before the push, so it indexes m_vHandlers, m_vFunctions and
  // m_vFunctionNames alike; AddHandler shares this numbering.
  function.iNumber = static_cast<int>(m_vHandlers.size());
  for (size_t i = 1; i < vTokens.size(); ++i) {
    qvscript::_sGrammarToken token{};
    token.bPlaceholder = false;
    token.iType = 0;
    // Type tokens match without regard to case, so "<INT>" is a placeholder of Q3_INT.
    for (int iType = Q3_INT; iType <= Q3_OBJ; ++iType) {
      if (Q3Equal(vTokens[i], Q3TypeToken(iType))) {
        token.bPlaceholder = true;
        token.iType = iType;
        break;
      }
    }
    // The keyword is cut to 62 characters plus its zero; a placeholder also keeps its token text
    // here.
    const size_t nCopy = std::min(vTokens[i].size(), sizeof(token.szKeyword) - 1);
    std::memcpy(token.szKeyword, vTokens[i].data(), nCopy);
    token.szKeyword[nCopy] = '\0';
    function.vGrammar.push_back(token);
  }
  m_vHandlers.push_back(std::move(handler));
  m_vFunctionNames.emplace_back(vTokens[0]);
  // The first registration of a name keeps it.
  m_mapFunctions.try_emplace(Q3Lower(vTokens[0]), function.iNumber);
  m_vFunctions.push_back(std::move(function));
}

// The handler has an empty grammar, an empty name and no map entry, so only its number reaches it.
void CScriptObject::AddHandler(ScriptHandler handler) {
  m_vFunctions.push_back({{}, static_cast<int>(m_vHandlers.size())});
  m_vHandlers.push_back(std::move(handler));
  m_vFunctionNames.emplace_back();
}

// A name already taken keeps its number and its first spelling; only the address, type and
// capacity are replaced.
void CScriptObject::RegisterDataMember(void* pAddress, int iType, const char* szName, int iCapacity) {
  std::string sKey = Q3Lower(szName ? szName : "");
  auto it = m_mapDataMembers.find(sKey);
  if (it != m_mapDataMembers.end()) {
    m_vDataMembers[static_cast<size_t>(it->second)] = {pAddress, iType, iCapacity};
    return;
  }
  m_mapDataMembers.emplace(std::move(sKey), static_cast<int>(m_vDataMembers.size()));
  m_vDataMembers.push_back({pAddress, iType, iCapacity});
  m_vDataMemberNames.emplace_back(szName ? szName : "");
}

void CScriptObject::ClearDataMembers() {
  m_vDataMembers.clear();
  m_vDataMemberNames.clear();
  m_mapDataMembers.clear();
}

// No name is added, so m_vDataMemberNames may be shorter than m_vDataMembers; GetDataMemberName
// checks against the names for this reason.
void CScriptObject::AppendDataMember(void* pAddress, int iType, int iCapacity) {
  m_vDataMembers.push_back({pAddress, iType, iCapacity});
}

void CScriptObject::SetDataMemberAddress(int iNumber, void* pAddress) {
  if (iNumber >= 0 && iNumber < static_cast<int>(m_vDataMembers.size()))
    m_vDataMembers[static_cast<size_t>(iNumber)].pAddress = pAddress;
}

// The names and the name map are cleared too, so members handed back later through SetDataMembers
// have no names.
std::vector<qvscript::_sDataMember> CScriptObject::TakeDataMembers() {
  std::vector<qvscript::_sDataMember> v = std::move(m_vDataMembers);
  ClearDataMembers();
  return v;
}

// The installed members have no names: FindDataMember then finds none of them, and they are
// reached only by number.
void CScriptObject::SetDataMembers(std::vector<qvscript::_sDataMember> vMembers) {
  ClearDataMembers();
  m_vDataMembers = std::move(vMembers);
}

const qvscript::_sScriptFunction* CScriptObject::FindFunction(std::string_view sName) const {
  auto it = m_mapFunctions.find(Q3Lower(sName));
  return it == m_mapFunctions.end() ? nullptr : &m_vFunctions[static_cast<size_t>(it->second)];
}

const qvscript::_sScriptFunction* CScriptObject::GetFunction(int iNumber) const {
  if (iNumber < 0 || iNumber >= GetFunctionCount()) return nullptr;
  return &m_vFunctions[static_cast<size_t>(iNumber)];
}

int CScriptObject::FindDataMember(std::string_view sName) const {
  auto it = m_mapDataMembers.find(Q3Lower(sName));
  return it == m_mapDataMembers.end() ? -1 : it->second;
}

const qvscript::_sDataMember* CScriptObject::GetDataMember(int iNumber) const {
  if (iNumber < 0 || iNumber >= GetDataMemberCount()) return nullptr;
  return &m_vDataMembers[static_cast<size_t>(iNumber)];
}

const std::string& CScriptObject::GetFunctionName(int iNumber) const {
  if (iNumber < 0 || iNumber >= GetFunctionCount()) return g_sNoName;
  return m_vFunctionNames[static_cast<size_t>(iNumber)];
}

const std::string& CScriptObject::GetDataMemberName(int iNumber) const {
  if (iNumber < 0 || iNumber >= static_cast<int>(m_vDataMemberNames.size())) return g_sNoName;
  return m_vDataMemberNames[static_cast<size_t>(iNumber)];
}

// The handler receives this object and reads its arguments from the object's machine.
bool CScriptObject::CallFunction(int iNumber) {
  if (iNumber < 0 || iNumber >= GetFunctionCount()) return false;
  m_vHandlers[static_cast<size_t>(iNumber)](this);
  return true;
}

// The list owns the block from here on and deletes it with pfnDelete in FreeParamBlocks.
void KeepParamBlock(void* pBlock, void (*pfnDelete)(void*)) { ParamBlocks().vBlocks.push_back({pBlock, pfnDelete}); }

// A string_view need not end in a zero, so the exact size is copied and the zero is added: "abc"
// takes 4 bytes.
char* NewParamText(std::string_view sText) {
  char* p = new char[sText.size() + 1];
  std::memcpy(p, sText.data(), sText.size());
  p[sText.size()] = '\0';
  KeepParamBlock(p, [](void* q) { delete[] static_cast<char*>(q); });
  return p;
}

// Every pointer handed out by NewParamBlock or NewParamText dangles after this.
void FreeParamBlocks() { ParamBlocks().Free(); }
