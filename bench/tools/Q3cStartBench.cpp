// The whole q3c command, start to end, compiling a script of 4,000 statements
// (about as many text constants as a program holds), against luac5.4 -p
// parsing the same statements written in Lua: what a user times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

const int kStatements = 4000;
const char* const kLuac = "/usr/bin/luac5.4";

fs::path Folder() { return fs::temp_directory_path() / ("bench-q3c-" + std::to_string(getpid())); }

// The two scripts, written at the first benchmark that needs them and
// removed at the end of the run.
struct SScripts {
  SScripts() {
    fs::create_directories(Folder());
    std::ofstream q3(Folder() / "script.q3"), lua(Folder() / "script.lua");
    q3 << "demo bench\n";
    for (int i = 0; i < kStatements; ++i) {
      q3 << "print \"s" << i << "\"\n";
      lua << "print(\"s" << i << "\")\n";
    }
  }
  ~SScripts() { fs::remove_all(Folder()); }
};

void WriteScripts() { static SScripts s_scripts; }

void BM_Q3cCompile(benchmark::State& state) {
  WriteScripts();
  qvbench::RunChildProcess(state, {std::string(QV_BIN_DIR) + "/q3c", (Folder() / "script.q3").string(), "-o",
                                   (Folder() / "script.cq3").string()});
}

void BM_Luac54Parse(benchmark::State& state) {
  if (!fs::exists(kLuac)) {
    state.SkipWithError("luac5.4 is not installed (Debian package lua5.4)");
    return;
  }
  WriteScripts();
  qvbench::RunChildProcess(state, {kLuac, "-p", (Folder() / "script.lua").string()});
}

// The two in turn: ratio is q3c's whole run over luac's.
void BM_Luac54ThenQ3c(benchmark::State& state) {
  if (!fs::exists(kLuac)) {
    state.SkipWithError("luac5.4 is not installed (Debian package lua5.4)");
    return;
  }
  WriteScripts();
  qvbench::RunChildProcessesInTurn(
      state, {kLuac, "-p", (Folder() / "script.lua").string()},
      {std::string(QV_BIN_DIR) + "/q3c", (Folder() / "script.q3").string(), "-o", (Folder() / "script.cq3").string()});
}

}  // namespace

BENCHMARK(BM_Q3cCompile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Luac54Parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Luac54ThenQ3c)->Unit(benchmark::kMillisecond)->MinTime(4.0);
