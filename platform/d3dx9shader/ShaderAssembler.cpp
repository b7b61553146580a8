// The vs_1_1 assembler: comments and #define first, then one statement per
// line (version, declarations, definitions, instructions), each checked
// against the register rules of vs_1_1 and written as tokens.
#include "platform/d3dx9shader/ShaderAssembler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/d3d9shadertypes.h"

namespace qvd3dx {

// One row of the instruction table: mnemonic, opcode, number of sources after the destination, for
// matrix macros the count of consecutive registers the second source reads, and the fixed
// destination mask.
struct CShaderAssembler::OpInfo {
  const char* pName;
  DWORD opcode;
  int iSources;
  int iRows;           // matrix macros: rows read from the second source
  DWORD requiredMask;  // the destination mask the instruction must have, 0: any
};

namespace {

// Write masks as bit sets with x in bit 0; shifted left by 16 they land on the D3DSP_WRITEMASK
// bits.
constexpr DWORD kXYZW = 0xF, kXYZ = 0x7, kXY = 0x3;

// Declared ahead because the table it searches is defined after Instruction.
const CShaderAssembler::OpInfo* FindOp(const std::string& name);

// Longest line of tokens after macro expansion: keeps a macro that expands
// into itself many times from growing without bound.
constexpr size_t kMaxLineTokens = 1024;

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Block comments become spaces, keeping the line breaks so that lines keep
// their numbers; an unclosed one runs to the end.
std::string StripBlockComments(const char* p, size_t n) {
  std::string out;
  out.reserve(n);
  bool bInComment = false;
  for (size_t i = 0; i < n; ++i) {
    if (!bInComment && p[i] == '/' && i + 1 < n && p[i + 1] == '*') {
      bInComment = true, ++i;
      out += "  ";
    } else if (bInComment && p[i] == '*' && i + 1 < n && p[i + 1] == '/') {
      bInComment = false, ++i;
      out += "  ";
    } else {
      out += (bInComment && p[i] != '\n') ? ' ' : p[i];
    }
  }
  return out;
}

// Cuts at the earliest ';' or '//' and trims whitespace: "  mov r0, v0 ; copy" becomes "mov r0,
// v0". A blank or comment-only line gives "", which Assemble skips.
std::string StripLineComment(const std::string& line) {
  size_t cut = line.size();
  size_t semi = line.find(';');
  size_t slashes = line.find("//");
  if (semi != std::string::npos) cut = std::min(cut, semi);
  if (slashes != std::string::npos) cut = std::min(cut, slashes);
  std::string s = line.substr(0, cut);
  size_t first = s.find_first_not_of(" \t\r\f\v");
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(" \t\r\f\v");
  return s.substr(first, last - first + 1);
}

// Maps a component letter of either spelling to 0..3; -1 for any other character lets callers
// reject the whole suffix.
int Component(char c) {
  switch (c) {
    case 'x':
    case 'r':
      return 0;
    case 'y':
    case 'g':
      return 1;
    case 'z':
    case 'b':
      return 2;
    case 'w':
    case 'a':
      return 3;
    default:
      return -1;
  }
}

// Both spellings of components may not be mixed in one suffix.
bool OneAlphabet(const std::string& s) {
  bool bXYZW = s.find_first_of("xyzw") != std::string::npos;
  bool bRGBA = s.find_first_of("rgba") != std::string::npos;
  return !(bXYZW && bRGBA);
}

// "r12" -> 12; false for anything but letters of the prefix then 1 to 3 digits.
bool RegisterNumber(const std::string& name, size_t prefix, DWORD& number) {
  // Rejects names with no digits or more than three, such as "r" or "r1234"; at most three digits
  // keep the number at 999, far from overflow. Leading zeros pass: "r007" gives 7.
  if (name.size() <= prefix || name.size() > prefix + 3) return false;
  number = 0;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (!std::isdigit((unsigned char)name[i])) return false;
    number = number * 10 + (DWORD)(name[i] - '0');
  }
  return true;
}

// Valid numbers of a type run from 0 to one below this limit: one address register, three
// rasterizer outputs (position, fog, point size). The default case serves the texture coordinate
// outputs.
DWORD RegisterLimit(DWORD type) {
  switch (type) {
    case D3DSPR_TEMP:
      return D3DVS_TEMPREG_MAX_V1_1;
    case D3DSPR_INPUT:
      return D3DVS_INPUTREG_MAX_V1_1;
    case D3DSPR_CONST:
      return D3DVS_CONSTREG_MAX_V1_1;
    case D3DSPR_ADDR:
      return 1;
    case D3DSPR_RASTOUT:
      return 3;
    case D3DSPR_ATTROUT:
      return D3DVS_ATTROUTREG_MAX_V1_1;
    default:
      return D3DVS_TCRDOUTREG_MAX_V1_1;
  }
}

// The register type is split over two fields: its low three bits go to bits 28 to 30, bits 3 and 4
// to bits 11 and 12, which stay zero for the types used here (all below 8). For c5: 0x80000000 |
// 0x20000000 | 5 = 0xA0000005.
DWORD ParamToken(DWORD type, DWORD reg) {
  return D3DSP_PARAMTOKEN | reg | ((type << D3DSP_REGTYPE_SHIFT) & D3DSP_REGTYPE_MASK) |
         ((type << D3DSP_REGTYPE_SHIFT2) & D3DSP_REGTYPE_MASK2);
}

// Ordered like D3DDECLUSAGE, so a name's index is its usage value: "texcoord" is at 5.
const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
                               "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};

}  // namespace

// Only the latest message is kept, prefixed with the source name and the current line; returning
// false lets callers write return Fail(...).
bool CShaderAssembler::Fail(const std::string& message) {
  m_errors = m_sourceName + "(" + std::to_string(m_iLine) + "): error: " + message + "\n";
  return false;
}

// Every piece of per-shader state is reset first, so the same object can assemble again.
bool CShaderAssembler::Assemble(const char* pSource, size_t uLength, const D3DXMACRO* pDefines) {
  m_tokens.clear();
  m_errors.clear();
  m_macros.clear();
  m_bVersion = m_bInstructions = false;
  m_declaredInputs = m_positionMask = 0;
  m_declaredUsages.clear();
  m_iLine = 0;
  // Caller macros are tokenized before the source and stay until an #undef; the list ends at the
  // first entry with a null Name, and a null Definition gives an empty macro.
  for (const D3DXMACRO* p = pDefines; p && p->Name; ++p) {
    std::vector<Token> body;
    if (!Tokenize(p->Definition ? p->Definition : "", body)) return false;
    m_macros[p->Name] = body;
  }
  // Block comments go before the split into lines so a comment can span several lines without
  // changing any line's number.
  std::string text = StripBlockComments(pSource ? pSource : "", pSource ? uLength : 0);
  size_t start = 0;
  // The <= also handles the text after the last newline; an empty source becomes one empty line,
  // and a trailing newline adds an empty line that is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Incremented before each line is parsed, so numbering starts at 1 and errors cite the line
    // being read.
    ++m_iLine;
    std::string line = StripLineComment(text.substr(start, end - start));
    if (!line.empty() && !Statement(line)) return false;
    start = end + 1;
  }
  if (!m_bVersion) return Fail("the shader has no version statement (vs_1_1)");
  // All four components of oPos must be written, possibly over several instructions whose masks
  // are OR-ed together.
  if (m_positionMask != kXYZW) return Fail("oPos is not written in full (x, y, z and w)");
  m_tokens.push_back(D3DSIO_END);
  return true;
}

bool CShaderAssembler::Statement(const std::string& line) {
  // Directives are tested before the version, so #define and #undef may precede it; the first
  // other line must be the version, which therefore is never macro-expanded.
  if (line[0] == '#') return Directive(line);
  if (!m_bVersion) return Version(line);
  std::vector<Token> raw;
  if (!Tokenize(line, raw)) return false;
  m_line.clear();
  if (!Expand(raw, m_line, 0)) return false;
  // A kEnd token closes the list so that reading past the last operand meets an end-of-line token
  // and the end-of-line messages apply.
  m_line.push_back({Token::kEnd, ""});
  m_pos = 0;
  if (Peek().eKind != Token::kIdent) return Fail("a statement begins with an instruction, not '" + Peek().text + "'");
  const std::string original = Peek().text;
  // Mnemonics are case-insensitive; the original spelling is kept for the error message.
  std::string op = Lower(original);
  ++m_pos;
  if (op == "vs" || op.rfind("vs_", 0) == 0) return Fail("the version may only be given once, first");
  // "dcl_texcoord1" passes "texcoord1" on to Declaration.
  if (op.rfind("dcl_", 0) == 0) return Declaration(op.substr(4));
  if (op == "def") return Definition();
  const OpInfo* pInfo = FindOp(op);
  if (!pInfo) return Fail("unknown instruction '" + original + "'");
  return Instruction(*pInfo);
}

bool CShaderAssembler::Directive(const std::string& line) {
  // Spaces may follow '#', so "# define" also works; the name is the next run of non-blank
  // characters.
  size_t begin = line.find_first_not_of(" \t", 1);
  size_t end = begin == std::string::npos ? begin : line.find_first_of(" \t", begin);
  std::string name = begin == std::string::npos ? std::string() : line.substr(begin, end - begin);
  if (name.empty()) return Fail("preprocessor directive without a name");
  if (name == "define" || name == "undef") {
    std::vector<Token> tokens;
    // Tokenizing from the name gives tokens[0] = "define" or "undef" and tokens[1] the macro name;
    // the rest, possibly nothing, is the body. Macros take no arguments, a second #define replaces
    // the first, and #undef of an unknown name is accepted.
    if (!Tokenize(line.substr(begin), tokens)) return false;
    if (tokens.size() < 2 || tokens[1].eKind != Token::kIdent) return Fail("#" + name + " needs a macro name");
    if (name == "undef") {
      m_macros.erase(tokens[1].text);
      return true;
    }
    m_macros[tokens[1].text] = std::vector<Token>(tokens.begin() + 2, tokens.end());
    return true;
  }
  return Fail("preprocessor directive '#" + name + "' is not supported (only #define and #undef)");
}

// Splits text into identifiers, numbers and the punctuation ",.[]+-"; any other character fails,
// shown quoted if printable and in hex otherwise.
bool CShaderAssembler::Tokenize(const std::string& text, std::vector<Token>& out) {
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = (unsigned char)text[i];
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      size_t j = i;
      while (j < n && (std::isalnum((unsigned char)text[j]) || text[j] == '_')) ++j;
      out.push_back({Token::kIdent, text.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)text[i + 1]))) {
      size_t j = i;
      while (j < n && (std::isdigit((unsigned char)text[j]) || text[j] == '.')) ++j;
      if (j < n && (text[j] == 'e' || text[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < n && std::isdigit((unsigned char)text[k])) {
          while (k < n && std::isdigit((unsigned char)text[k])) ++k;
          j = k;
        }
      }
      out.push_back({Token::kNumber, text.substr(i, j - i)});
      if (j < n && (text[j] == 'f' || text[j] == 'F')) ++j;
      i = j;
    } else if (std::strchr(",.[]+-", (int)c) && c != 0) {
      out.push_back({Token::kPunct, std::string(1, (char)c)});
      ++i;
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, std::isprint(c) ? "'%c'" : "0x%02X", c);
      return Fail(std::string("unexpected character ") + buf);
    }
  }
  return true;
}

// Replaces identifiers that name macros by their bodies, recursively and case-sensitively. Depth
// is capped at 16, so "#define A B" with "#define B A" fails instead of recursing forever, and the
// output size is checked after each token.
bool CShaderAssembler::Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth) {
  for (const Token& t : in) {
    auto it = t.eKind == Token::kIdent ? m_macros.find(t.text) : m_macros.end();
    if (it == m_macros.end()) {
      out.push_back(t);
    } else if (depth >= 16) {
      return Fail("macro '" + t.text + "' expands too deeply");
    } else if (!Expand(it->second, out, depth + 1)) {
      return false;
    }
    if (out.size() > kMaxLineTokens) return Fail("statement too long after macro expansion");
  }
  return true;
}

// Accepts vs_1_1 or vs_1_0, underscore or dot spelling, in any case and alone on the line; vs_1_1
// writes 0xFFFE0101 and vs_1_0 writes 0xFFFE0100.
bool CShaderAssembler::Version(const std::string& line) {
  size_t end = line.find_first_of(" \t");
  std::string word = Lower(line.substr(0, end));
  DWORD minor;
  if (word == "vs.1.1" || word == "vs_1_1")
    minor = 1;
  else if (word == "vs.1.0" || word == "vs_1_0")
    minor = 0;
  else
    return Fail("the shader must begin with its version, vs_1_1 (found '" + line + "')");
  if (end != std::string::npos && line.find_first_not_of(" \t", end) != std::string::npos)
    return Fail("unexpected text after the version");
  m_bVersion = true;
  m_tokens.push_back(D3DVS_VERSION(1, minor));
  return true;
}

// Consumes the next token only if it is exactly that punctuation; otherwise the position stays and
// no error is recorded, unlike Expect.
bool CShaderAssembler::Accept(const char* pPunct) {
  if (Peek().eKind != Token::kPunct || Peek().text != pPunct) return false;
  ++m_pos;
  return true;
}

bool CShaderAssembler::Expect(const char* pPunct, const char* pWhat) {
  if (Accept(pPunct)) return true;
  return Fail(std::string("expected ") + pWhat + (Peek().eKind == Token::kEnd ? " at the end of the line" : "") +
              (Peek().eKind == Token::kEnd ? "" : ", found '" + Peek().text + "'"));
}

bool CShaderAssembler::EndOfStatement() {
  if (Peek().eKind == Token::kEnd) return true;
  return Fail("unexpected '" + Peek().text + "' after the operands");
}

bool CShaderAssembler::ParseNumber(float& value) {
  // Tokenize never puts a sign into a number, so one leading '-' or '+' arrives as its own token,
  // and negation is applied after parsing.
  bool bNegate = Accept("-");
  if (!bNegate) Accept("+");
  if (Peek().eKind != Token::kNumber)
    return Fail("expected a number" + (Peek().eKind == Token::kEnd ? std::string() : ", found '" + Peek().text + "'"));
  const std::string& s = Peek().text;
  auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec == std::errc::result_out_of_range) return Fail("number '" + s + "' is out of range");
  // from_chars must consume the whole token, so "1.2.3" is malformed; a too large value such as
  // "1e99" gets its own out-of-range message.
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return Fail("malformed number '" + s + "'");
  if (bNegate) value = -value;
  ++m_pos;
  return true;
}

bool CShaderAssembler::ParseRelative(Operand& op) {
  // c[a0.x], c[a0.x + n], c[n + a0.x], cN[a0.x]
  auto address = [&]() -> bool {
    if (Peek().eKind != Token::kIdent || Lower(Peek().text) != "a0") return Fail("expected a0.x inside [ ]");
    ++m_pos;
    if (!Expect(".", "'.x' after a0")) return false;
    if (Peek().eKind != Token::kIdent || Lower(Peek().text) != "x")
      return Fail("relative addressing uses the x component of a0");
    ++m_pos;
    return true;
  };
  auto offset = [&](bool bNegate) -> bool {
    const std::string& s = Peek().text;
    DWORD n = 0;
    // The offset goes through RegisterNumber with a 'c' prefix, so it must be one to three plain
    // digits; "1.5" or "1e2" is rejected.
    if (Peek().eKind != Token::kNumber || !RegisterNumber("c" + s, 1, n)) return Fail("expected a register offset");
    ++m_pos;
    long total = (long)op.reg + (bNegate ? -(long)n : (long)n);
    // Subtraction may not go below c0, as in "c2[a0.x - 3]"; the upper bound is checked afterwards
    // by ParseRegister against 96.
    if (total < 0) return Fail("negative constant register offset");
    op.reg = (DWORD)total;
    return true;
  };
  if (Peek().eKind == Token::kNumber) {
    // With the number first only '+' may follow it, never '-'.
    if (!offset(false) || !Expect("+", "'+ a0.x'") || !address()) return false;
  } else {
    if (!address()) return false;
    if (Accept("+")) {
      if (!offset(false)) return false;
    } else if (Accept("-")) {
      if (!offset(true)) return false;
    }
  }
  op.bRelative = true;
  return Expect("]", "']'");
}

// Names are matched in lower case. A name like "od" without digits fails RegisterNumber and ends
// as an unknown register. A bare "c" is valid only before '['.
bool CShaderAssembler::ParseRegister(Operand& op, bool bSource) {
  // Only sources may begin with '-'.
  if (bSource && Accept("-")) op.bNegate = true;
  if (Peek().eKind != Token::kIdent)
    return Fail("expected a register" +
                (Peek().eKind == Token::kEnd ? std::string() : ", found '" + Peek().text + "'"));
  std::string name = Lower(Peek().text);
  std::string original = Peek().text;
  ++m_pos;
  bool bNumbered = true;
  if (name == "a0") {
    op.type = D3DSPR_ADDR, op.reg = 0;
  } else if (name == "opos" || name == "ofog" || name == "opts") {
    op.type = D3DSPR_RASTOUT;
    op.reg = name == "opos" ? D3DSRO_POSITION : name == "ofog" ? D3DSRO_FOG : D3DSRO_POINT_SIZE;
  } else if (name.rfind("od", 0) == 0 && RegisterNumber(name, 2, op.reg)) {
    op.type = D3DSPR_ATTROUT;
  } else if (name.rfind("ot", 0) == 0 && RegisterNumber(name, 2, op.reg)) {
    op.type = D3DSPR_TEXCRDOUT;
  } else if (name[0] == 'r' && RegisterNumber(name, 1, op.reg)) {
    op.type = D3DSPR_TEMP;
  } else if (name[0] == 'v' && RegisterNumber(name, 1, op.reg)) {
    op.type = D3DSPR_INPUT;
  } else if (name[0] == 'c' && (name == "c" || RegisterNumber(name, 1, op.reg))) {
    op.type = D3DSPR_CONST;
    bNumbered = name != "c";
    if (!bNumbered) op.reg = 0;
  } else {
    return Fail("unknown register '" + original + "'");
  }
  if (op.type == D3DSPR_CONST && Accept("[")) {
    if (!bSource) return Fail("constant registers cannot be written");
    if (!ParseRelative(op)) return false;
  } else if (!bNumbered) {
    return Fail("'c' needs a number or [a0.x]");
  }
  // For a relative constant the bound applies to the offset only, since the address register's
  // value is not known here.
  if (op.reg >= RegisterLimit(op.type)) {
    const char* pRange = op.type == D3DSPR_TEMP      ? "r0 to r11"
                         : op.type == D3DSPR_INPUT   ? "v0 to v15"
                         : op.type == D3DSPR_CONST   ? "c0 to c95"
                         : op.type == D3DSPR_ATTROUT ? "oD0 to oD1"
                                                     : "oT0 to oT7";
    return Fail("register '" + Name(op) + "' is out of range (" + pRange + ")");
  }
  // The suffix is kept lower-cased and unchecked; WriteMask or Swizzle validates it according to
  // the operand's role.
  if (Accept(".")) {
    if (Peek().eKind != Token::kIdent) return Fail("expected components after '.'");
    op.suffix = Lower(Peek().text);
    ++m_pos;
  }
  return true;
}

// Rebuilds a register name in its usual casing for messages; a relative constant shows its offset,
// as "c[a0.x + 2]".
std::string CShaderAssembler::Name(const Operand& op) const {
  std::string n;
  switch (op.type) {
    case D3DSPR_TEMP:
      n = "r";
      break;
    case D3DSPR_INPUT:
      n = "v";
      break;
    case D3DSPR_CONST:
      if (op.bRelative) return "c[a0.x + " + std::to_string(op.reg) + "]";
      n = "c";
      break;
    case D3DSPR_ADDR:
      return "a0";
    case D3DSPR_RASTOUT:
      return op.reg == D3DSRO_POSITION ? "oPos" : op.reg == D3DSRO_FOG ? "oFog" : "oPts";
    case D3DSPR_ATTROUT:
      n = "oD";
      break;
    default:
      n = "oT";
      break;
  }
  return n + std::to_string(op.reg);
}

// Components must come in strictly increasing order: ".xz" gives 0x5, while ".zx" or ".xx" fail.
// No suffix means all four.
bool CShaderAssembler::WriteMask(const Operand& op, DWORD& mask) {
  if (op.suffix.empty()) return mask = kXYZW, true;
  mask = 0;
  int last = -1;
  for (char c : op.suffix) {
    int k = Component(c);
    if (k < 0) return Fail("'" + op.suffix + "' is not a write mask");
    if (k <= last) return Fail("write mask '" + op.suffix + "' must name components once, in order x, y, z, w");
    last = k;
    mask |= 1u << k;
  }
  if (!OneAlphabet(op.suffix)) return Fail("write mask '" + op.suffix + "' mixes xyzw and rgba");
  return true;
}

// Packs two bits per component with x lowest; no suffix gives 0xE4, the x, y, z, w order. A short
// swizzle repeats its last letter: ".xy" becomes x, y, y, y, so 0 | 1<<2 | 1<<4 | 1<<6 = 0x54.
bool CShaderAssembler::Swizzle(const Operand& op, DWORD& swizzle) {
  if (op.suffix.empty()) return swizzle = 0xE4, true;
  if (op.suffix.size() > 4) return Fail("swizzle '" + op.suffix + "' has more than four components");
  int k[4];
  for (size_t i = 0; i < 4; ++i) {
    // A short swizzle repeats its last component.
    char c = op.suffix[std::min(i, op.suffix.size() - 1)];
    k[i] = Component(c);
    if (k[i] < 0) return Fail("'" + op.suffix + "' is not a swizzle");
  }
  if (!OneAlphabet(op.suffix)) return Fail("swizzle '" + op.suffix + "' mixes xyzw and rgba");
  swizzle = (DWORD)(k[0] | k[1] << 2 | k[2] << 4 | k[3] << 6);
  return true;
}

// "dcl_texcoord1 v3" gives usage 5 and index 1 on v3; with no digits the index is 0. Everything
// from the first digit on must be digits.
bool CShaderAssembler::Declaration(const std::string& usageName) {
  std::string base = usageName;
  DWORD index = 0;
  size_t digits = base.find_first_of("0123456789");
  if (digits != std::string::npos) {
    if (!RegisterNumber(base, digits, index) || index > 15) return Fail("bad usage index in 'dcl_" + usageName + "'");
    base = base.substr(0, digits);
  }
  auto it = std::find(std::begin(kUsages), std::end(kUsages), base);
  if (it == std::end(kUsages)) return Fail("unknown declaration usage 'dcl_" + usageName + "'");
  DWORD usage = (DWORD)(it - std::begin(kUsages));
  // Declarations must come before the first instruction; def does not set m_bInstructions, so it
  // may come between them.
  if (m_bInstructions) return Fail("declarations must come before the instructions");
  Operand op;
  if (!ParseRegister(op, false) || !EndOfStatement()) return false;
  if (op.type != D3DSPR_INPUT) return Fail("only input registers (v0 to v15) are declared");
  DWORD mask;
  if (!WriteMask(op, mask)) return false;
  // Each input register and each usage/index pair may be declared once; the key packs the usage
  // into the low bits and the index from bit 16.
  if (m_declaredInputs & (1u << op.reg)) return Fail("'" + Name(op) + "' is declared twice");
  DWORD key = usage | index << 16;
  if (std::find(m_declaredUsages.begin(), m_declaredUsages.end(), key) != m_declaredUsages.end())
    return Fail("usage 'dcl_" + usageName + "' is declared twice");
  m_declaredInputs |= 1u << op.reg;
  m_declaredUsages.push_back(key);
  m_tokens.push_back(D3DSIO_DCL);
  // Three tokens: the DCL opcode, the usage token with the parameter bit, then the register with
  // its mask in bits 16 to 19.
  m_tokens.push_back(D3DSP_PARAMTOKEN | usage << D3DSP_DCL_USAGE_SHIFT | index << D3DSP_DCL_USAGEINDEX_SHIFT);
  m_tokens.push_back(ParamToken(op.type, op.reg) | mask << 16);
  return true;
}

// "def c0, 1, 0, 0.5, -1" needs exactly four numbers, each written as its raw float bits after the
// register token.
bool CShaderAssembler::Definition() {
  Operand op;
  if (!ParseRegister(op, false)) return false;
  if (op.type != D3DSPR_CONST || op.bRelative) return Fail("def defines a constant register (c0 to c95)");
  if (!op.suffix.empty()) return Fail("def takes no components after the register");
  float values[4];
  for (float& value : values)
    if (!Expect(",", "','") || !ParseNumber(value)) return false;
  if (!EndOfStatement()) return false;
  m_tokens.push_back(D3DSIO_DEF);
  m_tokens.push_back(ParamToken(op.type, op.reg) | D3DSP_WRITEMASK_ALL);
  for (float value : values) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    m_tokens.push_back(bits);
  }
  return true;
}

// Inputs and constants are read-only, and only mov may write a0.
bool CShaderAssembler::CheckDestination(const Operand& op, const OpInfo& info) {
  if (op.bNegate) return Fail("a destination cannot be negated");
  if (op.type == D3DSPR_INPUT || op.type == D3DSPR_CONST) return Fail("'" + Name(op) + "' cannot be written");
  if (op.type == D3DSPR_ADDR && info.opcode != D3DSIO_MOV) return Fail("only mov writes the address register a0");
  return true;
}

bool CShaderAssembler::CheckSource(const Operand& op) {
  if (op.type != D3DSPR_TEMP && op.type != D3DSPR_INPUT && op.type != D3DSPR_CONST)
    return Fail("'" + Name(op) + "' cannot be read");
  // An input must be declared on an earlier line before it is read.
  if (op.type == D3DSPR_INPUT && !(m_declaredInputs & (1u << op.reg)))
    return Fail("input register '" + Name(op) + "' is read but not declared");
  return true;
}

// The second source of a matrix macro names the first of iRows consecutive registers, each of
// which must be in range and, if an input, declared: m4x4 with c94 would need c94 to c97 and
// fails.
bool CShaderAssembler::CheckMatrix(const Operand& op, const OpInfo& info) {
  if (!op.suffix.empty() || op.bNegate)
    return Fail(std::string(info.pName) + " takes its matrix without swizzle or '-'");
  DWORD last = op.reg + (DWORD)info.iRows - 1;
  if (last >= RegisterLimit(op.type)) return Fail(std::string(info.pName) + " reads rows past the last register");
  for (DWORD r = op.reg; op.type == D3DSPR_INPUT && r <= last; ++r)
    if (!(m_declaredInputs & (1u << r))) return Fail("input register 'v" + std::to_string(r) + "' is not declared");
  return true;
}

bool CShaderAssembler::Instruction(const OpInfo& info) {
  // Set before parsing so any later dcl line is rejected.
  m_bInstructions = true;
  m_tokens.push_back(info.opcode);
  if (info.opcode == D3DSIO_NOP) return EndOfStatement();
  Operand dst;
  if (!ParseRegister(dst, false) || !CheckDestination(dst, info)) return false;
  DWORD mask;
  if (!WriteMask(dst, mask)) return false;
  if (dst.type == D3DSPR_ADDR) {
    // a0 may be written as a0 or a0.x; no suffix is narrowed to x.
    if (dst.suffix.empty()) mask = 1;
    if (mask != 1) return Fail("a0 is written through its x component only");
  }
  if (info.requiredMask) {
    // Matrix macros fix the mask: no suffix takes the required one, so m3x3 r0 writes r0.xyz,
    // while an explicit suffix must match it exactly.
    if (dst.suffix.empty()) mask = info.requiredMask;
    if (mask != info.requiredMask) return Fail(std::string(info.pName) + " needs a different destination write mask");
  }
  // oPos components build up across instructions for the check in Assemble.
  if (dst.type == D3DSPR_RASTOUT && dst.reg == D3DSRO_POSITION) m_positionMask |= mask;
  m_tokens.push_back(ParamToken(dst.type, dst.reg) | mask << 16);
  // vs_1_1 reads at most one constant and one input register per
  // instruction (the same one may appear several times).
  long constant = -1, input = -1;
  for (int i = 0; i < info.iSources; ++i) {
    if (!Expect(",", "','")) return false;
    Operand src;
    if (!ParseRegister(src, true) || !CheckSource(src)) return false;
    if (info.iRows && i == 1 && !CheckMatrix(src, info)) return false;
    // Relative constants get ids above 1000, so c[a0.x + 5] differs from c5; repeating the same
    // register passes, and temporaries are not counted.
    long id = src.bRelative ? 1000 + (long)src.reg : (long)src.reg;
    long& seen = src.type == D3DSPR_CONST ? constant : input;
    if (src.type != D3DSPR_TEMP) {
      if (seen >= 0 && seen != id)
        return Fail(src.type == D3DSPR_CONST ? "only one constant register may be read"
                                             : "only one input register may be read");
      seen = id;
    }
    DWORD swizzle;
    if (!Swizzle(src, swizzle)) return false;
    // The register token carries the swizzle in bits 16 to 23, the negate modifier in bits 24 to
    // 27 and the relative flag in bit 13.
    m_tokens.push_back(ParamToken(src.type, src.reg) | swizzle << D3DVS_SWIZZLE_SHIFT |
                       (src.bNegate ? D3DSPSM_NEG : 0) | (src.bRelative ? D3DSHADER_ADDRMODE_RELATIVE : 0));
  }
  return EndOfStatement();
}

namespace {

// Source counts exclude the destination; for matrix macros the row count and required mask match,
// as m4x3 reads three rows and writes xyz. Names are lower case because Statement lowers the
// mnemonic before the lookup.
const CShaderAssembler::OpInfo kOps[] = {
    {"nop", D3DSIO_NOP, 0, 0, 0},       {"mov", D3DSIO_MOV, 1, 0, 0},       {"add", D3DSIO_ADD, 2, 0, 0},
    {"sub", D3DSIO_SUB, 2, 0, 0},       {"mad", D3DSIO_MAD, 3, 0, 0},       {"mul", D3DSIO_MUL, 2, 0, 0},
    {"rcp", D3DSIO_RCP, 1, 0, 0},       {"rsq", D3DSIO_RSQ, 1, 0, 0},       {"dp3", D3DSIO_DP3, 2, 0, 0},
    {"dp4", D3DSIO_DP4, 2, 0, 0},       {"min", D3DSIO_MIN, 2, 0, 0},       {"max", D3DSIO_MAX, 2, 0, 0},
    {"slt", D3DSIO_SLT, 2, 0, 0},       {"sge", D3DSIO_SGE, 2, 0, 0},       {"exp", D3DSIO_EXP, 1, 0, 0},
    {"log", D3DSIO_LOG, 1, 0, 0},       {"lit", D3DSIO_LIT, 1, 0, 0},       {"dst", D3DSIO_DST, 2, 0, 0},
    {"frc", D3DSIO_FRC, 1, 0, 0},       {"m4x4", D3DSIO_M4x4, 2, 4, kXYZW}, {"m4x3", D3DSIO_M4x3, 2, 3, kXYZ},
    {"m3x4", D3DSIO_M3x4, 2, 4, kXYZW}, {"m3x3", D3DSIO_M3x3, 2, 3, kXYZ},  {"m3x2", D3DSIO_M3x2, 2, 2, kXY},
    {"expp", D3DSIO_EXPP, 1, 0, 0},     {"logp", D3DSIO_LOGP, 1, 0, 0},
};

// A linear search by name; null means an unknown instruction.
const CShaderAssembler::OpInfo* FindOp(const std::string& name) {
  for (const auto& op : kOps)
    if (name == op.pName) return &op;
  return nullptr;
}

}  // namespace

}  // namespace qvd3dx
