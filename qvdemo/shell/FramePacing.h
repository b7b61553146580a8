// The arithmetic the frame loop lives by besides the clock (which the music
// objects read: QVDemoTimeFromMusic): the sleep that caps the frame rate.
#pragma once

namespace qvdemo {
// The sleep in milliseconds after a frame that took dFrameSeconds, with the
// cap "framelock"; -1 when the loop must not sleep (cap off, or the frame
// was slow enough). 0 is a real sleep of nothing.
int QVFrameLockSleep(double dFrameSeconds, int nFrameLock);
}  // namespace qvdemo
