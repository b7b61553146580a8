// The evaluation statistics over the time-stamp counter stand-in.
#include "qvcommon/EvalStats.h"

#include "platform/time/wintime.h"
#include "qvcommon/Timer.h"

namespace qvcommon {

// Starts at 1, so divisions made before the first measurement are not by zero.
int64_t g_iCPUFreq = 1;
double g_dFrameTime = 0.0;
float g_fFPS = 0.0f;
uint64_t g_i64TimeStampCounter = 0;
int64_t g_i64CPUUsage = 0;
double g_dCPUTime = 100.0;

namespace {
int64_t g_i64PreviousBegin = 0;

void MeasureOnFirstUse() {
  if (g_iCPUFreq <= 1) g_iCPUFreq = (int64_t)QVGetCPUSpeed();
}
}  // namespace

unsigned long QVGetCPUSpeed() { return (unsigned long)QVGetTimeStampFrequency(); }

void QVBeginEvalStats() {
  MeasureOnFirstUse();
  int64_t now = CTimer::GetTime();
  // The first call measures from 0, so its frame time covers everything since the counter began.
  g_dFrameTime = CTimer::TicksToMilliSeconds(now - g_i64PreviousBegin) * 0.001;
  g_i64PreviousBegin = now;
  // Serialising first means earlier instructions finish before the counter is read.
  QVSerializeInstructions();
  g_i64TimeStampCounter = __rdtsc();
  g_fFPS = (float)(1.0 / g_dFrameTime);
  // Ticks of work divided by ticks per second gives seconds of work; times frames per second gives
  // the share of each second. Example: 5 ms of work at 50 fps gives 0.005 × 50 × 100 = 25 per
  // cent. The usage is the one left by the previous QVEndEvalStats.
  g_dCPUTime = (double)g_i64CPUUsage / (double)g_iCPUFreq * g_fFPS * 100.0;
}

void QVEndEvalStats() {
  MeasureOnFirstUse();
  QVSerializeInstructions();
  g_i64CPUUsage = (int64_t)(__rdtsc() - g_i64TimeStampCounter);
}

}  // namespace qvcommon
