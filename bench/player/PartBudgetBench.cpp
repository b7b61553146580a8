// The bundled demo's parts at 800 x 600, 30 frames a second: the processor
// time (all threads) a frame of the 3D coda costs against a frame of the
// busiest 2D part (the plasma through the feedback, 15.4 s to 30.3 s), in the
// same run. Each part is captured with --start-at and --until, rendering only
// (sound file, no video); a capture of its first 70 ms is taken off, so the
// start-up (compiling the script, loading the pictures and the scene) counts
// for neither. "ms_per_frame" is the figure; "coda_over_2d" the ratio.
#include "BenchProcess.h"
#include "bench/common/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The processor seconds of a capture from startMs to untilMs; -1 when it fails.
double CaptureCpu(const std::string& dir, int startMs, int untilMs) {
  const double before = qvbench::ChildrenCpuMicroseconds() * 1e-6;
  const long long ns =
      qvbench::TimeChild({QV_BIN_DIR "/qvdemo", "--capture", dir + "/out", "--wav", "--no-video", "--start-at",
                          std::to_string(startMs), "--until", std::to_string(untilMs), dir},
                         false);
  return ns < 0 ? -1 : qvbench::ChildrenCpuMicroseconds() * 1e-6 - before;
}

// Processor milliseconds a frame from startMs to untilMs at 30 frames a second.
double MsPerFrame(const std::string& dir, int startMs, int untilMs) {
  const double whole = CaptureCpu(dir, startMs, untilMs), start = CaptureCpu(dir, startMs, startMs + 70);
  if (whole < 0 || start < 0) return -1;
  const double frames = (untilMs - startMs) * 30.0 / 1000.0 - 2;
  return (whole - start) * 1000.0 / frames;
}

void BM_CodaAgainstBusiest2DPart(benchmark::State& state) {
  const std::string dir = qvbench::DemoCopy("qvbench-parts");
  for (auto _ : state) {
    const double lead = MsPerFrame(dir, 15400, 30300), coda = MsPerFrame(dir, 46080, 61000);
    if (lead <= 0 || coda <= 0) {
      state.SkipWithError("a capture failed");
      break;
    }
    state.SetIterationTime(coda / 1000.0);
    state.counters["2d_ms_per_frame"] = lead;
    state.counters["coda_ms_per_frame"] = coda;
    state.counters["coda_over_2d"] = coda / lead;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_CodaAgainstBusiest2DPart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
