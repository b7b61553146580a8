// What a frame of the bundled demo costs at twice the output scale (1600 x
// 1200 device pixels, four times as many) against the design size (800 x 600),
// measured one after the other in the same run: the lead (plasma into a
// render target, feedback), lead 2 (images into a second target, radial blur)
// and the 3D coda, each frame drawn and read back as a capture does. "k1_cpu_ms"
// and "k2_cpu_ms" are processor time per frame, all threads (the GL
// rasteriser's too); "ratio" is k2 over k1.
#include "BenchProcess.h"
#include "qvdemo/shell/Player.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <filesystem>

namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const int FRAMES = 40;

// Processor seconds per frame of a capture of the given size from iStartMs on
// (the clock steps a 30th of a second a frame, so both sizes draw the same
// frames; the capture writes no file); negative when the player did not
// start.
double CpuPerFrame(const std::string& strDir, int iStartMs, int iWidth, int iHeight) {
  qvdemo::SPlayerSetup setup;
  setup.bCapture = true;
  setup.strCaptureDir = strDir + "/out";
  setup.bVideo = false;
  setup.bQuiet = true;
  setup.nFps = 30;
  setup.nStartAtMs = iStartMs;
  setup.nUntilMs = iStartMs + (FRAMES + 5) * 1000 / 30;
  setup.nWidth = iWidth;
  setup.nHeight = iHeight;
  qvdemo::CPlayer player(setup);
  double dPerFrame = -1.0;
  if (player.Startup() == 0 && player.BeginLoop()) {
    for (int i = 0; i < 5; ++i) player.Pass();
    const double t0 = ProcessCpuSeconds();
    int n = 0;
    while (n < FRAMES && player.Pass()) ++n;
    dPerFrame = n > 0 ? (ProcessCpuSeconds() - t0) / n : -1.0;
  }
  player.Shutdown();
  return dPerFrame;
}

void BM_FrameAtTwiceTheScale(benchmark::State& state) {
  namespace fs = std::filesystem;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  unsetenv("DISPLAY");
  const fs::path old = fs::current_path();
  const std::string dir = qvbench::DemoCopy("qvbench-scale");
  fs::current_path(dir);
  const int iStartMs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double k1 = CpuPerFrame(dir, iStartMs, 800, 600);
    const double k2 = CpuPerFrame(dir, iStartMs, 1600, 1200);
    if (k1 <= 0 || k2 <= 0) {
      state.SkipWithError("the player did not start");
      break;
    }
    state.counters["k1_cpu_ms"] = k1 * 1e3;
    state.counters["k2_cpu_ms"] = k2 * 1e3;
    state.counters["ratio"] = k2 / k1;
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_FrameAtTwiceTheScale)
    ->ArgName("start_ms")
    ->Arg(19500)
    ->Arg(27500)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
