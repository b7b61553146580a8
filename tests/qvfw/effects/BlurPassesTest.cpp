// The blur's passes: alphas and texture windows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qvfw/effects/blur/BlurPasses.h"

namespace {

// Runs QVBlurPasses into an array of the maximum size and keeps the alpha of each pass it reports,
// in order.
std::vector<int> Alphas(float times, float step = 0.01f) {
  QVBlurPass p[QV_BLUR_MAX_PASSES];
  const int n = QVBlurPasses(p, times, step);
  std::vector<int> a;
  for (int i = 0; i < n; ++i) a.push_back(p[i].byAlpha);
  return a;
}

// Each pass drops 240 / times, truncated: for times 7 the second alpha is 240 - 34.29 = 205.71 →
// 205.
TEST(BlurPasses, AlphasFallByTwoFortyOverTimes) {
  EXPECT_EQ(Alphas(10.0f), (std::vector<int>{240, 216, 192, 168, 144, 120, 96, 72, 48}));
  EXPECT_EQ(Alphas(7.0f), (std::vector<int>{240, 205, 171, 137, 102, 68, 34}));
  EXPECT_EQ(Alphas(1.0f), (std::vector<int>{240}));
}

// Both window edges move inward by the step on each pass, so pass 8 spans 0.08 to 0.92.
TEST(BlurPasses, WindowShrinksByTheStepPerPass) {
  QVBlurPass p[QV_BLUR_MAX_PASSES];
  ASSERT_EQ(QVBlurPasses(p, 10.0f, 0.01f), 9);
  EXPECT_FLOAT_EQ(p[0].fLo, 0.0f);
  EXPECT_FLOAT_EQ(p[0].fHi, 1.0f);
  EXPECT_NEAR(p[8].fLo, 0.08f, 1e-6f);
  EXPECT_NEAR(p[8].fHi, 0.92f, 1e-6f);
}

// Zero, negative and NaN times all give the single pass of times 1; a huge count is capped at
// QV_BLUR_MAX_PASSES.
TEST(BlurPasses, DegenerateTimesAreBounded) {
  EXPECT_EQ(Alphas(0.0f), (std::vector<int>{240}));
  EXPECT_EQ(Alphas(-3.0f), (std::vector<int>{240}));
  EXPECT_EQ(Alphas(NAN), (std::vector<int>{240}));
  EXPECT_EQ(Alphas(1e9f).size(), static_cast<size_t>(QV_BLUR_MAX_PASSES));
}

}  // namespace
