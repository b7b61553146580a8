// Fuzzes the compiler with source text; what compiles is also run.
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
  if (!vProgram.empty())
    RunAndReplay(vProgram);
  else
    FreeParamBlocks();
  return 0;
}
