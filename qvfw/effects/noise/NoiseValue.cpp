// Stepped random values over demo time.
#include "qvfw/effects/noise/NoiseValue.h"

#include <cmath>
#include <cstdint>

QVNoiseShared& QVGetNoiseShared() {
  // Created on the first call and shared by every caller in the process.
  static QVNoiseShared shared;
  return shared;
}

float QVNoiseValue(QVNoiseShared& shared, int demoTime, int* pNextChange, int delay, int steps, float fMin,
                   float fMax) {
  if (demoTime < shared.iLastTime) *pNextChange = demoTime;  // the clock went back
  shared.iLastTime = demoTime;
  // Before the next change is due, this returns the last value that any modulator drew.
  if (demoTime < *pNextChange) return shared.fLastValue;
  const int64_t d = delay < 1 ? 1 : delay;
  const int64_t behind = static_cast<int64_t>(demoTime) - *pNextChange;
  *pNextChange = static_cast<int>(*pNextChange + (behind / d + 1) * d);
  const int draw = shared.random.Next();
  float value = fMin;
  if (steps >= 2) {
    value = static_cast<float>(draw % steps) / static_cast<float>(steps - 1) * std::fabs(fMax - fMin) + fMin;
  }
  shared.fLastValue = value;
  return value;
}
