// q3seed OUTDIR SCRIPT...: compiles each script that compiles into
// OUTDIR/<name>.cq3, the machine fuzzer's seed corpus, together with the
// damaged copies a program meets outside: each program cut short at every
// word and record and in the middle of each word, and spliced (the head of
// one program before the tail of the next, cut where their words start).
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/ProgramCheck.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Program = std::vector<unsigned char>;

void Write(const std::filesystem::path& path, const Program& vBytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(vBytes.data()), static_cast<std::streamsize>(vBytes.size()));
}

// Where the program's words and records start, as the machine reads them.
std::vector<int> Boundaries(const Program& vProgram) {
  CProgramCheck check;
  check.Check(vProgram.data(), static_cast<int>(vProgram.size()));
  std::vector<int> vOffsets;
  for (const qvscript::_sProgramPart& part : check.GetParts()) vOffsets.push_back(part.iOffset);
  return vOffsets;
}

void WriteCuts(const std::filesystem::path& stem, const Program& vProgram) {
  for (int iOffset : Boundaries(vProgram))
    for (int iCut : {iOffset, iOffset + 2})
      if (iCut > 0 && iCut < static_cast<int>(vProgram.size()))
        Write(stem.string() + "-cut" + std::to_string(iCut) + ".cq3",
              Program(vProgram.begin(), vProgram.begin() + iCut));
}

// The first half of one program's words before the second half of another's.
void WriteSplice(const std::filesystem::path& path, const Program& vHead, const Program& vTail) {
  const std::vector<int> vHeadCuts = Boundaries(vHead);
  const std::vector<int> vTailCuts = Boundaries(vTail);
  if (vHeadCuts.empty() || vTailCuts.empty()) return;
  Program vSplice(vHead.begin(), vHead.begin() + vHeadCuts[vHeadCuts.size() / 2]);
  vSplice.insert(vSplice.end(), vTail.begin() + vTailCuts[vTailCuts.size() / 2], vTail.end());
  Write(path, vSplice);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path out = argv[1];
  std::vector<std::pair<std::string, Program>> vPrograms;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string sSource((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CCompiler compiler(nullptr);
    compiler.SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
    if (compiler.Compile() != 0) continue;
    const std::string sName = std::filesystem::path(argv[i]).stem().string();
    vPrograms.emplace_back(sName, Program(compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize()));
  }
  for (size_t i = 0; i < vPrograms.size(); ++i) {
    const auto& [sName, vProgram] = vPrograms[i];
    Write(out / (sName + ".cq3"), vProgram);
    WriteCuts(out / sName, vProgram);
    const auto& [sNext, vNext] = vPrograms[(i + 1) % vPrograms.size()];
    WriteSplice(out / ("splice-" + sName + "-" + sNext + ".cq3"), vProgram, vNext);
  }
  return 0;
}
