// The Q3 compiler: turns script source into a compiled program, resolving
// every name against prototype objects, so that the program holds only
// object, function, data member and constant numbers.
#pragma once

#include "qvdemo/script/ScriptObject.h"
#include "qvdemo/script/Vm.h"

#include <string>
#include <unordered_map>
#include <vector>

class CCompiler {
 public:
  explicit CCompiler(Q3Callback callback);
  virtual ~CCompiler();

  CCompiler(const CCompiler&) = delete;
  CCompiler& operator=(const CCompiler&) = delete;

  // Replaces the source; 1 when the text is null.
  int SetSource(const char* szText, int iLength);
  // Compiles the source; 0 on success, 1 on failure (the last error and
  // the callback say why).
  int Compile();
  // Writes the program to a file; 0 on success.
  int WriteScriptToDisc(const char* szFileName);

  // The last compiled program: constants, start sequence, code.
  const unsigned char* GetProgram() const { return m_vProgram.data(); }
  int GetProgramSize() const { return static_cast<int>(m_vProgram.size()); }
  // Copies the program into a buffer of at least GetProgramSize() bytes.
  void CopyProgram(void* pBuffer) const;

  int GetInstructionCount() const { return m_iInstructionCount; }
  int GetLine() const { return m_iLine; }
  bool IsUsable() const { return m_bUsable; }
  // The prototype of an object number (0 global, 1 heap, then the
  // declared objects), or null; and the names the script gave them.
  CScriptObject* GetPrototype(int iNumber) const;
  int GetPrototypeCount() const { return static_cast<int>(m_vPrototypes.size()); }
  const std::string& GetObjectName(int iNumber) const;

  // The compiler the built-in "run" compiles with: the last one created.
  static CCompiler* GetRunCompiler();

  // Both sections are limited to this many bytes.
  static constexpr int kBufferSize = 65536;

 private:
  // Tokens
  const char* NextToken();
  // Statements
  int PreProcessToken(const char* szToken, bool* pbConsumed);
  int ProcessFunction(const char* szToken);
  int ProcessData(const char* szToken, int iType);
  int EncodeConstant(const char* szToken, int iType, bool bObjectName);
  int ConstantRecord(const char* szToken, int iType, bool bObjectName, std::string* psRecord) const;
  int Fail();
  int AppendCode(unsigned short s1, unsigned short s2);
  int AppendConstantBytes(const void* pBytes, size_t nBytes);
  int SetBufferFull(const char* szSection);
  int ProcessObjectDeclaration();

  Q3Callback m_Callback;
  bool m_bUsable = true;

  std::string m_sSource;
  bool m_bHasSource = false;
  size_t m_nPos = 0;
  std::string m_sToken;
  bool m_bStringLiteral = false;
  int m_iLine = 1;

  std::vector<unsigned char> m_vCode;
  std::vector<unsigned char> m_vConstants;
  std::vector<unsigned char> m_vProgram;
  int m_iInstructionCount = 0;
  int m_iArgumentCount = 0;
  int m_iConstantCount = 0;
  int m_iEntryLabel = -1;

  std::vector<CScriptObject*> m_vPrototypes;
  std::vector<std::string> m_vObjectNames;
  // Keys lower-case.
  std::unordered_map<std::string, int> m_mapObjects;
  std::unordered_map<std::string, int> m_mapMacros;
  std::unordered_map<std::string, int> m_mapObjectConstants;

  // The call being compiled: its grammar and the next expected entry.
  const std::vector<qvscript::_sGrammarToken>* m_pPendingGrammar = nullptr;
  size_t m_nPendingEntry = 0;
};

// The compiled program's name for a source name: the text from its last "."
// on becomes ".cq3". False when the name has no ".".
bool DeriveProgramName(const char* szSourceName, std::string* psProgramName);
