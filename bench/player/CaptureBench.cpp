// Capture of the bundled demo at 800 x 600 and 30 frames a second (no video),
// against the demo time it covers: "realtime" above 1 is faster than real time.
#include "BenchProcess.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Capture10Seconds(benchmark::State& state) {
  std::string dir = qvbench::DemoCopy("qvbench-capture");
  for (auto _ : state) {
    long long ns = qvbench::TimeChild(
        {QV_BIN_DIR "/qvdemo", "--capture", dir + "/out", "--fps", "30", "--until", "10000", dir}, false);
    if (ns < 0) {
      state.SkipWithError("the capture failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    state.counters["realtime"] = 10.0 / (static_cast<double>(ns) * 1e-9);
  }
}

}  // namespace

BENCHMARK(BM_Capture10Seconds)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
