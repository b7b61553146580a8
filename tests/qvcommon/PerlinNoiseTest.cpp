// The noise's range and fixed points, and the cardinal segment's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qvcommon/PerlinNoise.h"

using namespace qvcommon;

TEST(PerlinNoise, TableIsAPermutationRepeatedOnce) {
  std::vector<int> sorted(CPerlinNoise::permutation, CPerlinNoise::permutation + 256);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted[i], i);
  EXPECT_EQ(CPerlinNoise::permutation[0], 151);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(CPerlinNoise::p[i], CPerlinNoise::permutation[i % 256]);
}

TEST(PerlinNoise, HalfAtIntegersAndWithinRangeBetween) {
  for (float x : {0.0f, 3.0f, 511.0f, 512.0f, 100000.0f}) EXPECT_FLOAT_EQ(CPerlinNoise::Noise(x), 0.5f) << x;
  float lo = 1, hi = 0;
  for (float x = 0.01f; x < 600; x += 0.37f) {
    float n = CPerlinNoise::Noise(x);
    lo = std::min(lo, n);
    hi = std::max(hi, n);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 0.4f) << "the noise does move";
  EXPECT_GT(hi, 0.6f);
  // Continuous across an integer.
  EXPECT_NEAR(CPerlinNoise::Noise(6.999f), CPerlinNoise::Noise(7.001f), 0.01f);
  // Gradient of sign g at f: 3.5 lies halfway between two linear ramps.
  float g0 = (CPerlinNoise::p[3] & 1) ? 0.5f : -0.5f, g1 = (CPerlinNoise::p[4] & 1) ? -0.5f : 0.5f;
  EXPECT_FLOAT_EQ(CPerlinNoise::Noise(3.5f), g0 + 0.5f * (g1 - g0) + 0.5f);
  EXPECT_DOUBLE_EQ(CPerlinNoise::fade(0.25), 0.25 * 0.25 * 2.5);
}

TEST(PerlinNoise, NegativeAndHugeInputsStayInTheTable) {
  // Negative times are not sampled by the player; they must still read only
  // the table (the sanitizer watches) and give a number.
  for (float x : {-0.5f, -3.25f, -1000.7f, -511.5f, 3e9f, -3e9f})
    EXPECT_TRUE(std::isfinite(CPerlinNoise::Noise(x))) << x;
  EXPECT_FLOAT_EQ(CPerlinNoise::Noise(-7.0f), 0.5f);
}

TEST(CardinalInterpolation, SegmentBetweenItsNeighbours) {
  struct {
    float time, tension, expected;
  } cases[] = {
      {150, 0, 1.125f},                  // neighbours at 0 pull the middle up
      {100, 0, 0.0f},                    // at the start: the neighbour before
      {200, 0, 0.0f},                    // at the end: the neighbour after
      {50, 0, 0.0f},    {150, 1, 1.0f},  // tension 1: no tangents, a flat segment
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(GetCardinalInterpolatedValue(0, 100, 1, 200, 1, 0, c.time, c.tension), c.expected)
        << c.time << " " << c.tension;
  EXPECT_NEAR(GetCardinalInterpolatedValue(0, 100, 1, 200, 1, 0, 100.01f, 0), 1.0f, 1e-3f);
  // Catmull-Rom through equally spaced points on a line stays on the line.
  EXPECT_FLOAT_EQ(GetCardinalInterpolatedValue(0, 100, 1, 200, 2, 3, 125, 0), 1.25f);
}
