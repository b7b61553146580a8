// CFPSCounter: frame rates per frame, per update interval and over the whole
// run, from frames bracketed by OnStartFrame and OnEndFrame.
#pragma once

#include <cstdint>

namespace qvcommon {

class CFPSCounter {
 public:
  CFPSCounter() { Init(); }
  virtual ~CFPSCounter();

  void OnStartFrame();
  void OnEndFrame();
  void ChangeUpdateInterval(unsigned short milliseconds) { m_uUpdateInterval = milliseconds; }

  // The extremes of the interval averages leave out the first interval.
  float GetMaxGlobal() const { return m_fMaxGlobal; }
  float GetMinGlobal() const { return m_fMinGlobal; }
  float GetAvgGlobal() const { return m_fAvgGlobal; }
  float GetMax() const { return m_fMax; }
  float GetMin() const { return m_fMin; }
  // Average of the last completed update interval.
  float GetAvg() const { return m_fAvg; }
  int GetGlobalFrameCount() const { return m_iGlobalFrameCount; }
  int GetFrameCount() const { return m_iFrameCount; }
  float GetLastFrameIntervalInSeconds() const;

 private:
  void Init();

  int64_t m_i64FrameStart;
  int64_t m_i64FrameEnd;
  int64_t m_i64IntervalStart;
  int64_t m_i64GlobalStart;
  uint32_t m_uUpdateInterval;  // milliseconds
  uint32_t m_uReserved;
  float m_fMaxGlobal;
  float m_fMinGlobal;
  float m_fAvgGlobal;
  int m_iGlobalFrameCount;
  float m_fMax;
  float m_fMin;
  float m_fAvg;
  int m_iFrameCount;
};

}  // namespace qvcommon
