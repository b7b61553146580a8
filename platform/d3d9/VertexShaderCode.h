// A vs_1_1 vertex shader as the device reads it: its tokens checked and
// decoded once, and the GLSL vertex shader made from them for the pixel
// stages a draw needs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

// Constant registers a vs_1_1 shader sees (the device's
// MaxVertexShaderConst).
constexpr UINT kShaderConstants = 96;

class CVertexShaderCode {
 public:
  // Reads tokens from the version token to the end token, at most
  // uMaxTokens of them. False, with Error() set, when they are not a valid
  // vs_1_1 shader: a shader the device would refuse.
  bool Decode(const DWORD* pFunction, size_t uMaxTokens);
  const std::vector<DWORD>& Tokens() const { return m_tokens; }
  const std::string& Error() const { return m_error; }

  // The GLSL vertex shader: the shader's instructions, then its outputs
  // passed on as the fixed-function fragment shader of key expects them
  // (diffuse and specular colours, the coordinates each sampled stage reads).
  std::string Source(const FFKey& key) const;

 private:
  struct Param {
    DWORD type = 0, reg = 0;
    DWORD bits = 0;  // write mask (destination) or swizzle (source)
    bool bNegate = false, bRelative = false;
  };
  struct Instruction {
    DWORD opcode = 0;
    Param dst;
    Param src[3];
  };
  struct Input {
    DWORD usage, index, reg;
  };

  bool Fail(const std::string& message);
  bool DecodeInstruction(DWORD opcode, const DWORD* p, size_t n, size_t& used);
  bool DecodeDestination(DWORD token, DWORD opcode, Param& out);
  bool DecodeSource(DWORD token, Param& out);
  std::string Read(const Param& p) const;
  std::string Row(const Param& p, DWORD row) const;
  std::string Expression(const Instruction& in) const;
  std::string Statement(const Instruction& in) const;
  std::string Globals() const;

  std::vector<DWORD> m_tokens;
  std::string m_error;
  std::vector<Input> m_inputs;
  DWORD m_declared = 0;
  std::map<DWORD, std::vector<DWORD>> m_defs;  // register -> four float bit patterns
  std::vector<Instruction> m_code;
};

}  // namespace qvd3d
