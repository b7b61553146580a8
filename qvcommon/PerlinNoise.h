// One-dimensional gradient noise that the noise objects sample over time, and
// the cardinal-spline segment of the flash effect's brightness curve.
#pragma once

namespace qvcommon {

class CPerlinNoise {
 public:
  CPerlinNoise();
  virtual ~CPerlinNoise();

  // t * t * (3 - 2t), the cubic smooth step.
  static double fade(double t);
  // Between 0 and 1, 0.5 at every integer.
  static float Noise(float x);

  // The permutation table of the reference improved noise, and it twice in a row.
  static int permutation[256];
  static int p[512];

 private:
  // Constructed when the library loads, so that p is filled before any Noise.
  static CPerlinNoise dummy;
};

// The cardinal segment from startValue to endValue with the neighbours before
// and after (Catmull-Rom for tension 0); outside the segment the neighbour's value.
float GetCardinalInterpolatedValue(float before, float startTime, float startValue, float endTime, float endValue,
                                   float after, float time, float tension);

}  // namespace qvcommon
