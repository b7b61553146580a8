// The compiler: the bytes it writes, typed constants, and scripts too large
// for its buffers.
#include "qvdemo/script/Compiler.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "tests/common/FileContents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"

using namespace qvcommon;

namespace {

// A type with a placeholder of every type, for the constant rules.
class CProbe : public CScriptObject {
 public:
  // Each grammar gets a handler that does nothing, so a test's outcome depends only on how the
  // compiler checks and encodes the argument for that placeholder type; the float member speed
  // lets a data member be passed as an argument.
  explicit CProbe(int iTypeId) : CScriptObject(iTypeId) {
    for (const char* szGrammar : {"i <int>", "f <flt>", "b <bool>", "v <v3>", "w <v2>", "y <byte>", "o <obj>"})
      RegisterFunction([](CScriptObject*) {}, szGrammar);
    RegisterDataMember(&m_fSpeed, Q3_FLT, "speed");
  }
  float m_fSpeed = 0;
};

// Registers CProbe for scripts as CompilerProbe, with an id apart from the other test types'
// 0x7A01 and 0x7A03.
TScriptObjectFactory<CProbe> g_ProbeFactory("CompilerProbe", 0x7A02);

// iLine and iCode stay 0 unless the callback reports something, and each report overwrites the
// last, so they hold the final one.
struct _sCompiled {
  int iResult;
  std::vector<unsigned char> vProgram;
  int iLine = 0;
  int iCode = 0;
  std::string sMessage;
};

// The program bytes are copied whatever the result, so callers check iResult before comparing
// vProgram.
_sCompiled CompileText(const std::string& sSource) {
  _sCompiled out;
  CCompiler compiler([&](const void*, int iLine, int iCode) {
    out.iLine = iLine;
    out.iCode = iCode;
    const char* szInfo = QVGetAdditionalErrorInformation();
    // A missing additional text becomes an empty string, so the tests can call find on it.
    out.sMessage = szInfo ? szInfo : "";
    return 1;
  });
  compiler.SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
  out.iResult = compiler.Compile();
  out.vProgram.assign(compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize());
  return out;
}

// Splits each pair of 16-bit values into four little-endian bytes, for example {1, 4} gives
// 1,0,4,0 and {0xFFFF, 4} gives 0xFF,0xFF,4,0.
std::vector<unsigned char> Words(std::initializer_list<std::pair<int, int>> words) {
  std::vector<unsigned char> v;
  for (auto [s1, s2] : words)
    for (int i : {s1 & 0xFF, s1 >> 8, s2 & 0xFF, s2 >> 8}) v.push_back(static_cast<unsigned char>(i));
  return v;
}

}  // namespace

// The print argument becomes a text record, tag 3 then '5' and its terminator, not an int; the 16
// bytes of a bare demo and two more words follow it, 31 bytes in all.
TEST(Compiler, PrintOfAConstantCompilesToTheDocumentedBytes) {
  _sCompiled c = CompileText("demo test print 5");
  ASSERT_EQ(c.iResult, 0);
  std::vector<unsigned char> vExpected = Words({{1, 0}});
  vExpected.insert(vExpected.end(), {3, '5', 0});
  for (unsigned char b : Words({{1, 4}, {1, 2}, {0xFFFF, 4}, {1, 3}, {0, 3}, {1, 0}})) vExpected.push_back(b);
  EXPECT_EQ(c.vProgram, vExpected);
}

// None of the 16 bytes hold the demo's name d.
TEST(Compiler, DemoAloneIsSixteenBytes) {
  _sCompiled c = CompileText("demo d");
  ASSERT_EQ(c.iResult, 0);
  EXPECT_EQ(c.vProgram, Words({{1, 4}, {1, 2}, {0xFFFF, 4}, {1, 3}}));
}

// No padding follows a text record: the tag plus "ab" and its terminator take 4 bytes, so the
// start sequence begins at offset 8, while the one-character "5" above puts it at offset 7.
TEST(Compiler, TextConstantLeavesTheNextWordUnaligned) {
  _sCompiled c = CompileText("demo d print \"ab\"");
  ASSERT_EQ(c.iResult, 0);
  // Twelve bytes cover the first word, the 4-byte record and the first word of the start sequence,
  // {1, 4}.
  const std::vector<unsigned char> vHead(c.vProgram.begin(), c.vProgram.begin() + 12);
  const std::vector<unsigned char> vExpected = {1, 0, 0, 0, 3, 'a', 'b', 0, 1, 0, 4, 0};
  EXPECT_EQ(vHead, vExpected) << "the start sequence follows the 8-byte constant at offset 8";
}

// The three sources differ only in comments, line breaks and letter case; the fourth compile of
// the first text checks that compiling the same text again gives the same bytes.
TEST(Compiler, LayoutOfTheSourceDoesNotChangeTheProgram) {
  const _sCompiled a = CompileText("demo d\nwait for 100 ms print hello ; a comment\n");
  const _sCompiled b = CompileText("; header\ndemo d\nwait for 100 ms\nprint hello;trailing comment");
  const _sCompiled c = CompileText("DEMO d WAIT FOR 100 MS PRINT hello");
  ASSERT_EQ(a.iResult, 0);
  EXPECT_EQ(a.vProgram, b.vProgram);
  EXPECT_EQ(a.vProgram, c.vProgram);
  EXPECT_EQ(a.vProgram, CompileText("demo d\nwait for 100 ms print hello ; a comment\n").vProgram);
}

TEST(Compiler, SemicolonInsideQuotesBelongsToTheText) {
  _sCompiled c = CompileText("demo d print \"a;b\"");
  ASSERT_EQ(c.iResult, 0);
  // Offset 5 skips the 4-byte first word and the tag byte, and the record's own terminator ends
  // the string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.vProgram.data() + 5)), "a;b");
}

// Each case compiles p.<function> <argument> and compares the record after the first word: a tag
// byte (1 int, 2 float, 4 bool, 6 v3, 7 byte, 8 object) followed by the payload.
TEST(Compiler, TypedConstants) {
  struct _sCase {
    const char* szArgument;
    const char* szFunction;
    std::vector<unsigned char> vRecord;  // empty: the compilation fails
    int iCode;
  };
  // Takes the float's in-memory bytes, so the expected records match the host's byte order.
  auto f = [](float x) {
    unsigned char a[4];
    std::memcpy(a, &x, 4);
    return std::vector<unsigned char>{2, a[0], a[1], a[2], a[3]};
  };
  // The v3 record is tag 6 followed by the floats 1.0, 0.5 and 0.0, twelve bytes in all.
  std::vector<unsigned char> v3 = {6};
  for (float x : {1.0f, 0.5f, 0.0f}) {
    unsigned char a[4];
    std::memcpy(a, &x, 4);
    v3.insert(v3.end(), a, a + 4);
  }
  const _sCase aCases[] = {
      {"0x1F", "y", {7, 31}, 0},
      {"0", "y", {7, 0}, 0},
      {"255", "y", {7, 255}, 0},
      {"256", "y", {}, QV_ERR_SPECIFIC},
      {"-1", "y", {}, QV_ERR_SPECIFIC},
      {"abc", "f", {}, QV_ERR_TYPE_MISMATCH},
      {"0", "f", f(0.0f), 0},
      {"0.0", "f", f(0.0f), 0},
      {"1.5", "f", f(1.5f), 0},
      {"-7", "i", {1, 0xF9, 0xFF, 0xFF, 0xFF}, 0},
      {"x", "i", {}, QV_ERR_TYPE_MISMATCH},
      {"FALSE", "b", {4, 0}, 0},
      {"True", "b", {4, 1}, 0},
      {"yes", "b", {}, QV_ERR_TYPE_MISMATCH},
      {"\"(1.0,0.5,0)\"", "v", v3, 0},
      {"\"(1,2)\"", "v", {}, QV_ERR_TYPE_MISMATCH},
      {"\"(1,2)\"", "w", {}, QV_ERR_TYPE_MISMATCH},
      {"nobody", "o", {}, QV_ERR_TYPE_MISMATCH},
      {"p", "o", {8, 2, 0}, 0},
  };
  // The object p is declared before the call on it, and its number 2 becomes the object record
  // 8,2,0.
  for (const _sCase& test : aCases) {
    const std::string sSource =
        std::string("demo d object p is CompilerProbe p.") + test.szFunction + " " + test.szArgument;
    _sCompiled c = CompileText(sSource);
    if (test.vRecord.empty()) {
      EXPECT_EQ(c.iResult, 1) << sSource;
      EXPECT_EQ(c.iCode, test.iCode) << sSource << ": " << c.sMessage;
      continue;
    }
    ASSERT_EQ(c.iResult, 0) << sSource << ": " << c.sMessage;
    // Only as many bytes as the expected record are compared, so the rest of the program does not
    // matter here.
    const std::vector<unsigned char> vRecord(c.vProgram.begin() + 4, c.vProgram.begin() + 4 + test.vRecord.size());
    EXPECT_EQ(vRecord, test.vRecord) << sSource;
  }
}

// speed is a float, so it is accepted where f wants a float and refused where i wants an int; the
// message names the types by the record tags, 1 for int and 2 for float.
TEST(Compiler, DataMemberArgumentsMustHaveTheExpectedType) {
  _sCompiled ok = CompileText("demo d object p is CompilerProbe p.f p.speed");
  EXPECT_EQ(ok.iResult, 0) << ok.sMessage;
  _sCompiled bad = CompileText("demo d object p is CompilerProbe p.i p.speed");
  EXPECT_EQ(bad.iResult, 1);
  EXPECT_EQ(bad.iCode, QV_ERR_TYPE_MISMATCH);
  EXPECT_EQ(bad.sMessage, "ERROR: token 'p.speed' was expected to be of type 1 but it is of type 2...");
}

// Each extra line adds the same code, so the code buffer's limit lies between 8000 and 9000 such
// lines; the message names which buffer overflowed.
TEST(Compiler, ScriptsBeyondTheBuffersAreRejectedWithError14) {
  std::string sCode = "demo d\n";
  for (int i = 0; i < 9000; ++i) sCode += "first first\n";
  _sCompiled c = CompileText(sCode);
  EXPECT_EQ(c.iResult, 1);
  EXPECT_EQ(c.iCode, QV_ERR_UNKNOWN_BUFFER_SIZE);
  EXPECT_NE(c.sMessage.find("code"), std::string::npos) << c.sMessage;

  // The two texts of 40000 characters each are what overflow the constants buffer.
  std::string sConstants = "demo d print \"" + std::string(40000, 'x') + "\" print \"" + std::string(40000, 'y') + "\"";
  c = CompileText(sConstants);
  EXPECT_EQ(c.iResult, 1);
  EXPECT_EQ(c.iCode, QV_ERR_UNKNOWN_BUFFER_SIZE);
  EXPECT_NE(c.sMessage.find("constants"), std::string::npos) << c.sMessage;

  // Just below the limit still compiles.
  std::string sFits = "demo d\n";
  for (int i = 0; i < 8000; ++i) sFits += "first first\n";
  EXPECT_EQ(CompileText(sFits).iResult, 0);
}

// With a null callback, writing to a directory that does not exist or to a null path returns 1 and
// leaves the last error at QV_OK.
TEST(Compiler, WritingIntoAMissingDirectoryFailsWithoutAnError) {
  CCompiler compiler(nullptr);
  const char* szSource = "demo d";
  compiler.SetSource(szSource, 6);
  ASSERT_EQ(compiler.Compile(), 0);
  QVResetLastError();
  EXPECT_EQ(compiler.WriteScriptToDisc("no/such/dir/x.cq3"), 1);
  EXPECT_EQ(QVGetLastError(), QV_OK);
  EXPECT_EQ(compiler.WriteScriptToDisc(nullptr), 1);

  const qvtest::CTempFolder dir("q3c-write");
  const std::string sFile = (dir / "d.cq3").string();
  ASSERT_EQ(compiler.WriteScriptToDisc(sFile.c_str()), 0);
  // Sixteen bytes is the bare demo program from DemoAloneIsSixteenBytes.
  EXPECT_EQ(std::filesystem::file_size(sFile), 16u);
  // Over a longer older program, nothing of the old one stays behind.
  qvtest::WriteFile(sFile, std::string(100, 'x'));
  // The file is truncated on write, so the 100 old bytes do not outlast the 16 new ones.
  ASSERT_EQ(compiler.WriteScriptToDisc(sFile.c_str()), 0);
  EXPECT_EQ(qvtest::ReadFile(sFile),
            std::string(reinterpret_cast<const char*>(compiler.GetProgram()), compiler.GetProgramSize()));
}

// Only the text after the last dot is replaced, so "a.b.q3" keeps its inner dot, and a name
// without a dot fails.
TEST(Compiler, ProgramNamesReplaceTheExtension) {
  std::string s;
  EXPECT_TRUE(DeriveProgramName("intro.q3", &s));
  EXPECT_EQ(s, "intro.cq3");
  EXPECT_TRUE(DeriveProgramName("a.b.q3", &s));
  EXPECT_EQ(s, "a.b.cq3");
  EXPECT_FALSE(DeriveProgramName("noext", &s));
}
