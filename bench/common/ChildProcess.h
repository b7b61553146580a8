// Benchmarks that start a program: each iteration starts it and waits for it;
// besides the wall time, the processor time the children used, which other
// load on the machine disturbs less.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace qvbench {

inline double ChildrenCpuMicroseconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Runs argv (a full path first) once an iteration, its output to /dev/null;
// the counter child_cpu_us is the processor time of one run.
inline void RunChildProcess(benchmark::State& state, std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& s : argv) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  double cpuBefore = ChildrenCpuMicroseconds();
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
      state.SkipWithError(("cannot start " + argv[0]).c_str());
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((argv[0] + " failed").c_str());
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["child_cpu_us"] = (ChildrenCpuMicroseconds() - cpuBefore) / double(state.iterations());
}

}  // namespace qvbench
