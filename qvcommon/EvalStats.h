// The evaluation statistics: the frame time, the frame rate and the share of
// the processor a frame's work used, from the time-stamp counter.
#pragma once

#include <cstdint>

namespace qvcommon {

// Time-stamp ticks per second: 1 until the first use of the statistics, which
// measures it in a few milliseconds. Wide enough for processors above 2 GHz.
extern int64_t g_iCPUFreq;
extern double g_dFrameTime;  // seconds between the last two QVBeginEvalStats
extern float g_fFPS;
extern uint64_t g_i64TimeStampCounter;  // at the last QVBeginEvalStats
// Time-stamp ticks between the last QVBeginEvalStats and QVEndEvalStats.
extern int64_t g_i64CPUUsage;
// Per cent of the processor the previous frame's work used.
extern double g_dCPUTime;

// Time-stamp ticks per second (measured once, then remembered).
unsigned long QVGetCPUSpeed();
// Bracket one frame's work.
void QVBeginEvalStats();
void QVEndEvalStats();

}  // namespace qvcommon
