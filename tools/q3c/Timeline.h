// The headless timeline runner: compiles a script (or takes a compiled
// program), runs it once, finalizes the timeline and replays it in steps of
// demo time, printing every demo-log and error-log line with the time at
// which it was written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace q3c {

struct _sTimelineOptions {
  int iUntil = -1;  // replay until this demo time; -1: the last record plus one step
  int iStep = 1;
  long long llWordLimit = 0;  // 0: no limit
};

// Gives "global" what the player gives it, in the player's order, so that
// scripts compile here exactly as there: the variables "_quit", "editfile",
// "framelock" and "demotime" and the functions "start" and "quit".
void AttachPlayerGlobals();

// 0 when compiling and running succeeded, 1 otherwise.
int RunTimeline(const char* szName, const std::vector<unsigned char>& vInput, bool bSource,
                const _sTimelineOptions& options, std::FILE* pOut);

}  // namespace q3c
