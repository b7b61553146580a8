// Stepped random values over demo time, shared by every noise modulator: a new
// value every "delay" milliseconds, held in between.
#pragma once

#include "qvfw/effects/random/Random.h"

// The value all noise modulators share, and the clock they last saw.
struct QVNoiseShared {
  float fLastValue = 0.0f;
  int iLastTime = 0;
  CRandom random;
};

// The process-wide shared state.
QVNoiseShared& QVGetNoiseShared();

// The value at demoTime for one modulator whose next change is due at
// *pNextChange. Values are steps evenly spread over min..max; fewer than two
// steps give min; a delay below 1 ms counts as 1 ms.
float QVNoiseValue(QVNoiseShared& shared, int demoTime, int* pNextChange, int delay, int steps, float fMin, float fMax);
