// q3seed OUTDIR SCRIPT...: compiles each script that compiles into
// OUTDIR/<name>.cq3, the machine fuzzer's seed corpus.
#include "qvdemo/script/Compiler.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path out = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string sSource((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CCompiler compiler(nullptr);
    compiler.SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
    if (compiler.Compile() != 0) continue;
    const std::string sName = (out / std::filesystem::path(argv[i]).stem()).string() + ".cq3";
    compiler.WriteScriptToDisc(sName.c_str());
  }
  return 0;
}
