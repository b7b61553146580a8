// Gradient noise over the reference permutation table, and the cardinal spline.
#include "qvcommon/PerlinNoise.h"

#include <cmath>

namespace qvcommon {

// The constructor copies this table into both halves of p.
int CPerlinNoise::permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int CPerlinNoise::p[512];
CPerlinNoise CPerlinNoise::dummy;

CPerlinNoise::CPerlinNoise() {
  // Both halves hold the same values, so an index reduced modulo 512 reads the same entry as one
  // reduced modulo 256.
  for (int i = 0; i < 256; ++i) p[i] = p[256 + i] = permutation[i];
}

CPerlinNoise::~CPerlinNoise() = default;

// At 0 and 1 it gives 0 and 1 with a flat slope, e.g. fade(0.25) = 0.0625 * 2.5 = 0.15625.
double CPerlinNoise::fade(double t) { return t * t * (3.0 - 2.0 * t); }

float CPerlinNoise::Noise(float x) {
  // Beyond 2^24 every float is an integer, where the noise is 0.5; this also
  // keeps the integer part in range for any input.
  if (!(std::fabs(x) < 16777216.0f)) return 0.5f;
  long i = (long)x;  // toward zero
  float f = x - (float)i;
  // Negative times wrap into the table instead of indexing before it.
  long i0 = ((i % 512) + 512) % 512, i1 = (i0 + 1) % 512;
  // The low bit of the table entry picks the slope sign at each lattice point; for f = 0, g0 is 0
  // and fade(0) is 0, so the result is 0.5.
  float g0 = (p[i0] & 1) ? f : -f;
  float g1 = (p[i1] & 1) ? f - 1.0f : -(f - 1.0f);
  // For x = 2.25: f = 0.25, and the two gradients are blended with weight fade(0.25) = 0.15625,
  // then shifted up by 0.5.
  return (float)(g0 + fade(f) * (g1 - g0) + 0.5);
}

float GetCardinalInterpolatedValue(float before, float startTime, float startValue, float endTime, float endValue,
                                   float after, float time, float tension) {
  // When endTime equals startTime, every ordinary time is caught by one of these two checks, so
  // the division below never sees a zero span.
  if (time <= startTime) return before;
  if (time >= endTime) return after;
  float t = (time - startTime) / (endTime - startTime);
  // Tension 0 gives s = 0.5; tension 1 gives s = 0, where the neighbours' weights vanish.
  float s = (1.0f - tension) / 2.0f;
  float t2 = t * t, t3 = t2 * t;
  // At t = 0 the weights are 0, 1, 0, 0, giving startValue; at t = 1 they are 0, 0, 1, 0, giving
  // endValue.
  return before * (s * (2.0f * t2 - t3) - s * t) + startValue * ((2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f) +
         endValue * ((s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t) + after * (s * t3 - s * t2);
}

}  // namespace qvcommon
