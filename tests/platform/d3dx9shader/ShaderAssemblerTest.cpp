// The vs_1_1 assembler: the tokens of a shader encoded by hand, the
// preprocessor, reading from a file, and the errors with their line numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3dx9shader/d3dx9shader.h"

namespace {

// Holds one assembly's outcome: the HRESULT, the token stream copied out of its buffer, and the
// error text. Both buffers are already released by the time a test reads it, so the test owns
// nothing.
struct Result {
  HRESULT hr;
  std::vector<DWORD> tokens;
  std::string errors;
};

// Copies each buffer that is present and releases it; a null buffer leaves its field empty. The
// token count is the byte size divided by 4, so a trailing partial DWORD would be dropped.
Result Collect(HRESULT hr, LPD3DXBUFFER pShader, LPD3DXBUFFER pErrors) {
  Result r{hr, {}, {}};
  if (pShader) {
    const DWORD* p = static_cast<const DWORD*>(pShader->GetBufferPointer());
    r.tokens.assign(p, p + pShader->GetBufferSize() / sizeof(DWORD));
    pShader->Release();
  }
  if (pErrors) {
    // The error buffer is read as a C string, so only the text up to its first NUL is kept.
    r.errors = static_cast<const char*>(pErrors->GetBufferPointer());
    pErrors->Release();
  }
  return r;
}

Result Assemble(const std::string& source, const D3DXMACRO* pDefines = nullptr) {
  LPD3DXBUFFER pShader = nullptr, pErrors = nullptr;
  // Passes no include handler and no flags; pDefines, when given, must end with a {nullptr,
  // nullptr} entry.
  HRESULT hr = D3DXAssembleShader(source.data(), (UINT)source.size(), pDefines, nullptr, 0, &pShader, &pErrors);
  return Collect(hr, pShader, pErrors);
}

// The source mixes upper and lower case in opcodes and declarations. It uses ';', '//' and a block
// comment that spans two lines, the number forms '.5f' and '0', a negated source with a full
// swizzle, relative constant addressing and rgba component names. kTokens is its encoding.
const char kShader[] =
    "vs_1_1                       ; version\n"
    "dcl_position v0\n"
    "DCL_TEXCOORD1 v7\n"
    "def c5, 1.0, -2.0, .5f, 0\n"
    "/* the address register\n"
    "   takes the floor */ mov a0.x, c5.x\n"
    "m4x4 oPos, v0, c0            // transform\n"
    "mad r1.xz, -v7.wzyx, c[a0.x + 6], r1\n"
    "MOV oT0.rg, c6.g\n"
    "nop\n";

// Worked out from the token format: instruction tokens carry the opcode,
// parameter tokens bit 31, the register number, its type split over bits
// 28-30 and 11-12, a write mask from bit 16 or a swizzle from bit 16
// (two bits per component), negation at bit 24, relative addressing at 13.
const DWORD kTokens[] = {
    0xFFFE0101,                                                              // vs_1_1
    0x0000001F, 0x80000000, 0x900F0000,                                      // dcl_position v0
    0x0000001F, 0x80010005, 0x900F0007,                                      // dcl_texcoord1 v7
    0x00000051, 0xA00F0005, 0x3F800000, 0xC0000000, 0x3F000000, 0x00000000,  // def c5
    0x00000001, 0xB0010000, 0xA0000005,                                      // mov a0.x, c5.xxxx
    0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000,                          // m4x4 oPos, v0, c0
    0x00000004, 0x80050001, 0x911B0007, 0xA0E42006, 0x80E40001,              // mad r1.xz, -v7.wzyx, c[a0.x + 6], r1
    0x00000001, 0xE0030000, 0xA0550006,                                      // mov oT0.xy, c6.yyyy
    0x00000000,                                                              // nop
    0x0000FFFF,
};

}  // namespace

// The whole stream is compared, from the version token to the end token 0x0000FFFF, so a single
// extra or missing token fails the test.
TEST(ShaderAssembler, EncodesDeclarationsDefinitionsAndOperandsAsTokens) {
  Result r = Assemble(kShader);
  ASSERT_EQ(r.hr, S_OK) << r.errors;
  EXPECT_EQ(r.tokens, std::vector<DWORD>(std::begin(kTokens), std::end(kTokens)));
}

// WHERE expands to POS and then to v0, showing that defines chain; MATRIX comes from the array
// handed in. The dotted version form 'vs.1.1' must also be accepted.
TEST(ShaderAssembler, ExpandsDefinesAndMacrosHandedIn) {
  const D3DXMACRO defines[] = {{"MATRIX", "c0"}, {nullptr, nullptr}};
  Result r =
      Assemble("vs.1.1\n#define POS v0\n#define WHERE POS\ndcl_position POS\nm4x4 oPos, WHERE, MATRIX\n", defines);
  ASSERT_EQ(r.hr, S_OK) << r.errors;
  // The expected stream is the same version, dcl_position v0 and m4x4 oPos, v0, c0 tokens that
  // appear in kTokens.
  const std::vector<DWORD> expected = {0xFFFE0101, 0x1F,       0x80000000, 0x900F0000, 0x14,
                                       0xC00F0000, 0x90E40000, 0xA0E40000, 0x0000FFFF};
  EXPECT_EQ(r.tokens, expected);
}

TEST(ShaderAssembler, ReadsFromAFileAndNamesItInErrors) {
  {
    // Both files are written to the current working directory, and fromFile opens them by these
    // relative names.
    FILE* f = std::fopen("good.vsh", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kShader, f);
    std::fclose(f);
    f = std::fopen("bad.vsh", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("vs_1_1\n\nmov oPos, r13\n", f);
    std::fclose(f);
  }
  auto fromFile = [](const char* pName) {
    LPD3DXBUFFER pShader = nullptr, pErrors = nullptr;
    HRESULT hr = D3DXAssembleShaderFromFileA(pName, nullptr, nullptr, 0, &pShader, &pErrors);
    return Collect(hr, pShader, pErrors);
  };
  Result good = fromFile("good.vsh");
  ASSERT_EQ(good.hr, S_OK) << good.errors;
  EXPECT_EQ(good.tokens, std::vector<DWORD>(std::begin(kTokens), std::end(kTokens)));

  Result bad = fromFile("bad.vsh");
  // A failed assembly yields no tokens, and the error names the file as it was passed, with the
  // line in parentheses.
  EXPECT_EQ(bad.hr, D3DXERR_INVALIDDATA);
  EXPECT_TRUE(bad.tokens.empty());
  EXPECT_EQ(bad.errors, "bad.vsh(3): error: register 'r13' is out of range (r0 to r11)\n");

  Result missing = fromFile("missing.vsh");
  EXPECT_EQ(missing.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(missing.errors, "missing.vsh(0): error: cannot open the file\n");
}

TEST(ShaderAssembler, RejectsBadSourceWithTheLineOfTheFault) {
  // Each case gives the source, the line where the fault must be reported (counting from 1), and a
  // fragment of the expected message.
  struct Case {
    const char* pSource;
    int iLine;
    const char* pMessage;
  };
  const Case cases[] = {
      {"", 1, "the shader has no version statement"},
      {"mov r0, c0\n", 1, "must begin with its version"},
      {"vs_1_1\nvs_1_1\n", 2, "the version may only be given once"},
      {"vs_1_1\nmov oPos, c0\nfoo r0, r1\n", 3, "unknown instruction 'foo'"},
      {"vs_1_1\n/* two\nlines */\nmov oPos, v0\n", 4, "input register 'v0' is read but not declared"},
      {"vs_1_1\nadd oPos, c0, c1\n", 2, "only one constant register may be read"},
      {"vs_1_1\ndcl_position v0\ndcl_normal v1\nadd oPos, v0, v1\n", 4, "only one input register may be read"},
      {"vs_1_1\nmov oPos, c96\n", 2, "'c96' is out of range (c0 to c95)"},
      {"vs_1_1\nmov oT8, c0\n", 2, "'oT8' is out of range"},
      {"vs_1_1\nmov oPos, c[a0.x + 96]\n", 2, "out of range"},
      {"vs_1_1\nmov oPos.yx, c0\n", 2, "must name components once, in order"},
      {"vs_1_1\nmov oPos, c0.xyzwx\n", 2, "more than four components"},
      {"vs_1_1\nmov oPos, c0.xq\n", 2, "'xq' is not a swizzle"},
      {"vs_1_1\nmov oPos, c0.xg\n", 2, "mixes xyzw and rgba"},
      {"vs_1_1\nmov c0, r0\n", 2, "'c0' cannot be written"},
      {"vs_1_1\nmov oPos, oD0\n", 2, "'oD0' cannot be read"},
      {"vs_1_1\nmov oPos, a0\n", 2, "'a0' cannot be read"},
      {"vs_1_1\nadd a0.x, r0, r1\n", 2, "only mov writes the address register a0"},
      {"vs_1_1\nmov a0.y, r0\n", 2, "a0 is written through its x component only"},
      {"vs_1_1\nmov oPos, c[a0.y]\n", 2, "relative addressing uses the x component of a0"},
      {"vs_1_1\nmov oPos, r[a0.x]\n", 2, "unknown register 'r'"},
      {"vs_1_1\nm4x4 oPos, r0, c0.x\n", 2, "takes its matrix without swizzle"},
      {"vs_1_1\nm4x4 oPos, r0, -c0\n", 2, "takes its matrix without swizzle or '-'"},
      {"vs_1_1\nm4x4 oPos, r0, c93\n", 2, "reads rows past the last register"},
      {"vs_1_1\nm3x2 r0.xyz, r1, c0\n", 2, "m3x2 needs a different destination write mask"},
      {"vs_1_1\nmov oPos, c0\ndcl_position v0\n", 3, "declarations must come before the instructions"},
      {"vs_1_1\ndcl_position v0\ndcl_position v1\n", 3, "usage 'dcl_position' is declared twice"},
      {"vs_1_1\ndcl_texcoord v0\ndcl_normal v0\n", 3, "'v0' is declared twice"},
      {"vs_1_1\ndcl_colour v0\n", 2, "unknown declaration usage"},
      {"vs_1_1\ndcl_position c0\n", 2, "only input registers"},
      {"vs_1_1\ndef c0, 1, 2, 3\n", 2, "expected ','"},
      {"vs_1_1\ndef c0, 1, 2, 3, x\n", 2, "expected a number, found 'x'"},
      {"vs_1_1\ndef c0, 1, 2, 3, 1e99\n", 2, "out of range"},
      {"vs_1_1\ndef r0, 1, 2, 3, 4\n", 2, "def defines a constant register"},
      {"vs_1_1\nmov oPos, c0 r1\n", 2, "unexpected 'r1' after the operands"},
      {"vs_1_1\nmov oPos c0\n", 2, "expected ','"},
      {"vs_1_1\nmov oPos, c0 $\n", 2, "unexpected character '$'"},
      {"vs_1_1\nmov -oPos, c0\n", 2, "expected a register, found '-'"},
      {"vs_1_1\n#include \"x.vsh\"\n", 2, "'#include' is not supported"},
      {"vs_1_1\n#define A A\nmov oPos, A\n", 3, "expands too deeply"},
      {"vs_1_1\nmov oPos.xyz, c0\nmov r0, c1\n", 4, "oPos is not written in full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pSource);
    Result r = Assemble(c.pSource);
    EXPECT_EQ(r.hr, D3DXERR_INVALIDDATA);
    EXPECT_TRUE(r.tokens.empty());
    // Source assembled from memory is named '(memory)'. rfind with position 0 only matches at the
    // start of the text, so the first error reported must be at this line.
    std::string where = "(memory)(" + std::to_string(c.iLine) + "): error: ";
    EXPECT_EQ(r.errors.rfind(where, 0), 0u) << r.errors;
    // Only a fragment of the message is checked, so the wording around it can change without
    // breaking the test.
    EXPECT_NE(r.errors.find(c.pMessage), std::string::npos) << r.errors;
  }
}
