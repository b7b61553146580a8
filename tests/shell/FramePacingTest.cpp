// The demo clock rule and the frame cap's sleep.
#include "qvdemo/shell/FramePacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qvdemo;

TEST(DemoClock, MusicSecondsBecomeTruncatedMilliseconds)
{
	struct
	{
		float fSeconds;
		int nMs;
	} aCases[] = {
		{1.0007f, 1000},	// truncated, not rounded
		{0.0009f, 0},		// under a millisecond
		{0.0f, 0},
		{-1.0f, 0},			// the library's failure value
		{61.5f, 61500},
		{std::numeric_limits<float>::quiet_NaN(), 0},
		{1e12f, std::numeric_limits<int>::max()},
	};
	for (const auto& c : aCases)
		EXPECT_EQ(QVDemoTimeFromSeconds(c.fSeconds), c.nMs) << c.fSeconds;
}

TEST(FrameLock, SleepsTheRestOfTheIntegerFramePeriodOnlyWhenTheFrameWasFaster)
{
	struct
	{
		double dFrameSeconds;
		int nFrameLock;
		int nSleep;
	} aCases[] = {
		{0.010, 30, 23},	// 1000 / 30 = 33, minus 10
		{0.0332, 30, 0},	// 30.12 fps is over the cap; trunc(33 - 33.2) is 0
		{0.040, 30, -1},	// 25 fps: no sleep
		{0.010, 0, -1},		// cap off
		{0.010, -1, -1},
		{0.0, 60, 16},		// an unmeasurably short frame sleeps the whole period
		{0.001, 1, 999},
		{std::nan(""), 30, -1},
	};
	for (const auto& c : aCases)
		EXPECT_EQ(QVFrameLockSleep(c.dFrameSeconds, c.nFrameLock), c.nSleep)
			<< c.dFrameSeconds << " s at cap " << c.nFrameLock;
}
