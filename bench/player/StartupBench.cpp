// From process start to the first presented frame: the player on the bundled
// demo in a window, against the smallest SDL2 program that presents one
// cleared GL frame in the same window size. Both run in the same X server.
#include "BenchProcess.h"

#include <benchmark/benchmark.h>

namespace {

void Measure(benchmark::State& state, const std::vector<std::string>& vArgs) {
  if (!qvbench::EnsureDisplay()) {
    state.SkipWithError("no X server (Xvfb) to open windows in");
    return;
  }
  for (auto _ : state) {
    long long ns = qvbench::TimeChild(vArgs, true);
    if (ns < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
  }
}

void BM_SDL2FirstFrame(benchmark::State& state) { Measure(state, {QV_BIN_DIR "/qvprobe_first_frame"}); }

void BM_PlayerFirstFrame(benchmark::State& state) {
  setenv("QV_BENCH_FIRST_FRAME", "1", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string dir = qvbench::DemoCopy("qvbench-startup");
  Measure(state, {QV_BIN_DIR "/qvdemo", "--window", dir});
}

}  // namespace

BENCHMARK(BM_SDL2FirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
