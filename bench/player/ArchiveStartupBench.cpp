// Start-up of the bundled demo to its first frame, from loose files against
// from its archive alone (packed by qvpack). Both run headless in capture
// mode; besides the wall time to the first frame, the processor time of the
// whole child process is reported, which other load on the machine disturbs
// less.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "BenchProcess.h"

namespace {

double ChildrenCpuMs() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

void Measure(benchmark::State& state, const std::string& dir) {
  setenv("QV_BENCH_FIRST_FRAME", "1", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string out = dir + "-out";
  double cpu0 = ChildrenCpuMs();
  for (auto _ : state) {
    long long ns = qvbench::TimeChild({QV_BIN_DIR "/qvdemo", "--capture", out, dir}, true);
    if (ns < 0) {
      state.SkipWithError("the player failed");
      return;
    }
    state.SetIterationTime(double(ns) * 1e-9);
  }
  state.counters["child_cpu_ms"] = (ChildrenCpuMs() - cpu0) / double(state.iterations());
}

void BM_DemoFirstFrameLooseFiles(benchmark::State& state) { Measure(state, qvbench::DemoCopy("qvbench-loose")); }

void BM_DemoFirstFrameFromArchive(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qvbench-packed-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string cmd =
      QV_BIN_DIR "/qvpack -o " + (dir / "demo.dat").string() + " -C " QV_SOURCE_DIR "/examples/demo >/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("qvpack failed");
    return;
  }
  Measure(state, dir.string());
}

}  // namespace

BENCHMARK(BM_DemoFirstFrameLooseFiles)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFirstFrameFromArchive)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
