// Running a shell command from a test: its exit status and what it printed
// on standard output (add " 2>&1" to the command for standard error too).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qvtest {

struct SCommandResult {
  int status;  // the exit status, -1 when it did not exit normally or could not run
  std::string out;
};

inline SCommandResult RunCommand(const std::string& sCommand) {
  SCommandResult result{-1, ""};
  std::FILE* pPipe = ::popen(sCommand.c_str(), "r");
  if (!pPipe) return result;
  char acChunk[4096];
  for (size_t n; (n = std::fread(acChunk, 1, sizeof acChunk, pPipe)) > 0;) result.out.append(acChunk, n);
  const int iStatus = ::pclose(pPipe);
  result.status = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  return result;
}

}  // namespace qvtest
