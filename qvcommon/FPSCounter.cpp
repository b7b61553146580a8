// CFPSCounter: rates from the timer's ticks.
#include "qvcommon/FPSCounter.h"

#include "qvcommon/Timer.h"

namespace qvcommon {

CFPSCounter::~CFPSCounter() = default;

// The minimums start high, so the first rate replaces them. The rolling interval is 1000 ms.
void CFPSCounter::Init() {
  m_i64FrameStart = m_i64FrameEnd = 0;
  m_i64IntervalStart = m_i64GlobalStart = CTimer::GetTime();
  m_uUpdateInterval = 1000;
  m_uReserved = 0;
  m_iGlobalFrameCount = 0;
  m_fMaxGlobal = 0.0f;
  m_fMinGlobal = 1000000.0f;
  m_fAvgGlobal = 0.0f;
  m_iFrameCount = 0;
  m_fMax = 0.0f;
  m_fMin = 1000000.0f;
  m_fAvg = 0.0f;
}

void CFPSCounter::OnStartFrame() { m_i64FrameStart = CTimer::GetTime(); }

void CFPSCounter::OnEndFrame() {
  int64_t now = CTimer::GetTime();
  m_i64FrameEnd = now;
  ++m_iFrameCount;
  ++m_iGlobalFrameCount;

  // The frame length is taken in whole microseconds. Example: 16.7 ms gives 16700, so a rate of
  // about 59.9.
  uint32_t micro = (uint32_t)(CTimer::TicksToMilliSeconds(m_i64FrameEnd - m_i64FrameStart) * 1000.0);
  // A zero-length frame gives an infinite rate, recorded as the maximum.
  float rate = (float)(1000000.0 / (double)micro);
  if (rate > m_fMax) m_fMax = rate;
  if (rate < m_fMin) m_fMin = rate;

  uint32_t global = (uint32_t)CTimer::TicksToMilliSeconds(now - m_i64GlobalStart);
  uint32_t interval = (uint32_t)CTimer::TicksToMilliSeconds(now - m_i64IntervalStart);
  if (interval >= m_uUpdateInterval) {
    // The frame count is divided by the set interval, not by the measured one. Example: 61 frames
    // by the time 1000 ms have passed gives 61.
    m_fAvg = (float)(m_iFrameCount * 1000.0 / m_uUpdateInterval);
    // The first interval of the run is left out of the global minimum and maximum.
    if (global > m_uUpdateInterval) {
      if (m_fAvg > m_fMaxGlobal) m_fMaxGlobal = m_fAvg;
      if (m_fAvg < m_fMinGlobal) m_fMinGlobal = m_fAvg;
    }
    m_i64IntervalStart = now;
    m_iFrameCount = 0;
  }
  // The whole-run average is frames since Init per elapsed millisecond, scaled to per second.
  m_fAvgGlobal = (float)(m_iGlobalFrameCount * 1000.0 / global);
}

float CFPSCounter::GetLastFrameIntervalInSeconds() const {
  return (float)(CTimer::TicksToMilliSeconds(m_i64FrameEnd - m_i64FrameStart) * 0.001);
}

}  // namespace qvcommon
