// What starting the player costs before it does anything: `qvdemo --version`
// against `q3c --help` (q3c has no --version; its usage text costs as
// little), q3c carrying the project in itself and loading no library of
// ours. The player opens its heavy libraries (device, sound, video) at their
// first use, so the two should differ by little more than loading the
// player's own shared libraries.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/ChildProcess.h"

namespace {

void BM_Q3cHelp(benchmark::State& state) {
  qvbench::RunChildProcess(state, {std::string(QV_BIN_DIR) + "/q3c", "--help"});
}
void BM_QvdemoVersion(benchmark::State& state) {
  qvbench::RunChildProcess(state, {std::string(QV_BIN_DIR) + "/qvdemo", "--version"});
}
// The two in turn: cpu_ratio is the player's processor time over q3c's.
void BM_Q3cHelpThenQvdemoVersion(benchmark::State& state) {
  qvbench::RunChildProcessesInTurn(state, {std::string(QV_BIN_DIR) + "/q3c", "--help"},
                                   {std::string(QV_BIN_DIR) + "/qvdemo", "--version"});
}

}  // namespace

BENCHMARK(BM_Q3cHelp)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_QvdemoVersion)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Q3cHelpThenQvdemoVersion)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
