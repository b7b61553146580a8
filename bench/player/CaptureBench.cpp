// Capture of the bundled demo at 800 x 600 and 30 frames a second: straight to
// the video against the PNG frames and WAV file alone (the capture as it was
// before the video), the same frames in the same run. "realtime" above 1 is
// faster than real time; "cpu_s" is the capture's processor time, all threads.
#include "BenchProcess.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The demo's 46.1 s (it ends at its "quit"), or the first state.range(0) ms.
void Capture(benchmark::State& state, std::vector<std::string> vFiles) {
  std::string dir = qvbench::DemoCopy("qvbench-capture");
  const int untilMs = static_cast<int>(state.range(0));
  const double seconds = untilMs > 0 ? untilMs / 1000.0 : 46.1;
  for (auto _ : state) {
    std::vector<std::string> vArgs = {QV_BIN_DIR "/qvdemo", "--capture", dir + "/out", "--fps", "30"};
    if (untilMs > 0) vArgs.insert(vArgs.end(), {"--until", std::to_string(untilMs)});
    vArgs.insert(vArgs.end(), vFiles.begin(), vFiles.end());
    vArgs.push_back(dir);
    const double cpu0 = ChildrenCpuSeconds();
    long long ns = qvbench::TimeChild(vArgs, false);
    if (ns < 0) {
      state.SkipWithError("the capture failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    state.counters["realtime"] = seconds / (static_cast<double>(ns) * 1e-9);
    state.counters["cpu_s"] = ChildrenCpuSeconds() - cpu0;
  }
  std::filesystem::remove_all(dir);
}

void BM_CaptureVideo(benchmark::State& state) { Capture(state, {}); }
void BM_CapturePngAndWav(benchmark::State& state) { Capture(state, {"--frames", "--wav", "--no-video"}); }
// The floor under both: the frames rendered and read back, only the sound
// written, so what the two writers add shows beside it.
void BM_CaptureRenderOnly(benchmark::State& state) { Capture(state, {"--wav", "--no-video"}); }

}  // namespace

BENCHMARK(BM_CaptureVideo)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapturePngAndWav)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureRenderOnly)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
