// Reading vs_1_1 tokens and writing them as GLSL: each instruction becomes
// one statement on vec4 registers, with vs_1_1's rules for scalar sources,
// the address register and reads outside the constant file.
#include "platform/d3d9/VertexShaderCode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9shadertypes.h"

namespace qvd3d {

namespace {

// Operand count of an opcode and, for the matrix macros, how many registers the second source
// spans as rows. DecodeInstruction uses iSources to know how many parameter tokens follow the
// instruction token.
struct OpShape {
  DWORD opcode;
  int iSources;
  int iRows;  // matrix macros
};

// The opcodes the decoder accepts besides dcl, def, comment and end; any other opcode makes Decode
// fail with "unknown opcode". For example, m3x2 r0, v0, c4 has two rows, so it reads c4 and c5.
const OpShape kShapes[] = {
    {D3DSIO_NOP, 0, 0},  {D3DSIO_MOV, 1, 0},  {D3DSIO_ADD, 2, 0},  {D3DSIO_SUB, 2, 0},  {D3DSIO_MAD, 3, 0},
    {D3DSIO_MUL, 2, 0},  {D3DSIO_RCP, 1, 0},  {D3DSIO_RSQ, 1, 0},  {D3DSIO_DP3, 2, 0},  {D3DSIO_DP4, 2, 0},
    {D3DSIO_MIN, 2, 0},  {D3DSIO_MAX, 2, 0},  {D3DSIO_SLT, 2, 0},  {D3DSIO_SGE, 2, 0},  {D3DSIO_EXP, 1, 0},
    {D3DSIO_LOG, 1, 0},  {D3DSIO_LIT, 1, 0},  {D3DSIO_DST, 2, 0},  {D3DSIO_FRC, 1, 0},  {D3DSIO_M4x4, 2, 4},
    {D3DSIO_M4x3, 2, 3}, {D3DSIO_M3x4, 2, 4}, {D3DSIO_M3x3, 2, 3}, {D3DSIO_M3x2, 2, 2}, {D3DSIO_EXPP, 1, 0},
    {D3DSIO_LOGP, 1, 0},
};

// Linear search; null for an opcode absent from kShapes.
const OpShape* Shape(DWORD opcode) {
  for (const auto& s : kShapes)
    if (s.opcode == opcode) return &s;
  return nullptr;
}

// The register type is split over two bit fields of a parameter token; each masked piece is
// shifted into place and the two are ORed into one number.
DWORD RegType(DWORD token) {
  return ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) |
         ((token & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2);
}

// One past the highest register number each type allows in vs_1_1. Types a shader cannot name give
// 0, so every register of such a type fails the range checks. The three rasterizer registers
// become o_pos, o_fog and o_pts in Statement.
DWORD Limit(DWORD type) {
  switch (type) {
    case D3DSPR_TEMP:
      return D3DVS_TEMPREG_MAX_V1_1;
    case D3DSPR_INPUT:
      return D3DVS_INPUTREG_MAX_V1_1;
    case D3DSPR_CONST:
      return kShaderConstants;
    case D3DSPR_ADDR:
      return 1;
    case D3DSPR_RASTOUT:
      return 3;
    case D3DSPR_ATTROUT:
      return D3DVS_ATTROUTREG_MAX_V1_1;
    case D3DSPR_TEXCRDOUT:
      return D3DVS_TCRDOUTREG_MAX_V1_1;
    default:
      return 0;
  }
}

// The generic attribute a declared input reads from, or -1 for usages the
// vertex formats cannot carry (those inputs read (0, 0, 0, 1)).
int AttributeOf(DWORD usage, DWORD index) {
  // Only index 0 of position, normal and colour, index 1 of colour, and texcoord indices 0 to 7
  // map. TEXCOORD index 3 gives kAttrTex0 + 3, while NORMAL index 1 gives -1.
  if (usage == D3DDECLUSAGE_POSITION && index == 0) return kAttrPosition;
  if (usage == D3DDECLUSAGE_NORMAL && index == 0) return kAttrNormal;
  if (usage == D3DDECLUSAGE_COLOR && index == 0) return kAttrDiffuse;
  if (usage == D3DDECLUSAGE_COLOR && index == 1) return kAttrSpecular;
  if (usage == D3DDECLUSAGE_TEXCOORD && index < 8) return (int)(kAttrTex0 + index);
  return -1;
}

// The float arrives as its bit pattern. %.9e prints ten significant digits, more than the nine a
// float needs to read back exactly. Infinities and NaNs have no GLSL literal, so they are rebuilt
// from their bits.
std::string FloatLiteral(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  char buf[48];
  if (std::isfinite(f))
    std::snprintf(buf, sizeof buf, "%.9e", (double)f);
  else
    std::snprintf(buf, sizeof buf, "uintBitsToFloat(0x%08Xu)", bits);
  return buf;
}

// Turns write-mask bits 0 to 3 into component letters in order; 0xB (bits 0, 1 and 3) gives "xyw".
std::string Mask(DWORD mask) {
  std::string s;
  for (int k = 0; k < 4; ++k)
    if (mask & (1u << k)) s += "xyzw"[k];
  return s;
}

// Helpers for the instructions with special cases, after vs_1_1's
// definitions: scalar instructions read the source's w after swizzling
// (so a replicate swizzle picks its component), rcp and rsq give infinity
// for 0 and exactly 1 for 1, log of 0 is the most negative float.
const char kHelpers[] =
    "const float kInf = uintBitsToFloat(0x7F800000u);\n"
    "const float kMinusMax = -3.40282347e38;\n"
    "float q_rcp(float x) { return x == 0.0 ? kInf : (x == 1.0 ? 1.0 : 1.0 / x); }\n"
    "float q_rsq(float x) { float a = abs(x); return a == 0.0 ? kInf : (a == 1.0 ? 1.0 : inversesqrt(a)); }\n"
    "float q_log(float x) { float a = abs(x); return a == 0.0 ? kMinusMax : log2(a); }\n"
    "vec4 q_expp(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n"
    "vec4 q_logp(float x) {\n"
    "  float a = abs(x);\n"
    "  if (a == 0.0) return vec4(kMinusMax, 1.0, kMinusMax, 1.0);\n"
    "  uint b = floatBitsToUint(a);\n"
    "  float e = float(int((b >> 23) & 0xFFu) - 127);\n"
    "  float m = uintBitsToFloat((b & 0x7FFFFFu) | 0x3F800000u);\n"
    "  return vec4(e, m, log2(a), 1.0);\n"
    "}\n"
    "vec4 q_lit(vec4 s) {\n"
    "  vec4 d = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "  float p = clamp(s.w, -127.9961, 127.9961);\n"
    "  if (s.x > 0.0) {\n"
    "    d.y = s.x;\n"
    "    if (s.y > 0.0) d.z = pow(s.y, p);\n"
    "  }\n"
    "  return d;\n"
    "}\n";

}  // namespace

// Keeps the message for Error() and returns false, so callers can write return Fail(...).
bool CVertexShaderCode::Fail(const std::string& message) {
  m_error = message;
  return false;
}

// Every member is reset first, so nothing from an earlier call survives. On failure Tokens() stays
// empty, while the inputs, defs and code may hold what was read before the error.
bool CVertexShaderCode::Decode(const DWORD* pFunction, size_t uMaxTokens) {
  m_tokens.clear(), m_error.clear(), m_inputs.clear(), m_defs.clear(), m_code.clear();
  m_declared = 0;
  if (!pFunction || uMaxTokens == 0) return Fail("no tokens");
  if (pFunction[0] != D3DVS_VERSION(1, 1) && pFunction[0] != D3DVS_VERSION(1, 0))
    return Fail("not a vs_1_0 or vs_1_1 shader");
  // i indexes the next unread token and starts past the version token. Each pass reads one
  // instruction token, then skips the parameter tokens its decoder reports as used.
  size_t i = 1;
  while (true) {
    // Checked before every read, so a stream without an end token is never read past uMaxTokens.
    if (i >= uMaxTokens) return Fail("no end token");
    DWORD token = pFunction[i++];
    DWORD opcode = token & D3DSI_OPCODE_MASK;
    // Instruction tokens have the parameter bit clear; a set bit means the stream has fallen out
    // of step.
    if (token & D3DSP_PARAMTOKEN) return Fail("a parameter token where an instruction was expected");
    if (token == D3DSIO_END) break;
    if (opcode == D3DSIO_COMMENT) {
      // Comment length in DWORDs. Writing the test as n > uMaxTokens - i cannot overflow, since i
      // <= uMaxTokens here. With uMaxTokens 10 and i 4, a 7-token comment fails; a 6-token comment
      // ends exactly at the end, and the next pass reports "no end token".
      size_t n = (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
      if (n > uMaxTokens - i) return Fail("comment past the end");
      i += n;
      continue;
    }
    // Controls, co-issue and predication are not part of vs_1_1.
    if (token & 0x70FF0000) return Fail("instruction controls not supported by vs_1_1");
    size_t used = 0;
    // p starts after the instruction token and n counts the tokens left, so each decoder checks
    // its own operands against n.
    if (!DecodeInstruction(opcode, pFunction + i, uMaxTokens - i, used)) return false;
    i += used;
  }
  // Kept as read, from the version token through the end token, comments included.
  m_tokens.assign(pFunction, pFunction + i);
  return true;
}

bool CVertexShaderCode::DecodeInstruction(DWORD opcode, const DWORD* p, size_t n, size_t& used) {
  if (opcode == D3DSIO_DCL) {
    if (n < 2) return Fail("truncated declaration");
    // The usage index sits above bit 16 of the usage token, hence the mask and shift.
    DWORD usage = p[0] & D3DSP_DCL_USAGE_MASK, index = (p[0] & D3DSP_DCL_USAGEINDEX_MASK) >> 16;
    if (!(p[0] & D3DSP_PARAMTOKEN) || usage > D3DDECLUSAGE_SAMPLE) return Fail("bad declaration");
    if (!(p[1] & D3DSP_PARAMTOKEN) || RegType(p[1]) != D3DSPR_INPUT) return Fail("declaration of a non-input register");
    DWORD reg = p[1] & D3DSP_REGNUM_MASK;
    // m_declared holds one bit per input register and is set only here. DecodeSource and the
    // matrix check test it, so a dcl must come before any read of its register in token order.
    if (reg >= D3DVS_INPUTREG_MAX_V1_1 || (m_declared & (1u << reg))) return Fail("bad or repeated input declaration");
    // Each usage/index pair maps to one attribute location in Source, so a pair may be declared on
    // only one register.
    for (const Input& in : m_inputs)
      if (in.usage == usage && in.index == index) return Fail("usage declared twice");
    m_declared |= 1u << reg;
    m_inputs.push_back({usage, index, reg});
    used = 2;
    return true;
  }
  if (opcode == D3DSIO_DEF) {
    if (n < 5) return Fail("truncated definition");
    if (!(p[0] & D3DSP_PARAMTOKEN) || RegType(p[0]) != D3DSPR_CONST || (p[0] & D3DSHADER_ADDRMODE_RELATIVE))
      return Fail("def of a non-constant register");
    DWORD reg = p[0] & D3DSP_REGNUM_MASK;
    if (reg >= kShaderConstants) return Fail("def past the constant registers");
    // A later def of the same register replaces the earlier one. Defined registers become the
    // constants k<n>, and every read of them, relative or not, uses k<n> in place of c[n].
    m_defs[reg] = std::vector<DWORD>(p + 1, p + 5);
    used = 5;
    return true;
  }
  const OpShape* pShape = Shape(opcode);
  if (!pShape) return Fail("unknown opcode " + std::to_string(opcode));
  Instruction in;
  in.opcode = opcode;
  // nop has no parameter tokens; every other opcode has one destination token plus iSources source
  // tokens, so mad uses 4.
  used = opcode == D3DSIO_NOP ? 0 : 1 + (size_t)pShape->iSources;
  if (used > n) return Fail("truncated instruction");
  // A nop adds nothing to m_code and emits no GLSL.
  if (opcode == D3DSIO_NOP) return true;
  if (!DecodeDestination(p[0], opcode, in.dst)) return false;
  for (int s = 0; s < pShape->iSources; ++s)
    if (!DecodeSource(p[1 + s], in.src[s])) return false;
  if (pShape->iRows) {
    const Param& m = in.src[1];
    // Row appends row offsets to a bare register name, so a swizzle or negation on the matrix
    // operand could not be carried. Only the identity swizzle 0xE4 passes.
    if (m.bNegate || m.bits != 0xE4) return Fail("matrix operand with swizzle or negation");
    // Rows must fit inside the register file: m4x4 with c94 needs c94 to c97, past the 96
    // constants, and fails. Relative rows are left to rc at run time.
    if (!m.bRelative && m.reg + (DWORD)pShape->iRows > Limit(m.type)) return Fail("matrix rows past the registers");
    // Every row of an input matrix must be declared, because only declared inputs get a v<n>
    // variable in Source.
    for (DWORD r = m.reg; m.type == D3DSPR_INPUT && r < m.reg + (DWORD)pShape->iRows; ++r)
      if (!(m_declared & (1u << r))) return Fail("matrix row of an undeclared input");
  }
  m_code.push_back(in);
  return true;
}

bool CVertexShaderCode::DecodeDestination(DWORD token, DWORD opcode, Param& out) {
  if (!(token & D3DSP_PARAMTOKEN)) return Fail("missing destination");
  out.type = RegType(token);
  out.reg = token & D3DSP_REGNUM_MASK;
  out.bits = (token & D3DSP_WRITEMASK_ALL) >> 16;
  // Relative addressing and result modifiers or shifts on a destination are refused.
  if (token & (D3DSHADER_ADDRMODE_RELATIVE | D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK))
    return Fail("destination modifiers not supported by vs_1_1");
  // Inputs and constants are read-only. Types whose Limit is 0 fail the range test, which rejects
  // them as destinations too.
  if (out.type == D3DSPR_INPUT || out.type == D3DSPR_CONST || out.reg >= Limit(out.type))
    return Fail("bad destination register");
  if (out.bits == 0) return Fail("empty write mask");
  // Statement converts only the x of the result to a0, so only mov a0.x (mask 1) is allowed.
  if (out.type == D3DSPR_ADDR && (opcode != D3DSIO_MOV || out.bits != 1)) return Fail("a0 is written by mov a0.x only");
  return true;
}

bool CVertexShaderCode::DecodeSource(DWORD token, Param& out) {
  if (!(token & D3DSP_PARAMTOKEN)) return Fail("missing source");
  out.type = RegType(token);
  out.reg = token & D3DSP_REGNUM_MASK;
  // Two bits per component: the source component for lane k is in bits 2k and 2k+1, as Read
  // decodes it.
  out.bits = (token & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
  out.bRelative = (token & D3DSHADER_ADDRMODE_RELATIVE) != 0;
  DWORD modifier = token & D3DSP_SRCMOD_MASK;
  if (modifier != D3DSPSM_NONE && modifier != D3DSPSM_NEG) return Fail("source modifier not supported by vs_1_1");
  out.bNegate = modifier == D3DSPSM_NEG;
  // a0 is reached only as a relative index, never read as a source.
  if (out.type != D3DSPR_TEMP && out.type != D3DSPR_INPUT && out.type != D3DSPR_CONST)
    return Fail("register type cannot be read");
  if (out.bRelative && out.type != D3DSPR_CONST) return Fail("relative addressing of a non-constant register");
  // For a relative constant, the register number is the base added to a0 and must still be below
  // 96.
  if (out.reg >= Limit(out.type)) return Fail("source register out of range");
  if (out.type == D3DSPR_INPUT && !(m_declared & (1u << out.reg))) return Fail("read of an undeclared input");
  return true;
}

// row is added to the register number for the successive rows of a matrix macro. A relative read
// of base 5, row 2, gives "rc(a0 + 7)", so a0 is applied at run time.
std::string CVertexShaderCode::Row(const Param& p, DWORD row) const {
  DWORD reg = p.reg + row;
  switch (p.type) {
    case D3DSPR_TEMP:
      return "r" + std::to_string(reg);
    case D3DSPR_INPUT:
      return "v" + std::to_string(reg);
    default:
      if (p.bRelative) return "rc(a0 + " + std::to_string(reg) + ")";
      return m_defs.count(reg) ? "k" + std::to_string(reg) : "c[" + std::to_string(reg) + "]";
  }
}

std::string CVertexShaderCode::Read(const Param& p) const {
  std::string s = Row(p, 0);
  // 0xE4 selects x, y, z, w from lanes 0 to 3, which needs no suffix. Any other swizzle writes all
  // four letters, such as .wwww for a replicate.
  if (p.bits != 0xE4) {
    s += '.';
    for (int k = 0; k < 4; ++k) s += "xyzw"[(p.bits >> (2 * k)) & 3];
  }
  // The parentheses keep the sign attached: sub with a negated b gives "a - (-b)".
  return p.bNegate ? "(-" + s + ")" : s;
}

// Every opcode yields a vec4, which Statement then masks. All three sources are read, and the
// strings of unused ones are dropped.
std::string CVertexShaderCode::Expression(const Instruction& in) const {
  std::string a = Read(in.src[0]), b = Read(in.src[1]), c = Read(in.src[2]);
  // Lane r is the dot product of the vector with row r for r below n, and 0.0 beyond. bThree uses
  // xyz only. m3x2 r0, v0, c4 gives vec4(dot((v0).xyz, c[4].xyz), dot((v0).xyz, c[5].xyz), 0.0,
  // 0.0).
  auto rows = [&](int n, bool bThree) {
    std::string s = "vec4(";
    for (int r = 0; r < 4; ++r) {
      if (r) s += ", ";
      std::string row = Row(in.src[1], (DWORD)r);
      s += r >= n ? "0.0" : bThree ? "dot((" + a + ").xyz, " + row + ".xyz)" : "dot(" + a + ", " + row + ")";
    }
    return s + ")";
  };
  switch (in.opcode) {
    case D3DSIO_MOV:
      return a;
    case D3DSIO_ADD:
      return a + " + " + b;
    case D3DSIO_SUB:
      return a + " - " + b;
    case D3DSIO_MUL:
      return a + " * " + b;
    case D3DSIO_MAD:
      return a + " * " + b + " + " + c;
    case D3DSIO_MIN:
      return "min(" + a + ", " + b + ")";
    case D3DSIO_MAX:
      return "max(" + a + ", " + b + ")";
    // The comparisons give a bvec4, and the vec4 constructor turns each lane into 1.0 or 0.0.
    case D3DSIO_SLT:
      return "vec4(lessThan(" + a + ", " + b + "))";
    case D3DSIO_SGE:
      return "vec4(greaterThanEqual(" + a + ", " + b + "))";
    // The dot products are replicated to all four lanes, so any write mask receives the value.
    case D3DSIO_DP3:
      return "vec4(dot((" + a + ").xyz, (" + b + ").xyz))";
    case D3DSIO_DP4:
      return "vec4(dot(" + a + ", " + b + "))";
    case D3DSIO_RCP:
      return "vec4(q_rcp((" + a + ").w))";
    case D3DSIO_RSQ:
      return "vec4(q_rsq((" + a + ").w))";
    case D3DSIO_EXP:
      return "vec4(exp2((" + a + ").w))";
    case D3DSIO_LOG:
      return "vec4(q_log((" + a + ").w))";
    case D3DSIO_EXPP:
      return "q_expp((" + a + ").w)";
    case D3DSIO_LOGP:
      return "q_logp((" + a + ").w)";
    case D3DSIO_LIT:
      return "q_lit(" + a + ")";
    case D3DSIO_DST:
      // dst builds (1, a.y × b.y, a.z, b.w).
      return "vec4(1.0, (" + a + ").y * (" + b + ").y, (" + a + ").z, (" + b + ").w)";
    case D3DSIO_FRC:
      return "fract(" + a + ")";
    case D3DSIO_M4x4:
      return rows(4, false);
    case D3DSIO_M4x3:
      return rows(3, false);
    case D3DSIO_M3x4:
      return rows(4, true);
    case D3DSIO_M3x3:
      return rows(3, true);
    // Only m3x2 reaches here, since m_code holds only kShapes opcodes and nop, dcl and def never
    // enter it.
    default:  // D3DSIO_M3x2
      return rows(2, true);
  }
}

std::string CVertexShaderCode::Statement(const Instruction& in) const {
  const Param& d = in.dst;
  // vs_1_1 rounds towards minus infinity when it loads the address register.
  if (d.type == D3DSPR_ADDR) return "  a0 = int(floor((" + Expression(in) + ").x));\n";
  std::string name;
  switch (d.type) {
    case D3DSPR_TEMP:
      name = "r" + std::to_string(d.reg);
      break;
    case D3DSPR_RASTOUT:
      // Limit allows rasterizer registers 0 to 2; any number that is neither position nor fog maps
      // to o_pts.
      name = d.reg == D3DSRO_POSITION ? "o_pos" : d.reg == D3DSRO_FOG ? "o_fog" : "o_pts";
      break;
    case D3DSPR_ATTROUT:
      name = "o_d" + std::to_string(d.reg);
      break;
    // Texture-coordinate outputs, the one remaining type DecodeDestination lets through.
    default:
      name = "o_t" + std::to_string(d.reg);
      break;
  }
  // A full mask assigns the whole vec4. A partial mask swizzles both sides: mask 0x3 on r1 gives
  // "r1.xy = (expr).xy;".
  if (d.bits == 0xF) return "  " + name + " = " + Expression(in) + ";\n";
  std::string m = Mask(d.bits);
  return "  " + name + "." + m + " = (" + Expression(in) + ")." + m + ";\n";
}

std::string CVertexShaderCode::Globals() const {
  std::string s = kHelpers;
  for (const auto& def : m_defs) {
    const std::vector<DWORD>& v = def.second;
    // Named after its register, matching the k<n> names Row produces.
    s += "const vec4 k" + std::to_string(def.first) + " = vec4(" + FloatLiteral(v[0]) + ", " + FloatLiteral(v[1]) +
         ", " + FloatLiteral(v[2]) + ", " + FloatLiteral(v[3]) + ");\n";
  }
  // Relative reads: defined registers first, then the constant file; an
  // index outside it reads zero.
  s += "vec4 rc(int i) {\n";
  for (const auto& def : m_defs)
    s += "  if (i == " + std::to_string(def.first) + ") return k" + std::to_string(def.first) + ";\n";
  // Any index outside 0 to 95 that is not a defined register reads zero.
  s += "  return i >= 0 && i < " + std::to_string(kShaderConstants) + " ? c[i] : vec4(0.0);\n}\n";
  return s;
}

std::string CVertexShaderCode::Source(const FFKey& key) const {
  // With key.flat set, the two colour outputs are flat-qualified and not interpolated.
  const char* pFlat = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  for (const Input& in : m_inputs) {
    int loc = AttributeOf(in.usage, in.index);
    // Inputs whose usage maps to no attribute get no in declaration; main gives them (0, 0, 0, 1).
    if (loc >= 0) s += "layout(location = " + std::to_string(loc) + ") in vec4 i_v" + std::to_string(in.reg) + ";\n";
  }
  s += "uniform vec4 c[" + std::to_string(kShaderConstants) + "];\nuniform vec4 u_viewport;\n";
  s += std::string(pFlat) + "out vec4 v_diffuse;\n" + pFlat + "out vec4 v_specular;\n";
  for (unsigned i = 0; i < key.stageCount; ++i)
    if (key.stages[i].sampled) s += "out vec4 v_tex" + std::to_string(i) + ";\n";
  s += Globals();
  // a0 and every temporary start at zero, so a read before any write sees 0.
  s += "void main() {\n  int a0 = 0;\n";
  for (DWORD r = 0; r < D3DVS_TEMPREG_MAX_V1_1; ++r) s += "  vec4 r" + std::to_string(r) + " = vec4(0.0);\n";
  for (const Input& in : m_inputs) {
    std::string n = std::to_string(in.reg);
    s += "  vec4 v" + n + " = " + (AttributeOf(in.usage, in.index) >= 0 ? "i_v" + n : "vec4(0.0, 0.0, 0.0, 1.0)") +
         ";\n";
  }
  // Outputs a shader leaves unwritten: white diffuse, black specular,
  // coordinates (0, 0, 0, 1).
  s += "  vec4 o_pos = vec4(0.0, 0.0, 0.0, 1.0), o_fog = vec4(0.0), o_pts = vec4(0.0);\n";
  s += "  vec4 o_d0 = vec4(1.0), o_d1 = vec4(0.0);\n";
  // All eight coordinate outputs exist whether written or not, because any of them may be selected
  // through texSet below.
  for (int t = 0; t < 8; ++t) s += "  vec4 o_t" + std::to_string(t) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  for (const Instruction& in : m_code) s += Statement(in);
  // Direct3D's clip space to GL's, as the fixed-function path does: pixel
  // centres on integers, y down, depth 0 to 1.
  s += "  vec4 clip = o_pos;\n";
  // Shifts x by clip.w / u_viewport.z. When u_viewport.z holds the viewport width this is half a
  // pixel, since one pixel spans 2/width of normalized x.
  s += "  clip.x += clip.w / u_viewport.z;\n";
  // y is flipped to point down and shifted the same way, by the viewport's w component.
  s += "  clip.y = -clip.y + clip.w / u_viewport.w;\n";
  // Without zeroToOne, depth in [0, w] is mapped to GL's [-w, w]: z = 0 gives -w and z = w gives
  // w.
  if (!key.zeroToOne) s += "  clip.z = clip.z * 2.0 - clip.w;\n";
  s += "  gl_Position = clip;\n";
  // Colours are clamped to 0..1 before they are passed on.
  s += "  v_diffuse = clamp(o_d0, 0.0, 1.0);\n  v_specular = clamp(o_d1, 0.0, 1.0);\n";
  for (unsigned i = 0; i < key.stageCount; ++i) {
    const FFStageKey& st = key.stages[i];
    if (!st.sampled) continue;
    // Each sampled stage reads o_t<texSet>; a texSet of 8 or more gets (0, 0, 0, 1).
    std::string tc = st.texSet < 8 ? "o_t" + std::to_string(st.texSet) : "vec4(0.0, 0.0, 0.0, 1.0)";
    s += "  v_tex" + std::to_string(i) + " = " + tc + ";\n";
  }
  s += "}\n";
  return s;
}

}  // namespace qvd3d
