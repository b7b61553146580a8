// The passes of the radial blur.
#include "qvfw/effects/blur/BlurPasses.h"

int QVBlurPasses(QVBlurPass* pOut, float fTimes, float fStep) {
  // times 4: alphas 240, 180, 120, 60, then 0 ends it: 4 passes; times 0 gives one.
  const float d = fTimes > 0.0f ? 240.0f / fTimes : 240.0f;
  float lo = 0.0f, hi = 1.0f, alpha = 240.0f;
  int n = 0;
  do {
    pOut[n++] = {static_cast<unsigned char>(alpha), lo, hi};
    lo += fStep;
    hi -= fStep;
    alpha -= d;
  } while (alpha > 30.0f && n < QV_BLUR_MAX_PASSES);
  return n;
}
