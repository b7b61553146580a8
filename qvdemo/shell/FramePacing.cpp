// Demo clock and frame cap arithmetic.
#include "qvdemo/shell/FramePacing.h"

#include <climits>

namespace qvdemo
{
	int QVDemoTimeFromSeconds(float fSeconds)
	{
		double dMs = static_cast<double>(fSeconds) * 1000.0;
		if (!(dMs > 0.0))
			return 0;
		if (dMs >= static_cast<double>(INT_MAX))
			return INT_MAX;
		return static_cast<int>(dMs);
	}

	int QVFrameLockSleep(double dFrameSeconds, int nFrameLock)
	{
		if (nFrameLock < 1)
			return -1;
		// A frame of no measurable length has an infinite rate, which is over
		// any cap; a NaN compares unordered and never sleeps.
		double dRate = 1.0 / dFrameSeconds;
		if (!(dRate > static_cast<double>(nFrameLock)))
			return -1;
		double dSleep = static_cast<double>(1000 / nFrameLock) - dFrameSeconds * 1000.0;
		return dSleep > 0.0 ? static_cast<int>(dSleep) : 0;
	}
}
