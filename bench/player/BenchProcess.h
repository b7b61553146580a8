// Helpers of the player benchmarks: an X server when there is no display, a
// copy of the bundled demo, and child processes timed from their start.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace qvbench {

inline long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Starts an X server of our own when none is set, for the whole run.
inline bool EnsureDisplay() {
  static bool s_bDone = false, s_bOk = false;
  static pid_t s_Server = 0;
  if (s_bDone) return s_bOk;
  s_bDone = true;
  const char* pcDisplay = std::getenv("DISPLAY");
  if (pcDisplay && *pcDisplay) return s_bOk = true;
  const char* apcArgs[] = {"Xvfb", ":97", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
  if (posix_spawnp(&s_Server, "Xvfb", nullptr, nullptr, const_cast<char* const*>(apcArgs), environ) != 0) return false;
  for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X97"); ++i) usleep(50000);
  setenv("DISPLAY", ":97", 1);
  std::atexit([]() {
    if (s_Server > 0) {
      kill(s_Server, SIGTERM);
      waitpid(s_Server, nullptr, 0);
    }
  });
  return s_bOk = std::filesystem::exists("/tmp/.X11-unix/X97");
}

// A fresh copy of the bundled demo (the player writes its logs beside it).
inline std::string DemoCopy(const char* pcName) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / (std::string(pcName) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const fs::directory_entry& e : fs::directory_iterator(QV_SOURCE_DIR "/examples/demo"))
    fs::copy_file(e.path(), dir / e.path().filename());
  return dir.string();
}

// Runs a program; returns the nanoseconds from just before its start to the
// "first-frame <ns>" line it prints, or to its end when it prints none; -1
// when it fails.
inline long long TimeChild(const std::vector<std::string>& vArgs, bool bUntilFirstFrame) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& s : vArgs) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  long long t0 = NowNs();
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long t1 = NowNs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  if (!bUntilFirstFrame) return t1 - t0;
  size_t at = out.find("first-frame ");
  if (at == std::string::npos) return -1;
  return std::atoll(out.c_str() + at + 12) - t0;
}

}  // namespace qvbench
