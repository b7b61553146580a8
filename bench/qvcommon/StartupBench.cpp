// Start-up cost of the common library: a process linked against QVCommon
// against one that is not, each started and waited for.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/ChildProcess.h"

namespace {

void BM_StartPlainProcess(benchmark::State& state) {
  qvbench::RunChildProcess(state, {std::string(QV_BIN_DIR) + "/startup_probe_plain"});
}
void BM_StartProcessWithQVCommon(benchmark::State& state) {
  qvbench::RunChildProcess(state, {std::string(QV_BIN_DIR) + "/startup_probe_qvcommon"});
}
// The two in turn: ratio is the start-up with QVCommon over the plain one.
void BM_StartPlainThenWithQVCommon(benchmark::State& state) {
  qvbench::RunChildProcessesInTurn(state, {std::string(QV_BIN_DIR) + "/startup_probe_plain"},
                                   {std::string(QV_BIN_DIR) + "/startup_probe_qvcommon"});
}

}  // namespace

BENCHMARK(BM_StartPlainProcess)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StartProcessWithQVCommon)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StartPlainThenWithQVCommon)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
