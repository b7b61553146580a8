// The vs_1_1 assembler behind D3DXAssembleShader: source text, statement
// by statement, to Direct3D 9 shader tokens, or the first error with its
// line number.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/d3dx9shader/d3dx9shader.h"

namespace qvd3dx {

class CShaderAssembler {
 public:
  // sourceName is what error lines name: the file, or "(memory)".
  explicit CShaderAssembler(std::string sourceName) : m_sourceName(std::move(sourceName)) {}

  // False, with Errors() set, when the source is not a valid vs_1_1 shader.
  bool Assemble(const char* pSource, size_t uLength, const D3DXMACRO* pDefines);
  const std::vector<DWORD>& Tokens() const { return m_tokens; }
  const std::string& Errors() const { return m_errors; }

  // An instruction's opcode and operand rules.
  struct OpInfo;

 private:
  struct Token {
    enum Kind { kIdent, kNumber, kPunct, kEnd } eKind;
    std::string text;
  };
  // A register as written: type and number (for relative addressing the
  // offset added to a0.x), its component suffix and its sign.
  struct Operand {
    DWORD type = 0, reg = 0;
    std::string suffix;
    bool bNegate = false, bRelative = false;
  };

  bool Fail(const std::string& message);
  bool Statement(const std::string& line);
  bool Directive(const std::string& line);
  bool Tokenize(const std::string& text, std::vector<Token>& out);
  bool Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth);
  bool Version(const std::string& line);
  bool Declaration(const std::string& usageName);
  bool Definition();
  bool Instruction(const OpInfo& info);

  // Operand parsing over m_line from m_pos.
  const Token& Peek() const { return m_line[m_pos]; }
  bool Accept(const char* pPunct);
  bool Expect(const char* pPunct, const char* pWhat);
  bool ParseRegister(Operand& op, bool bSource);
  bool ParseRelative(Operand& op);
  bool ParseNumber(float& value);
  bool EndOfStatement();
  bool WriteMask(const Operand& op, DWORD& mask);
  bool Swizzle(const Operand& op, DWORD& swizzle);
  bool CheckDestination(const Operand& op, const OpInfo& info);
  bool CheckSource(const Operand& op);
  bool CheckMatrix(const Operand& op, const OpInfo& info);
  std::string Name(const Operand& op) const;

  std::string m_sourceName;
  std::string m_errors;
  std::vector<DWORD> m_tokens;
  std::map<std::string, std::vector<Token>> m_macros;
  std::vector<Token> m_line;
  size_t m_pos = 0;
  int m_iLine = 0;
  bool m_bVersion = false;
  bool m_bInstructions = false;
  DWORD m_declaredInputs = 0;
  std::vector<DWORD> m_declaredUsages;
  DWORD m_positionMask = 0;
};

}  // namespace qvd3dx
