// Frame cap arithmetic.
#include "qvdemo/shell/FramePacing.h"

namespace qvdemo {
int QVFrameLockSleep(double dFrameSeconds, int nFrameLock) {
  if (nFrameLock < 1) return -1;
  // A frame of no measurable length has an infinite rate, which is over
  // any cap; a NaN compares unordered and never sleeps.
  double dRate = 1.0 / dFrameSeconds;
  if (!(dRate > static_cast<double>(nFrameLock))) return -1;
  double dSleep = static_cast<double>(1000 / nFrameLock) - dFrameSeconds * 1000.0;
  return dSleep > 0.0 ? static_cast<int>(dSleep) : 0;
}
}  // namespace qvdemo
