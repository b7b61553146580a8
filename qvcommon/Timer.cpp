// CTimer over the performance counter stand-in.
#include "qvcommon/Timer.h"

#include "platform/time/wintime.h"

namespace qvcommon {

// Valid before any constructor runs: the millisecond tick count, 1000 ticks per second.
int64_t (*CTimer::m_fpGetTime)() = &CTimer::GetTime_Normal;
int64_t CTimer::m_i64Time = 0;
int64_t CTimer::m_i64Frequency = 1000;
double CTimer::m_dTimeScale = 1.0;

namespace {
// Makes the statics valid before any user code runs.
CTimer g_libraryTimer;
}  // namespace

// Every CTimer constructed resets these statics, the last read tick included; a 10 MHz counter
// gives m_dTimeScale 0.0001 milliseconds per tick.
CTimer::CTimer() {
  LARGE_INTEGER value;
  if (QueryPerformanceFrequency(&value) && value.QuadPart > 0) {
    m_i64Frequency = value.QuadPart;
    m_dTimeScale = 1000.0 / (double)m_i64Frequency;
    QueryPerformanceCounter(&value);
    m_i64Time = value.QuadPart;
    m_fpGetTime = &CTimer::GetTime_HardWare;
  } else {
    m_i64Time = 0;
    m_dTimeScale = 1.0;
    m_i64Frequency = 1000;
    m_fpGetTime = &CTimer::GetTime_Normal;
  }
}

CTimer::~CTimer() = default;

// Each read also stores the tick in m_i64Time.
int64_t CTimer::GetTime_HardWare() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  m_i64Time = value.QuadPart;
  return m_i64Time;
}

int64_t CTimer::GetTime_Normal() {
  m_i64Time = (int64_t)GetTickCount();
  return m_i64Time;
}

double CTimer::ConvertTicksToSeconds(int64_t ticks) { return TicksToMilliSeconds(ticks) * 0.001; }

unsigned long CTimer::ConvertTicksToMilliSeconds(int64_t ticks) { return (unsigned long)TicksToMilliSeconds(ticks); }

unsigned long CTimer::ConvertTicksToMicroSeconds(int64_t ticks) {
  // Goes through milliseconds in floating point, then truncates.
  return (unsigned long)(TicksToMilliSeconds(ticks) * 1000.0);
}

int64_t CTimer::ConvertSecondsToTicks(unsigned long seconds) { return (int64_t)seconds * m_i64Frequency; }

// Multiplies before dividing to keep precision: 1500 ms at 10 MHz gives 1500 * 10000000 / 1000 =
// 15000000 ticks.
int64_t CTimer::ConvertMilliSecondsToTicks(unsigned long milliseconds) {
  return (int64_t)milliseconds * m_i64Frequency / 1000;
}

int64_t CTimer::ConvertMicroSecondsToTicks(unsigned long microseconds) {
  return (int64_t)microseconds * m_i64Frequency / 1000000;
}

}  // namespace qvcommon
