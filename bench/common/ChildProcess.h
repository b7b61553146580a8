// Benchmarks that start a program: each iteration starts it and waits for it;
// besides the wall time, the processor time the children used, which other
// load on the machine disturbs less.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace qvbench {

inline double ChildrenCpuMicroseconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// A program and its arguments (a full path first), started with its output
// to /dev/null and waited for.
class CChildCommand {
 public:
  explicit CChildCommand(std::vector<std::string> argv) : m_argv(std::move(argv)) {
    for (std::string& s : m_argv) m_args.push_back(s.data());
    m_args.push_back(nullptr);
    posix_spawn_file_actions_init(&m_actions);
    posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
  }
  CChildCommand(const CChildCommand&) = delete;
  CChildCommand& operator=(const CChildCommand&) = delete;
  ~CChildCommand() { posix_spawn_file_actions_destroy(&m_actions); }

  // One run; false, with the state skipped, when it cannot start or fails.
  bool Run(benchmark::State& state) {
    pid_t pid;
    if (posix_spawn(&pid, m_args[0], &m_actions, nullptr, m_args.data(), environ) != 0) {
      state.SkipWithError(("cannot start " + m_argv[0]).c_str());
      return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((m_argv[0] + " failed").c_str());
      return false;
    }
    return true;
  }

 private:
  std::vector<std::string> m_argv;
  std::vector<char*> m_args;
  posix_spawn_file_actions_t m_actions;
};

// Runs argv once an iteration; the counter child_cpu_us is the processor
// time of one run.
inline void RunChildProcess(benchmark::State& state, std::vector<std::string> argv) {
  CChildCommand command(std::move(argv));
  double cpuBefore = ChildrenCpuMicroseconds();
  for (auto _ : state)
    if (!command.Run(state)) break;
  state.counters["child_cpu_us"] = (ChildrenCpuMicroseconds() - cpuBefore) / double(state.iterations());
}

// Runs the two commands in turn, each once an iteration, so that whatever
// else the machine does falls on both alike: the counters give each one's
// wall and processor time a run (first_ms, first_cpu_ms, second_ms,
// second_cpu_ms) and second / first of each (ratio, cpu_ratio).
inline void RunChildProcessesInTurn(benchmark::State& state, std::vector<std::string> first,
                                    std::vector<std::string> second) {
  CChildCommand commands[2] = {CChildCommand(std::move(first)), CChildCommand(std::move(second))};
  double wallMs[2] = {0, 0}, cpuMs[2] = {0, 0};
  for (auto _ : state) {
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
      const double cpuBefore = ChildrenCpuMicroseconds();
      const auto start = std::chrono::steady_clock::now();
      ok = commands[i].Run(state);
      wallMs[i] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      cpuMs[i] += (ChildrenCpuMicroseconds() - cpuBefore) / 1000.0;
    }
    if (!ok) break;
  }
  const double runs = double(state.iterations());
  state.counters["first_ms"] = wallMs[0] / runs;
  state.counters["first_cpu_ms"] = cpuMs[0] / runs;
  state.counters["second_ms"] = wallMs[1] / runs;
  state.counters["second_cpu_ms"] = cpuMs[1] / runs;
  state.counters["ratio"] = wallMs[1] / wallMs[0];
  state.counters["cpu_ratio"] = cpuMs[1] / cpuMs[0];
}

}  // namespace qvbench
