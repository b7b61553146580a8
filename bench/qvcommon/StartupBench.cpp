// Start-up cost of the common library: a process linked against QVCommon
// against one that is not, each started and waited for.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace {

double ChildrenCpuMicroseconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Wall time per start (the benchmark's time) and, less disturbed by other
// load on the machine, the processor time each started process used.
void RunProcess(benchmark::State& state, const char* name) {
  std::string path = std::string(QV_BIN_DIR) + "/" + name;
  char* argv[] = {path.data(), nullptr};
  double cpuBefore = ChildrenCpuMicroseconds();
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the probe");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the probe failed");
      return;
    }
  }
  state.counters["child_cpu_us"] = (ChildrenCpuMicroseconds() - cpuBefore) / (double)state.iterations();
}

void BM_StartPlainProcess(benchmark::State& state) { RunProcess(state, "startup_probe_plain"); }
void BM_StartProcessWithQVCommon(benchmark::State& state) { RunProcess(state, "startup_probe_qvcommon"); }

}  // namespace

BENCHMARK(BM_StartPlainProcess)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_StartProcessWithQVCommon)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
