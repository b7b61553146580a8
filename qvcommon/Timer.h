// CTimer: the process-wide high-resolution clock and its conversions between
// ticks and time units. Everything lives in static members.
#pragma once

#include <cstdint>

namespace qvcommon {

class CTimer {
 public:
  // Chooses the tick source: the performance counter, else the millisecond
  // tick count. The library constructs one at load.
  CTimer();
  CTimer(const CTimer&) {}
  CTimer& operator=(const CTimer&) { return *this; }
  virtual ~CTimer();

  static int64_t GetTime() { return m_fpGetTime(); }

  static double ConvertTicksToSeconds(int64_t ticks);
  static unsigned long ConvertTicksToMilliSeconds(int64_t ticks);
  static unsigned long ConvertTicksToMicroSeconds(int64_t ticks);
  static int64_t ConvertSecondsToTicks(unsigned long seconds);
  static int64_t ConvertMilliSecondsToTicks(unsigned long milliseconds);
  static int64_t ConvertMicroSecondsToTicks(unsigned long microseconds);
  // ticks * m_dTimeScale, computed from the frequency so that whole seconds of
  // ticks give whole milliseconds (1000 / f * f is not 1000 in floating point).
  static double TicksToMilliSeconds(int64_t ticks) { return (double)ticks * 1000.0 / (double)m_i64Frequency; }

  // The tick source in use and its scale; tests may drive the clock by
  // setting them.
  static int64_t (*m_fpGetTime)();
  static int64_t m_i64Time;  // the last tick value a source read
  static int64_t m_i64Frequency;
  static double m_dTimeScale;  // milliseconds per tick

 protected:
  static int64_t GetTime_HardWare();
  static int64_t GetTime_Normal();
};

}  // namespace qvcommon
