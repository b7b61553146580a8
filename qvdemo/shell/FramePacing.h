// The two pieces of arithmetic the frame loop lives by: the demo clock from the
// music position, and the sleep that caps the frame rate.
#pragma once

namespace qvdemo
{
	// Milliseconds of demo time for a music position in seconds: truncated
	// towards zero, 0 when not positive (or not a number), so that a failing
	// music library gives time 0.
	int QVDemoTimeFromSeconds(float fSeconds);

	// The sleep in milliseconds after a frame that took dFrameSeconds, with the
	// cap "framelock"; -1 when the loop must not sleep (cap off, or the frame
	// was slow enough). 0 is a real sleep of nothing.
	int QVFrameLockSleep(double dFrameSeconds, int nFrameLock);
}
