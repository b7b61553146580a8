// Stepped random values held for "delay" milliseconds and shared by all users.
#include <gtest/gtest.h>

#include <set>

#include "qvfw/effects/noise/NoiseValue.h"

namespace {

TEST(NoiseValue, TwoStepsGiveOnlyMinAndMax) {
  QVNoiseShared shared;
  int next = 0;
  std::set<float> seen;
  for (int t = 0; t < 5000; t += 100) seen.insert(QVNoiseValue(shared, t, &next, 100, 2, 3.0f, 7.0f));
  EXPECT_EQ(seen, (std::set<float>{3.0f, 7.0f}));
}

TEST(NoiseValue, HeldForTheDelayAndSharedBetweenUsers) {
  QVNoiseShared shared;
  int nextA = 0, nextB = 0;
  const float first = QVNoiseValue(shared, 1000, &nextA, 100, 1024, 0.0f, 1.0f);
  EXPECT_EQ(nextA, 1100);
  EXPECT_EQ(QVNoiseValue(shared, 1050, &nextA, 100, 1024, 0.0f, 1.0f), first);
  // The second user, not yet due, sees the shared last value... once due it draws
  // a new one, which the first user then holds.
  const float second = QVNoiseValue(shared, 1060, &nextB, 100, 1024, 0.0f, 1.0f);
  EXPECT_EQ(nextB, 1100);
  EXPECT_EQ(QVNoiseValue(shared, 1099, &nextA, 100, 1024, 0.0f, 1.0f), second);
  // A late frame moves the next change past the clock in one go.
  QVNoiseValue(shared, 1720, &nextA, 100, 1024, 0.0f, 1.0f);
  EXPECT_EQ(nextA, 1800);
  // The clock going back makes the value due at once.
  QVNoiseValue(shared, 500, &nextA, 100, 1024, 0.0f, 1.0f);
  EXPECT_EQ(nextA, 600);
}

TEST(NoiseValue, DegenerateStepsAndDelaysAreSafe) {
  QVNoiseShared shared;
  int next = 0;
  EXPECT_EQ(QVNoiseValue(shared, 0, &next, 100, 1, 2.0f, 5.0f), 2.0f);
  EXPECT_EQ(QVNoiseValue(shared, 100, &next, 100, 0, 2.0f, 5.0f), 2.0f);
  EXPECT_EQ(QVNoiseValue(shared, 200, &next, 100, -4, 2.0f, 5.0f), 2.0f);
  QVNoiseValue(shared, 300, &next, 0, 16, 0.0f, 1.0f);
  EXPECT_EQ(next, 301);
}

TEST(NoiseValue, SameSequenceOnEveryRun) {
  auto run = [] {
    QVNoiseShared shared;
    int next = 0;
    std::vector<float> v;
    for (int t = 0; t < 2000; t += 100) v.push_back(QVNoiseValue(shared, t, &next, 100, 1024, 0.0f, 1.0f));
    return v;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
