// Fuzzes the compiler with source text; what compiles is also run, whole and
// cut short.
#include "qvcommon/QVCommon.h"
#include "qvdemo/script/Compiler.h"
#include "tests/fuzz/FuzzTimeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  std::vector<unsigned char> vProgram;
  {
    CCompiler compiler(nullptr);
    compiler.SetSource(reinterpret_cast<const char*>(pData), static_cast<int>(nSize));
    if (compiler.Compile() == 0)
      vProgram.assign(compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize());
    qvcommon::QVResetLastError();
  }
  if (vProgram.empty()) {
    FreeParamBlocks();
    return 0;
  }
  RunAndReplay(vProgram);
  // The same program cut short, as a damaged file holds it.
  vProgram.resize(nSize % vProgram.size());
  RunAndReplay(vProgram);
  return 0;
}
