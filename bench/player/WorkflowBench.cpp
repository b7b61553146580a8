// The author's workflow on the bundled demo, in a playing player: from saving
// script.q3 to the first frame of the new timeline (less the 200 ms the file
// must stay unchanged), beside the script's own run (compiling and running
// script.q3 on a fresh machine), and from a 30 s seek forward to the next
// frame. "cpu_ms" is the player thread's processor time, which a loaded
// machine does not inflate as it does the wall time.
#include "platform/filewatch/FileWatch.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/shell/Player.h"
#include "qvfw/effects/common/DemoTime.h"

#include "BenchProcess.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <chrono>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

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
    double dCpu = 0.0;
    for (auto _ : state) {
      const int nReloads = player.Reloads();
      {
        std::ofstream("script.q3.new") << script.str() << "\n";
        fs::rename("script.q3.new", "script.q3");
      }
      const auto t0 = Clock::now();
      double dCpuBefore = ThreadCpuMs();
      while (player.Reloads() == nReloads && Clock::now() - t0 < std::chrono::seconds(5)) {
        dCpuBefore = ThreadCpuMs();
        player.Pass();
      }
      player.Pass();  // the first frame of the new timeline
      const double s = std::chrono::duration<double>(Clock::now() - t0).count() - 0.2;
      state.SetIterationTime(s > 0 ? s : 0.0);
      // The pass that reloaded and the first frame after it.
      dCpu += ThreadCpuMs() - dCpuBefore;
      if (player.Reloads() == nReloads) state.SkipWithError("no reload");
    }
    state.counters["cpu_ms"] = dCpu / static_cast<double>(state.iterations());
  });
}

// The baseline: script.q3 compiled and run on a machine of its own, as at
// start-up, without the player's release, rebuild and seek.
void BM_ScriptOwnRun(benchmark::State& state) {
  WithPlayingDemo(state, [&](qvdemo::CPlayer&) {
    std::stringstream stream;
    stream << std::ifstream("script.q3").rdbuf();
    const std::string script = stream.str();
    Q3Callback callback = [](const void*, int, int) { return 0; };
    double dCpu = 0.0;
    for (auto _ : state) {
      auto events = std::make_unique<qvcommon::CEventManager>();
      auto compiler = std::make_unique<CCompiler>(callback);
      auto vm = std::make_unique<CVM>(events.get(), callback);
      const auto t0 = Clock::now();
      const double dCpu0 = ThreadCpuMs();
      std::vector<unsigned char> vProgram;
      bool bOk = compiler->SetSource(script.data(), static_cast<int>(script.size())) == 0 && compiler->Compile() == 0;
      if (bOk) {
        vProgram.resize(static_cast<size_t>(compiler->GetProgramSize()));
        compiler->CopyProgram(vProgram.data());
        bOk = vm->Load(vProgram.data(), static_cast<int>(vProgram.size())) == 0 && vm->Run() == 0;
      }
      dCpu += ThreadCpuMs() - dCpu0;
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
      if (!bOk) state.SkipWithError("the script did not run");
      // Its objects go with the machine, the prototypes with the compiler.
      events->Reset();
      vm.reset();
      compiler.reset();
    }
    state.counters["cpu_ms"] = dCpu / static_cast<double>(state.iterations());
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
BENCHMARK(BM_ScriptOwnRun)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
