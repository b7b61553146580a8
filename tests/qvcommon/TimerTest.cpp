// The timer's conversions, the FPS counter driven by a clock the test moves,
// and the processor-time share of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "qvcommon/EvalStats.h"
#include "qvcommon/FPSCounter.h"
#include "qvcommon/Timer.h"

using namespace qvcommon;

namespace {

// Tick count the fake clock returns; it is global because CTimer::m_fpGetTime takes no argument
// that could carry state.
int64_t g_i64FakeNow = 0;
int64_t FakeClock() { return g_i64FakeNow; }

// Runs a test on a clock of the given frequency that only the test moves.
class CFakeClock {
 public:
  // Saves the current clock function, frequency and scale so the destructor can restore them for
  // later tests; the scale is milliseconds per tick, 0.001 at 1 MHz.
  explicit CFakeClock(int64_t frequency)
      : m_fp(CTimer::m_fpGetTime), m_freq(CTimer::m_i64Frequency), m_scale(CTimer::m_dTimeScale) {
    CTimer::m_fpGetTime = &FakeClock;
    CTimer::m_i64Frequency = frequency;
    CTimer::m_dTimeScale = 1000.0 / (double)frequency;
    g_i64FakeNow = 0;
  }
  ~CFakeClock() {
    CTimer::m_fpGetTime = m_fp;
    CTimer::m_i64Frequency = m_freq;
    CTimer::m_dTimeScale = m_scale;
  }
  // Multiplies before dividing: 16667 us at 1 MHz adds 16667 ticks, while at 1000 Hz the division
  // truncates it to 16.
  void AdvanceMicroseconds(int64_t us) { g_i64FakeNow += us * CTimer::m_i64Frequency / 1000000; }

 private:
  int64_t (*m_fp)();
  int64_t m_freq;
  double m_scale;
};

}  // namespace

// Uses no fake clock, so it checks the values in place when the tests start: 1 GHz and 1e-6 ms per
// tick.
TEST(Timer, LibraryLoadChoseThePerformanceCounter) {
  EXPECT_EQ(CTimer::m_i64Frequency, 1000000000LL);
  EXPECT_DOUBLE_EQ(CTimer::m_dTimeScale, 1e-6);
  int64_t a = CTimer::GetTime();
  EXPECT_EQ(CTimer::m_i64Time, a);
  EXPECT_GE(CTimer::GetTime(), a);
}

// Truncation shows in the cases: 16667000 ticks at 1 GHz are 16.667 ms, expected as 16, and 1 ms
// at 3579545 Hz is 3579.545 ticks, expected as 3579.
TEST(Timer, ConversionsFollowTheFrequency) {
  struct {
    int64_t frequency;
    int64_t ticks;
    unsigned long ms;
    unsigned long oneMsInTicks;
  } cases[] = {
      {3579545, 3579545, 1000, 3579},
      {1000, 1000, 1000, 1},
      {1000000000, 16667000, 16, 1000000},
  };
  for (const auto& c : cases) {
    CFakeClock clock(c.frequency);
    EXPECT_NEAR(CTimer::m_dTimeScale, 1000.0 / (double)c.frequency, 1e-15);
    EXPECT_EQ(CTimer::ConvertTicksToMilliSeconds(c.ticks), c.ms);
    EXPECT_NEAR(CTimer::ConvertTicksToSeconds(c.ticks), c.ms / 1000.0, 1e-3);
    EXPECT_EQ(CTimer::ConvertMilliSecondsToTicks(1), (int64_t)c.oneMsInTicks);
    EXPECT_EQ(CTimer::ConvertSecondsToTicks(2), 2 * c.frequency);
    EXPECT_EQ(CTimer::ConvertMicroSecondsToTicks(1000000), c.frequency);
    EXPECT_EQ(CTimer::ConvertTicksToMicroSeconds(c.frequency), 1000000ul);
  }
}

// 60 frames of 16667 us make 1000020 us, just over a second. The test expects that to close the
// interval at 60 a second, while the global extremes keep their starting values of 0 and 1000000.
TEST(FPSCounter, IntervalAveragesLeaveOutTheFirstInterval) {
  CFakeClock clock(1000000);
  CFPSCounter counter;
  for (int frame = 0; frame < 60; ++frame) {
    counter.OnStartFrame();
    clock.AdvanceMicroseconds(16667);
    counter.OnEndFrame();
  }
  EXPECT_FLOAT_EQ(counter.GetAvg(), 60.0f);
  EXPECT_EQ(counter.GetMaxGlobal(), 0.0f);
  EXPECT_EQ(counter.GetMinGlobal(), 1000000.0f);
  EXPECT_EQ(counter.GetFrameCount(), 0) << "a new interval began";
  EXPECT_NEAR(counter.GetMax(), 1000000.0f / 16667, 1e-3);
  EXPECT_NEAR(counter.GetLastFrameIntervalInSeconds(), 0.016667f, 1e-6);

  // A slower second interval sets both global extremes.
  for (int frame = 0; frame < 30; ++frame) {
    counter.OnStartFrame();
    clock.AdvanceMicroseconds(33334);
    counter.OnEndFrame();
  }
  // Both global extremes are 30, so the first interval never reached them; the global average is
  // 90 frames over about 2000 ms.
  EXPECT_FLOAT_EQ(counter.GetAvg(), 30.0f);
  EXPECT_FLOAT_EQ(counter.GetMaxGlobal(), 30.0f);
  EXPECT_FLOAT_EQ(counter.GetMinGlobal(), 30.0f);
  EXPECT_NEAR(counter.GetMin(), 1000000.0f / 33334, 1e-3);
  EXPECT_EQ(counter.GetGlobalFrameCount(), 90);
  EXPECT_NEAR(counter.GetAvgGlobal(), 90 * 1000.0f / 2000, 0.1f);
}

TEST(EvalStats, CpuTimeIsTheFramesShareOfTheProcessor) {
  // The first use measures the counter's frequency.
  QVBeginEvalStats();
  EXPECT_GT(g_iCPUFreq, 100000000LL);
  EXPECT_EQ((unsigned long)g_iCPUFreq, QVGetCPUSpeed());

  CFakeClock clock(1000000);
  // 10000000 cycles in a 0.02 s frame at 2 GHz give 10000000 / (2000000000 * 0.02) = 25 percent.
  g_iCPUFreq = 2000000000;
  QVBeginEvalStats();
  g_i64CPUUsage = 10000000;
  clock.AdvanceMicroseconds(20000);  // 50 frames per second
  QVBeginEvalStats();
  EXPECT_NEAR(g_dFrameTime, 0.02, 1e-12);
  EXPECT_FLOAT_EQ(g_fFPS, 50.0f);
  EXPECT_NEAR(g_dCPUTime, 25.0, 1e-4);
  QVEndEvalStats();
  EXPECT_GE(g_i64CPUUsage, 0);
  // Restores the measured frequency for later tests.
  g_iCPUFreq = (int64_t)QVGetCPUSpeed();
}
