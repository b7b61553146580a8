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

// Gives "global" the player's own variables and functions, with the replay's
// clock as "demotime"; "start" only says that it restarts the demo in the
// player.
void AttachPlayerGlobals();

// 0 when compiling and running succeeded, 1 otherwise.
int RunTimeline(const char* szName, const std::vector<unsigned char>& vInput, bool bSource,
                const _sTimelineOptions& options, std::FILE* pOut);

}  // namespace q3c
