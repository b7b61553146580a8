// The author's workflow on the bundled demo, in a playing player: from saving
// script.q3 to the first frame of the new timeline (less the 200 ms the file
// must stay unchanged), and from a 30 s seek forward to the next frame.
#include "platform/filewatch/FileWatch.h"
#include "qvdemo/shell/Player.h"
#include "qvfw/effects/common/DemoTime.h"

#include "BenchProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Plays a copy of the bundled demo for the benchmark's iterations.
template <typename Body>
void WithPlayingDemo(benchmark::State& state, Body body) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("QV_NO_DIALOG", "1", 0);
  const fs::path old = fs::current_path();
  const std::string dir = qvbench::DemoCopy("qvbench-workflow");
  fs::current_path(dir);
  {
    qvdemo::SPlayerSetup setup;
    setup.bWindow = true;
    qvdemo::CPlayer player(setup);
    if (player.Startup() || !player.BeginLoop()) {
      state.SkipWithError("the player did not start");
    } else {
      for (int i = 0; i < 5; ++i) player.Pass();
      body(player);
    }
    player.Shutdown();
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

void BM_RerunAfterSave(benchmark::State& state) {
  WithPlayingDemo(state, [&](qvdemo::CPlayer& player) {
    std::stringstream script;
    script << std::ifstream("script.q3").rdbuf();
    for (auto _ : state) {
      const int nReloads = player.Reloads();
      {
        std::ofstream("script.q3.new") << script.str() << "\n";
        fs::rename("script.q3.new", "script.q3");
      }
      const auto t0 = Clock::now();
      while (player.Reloads() == nReloads && Clock::now() - t0 < std::chrono::seconds(5)) player.Pass();
      player.Pass();  // the first frame of the new timeline
      const double s = std::chrono::duration<double>(Clock::now() - t0).count() - 0.2;
      state.SetIterationTime(s > 0 ? s : 0.0);
      if (player.Reloads() == nReloads) state.SkipWithError("no reload");
    }
  });
}

void BM_Seek30sForward(benchmark::State& state) {
  WithPlayingDemo(state, [&](qvdemo::CPlayer& player) {
    for (auto _ : state) {
      state.PauseTiming();
      player.SeekTo(5000);  // back to the intro: a timeline built afresh
      player.Pass();
      state.ResumeTiming();
      const auto t0 = Clock::now();
      player.SeekTo(g_iDemoTime + 30000);
      player.Pass();
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
  });
}

}  // namespace

BENCHMARK(BM_RerunAfterSave)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek30sForward)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
