// The frame loop's own work per frame: a headless player on an empty timeline
// (no object draws), pass after pass. "device_us" is the time in beginning
// and presenting the frame (clearing 800 x 600 on the device), "loop_us" all
// the rest: statistics, clock, timeline, console, statistics line, messages.
#include "qvdemo/shell/Player.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>

namespace {

void BM_FramePass(benchmark::State& state) {
  namespace fs = std::filesystem;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fs::path old = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("qvbench-loop-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  {
    qvdemo::SPlayerSetup setup;
    setup.bWindow = true;
    qvdemo::CPlayer player(setup);
    if (player.Startup() || !player.BeginLoop()) {
      state.SkipWithError("the player did not start");
    } else {
      for (int i = 0; i < 10; ++i) player.Pass();
      double deviceBefore = player.DeviceSeconds();
      auto t0 = std::chrono::steady_clock::now();
      for (auto _ : state)
        if (!player.Pass()) break;
      double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      double device = player.DeviceSeconds() - deviceBefore;
      double n = static_cast<double>(state.iterations());
      state.counters["device_us"] = device / n * 1e6;
      state.counters["loop_us"] = (total - device) / n * 1e6;
    }
    player.Shutdown();
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_FramePass)->Iterations(2000)->Unit(benchmark::kMicrosecond);
