// The listing names what each word of a program means, and stops at the
// first fault of a malformed program with its offset.
#include "tools/q3c/Listing.h"

#include "qvdemo/script/Compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Compiles a source with no host given and returns a copy of the program bytes; a failing compile
// is reported, but the bytes are still returned.
std::vector<unsigned char> Compile(const char* szSource) {
  CCompiler compiler(nullptr);
  compiler.SetSource(szSource, static_cast<int>(std::strlen(szSource)));
  EXPECT_EQ(compiler.Compile(), 0);
  return {compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize()};
}

}  // namespace

// One small program uses a macro, the demo entry, an object, a member and a hex constant, so the
// listing must name each kind of operand. Each expected string may appear anywhere in the listing.
TEST(Listing, NamesConstantsObjectsFunctionsMembersAndLabels) {
  const std::vector<unsigned char> vProgram =
      Compile("macro m print \"x\" demo d object a is Argument print a.id call m set testint to 0x10");
  std::string sListing;
  ASSERT_EQ(ListProgram(vProgram.data(), static_cast<int>(vProgram.size()), &sListing), 0) << sListing;
  for (const char* szExpected : {
           "const 0  <arg> \"x\"",
           "block start, label 4\n",
           "block start, label 16 (demo entry)",
           "object 2 is Argument (type 2)",
           "call object 0 (global) function 3 \"print <arg>\"",
           "<arg>: object 2 (Argument).id <int>",
           "<arg>: macro label 4",
           "call object 0 (global) function 2 \"set <arg> to <arg>\"",
           "<arg>: object 0 (global).testint <int>",
           "<arg>: const 1 (<arg> \"0x10\")",
       })
    EXPECT_NE(sListing.find(szExpected), std::string::npos) << szExpected << "\n" << sListing;
}

TEST(Listing, MalformedProgramsAreListedUpToTheirFault) {
  const std::vector<unsigned char> vProgram = Compile("demo d print \"hello\" print testint");
  struct _sCase {
    size_t nCut;  // bytes kept
    const char* szFault;
  };
  // Each cut keeps a prefix of the same program, so the fault moves with it. Keeping 6 bytes ends
  // inside the first text constant and 14 ends before the start sequence; the last two cuts end
  // inside a word or inside print's arguments.
  const _sCase aCases[] = {
      {6, "fault at offset 0: text constant without its terminating zero"},
      {14, "fault at offset 11: the program ends before its start sequence"},
      {vProgram.size() - 6, "fault at offset 35: a partial word at the end of the program"},
      {vProgram.size() - 4, "the program ends inside the arguments of \"print\""},
  };
  for (const _sCase& test : aCases) {
    std::string sListing;
    // A malformed program returns 1 and still writes the listing up to its fault.
    EXPECT_EQ(ListProgram(vProgram.data(), static_cast<int>(test.nCut), &sListing), 1);
    EXPECT_NE(sListing.find(test.szFault), std::string::npos) << test.szFault << "\n" << sListing;
  }
  std::vector<unsigned char> vBadType = vProgram;
  // The test expects byte 4 to be read as a constant's type, so the value 42 there must be
  // reported as an unknown type.
  vBadType[4] = 42;
  std::string sListing;
  EXPECT_EQ(ListProgram(vBadType.data(), static_cast<int>(vBadType.size()), &sListing), 1);
  EXPECT_NE(sListing.find("constant of unknown type 42"), std::string::npos) << sListing;
}
