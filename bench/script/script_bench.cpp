// Compiling and running a generated script of 10,000 statements
// (declarations, "set", "linfade", "print", "at ms", "wait for", macro
// calls), next to "luac5.4 -p" on the same statements written in Lua.
// A program's code and constants sections hold 64 KiB each, about 6,000
// such statements, so the Q3 side is two scripts of 5,000 statements each,
// both compiled (or run) in every iteration.
#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/Vm.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kStatements = 10000;
constexpr int kParts = 2;
constexpr int kMacros = 8;

// The same statements in Q3 and in Lua, in the same order.
struct _sScripts {
  std::string asQ3[kParts];
  std::string sLua;
};

void Append(std::string* ps, const char* szFormat, int a, int b = 0) {
  char szLine[128];
  std::snprintf(szLine, sizeof(szLine), szFormat, a, b);
  ps->append(szLine);
}

_sScripts Generate() {
  _sScripts s;
  int iStatements = 0;
  for (int m = 0; m < kMacros; ++m) {
    for (std::string& sQ3 : s.asQ3) Append(&sQ3, "macro m%d\nset testint to %d\nprint testint\n", m, m);
    Append(&s.sLua, "function m%d()\n  testint = %d\n  print(testint)\nend\n", m, m);
    iStatements += 3;
  }
  for (std::string& sQ3 : s.asQ3) sQ3 += "demo bench\n";
  const int iFirst = iStatements;
  for (int i = 0; iStatements < kStatements; ++i, ++iStatements) {
    std::string& sQ3 = s.asQ3[(iStatements - iFirst) * kParts / (kStatements - iFirst)];
    switch (i % 7) {
      case 0:
        Append(&sQ3, "object o%d is Argument\n", i);
        Append(&s.sLua, "o%d = Argument()\n", i);
        break;
      case 1:
        Append(&sQ3, "set testint to %d\n", i);
        Append(&s.sLua, "testint = %d\n", i);
        break;
      case 2:
        Append(&sQ3, "linfade testfloat from 0 to %d for 500 ms\n", i);
        Append(&s.sLua, "linfade(\"testfloat\", 0, %d, 500)\n", i);
        break;
      case 3:
        Append(&sQ3, "print \"line %d\"\n", i);
        Append(&s.sLua, "print(\"line %d\")\n", i);
        break;
      case 4:
        Append(&sQ3, "at ms %d\n", i * 10);
        Append(&s.sLua, "at_ms(%d)\n", i * 10);
        break;
      case 5:
        Append(&sQ3, "wait for %d ms\n", 20);
        Append(&s.sLua, "wait_for(%d)\n", 20);
        break;
      default:
        Append(&sQ3, "call m%d\n", i % kMacros);
        Append(&s.sLua, "m%d()\n", i % kMacros);
        break;
    }
  }
  return s;
}

const _sScripts& Scripts() {
  static const _sScripts s = Generate();
  return s;
}

std::string WriteTemp(const std::string& sText, const char* szSuffix) {
  std::string sPath = "/tmp/qv_bench_XXXXXX";
  sPath += szSuffix;
  const int fd = ::mkstemps(sPath.data(), static_cast<int>(std::string(szSuffix).size()));
  if (fd < 0) return {};
  ::close(fd);
  std::ofstream(sPath, std::ios::binary) << sText;
  return sPath;
}

// Runs a program to its end; its exit code, or -1. pdCpuSeconds receives
// the child's user and system time.
int RunProcess(std::vector<std::string> vArgs, double* pdCpuSeconds = nullptr) {
  std::vector<char*> vArgv;
  for (std::string& s : vArgs) vArgv.push_back(s.data());
  vArgv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, vArgv[0], nullptr, nullptr, vArgv.data(), environ) != 0) return -1;
  int iStatus = 0;
  struct rusage usage {};
  ::wait4(pid, &iStatus, 0, &usage);
  if (pdCpuSeconds)
    *pdCpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

// Compiling only: a compiler keeps the objects a script declared, so each
// compilation gets a fresh one, made and dropped outside the timing.
void BM_Q3Compile(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& sSource : Scripts().asQ3) {
      state.PauseTiming();
      auto* pCompiler = new CCompiler(nullptr);
      state.ResumeTiming();
      pCompiler->SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
      if (pCompiler->Compile() != 0) {
        state.SkipWithError("the generated script does not compile");
        return;
      }
      benchmark::DoNotOptimize(pCompiler->GetProgramSize());
      state.PauseTiming();
      delete pCompiler;
      state.ResumeTiming();
    }
  state.counters["statements"] = kStatements;
}
BENCHMARK(BM_Q3Compile)->Unit(benchmark::kMillisecond);

// The same script through the q3c program, for a like-for-like comparison
// with luac's process (start-up and file reading included).
void BM_Q3cProcess(benchmark::State& state) {
  std::vector<std::string> vScripts;
  for (const std::string& sSource : Scripts().asQ3) vScripts.push_back(WriteTemp(sSource, ".q3"));
  const std::string sQ3c = std::string(QV_BIN_DIR) + "/q3c";
  for (auto _ : state)
    for (const std::string& sScript : vScripts)
      if (RunProcess({sQ3c, sScript, "-o", sScript + ".cq3"}) != 0) {
        state.SkipWithError("q3c failed");
        break;
      }
  for (const std::string& sScript : vScripts) {
    std::remove(sScript.c_str());
    std::remove((sScript + ".cq3").c_str());
  }
}
BENCHMARK(BM_Q3cProcess)->Unit(benchmark::kMillisecond);

void BM_LuacParse(benchmark::State& state) {
  const std::string sScript = WriteTemp(Scripts().sLua, ".lua");
  double dChildCpu = 0;
  for (auto _ : state) {
    double dCpu = 0;
    if (RunProcess({"luac5.4", "-p", sScript}, &dCpu) != 0) {
      state.SkipWithError("luac5.4 -p failed (is lua5.4 installed?)");
      break;
    }
    dChildCpu += dCpu;
  }
  // The child's own processor time, comparable with the CPU column of the
  // in-process compilation on a busy machine.
  state.counters["luac_cpu_ms"] = benchmark::Counter(dChildCpu * 1e3, benchmark::Counter::kAvgIterations);
  std::remove(sScript.c_str());
}
BENCHMARK(BM_LuacParse)->Unit(benchmark::kMillisecond);

void BM_Q3Run(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> vPrograms;
  for (const std::string& sSource : Scripts().asQ3) {
    CCompiler compiler(nullptr);
    compiler.SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
    if (compiler.Compile() != 0) {
      state.SkipWithError("the generated script does not compile");
      return;
    }
    vPrograms.emplace_back(compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize());
  }
  long long llWords = 0;
  for (auto _ : state)
    for (const std::vector<unsigned char>& vProgram : vPrograms) {
      state.PauseTiming();
      auto* pEvents = new qvcommon::CEventManager;
      auto* pVM = new CVM(pEvents, nullptr);
      pVM->Load(vProgram.data(), static_cast<int>(vProgram.size()));
      state.ResumeTiming();
      if (pVM->Run() != 0) {
        state.SkipWithError("the generated program fails");
        return;
      }
      state.PauseTiming();
      llWords += pVM->m_llWordsRead;
      delete pVM;
      delete pEvents;
      FreeParamBlocks();
      state.ResumeTiming();
    }
  state.counters["words"] = benchmark::Counter(static_cast<double>(llWords), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Q3Run)->Unit(benchmark::kMillisecond);

}  // namespace
