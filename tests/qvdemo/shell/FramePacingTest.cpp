// The frame cap's sleep.
#include "qvdemo/shell/FramePacing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qvdemo;

TEST(FrameLock, SleepsTheRestOfTheIntegerFramePeriodOnlyWhenTheFrameWasFaster) {
  struct {
    double dFrameSeconds;
    int nFrameLock;
    int nSleep;
  } aCases[] = {
      {0.010, 30, 23},                 // 1000 / 30 = 33, minus 10
      {0.0332, 30, 0},                 // 30.12 fps is over the cap; trunc(33 - 33.2) is 0
      {0.040, 30, -1},                 // 25 fps: no sleep
      {0.010, 0, -1},                  // cap off
      {0.010, -1, -1}, {0.0, 60, 16},  // an unmeasurably short frame sleeps the whole period
      {0.001, 1, 999}, {std::nan(""), 30, -1},
  };
  for (const auto& c : aCases)
    EXPECT_EQ(QVFrameLockSleep(c.dFrameSeconds, c.nFrameLock), c.nSleep)
        << c.dFrameSeconds << " s at cap " << c.nFrameLock;
}
